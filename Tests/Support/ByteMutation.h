#pragma once

// Bounded random mutation of reader input for the fuzz tests: bit flips, interesting bytes, words of one
// interesting byte (counts, sizes and offsets at their extremes), insertions, deletions and cuts. The
// caller's generator has a fixed seed, so a failure repeats.

#include <cstddef>
#include <cstdint>
#include <random>
#include <span>
#include <vector>

// One to maxMutations mutations of bytes; iteration picks the byte of the whole-word mutation.
inline void MutateBytes(std::vector<uint8_t>& bytes, std::mt19937& random, int iteration, int maxMutations,
                        std::span<const uint8_t> interesting)
{
    int mutations = 1 + int(random() % uint32_t(maxMutations));
    for (int m = 0; m < mutations && !bytes.empty(); ++m)
    {
        size_t at = random() % bytes.size();
        switch (random() % 6)
        {
        case 0:
            bytes[at] ^= uint8_t(1u << (random() % 8));
            break;
        case 1:
            bytes[at] = interesting[random() % interesting.size()];
            break;
        case 2:
            for (size_t i = at; i < bytes.size() && i < at + 4; ++i)
                bytes[i] = interesting[size_t(iteration) % interesting.size()];
            break;
        case 3:
            bytes.erase(bytes.begin() + std::ptrdiff_t(at));
            break;
        case 4:
            bytes.insert(bytes.begin() + std::ptrdiff_t(at), uint8_t(random()));
            break;
        default:
            bytes.resize(at);
            break;
        }
    }
}
