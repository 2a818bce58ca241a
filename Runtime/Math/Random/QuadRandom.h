#pragma once

// Four Rand generators stepped together: the four x words, then the y, z and w words, so that one
// 4-wide integer vector holds the same word of every lane.

#include <cstdint>

class QuadRandom
{
public:
    static constexpr uint32_t kLaneSeedStep = 367;

    explicit QuadRandom(uint32_t seed = 0) { SetSeed(seed); }

    // Lane i is seeded as a Rand with seed + 367 i.
    void SetSeed(uint32_t seed);
    // One step of every lane; out[i] is lane i's next value.
    void Get(uint32_t out[4]);
    // As Rand::GetFloat, per lane.
    void GetFloat(float out[4]);

    uint32_t GetWord(int word, int lane) const { return m_Words[word * 4 + lane]; }

private:
    alignas(16) uint32_t m_Words[16];
};

static_assert(sizeof(QuadRandom) == 64);
