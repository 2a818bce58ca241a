#pragma once

// Bit-packed number arrays, as compressed meshes and compressed rotation curves store them. Value i takes
// the bits from bit i x bitSize on, counted from bit 0 of byte 0, its least significant bit first; values
// straddle byte boundaries; the array holds ceil(bitSize x count / 8) bytes and the unused high bits of
// the last byte are 0. The float form maps codes 0 .. 2^bitSize - 1 linearly onto [start, start + range];
// the quaternion form packs a unit quaternion into 32 bits (the largest component is implied).
//
// The unpackers read only what the byte array holds: values past m_NumItems or past the data (damaged
// input) come out as m_Start, 0 or the identity; a bit size above 32 holds nothing readable.

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Math/Rotation/Quaternionf.h"

#include <cstdint>

struct PackedBitVectorFloat
{
    uint32_t m_NumItems = 0;
    float m_Range = 0.0f;
    float m_Start = 0.0f;
    dynamic_array<uint8_t> m_Data{kLabelDynamicArray};
    uint8_t m_BitSize = 0;

    static const char* GetSerializedTypeName() { return "PackedBitVector"; }
    static constexpr bool kSerializeHasNoReferences = true;
    template <class TransferFunction>
    void Serialize(TransferFunction& transfer)
    {
        transfer.Transfer(m_NumItems, "m_NumItems");
        transfer.Transfer(m_Range, "m_Range");
        transfer.Transfer(m_Start, "m_Start");
        // The byte array aligns the stream to 4 after itself.
        transfer.Transfer(m_Data, "m_Data");
        transfer.Transfer(m_BitSize, "m_BitSize");
        transfer.Align();
    }
};

struct PackedBitVectorInt
{
    uint32_t m_NumItems = 0;
    dynamic_array<uint8_t> m_Data{kLabelDynamicArray};
    uint8_t m_BitSize = 0;

    static const char* GetSerializedTypeName() { return "PackedBitVector"; }
    static constexpr bool kSerializeHasNoReferences = true;
    template <class TransferFunction>
    void Serialize(TransferFunction& transfer)
    {
        transfer.Transfer(m_NumItems, "m_NumItems");
        transfer.Transfer(m_Data, "m_Data");
        transfer.Transfer(m_BitSize, "m_BitSize");
        transfer.Align();
    }
};

// 32 bits per quaternion, so no bit size is stored.
struct PackedBitVectorQuat
{
    uint32_t m_NumItems = 0;
    dynamic_array<uint8_t> m_Data{kLabelDynamicArray};

    static const char* GetSerializedTypeName() { return "PackedBitVector"; }
    static constexpr bool kSerializeHasNoReferences = true;
    template <class TransferFunction>
    void Serialize(TransferFunction& transfer)
    {
        transfer.Transfer(m_NumItems, "m_NumItems");
        transfer.Transfer(m_Data, "m_Data");
    }
};

// Bytes a vector of count values of bitSize bits takes.
inline uint64_t PackedBitVectorByteSize(uint64_t bitSize, uint64_t count)
{
    return (bitSize * count + 7) / 8;
}

// Packs chunkCount chunks of itemsPerChunk consecutive floats, chunks chunkStride bytes apart, with at most
// bitSize bits (capped at 24). With adjustBitSize the bit size grows or shrinks by ceil(log2(range)), so a
// small range keeps the same absolute precision with fewer bits; below 0 it becomes 0. NaN values do not
// widen the range and pack as code 0.
void PackFloats(PackedBitVectorFloat& vector, const float* data, int32_t itemsPerChunk, int32_t chunkStride,
                int32_t chunkCount, int32_t bitSize, bool adjustBitSize);
// Writes chunkCount chunks of itemsPerChunk floats, chunks chunkStride bytes apart, from packed value
// startItem on; chunkCount -1 is m_NumItems / itemsPerChunk. The scale is taken in double precision.
void UnpackFloats(const PackedBitVectorFloat& vector, float* dest, int32_t itemsPerChunk, int32_t chunkStride,
                  int32_t startItem = 0, int32_t chunkCount = -1);

// Packs with the fewest bits that hold the largest value (0 bits and no bytes when all are 0).
void PackInts(PackedBitVectorInt& vector, const uint32_t* values, uint32_t count);
void PackInts(PackedBitVectorInt& vector, const uint16_t* values, uint32_t count);
// Writes all m_NumItems values; the 16-bit variant keeps the low 16 bits of each.
void UnpackInts(const PackedBitVectorInt& vector, uint32_t* dest);
void UnpackInts(const PackedBitVectorInt& vector, uint16_t* dest);

// (x, y, z, w): 3 header bits (index of the largest magnitude, +4 when it is negative), then the other
// three in index order, 9 bits for the one after the largest and 10 for the others, truncated.
void PackQuaternions(PackedBitVectorQuat& vector, const Quaternionf* quaternions, uint32_t count);
// The largest component comes from the others' squares (a negative radicand counts as 0).
void UnpackQuaternions(const PackedBitVectorQuat& vector, Quaternionf* dest);
