#include "Runtime/Core/Paths/HexHashAndPatternFill.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
TEST(HexHashAndPatternFill, StringToHash128ReadsDigitPairs)
{
    Hash128 hash = StringToHash128(EngineString("00ff"));
    EXPECT_EQ(hash.u.bytes[0], 0x00);
    EXPECT_EQ(hash.u.bytes[1], 0xFF);
    for (int i = 2; i < 16; ++i)
        EXPECT_EQ(hash.u.bytes[i], 0) << i;

    EXPECT_EQ(StringToHash128(EngineString("")), Hash128());
    EXPECT_EQ(StringToHash128(EngineString("f")), Hash128());

    std::string digits = "0123456789abcdefFEDCBA9876543210";
    Hash128 full = StringToHash128(EngineString((digits + "77").c_str()));
    const uint8_t expected[16] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef,
                                  0xfe, 0xdc, 0xba, 0x98, 0x76, 0x54, 0x32, 0x10};
    EXPECT_EQ(std::memcmp(full.u.bytes, expected, 16), 0);
    EXPECT_EQ(StringToHash128(EngineString("zz1g")).u.bytes[1], 0x10);
}

TEST(HexHashAndPatternFill, FillWithPattern32RepeatsTheBytesLowestFirst)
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
} // namespace
