#pragma once

// SpookyHash version 2: 128-bit non-cryptographic hash, one-shot or streaming. The two hash words
// carry the seeds in and the result out, so Hash128 values chain by feeding each result as the
// next seed.

#include "Runtime/Core/Text/Hash128.h"

#include <cstdint>

class SpookyHash
{
public:
    static void Hash128(const void* data, uint32_t length, uint64_t* hash1, uint64_t* hash2);
    // The path for inputs under 192 bytes.
    static void Short(const void* data, uint32_t length, uint64_t* hash1, uint64_t* hash2);

    void Init(uint64_t seed1, uint64_t seed2);
    void Update(const void* data, uint32_t length);
    // Does not change the state: more input may follow.
    void Final(uint64_t* hash1, uint64_t* hash2) const;

    static constexpr uint32_t kBlockSize = 96;
    static constexpr uint32_t kBufferSize = 192;

private:
    uint64_t m_Data[24];
    uint64_t m_State[12];
    uint32_t m_Length;
    uint8_t m_Remainder;
};

// Feeds the bytes through SpookyHash::Hash128 with the running value's halves as seeds.
inline void HashInto(Hash128& running, const void* data, uint32_t length)
{
    SpookyHash::Hash128(data, length, &running.u.halves[0], &running.u.halves[1]);
}
