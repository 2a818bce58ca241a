#pragma once

// Marsaglia's xorshift128 with a multiplicative seeding. The mappings to floats and ranges are
// observable by scripts, so they are fixed exactly.

#include <cstdint>

struct RandState
{
    uint32_t x, y, z, w;
};

class Rand
{
public:
    explicit Rand(uint32_t seed = 0) { SetSeed(seed); }

    void SetSeed(uint32_t seed)
    {
        m_State.x = seed;
        m_State.y = NextSeedWord(m_State.x);
        m_State.z = NextSeedWord(m_State.y);
        m_State.w = NextSeedWord(m_State.z);
    }
    // The current x word: the seed only until the first draw.
    uint32_t GetSeed() const { return m_State.x; }
    RandState GetState() const { return m_State; }
    void SetState(const RandState& state) { m_State = state; }

    uint32_t Get()
    {
        const uint32_t t = m_State.x ^ (m_State.x << 11);
        m_State.x = m_State.y;
        m_State.y = m_State.z;
        m_State.z = m_State.w;
        m_State.w = m_State.w ^ (m_State.w >> 19) ^ t ^ (t >> 8);
        return m_State.w;
    }

    // 0..1 inclusive in steps of 1 / 8388607.
    float GetFloat() { return ToFloat(Get()); }

    // a + (u mod (b - a)) for a < b, a - (u mod (a - b)) for a > b, a when equal (without drawing).
    // The far end is never returned.
    int32_t Range(int32_t a, int32_t b);
    // a t + (1 - t) b: both ends reachable.
    float Range(float a, float b)
    {
        const float t = GetFloat();
        return a * t + (1.0f - t) * b;
    }

    static constexpr uint32_t NextSeedWord(uint32_t word) { return word * 1812433253u + 1u; }
    // The low 23 bits times the float nearest 1 / 8388607 (bits 0x34000001).
    static float ToFloat(uint32_t value) { return static_cast<float>(value & 0x7FFFFFu) * 1.192093e-7f; }

private:
    RandState m_State;
};

static_assert(sizeof(Rand) == 16);

// The process-wide generator, seeded from the calendar time when first used (at start-up at the latest).
// Main thread only.
Rand& GetGlobalRandom();
