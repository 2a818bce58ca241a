#pragma once

// Bit arrays: plain arrays of uint32 words, bit i in word i / 32 at position i % 32. The hierarchy keeps
// its per-node message bits in one; other subsystems keep per-object flags the same way.

#include "Runtime/Core/Memory/MemoryLabel.h"

#include <cstdint>

constexpr uint32_t BitArrayWordCount(uint32_t bitCount)
{
    return (bitCount + 31) / 32;
}

inline bool GetBit(const uint32_t* bits, uint32_t index)
{
    return (bits[index >> 5] >> (index & 31)) & 1u;
}
inline void SetBit(uint32_t* bits, uint32_t index, bool value)
{
    const uint32_t mask = 1u << (index & 31);
    if (value)
        bits[index >> 5] |= mask;
    else
        bits[index >> 5] &= ~mask;
}

// Zero-filled words for bitCount bits, 16-byte aligned.
uint32_t* AllocateBitArray(uint32_t bitCount, MemoryLabel label);
// Frees and clears the pointer; a null pointer is ignored.
void FreeBitArray(uint32_t*& bits, MemoryLabel label);
void ClearBitArray(uint32_t* bits, uint32_t bitCount);
void CopyBitArray(const uint32_t* source, uint32_t bitCount, uint32_t* destination);
// target &= ~mask, word by word.
void BitArrayAndNot(const uint32_t* mask, uint32_t bitCount, uint32_t* target);

// Sets or clears bits start .. start + count - 1.
void SetBitRange(uint32_t* bits, uint32_t start, uint32_t count, bool value);

struct BitRangeEnds
{
    uint32_t sourceEnd;
    uint32_t destinationEnd;
};
// Copies count bits between two arrays that do not overlap. Starts at the same position within a word
// let the middle go word by word.
BitRangeEnds CopyBitRange(const uint32_t* source, uint32_t sourceStart, uint32_t count, uint32_t* destination,
                          uint32_t destinationStart);
// Copies count bits within one array; overlapping ranges are safe in either direction.
void MoveBitRange(uint32_t* bits, uint32_t from, uint32_t count, uint32_t to);
