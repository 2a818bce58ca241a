#include "Runtime/Graphics/Mesh/PackedBitVector.h"

#include <emmintrin.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

static_assert(std::endian::native == std::endian::little, "the word reads below assume little-endian bytes");

namespace
{
constexpr uint32_t kMaxFloatBits = 24;

inline uint32_t BitMask(uint32_t bits)
{
    return bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1u;
}

// Appends values LSB first into a zero-filled array.
class BitWriter
{
public:
    explicit BitWriter(uint8_t* data) : m_Data(data) {}
    void Write(uint32_t value, uint32_t bits)
    {
        value &= BitMask(bits);
        while (bits != 0)
        {
            const uint32_t free = 8 - m_Shift;
            m_Data[m_Byte] |= uint8_t(value << m_Shift);
            const uint32_t taken = bits < free ? bits : free;
            value >>= taken;
            bits -= taken;
            m_Shift += taken;
            m_Byte += m_Shift >> 3;
            m_Shift &= 7;
        }
    }

private:
    uint8_t* m_Data;
    uint32_t m_Byte = 0;
    uint32_t m_Shift = 0;
};

// Values from item 0 on that lie inside both the count and the bytes; none for a bit size above 32.
uint64_t ReadableItems(uint32_t numItems, uint32_t size, uint32_t bits)
{
    if (bits == 0 || bits > 32)
        return bits == 0 ? numItems : 0;
    return std::min<uint64_t>(numItems, uint64_t(size) * 8 / bits);
}

// Decodes count codes from item first on, all of them inside the bytes. Most go through a word window
// that may read a few bytes past a value, so only values whose whole window lies inside the array take
// it; the last few are read byte by byte.
void DecodeCodes(const uint8_t* data, uint32_t size, uint32_t bits, uint64_t first, uint32_t count, uint32_t* out)
{
    const uint32_t mask = BitMask(bits);
    const uint64_t firstBit = first * bits;
    const uint8_t* base = data + size_t(firstBit >> 3);
    const uint32_t window = bits <= 25 ? 4 : 8;
    uint32_t fast = 0;
    if (size >= window)
    {
        // The last item whose window starts at or before size - window.
        const uint64_t lastItem = (uint64_t(size - window) * 8 + 7) / bits;
        if (lastItem >= first)
            fast = uint32_t(std::min<uint64_t>(count, lastItem - first + 1));
    }
    uint32_t i = 0;
    const uint32_t offset = uint32_t(firstBit & 7);
    if (offset == 0 && bits == 16)
    {
        for (; i < fast; ++i)
        {
            uint16_t value;
            std::memcpy(&value, base + 2 * i, 2);
            out[i] = value;
        }
    }
    else if (offset == 0 && bits == 8)
    {
        for (; i < fast; ++i)
            out[i] = base[i];
    }
    else if (window == 4)
    {
        uint32_t bit = offset;
        for (; i < fast; ++i, bit += bits)
        {
            uint32_t word;
            std::memcpy(&word, base + (bit >> 3), 4);
            out[i] = (word >> (bit & 7)) & mask;
        }
    }
    else
    {
        uint32_t bit = offset;
        for (; i < fast; ++i, bit += bits)
        {
            uint64_t word;
            std::memcpy(&word, base + (bit >> 3), 8);
            out[i] = uint32_t(word >> (bit & 7)) & mask;
        }
    }
    for (; i < count; ++i)
    {
        const uint64_t bit = firstBit + uint64_t(i) * bits - (firstBit & ~uint64_t(7));
        const uint8_t* bytes = base + size_t(bit >> 3);
        const uint32_t shift = uint32_t(bit & 7);
        const uint32_t needed = (shift + bits + 7) >> 3;
        uint64_t word = 0;
        for (uint32_t b = 0; b < needed; ++b)
            word |= uint64_t(bytes[b]) << (8 * b);
        out[i] = uint32_t(word >> shift) & mask;
    }
}

constexpr uint32_t kCodeBlock = 512;

// Four 32-bit codes to floats in place of the scalar form (the same double-precision steps).
inline __m128 ConvertFour(__m128i four, __m128d scales, __m128d offsets)
{
    const __m128d low = _mm_add_pd(_mm_mul_pd(_mm_cvtepi32_pd(four), scales), offsets);
    const __m128d high =
        _mm_add_pd(_mm_mul_pd(_mm_cvtepi32_pd(_mm_shuffle_epi32(four, _MM_SHUFFLE(1, 0, 3, 2))), scales), offsets);
    return _mm_movelh_ps(_mm_cvtpd_ps(low), _mm_cvtpd_ps(high));
}

// Byte-aligned 8- or 16-bit codes straight from the bytes, eight at a time, over whole groups of the n
// values; returns how many it converted.
uint32_t ConvertAlignedCodes(const uint8_t* bytes, uint32_t bits, uint64_t n, double scale, double offset, float* out)
{
    const __m128d scales = _mm_set1_pd(scale);
    const __m128d offsets = _mm_set1_pd(offset);
    const __m128i zero = _mm_setzero_si128();
    const uint32_t groups = uint32_t(std::min<uint64_t>(n, 0xFFFFFFF8u) / 8);
    for (uint32_t g = 0; g < groups; ++g)
    {
        __m128i eight;
        if (bits == 16)
        {
            eight = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + size_t(g) * 16));
        }
        else
        {
            eight = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(bytes + size_t(g) * 8)), zero);
        }
        float* group = out + size_t(g) * 8;
        _mm_storeu_ps(group, ConvertFour(_mm_unpacklo_epi16(eight, zero), scales, offsets));
        _mm_storeu_ps(group + 4, ConvertFour(_mm_unpackhi_epi16(eight, zero), scales, offsets));
    }
    return groups * 8;
}

// start + code x scale for codes below 2^31, in double precision as the scalar form, four at a time.
void ConvertCodes(const uint32_t* codes, uint32_t n, double scale, double offset, float* out)
{
    const __m128d scales = _mm_set1_pd(scale);
    const __m128d offsets = _mm_set1_pd(offset);
    uint32_t i = 0;
    for (; i + 4 <= n; i += 4)
        _mm_storeu_ps(out + i,
                      ConvertFour(_mm_loadu_si128(reinterpret_cast<const __m128i*>(codes + i)), scales, offsets));
    for (; i < n; ++i)
        out[i] = float(double(int32_t(codes[i])) * scale + offset);
}

// Hands count codes from item first on to emit in blocks (codes, n); codes is null for a run of values
// that the array does not hold.
template <class Emit>
void ForEachCodeBlock(const dynamic_array<uint8_t>& data, uint32_t numItems, uint32_t bits, uint64_t first,
                      uint64_t count, Emit&& emit)
{
    const uint64_t readable = ReadableItems(numItems, data.size(), bits);
    uint32_t codes[kCodeBlock];
    for (uint64_t done = 0; done < count;)
    {
        const uint64_t item = first + done;
        uint32_t n = uint32_t(std::min<uint64_t>(kCodeBlock, count - done));
        if (item >= readable)
        {
            emit(static_cast<const uint32_t*>(nullptr), n);
        }
        else
        {
            n = uint32_t(std::min<uint64_t>(n, readable - item));
            DecodeCodes(data.data(), data.size(), bits, item, n, codes);
            emit(static_cast<const uint32_t*>(codes), n);
        }
        done += n;
    }
}

// t in [0, 1] with NaN as 0.
inline float ClampUnit(float t)
{
    if (!(t > 0.0f))
        return 0.0f;
    return t > 1.0f ? 1.0f : t;
}

// The array sized to hold count values of bits each, all zero; false when that cannot be had.
bool SizeZeroed(dynamic_array<uint8_t>& data, uint32_t bits, uint32_t count)
{
    const uint64_t bytes = PackedBitVectorByteSize(bits, count);
    if (bytes > 0x7FFFFFFFu || !data.resize_uninitialized(uint32_t(bytes)))
    {
        data.clear();
        return false;
    }
    if (bytes != 0)
        std::memset(data.data(), 0, size_t(bytes));
    return true;
}

uint32_t BitsFor(uint32_t maxValue)
{
    return maxValue == 0 ? 0 : 32 - uint32_t(std::countl_zero(maxValue));
}

template <typename T>
void PackIntValues(PackedBitVectorInt& vector, const T* values, uint32_t count)
{
    vector.m_NumItems = count;
    uint32_t maxValue = 0;
    for (uint32_t i = 0; i < count; ++i)
        maxValue = values[i] > maxValue ? values[i] : maxValue;
    vector.m_BitSize = uint8_t(BitsFor(maxValue));
    if (vector.m_BitSize == 0)
    {
        vector.m_Data.clear();
        return;
    }
    if (!SizeZeroed(vector.m_Data, vector.m_BitSize, count))
    {
        vector.m_NumItems = 0;
        vector.m_BitSize = 0;
        return;
    }
    BitWriter writer(vector.m_Data.data());
    for (uint32_t i = 0; i < count; ++i)
        writer.Write(values[i], vector.m_BitSize);
}

template <typename T>
void UnpackIntValues(const PackedBitVectorInt& vector, T* dest)
{
    const uint32_t count = vector.m_NumItems;
    if (vector.m_BitSize == 0)
    {
        std::memset(dest, 0, size_t(count) * sizeof(T));
        return;
    }
    T* out = dest;
    ForEachCodeBlock(vector.m_Data, count, vector.m_BitSize, 0, count,
                     [&](const uint32_t* codes, uint32_t n)
                     {
                         for (uint32_t i = 0; i < n; ++i)
                             out[i] = codes != nullptr ? T(codes[i]) : T(0);
                         out += n;
                     });
}
} // namespace

void PackFloats(PackedBitVectorFloat& vector, const float* data, int32_t itemsPerChunk, int32_t chunkStride,
                int32_t chunkCount, int32_t bitSize, bool adjustBitSize)
{
    const uint32_t perChunk = itemsPerChunk > 0 ? uint32_t(itemsPerChunk) : 0;
    const uint32_t chunks = chunkCount > 0 ? uint32_t(chunkCount) : 0;
    const uint64_t total = uint64_t(perChunk) * chunks;
    const uint8_t* base = reinterpret_cast<const uint8_t*>(data);

    float minimum = std::numeric_limits<float>::infinity();
    float maximum = -std::numeric_limits<float>::infinity();
    for (uint32_t c = 0; c < chunks; ++c)
    {
        const float* chunk = reinterpret_cast<const float*>(base + size_t(c) * size_t(chunkStride));
        for (uint32_t i = 0; i < perChunk; ++i)
        {
            const float v = chunk[i];
            // NaN changes neither.
            if (v < minimum)
                minimum = v;
            if (v > maximum)
                maximum = v;
        }
    }
    // Nothing but NaN (or nothing at all) packs like equal values, from 0.
    if (minimum > maximum)
        minimum = maximum = 0.0f;

    vector.m_Range = maximum - minimum;
    int64_t bits = bitSize;
    if (adjustBitSize && vector.m_Range > 0.0f)
    {
        float adjustment = std::ceil(std::log2(vector.m_Range));
        // An infinite range would not convert; 64 already exceeds the cap either way.
        adjustment = adjustment < -64.0f ? -64.0f : (adjustment > 64.0f ? 64.0f : adjustment);
        bits += int64_t(adjustment);
    }
    vector.m_NumItems = uint32_t(total);
    vector.m_Start = minimum;
    if (minimum == maximum)
    {
        vector.m_BitSize = 0;
        vector.m_Data.clear();
        return;
    }
    bits = bits < 0 ? 0 : (bits > kMaxFloatBits ? kMaxFloatBits : bits);
    vector.m_BitSize = uint8_t(bits);
    if (!SizeZeroed(vector.m_Data, vector.m_BitSize, vector.m_NumItems))
    {
        vector.m_NumItems = 0;
        vector.m_BitSize = 0;
        return;
    }
    if (bits == 0)
        return;

    const float scale = vector.m_Range > 0.0f ? 1.0f / vector.m_Range : 0.0f;
    const uint32_t maxValue = BitMask(uint32_t(bits));
    const float maxValueFloat = float(maxValue);
    BitWriter writer(vector.m_Data.data());
    for (uint32_t c = 0; c < chunks; ++c)
    {
        const float* chunk = reinterpret_cast<const float*>(base + size_t(c) * size_t(chunkStride));
        for (uint32_t i = 0; i < perChunk; ++i)
        {
            const float t = ClampUnit((chunk[i] - vector.m_Start) * scale);
            uint32_t q = uint32_t(t * maxValueFloat + 0.5f);
            q = q > maxValue ? maxValue : q;
            writer.Write(q, uint32_t(bits));
        }
    }
}

void UnpackFloats(const PackedBitVectorFloat& vector, float* dest, int32_t itemsPerChunk, int32_t chunkStride,
                  int32_t startItem, int32_t chunkCount)
{
    if (itemsPerChunk <= 0)
        return;
    const uint32_t perChunk = uint32_t(itemsPerChunk);
    const uint32_t chunks =
        chunkCount == -1 ? vector.m_NumItems / perChunk : (chunkCount > 0 ? uint32_t(chunkCount) : 0);
    const uint32_t first = startItem > 0 ? uint32_t(startItem) : 0;
    uint8_t* base = reinterpret_cast<uint8_t*>(dest);
    const float start = vector.m_Start;

    if (vector.m_BitSize == 0)
    {
        for (uint32_t c = 0; c < chunks; ++c)
        {
            float* chunk = reinterpret_cast<float*>(base + size_t(c) * size_t(chunkStride));
            for (uint32_t i = 0; i < perChunk; ++i)
                chunk[i] = start;
        }
        return;
    }
    const uint32_t bits = vector.m_BitSize;
    const double scale = double(vector.m_Range) / double(BitMask(bits));
    const double offset = double(start);
    // Contiguous chunks are one run; others are walked chunk by chunk.
    const bool contiguous = uint64_t(chunkStride) == uint64_t(perChunk) * 4;
    float* flat = dest;
    uint64_t total = uint64_t(chunks) * perChunk;
    uint64_t next = first;
    // Whole bytes or byte pairs per value go straight from the bytes as long as the array holds them.
    if (contiguous && (bits == 8 || bits == 16))
    {
        const uint64_t readable = ReadableItems(vector.m_NumItems, vector.m_Data.size(), bits);
        if (first < readable)
        {
            const uint32_t converted =
                ConvertAlignedCodes(vector.m_Data.data() + size_t(first * bits / 8), bits,
                                    std::min<uint64_t>(total, readable - first), scale, offset, flat);
            flat += converted;
            next += converted;
            total -= converted;
        }
    }
    uint32_t chunk = 0;
    uint32_t item = 0;
    float* chunkBase = dest;
    ForEachCodeBlock(vector.m_Data, vector.m_NumItems, bits, next, total,
                     [&](const uint32_t* codes, uint32_t n)
                     {
                         if (contiguous)
                         {
                             if (codes == nullptr)
                                 std::fill(flat, flat + n, start);
                             else if (bits < 32)
                                 ConvertCodes(codes, n, scale, offset, flat);
                             else
                                 for (uint32_t i = 0; i < n; ++i)
                                     flat[i] = float(double(codes[i]) * scale + offset);
                             flat += n;
                             return;
                         }
                         for (uint32_t i = 0; i < n; ++i)
                         {
                             chunkBase[item] = codes != nullptr ? float(double(codes[i]) * scale + offset) : start;
                             if (++item == perChunk)
                             {
                                 item = 0;
                                 ++chunk;
                                 chunkBase = reinterpret_cast<float*>(base + size_t(chunk) * size_t(chunkStride));
                             }
                         }
                     });
}

void PackInts(PackedBitVectorInt& vector, const uint32_t* values, uint32_t count)
{
    PackIntValues(vector, values, count);
}

void PackInts(PackedBitVectorInt& vector, const uint16_t* values, uint32_t count)
{
    PackIntValues(vector, values, count);
}

void UnpackInts(const PackedBitVectorInt& vector, uint32_t* dest)
{
    UnpackIntValues(vector, dest);
}

void UnpackInts(const PackedBitVectorInt& vector, uint16_t* dest)
{
    UnpackIntValues(vector, dest);
}

void PackQuaternions(PackedBitVectorQuat& vector, const Quaternionf* quaternions, uint32_t count)
{
    vector.m_NumItems = count;
    if (!SizeZeroed(vector.m_Data, 32, count))
    {
        vector.m_NumItems = 0;
        return;
    }
    BitWriter writer(vector.m_Data.data());
    for (uint32_t n = 0; n < count; ++n)
    {
        const Quaternionf& q = quaternions[n];
        uint32_t largest = 0;
        for (uint32_t k = 1; k < 4; ++k)
            if (std::fabs(q[int(k)]) > std::fabs(q[int(largest)]))
                largest = k;
        writer.Write(largest | (q[int(largest)] < 0.0f ? 4u : 0u), 3);
        for (uint32_t k = 0; k < 4; ++k)
        {
            if (k == largest)
                continue;
            const uint32_t bits = k == ((largest + 1) & 3) ? 9 : 10;
            const float t = ClampUnit((q[int(k)] + 1.0f) * 0.5f);
            writer.Write(uint32_t(t * float(BitMask(bits))), bits);
        }
    }
}

void UnpackQuaternions(const PackedBitVectorQuat& vector, Quaternionf* dest)
{
    const uint32_t count = vector.m_NumItems;
    const uint32_t held = vector.m_Data.size() / 4;
    const uint8_t* data = vector.m_Data.data();
    for (uint32_t n = 0; n < count; ++n)
    {
        if (n >= held)
        {
            dest[n] = Quaternionf::identity;
            continue;
        }
        uint32_t word;
        std::memcpy(&word, data + size_t(n) * 4, 4);
        const uint32_t header = word & 7;
        const uint32_t largest = header & 3;
        uint32_t shift = 3;
        Quaternionf q(0, 0, 0, 0);
        float sum = 0.0f;
        for (uint32_t k = 0; k < 4; ++k)
        {
            if (k == largest)
                continue;
            const uint32_t bits = k == ((largest + 1) & 3) ? 9 : 10;
            const uint32_t mask = BitMask(bits);
            const uint32_t value = (word >> shift) & mask;
            shift += bits;
            q[int(k)] = float(double(value) / (double(mask) * 0.5) - 1.0);
            sum += q[int(k)] * q[int(k)];
        }
        const float radicand = 1.0f - sum;
        q[int(largest)] = std::sqrt(radicand > 0.0f ? radicand : 0.0f);
        if ((header & 4) != 0)
            q[int(largest)] = -q[int(largest)];
        dest[n] = q;
    }
}
