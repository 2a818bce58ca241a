#include "Runtime/Graphics/Mesh/PackedBitVector.h"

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

// Reads consecutive values of one bit size from item first on. Values the array does not hold read as
// 0 with stored false; the hot path takes one compare and a five-byte window.
class BitReader
{
public:
    BitReader(const uint8_t* data, uint32_t size, uint32_t numItems, uint32_t bits, uint64_t first)
        : m_Data(data), m_Bits(bits), m_Mask(BitMask(bits)), m_Index(first)
    {
        // Values that lie inside both the count and the bytes.
        uint64_t readable = numItems;
        if (bits > 32)
            readable = 0;
        else if (bits != 0)
            readable = std::min<uint64_t>(readable, uint64_t(size) * 8 / bits);
        m_Readable = readable;
        // Values whose five-byte window lies inside the bytes.
        m_FastEnd = 0;
        if (bits != 0 && bits <= 32 && size >= 5)
            m_FastEnd = std::min<uint64_t>(readable, (uint64_t(size - 5) * 8 + 7) / bits + 1);
        const uint64_t bit = first * (bits <= 32 ? bits : 0);
        m_Byte = bit >> 3;
        m_Shift = uint32_t(bit & 7);
    }

    uint32_t Next()
    {
        uint32_t value = 0;
        if (m_Index < m_FastEnd)
        {
            uint32_t low;
            std::memcpy(&low, m_Data + m_Byte, 4);
            const uint32_t high = m_Data[m_Byte + 4];
            value = m_Shift == 0 ? low : (low >> m_Shift) | (high << (32 - m_Shift));
            value &= m_Mask;
        }
        else if (m_Index < m_Readable)
        {
            uint64_t window = 0;
            const uint64_t needed = (m_Shift + m_Bits + 7) >> 3;
            for (uint64_t i = 0; i < needed; ++i)
                window |= uint64_t(m_Data[m_Byte + i]) << (8 * i);
            value = uint32_t(window >> m_Shift) & m_Mask;
        }
        else
        {
            m_Stored = false;
        }
        ++m_Index;
        m_Shift += m_Bits;
        m_Byte += m_Shift >> 3;
        m_Shift &= 7;
        return value;
    }
    // Whether every value read so far was held by the array.
    bool Stored() const { return m_Stored; }
    bool IsStored(uint64_t index) const { return index < m_Readable; }

private:
    const uint8_t* m_Data;
    uint32_t m_Bits;
    uint32_t m_Mask;
    uint64_t m_Index;
    uint64_t m_Readable;
    uint64_t m_FastEnd;
    uint64_t m_Byte;
    uint32_t m_Shift;
    bool m_Stored = true;
};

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
    BitReader reader(vector.m_Data.data(), vector.m_Data.size(), count, vector.m_BitSize, 0);
    for (uint32_t i = 0; i < count; ++i)
        dest[i] = T(reader.Next());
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
    BitReader reader(vector.m_Data.data(), vector.m_Data.size(), vector.m_NumItems, bits, first);
    for (uint32_t c = 0; c < chunks; ++c)
    {
        float* chunk = reinterpret_cast<float*>(base + size_t(c) * size_t(chunkStride));
        for (uint32_t i = 0; i < perChunk; ++i)
        {
            const uint32_t q = reader.Next();
            chunk[i] = float(double(q) * scale + offset);
        }
    }
    if (reader.Stored())
        return;
    // Values past what the array holds read as the start.
    uint64_t index = first;
    for (uint32_t c = 0; c < chunks; ++c)
    {
        float* chunk = reinterpret_cast<float*>(base + size_t(c) * size_t(chunkStride));
        for (uint32_t i = 0; i < perChunk; ++i, ++index)
            if (!reader.IsStored(index))
                chunk[i] = start;
    }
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
