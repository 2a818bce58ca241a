#pragma once

// Whether two byte ranges hold the same bytes. For the short ranges that caches compare before they
// write, which are equal most of the time: the whole range is read without an early exit, a word at a
// time, which the compiler can vectorise and which beats a library call on such ranges.

#include <cstddef>
#include <cstdint>
#include <cstring>

inline bool BytesEqual(const void* a, const void* b, size_t length)
{
    const auto* p = static_cast<const uint8_t*>(a);
    const auto* q = static_cast<const uint8_t*>(b);
    uint32_t difference = 0;
    size_t i = 0;
    for (; i + 16 <= length; i += 16)
    {
        uint32_t x[4], y[4];
        std::memcpy(x, p + i, 16);
        std::memcpy(y, q + i, 16);
        difference |= (x[0] ^ y[0]) | (x[1] ^ y[1]) | (x[2] ^ y[2]) | (x[3] ^ y[3]);
    }
    for (; i + 4 <= length; i += 4)
    {
        uint32_t x, y;
        std::memcpy(&x, p + i, 4);
        std::memcpy(&y, q + i, 4);
        difference |= x ^ y;
    }
    for (; i < length; ++i)
        difference |= uint32_t(p[i] ^ q[i]);
    return difference == 0;
}
