#pragma once

// Little-endian word reads at any alignment and rotations shared by the hash functions.

#include <cstdint>
#include <cstring>

namespace detail
{
inline uint64_t Fetch64(const uint8_t* p)
{
    uint64_t v;
    std::memcpy(&v, p, sizeof(v));
    return v;
}
inline uint32_t Fetch32(const uint8_t* p)
{
    uint32_t v;
    std::memcpy(&v, p, sizeof(v));
    return v;
}
inline uint64_t Rotate64(uint64_t v, int shift)
{
    return shift == 0 ? v : ((v >> shift) | (v << (64 - shift)));
}
inline uint32_t Rotate32(uint32_t v, int shift)
{
    return shift == 0 ? v : ((v >> shift) | (v << (32 - shift)));
}
} // namespace detail
