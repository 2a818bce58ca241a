#pragma once

// Helpers shared by the image tests.

#include <cstdint>
#include <random>
#include <vector>

// Reproducible pixel bytes: the same seed gives the same bytes on every run.
inline std::vector<uint8_t> RandomBytes(size_t count, uint32_t seed)
{
    std::mt19937 random(seed);
    std::vector<uint8_t> bytes(count);
    for (uint8_t& b : bytes)
        b = uint8_t(random());
    return bytes;
}
