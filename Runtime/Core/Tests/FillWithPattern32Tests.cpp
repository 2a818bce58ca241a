#include "Runtime/Core/Memory/FillWithPattern32.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(FillWithPattern32, RepeatsTheBytesLowestFirst)
{
    uint8_t buffer[12];
    std::memset(buffer, 0xEE, sizeof(buffer));
    // Unaligned start and a tail shorter than the pattern.
    FillWithPattern32(buffer + 1, 0x04030201u, 6);
    const uint8_t expected[12] = {0xEE, 1, 2, 3, 4, 1, 2, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
    EXPECT_EQ(std::memcmp(buffer, expected, 12), 0);

    FillWithPattern32(buffer, 0x04030201u, 0);
    EXPECT_EQ(buffer[0], 0xEE);
}
