#include "Runtime/Transform/BitArray.h"

#include "Runtime/Core/Memory/LabelledAllocation.h"

#include <cstring>

uint32_t* AllocateBitArray(uint32_t bitCount, MemoryLabel label)
{
    const uint32_t words = BitArrayWordCount(bitCount);
    auto* bits = static_cast<uint32_t*>(MallocWithLabel(words * sizeof(uint32_t), 16, label));
    if (bits != nullptr)
        std::memset(bits, 0, words * sizeof(uint32_t));
    return bits;
}

void FreeBitArray(uint32_t*& bits, MemoryLabel label)
{
    FreeWithLabel(bits, label);
    bits = nullptr;
}

void ClearBitArray(uint32_t* bits, uint32_t bitCount)
{
    std::memset(bits, 0, BitArrayWordCount(bitCount) * sizeof(uint32_t));
}

void CopyBitArray(const uint32_t* source, uint32_t bitCount, uint32_t* destination)
{
    std::memcpy(destination, source, BitArrayWordCount(bitCount) * sizeof(uint32_t));
}

void BitArrayAndNot(const uint32_t* mask, uint32_t bitCount, uint32_t* target)
{
    const uint32_t words = BitArrayWordCount(bitCount);
    for (uint32_t i = 0; i < words; ++i)
        target[i] &= ~mask[i];
}

void SetBitRange(uint32_t* bits, uint32_t start, uint32_t count, bool value)
{
    uint32_t index = start;
    const uint32_t end = start + count;
    while (index < end && (index & 31) != 0)
        SetBit(bits, index++, value);
    const uint32_t fill = value ? ~0u : 0u;
    for (; index + 32 <= end; index += 32)
        bits[index >> 5] = fill;
    while (index < end)
        SetBit(bits, index++, value);
}

BitRangeEnds CopyBitRange(const uint32_t* source, uint32_t sourceStart, uint32_t count, uint32_t* destination,
                          uint32_t destinationStart)
{
    uint32_t from = sourceStart;
    uint32_t to = destinationStart;
    const uint32_t end = sourceStart + count;
    if (count >= 64 && (from & 31) == (to & 31))
    {
        while ((from & 31) != 0)
            SetBit(destination, to++, GetBit(source, from++));
        for (; from + 32 <= end; from += 32, to += 32)
            destination[to >> 5] = source[from >> 5];
    }
    for (; from < end; ++from, ++to)
        SetBit(destination, to, GetBit(source, from));
    return {from, to};
}

void MoveBitRange(uint32_t* bits, uint32_t from, uint32_t count, uint32_t to)
{
    if (from < to)
    {
        for (uint32_t i = count; i-- > 0;)
            SetBit(bits, to + i, GetBit(bits, from + i));
    }
    else
    {
        for (uint32_t i = 0; i < count; ++i)
            SetBit(bits, to + i, GetBit(bits, from + i));
    }
}
