#pragma once

// Pixel data of the image benchmarks, on the C library's heap so that references never run through
// our allocator.

#include "Runtime/Core/Benchmarks/BenchmarkMemorySetup.h"

#include <cstdint>
#include <vector>

using BenchmarkBytes = std::vector<uint8_t, MallocAllocator<uint8_t>>;

// Reproducible xorshift bytes; the seed picks the sequence.
inline BenchmarkBytes BenchmarkPattern(size_t count, uint32_t seed = 2463534242u)
{
    BenchmarkBytes bytes(count);
    uint32_t state = seed;
    for (uint8_t& b : bytes)
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        b = uint8_t(state);
    }
    return bytes;
}
