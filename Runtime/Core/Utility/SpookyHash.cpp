#include "Runtime/Core/Utility/SpookyHash.h"

#include "Runtime/Core/Utility/HashWords.h"

#include <cstring>

using detail::Fetch32;
using detail::Fetch64;

namespace
{
// Left rotation, unlike the CityHash one.
inline uint64_t Rotate64(uint64_t v, int shift)
{
    return (v << shift) | (v >> (64 - shift));
}

constexpr uint64_t kConst = 0xdeadbeefdeadbeefull;

// Mixes one 96-byte block read in place from p.
inline void Mix(const uint8_t* p, uint64_t* s)
{
    static const int kRot[12] = {11, 32, 43, 31, 17, 28, 39, 57, 55, 54, 22, 46};
    for (int i = 0; i < 12; ++i)
    {
        s[i] += Fetch64(p + 8 * i);
        s[(i + 2) % 12] ^= s[(i + 10) % 12];
        s[(i + 11) % 12] ^= s[i];
        s[i] = Rotate64(s[i], kRot[i]);
        s[(i + 11) % 12] += s[(i + 1) % 12];
    }
}

inline void EndPartial(uint64_t* h)
{
    static const int kRot[12] = {44, 15, 34, 21, 38, 33, 10, 13, 38, 53, 42, 54};
    for (int i = 0; i < 12; ++i)
    {
        int a = (i + 11) % 12;
        h[a] += h[(i + 1) % 12];
        h[(i + 2) % 12] ^= h[a];
        h[(i + 1) % 12] = Rotate64(h[(i + 1) % 12], kRot[i]);
    }
}

inline void End(const uint8_t* block, uint64_t* h)
{
    for (int i = 0; i < 12; ++i)
        h[i] += Fetch64(block + 8 * i);
    EndPartial(h);
    EndPartial(h);
    EndPartial(h);
}

inline void ShortMix(uint64_t& h0, uint64_t& h1, uint64_t& h2, uint64_t& h3)
{
    h2 = Rotate64(h2, 50);
    h2 += h3;
    h0 ^= h2;
    h3 = Rotate64(h3, 52);
    h3 += h0;
    h1 ^= h3;
    h0 = Rotate64(h0, 30);
    h0 += h1;
    h2 ^= h0;
    h1 = Rotate64(h1, 41);
    h1 += h2;
    h3 ^= h1;
    h2 = Rotate64(h2, 54);
    h2 += h3;
    h0 ^= h2;
    h3 = Rotate64(h3, 48);
    h3 += h0;
    h1 ^= h3;
    h0 = Rotate64(h0, 38);
    h0 += h1;
    h2 ^= h0;
    h1 = Rotate64(h1, 37);
    h1 += h2;
    h3 ^= h1;
    h2 = Rotate64(h2, 62);
    h2 += h3;
    h0 ^= h2;
    h3 = Rotate64(h3, 34);
    h3 += h0;
    h1 ^= h3;
    h0 = Rotate64(h0, 5);
    h0 += h1;
    h2 ^= h0;
    h1 = Rotate64(h1, 36);
    h1 += h2;
    h3 ^= h1;
}

inline void ShortEnd(uint64_t& h0, uint64_t& h1, uint64_t& h2, uint64_t& h3)
{
    h3 ^= h2;
    h2 = Rotate64(h2, 15);
    h3 += h2;
    h0 ^= h3;
    h3 = Rotate64(h3, 52);
    h0 += h3;
    h1 ^= h0;
    h0 = Rotate64(h0, 26);
    h1 += h0;
    h2 ^= h1;
    h1 = Rotate64(h1, 51);
    h2 += h1;
    h3 ^= h2;
    h2 = Rotate64(h2, 28);
    h3 += h2;
    h0 ^= h3;
    h3 = Rotate64(h3, 9);
    h0 += h3;
    h1 ^= h0;
    h0 = Rotate64(h0, 47);
    h1 += h0;
    h2 ^= h1;
    h1 = Rotate64(h1, 54);
    h2 += h1;
    h3 ^= h2;
    h2 = Rotate64(h2, 32);
    h3 += h2;
    h0 ^= h3;
    h3 = Rotate64(h3, 25);
    h0 += h3;
    h1 ^= h0;
    h0 = Rotate64(h0, 63);
    h1 += h0;
}

void SeedState(uint64_t* h, uint64_t seed1, uint64_t seed2)
{
    for (int i = 0; i < 12; i += 3)
    {
        h[i] = seed1;
        h[i + 1] = seed2;
        h[i + 2] = kConst;
    }
}

// Pads the last partial block (fewer than 96 bytes) with zeros and its length, then ends.
void EndWithTail(const uint8_t* tail, uint32_t remainder, uint64_t* h)
{
    uint8_t block[SpookyHash::kBlockSize];
    std::memcpy(block, tail, remainder);
    std::memset(block + remainder, 0, sizeof(block) - remainder);
    block[sizeof(block) - 1] = static_cast<uint8_t>(remainder);
    End(block, h);
}
} // namespace

void SpookyHash::Short(const void* data, uint32_t length, uint64_t* hash1, uint64_t* hash2)
{
    const uint8_t* p = static_cast<const uint8_t*>(data);
    uint32_t remainder = length % 32;
    uint64_t a = *hash1;
    uint64_t b = *hash2;
    uint64_t c = kConst;
    uint64_t d = kConst;

    if (length > 15)
    {
        const uint8_t* end = p + (length / 32) * 32;
        for (; p < end; p += 32)
        {
            c += Fetch64(p);
            d += Fetch64(p + 8);
            ShortMix(a, b, c, d);
            a += Fetch64(p + 16);
            b += Fetch64(p + 24);
        }
        if (remainder >= 16)
        {
            c += Fetch64(p);
            d += Fetch64(p + 8);
            ShortMix(a, b, c, d);
            p += 16;
            remainder -= 16;
        }
    }

    d += static_cast<uint64_t>(length) << 56;
    switch (remainder)
    {
    case 15:
        d += static_cast<uint64_t>(p[14]) << 48;
        [[fallthrough]];
    case 14:
        d += static_cast<uint64_t>(p[13]) << 40;
        [[fallthrough]];
    case 13:
        d += static_cast<uint64_t>(p[12]) << 32;
        [[fallthrough]];
    case 12:
        d += Fetch32(p + 8);
        c += Fetch64(p);
        break;
    case 11:
        d += static_cast<uint64_t>(p[10]) << 16;
        [[fallthrough]];
    case 10:
        d += static_cast<uint64_t>(p[9]) << 8;
        [[fallthrough]];
    case 9:
        d += static_cast<uint64_t>(p[8]);
        [[fallthrough]];
    case 8:
        c += Fetch64(p);
        break;
    case 7:
        c += static_cast<uint64_t>(p[6]) << 48;
        [[fallthrough]];
    case 6:
        c += static_cast<uint64_t>(p[5]) << 40;
        [[fallthrough]];
    case 5:
        c += static_cast<uint64_t>(p[4]) << 32;
        [[fallthrough]];
    case 4:
        c += Fetch32(p);
        break;
    case 3:
        c += static_cast<uint64_t>(p[2]) << 16;
        [[fallthrough]];
    case 2:
        c += static_cast<uint64_t>(p[1]) << 8;
        [[fallthrough]];
    case 1:
        c += static_cast<uint64_t>(p[0]);
        break;
    default:
        c += kConst;
        d += kConst;
        break;
    }
    ShortEnd(a, b, c, d);
    *hash1 = a;
    *hash2 = b;
}

void SpookyHash::Hash128(const void* data, uint32_t length, uint64_t* hash1, uint64_t* hash2)
{
    if (length < kBufferSize)
    {
        Short(data, length, hash1, hash2);
        return;
    }
    const uint8_t* p = static_cast<const uint8_t*>(data);
    uint64_t h[12];
    SeedState(h, *hash1, *hash2);
    const uint8_t* end = p + (length / kBlockSize) * kBlockSize;
    for (; p < end; p += kBlockSize)
        Mix(p, h);
    EndWithTail(end, length % kBlockSize, h);
    *hash1 = h[0];
    *hash2 = h[1];
}

void SpookyHash::Init(uint64_t seed1, uint64_t seed2)
{
    m_Length = 0;
    m_Remainder = 0;
    m_State[0] = seed1;
    m_State[1] = seed2;
}

void SpookyHash::Update(const void* data, uint32_t length)
{
    const uint8_t* p = static_cast<const uint8_t*>(data);
    uint8_t* held = reinterpret_cast<uint8_t*>(m_Data);
    uint32_t newLength = length + m_Remainder;
    if (newLength < kBufferSize)
    {
        std::memcpy(held + m_Remainder, p, length);
        m_Length += length;
        m_Remainder = static_cast<uint8_t>(newLength);
        return;
    }

    uint64_t h[12];
    if (m_Length < kBufferSize)
        SeedState(h, m_State[0], m_State[1]);
    else
        std::memcpy(h, m_State, sizeof(h));
    m_Length += length;

    if (m_Remainder != 0)
    {
        uint32_t prefix = kBufferSize - m_Remainder;
        std::memcpy(held + m_Remainder, p, prefix);
        Mix(held, h);
        Mix(held + kBlockSize, h);
        p += prefix;
        length -= prefix;
    }
    const uint8_t* end = p + (length / kBlockSize) * kBlockSize;
    uint32_t remainder = length % kBlockSize;
    for (; p < end; p += kBlockSize)
        Mix(p, h);
    m_Remainder = static_cast<uint8_t>(remainder);
    std::memcpy(held, end, remainder);
    std::memcpy(m_State, h, sizeof(h));
}

void SpookyHash::Final(uint64_t* hash1, uint64_t* hash2) const
{
    const uint8_t* held = reinterpret_cast<const uint8_t*>(m_Data);
    if (m_Length < kBufferSize)
    {
        *hash1 = m_State[0];
        *hash2 = m_State[1];
        Short(held, m_Length, hash1, hash2);
        return;
    }
    uint64_t h[12];
    std::memcpy(h, m_State, sizeof(h));
    uint32_t remainder = m_Remainder;
    if (remainder >= kBlockSize)
    {
        Mix(held, h);
        held += kBlockSize;
        remainder -= kBlockSize;
    }
    EndWithTail(held, remainder, h);
    *hash1 = h[0];
    *hash2 = h[1];
}
