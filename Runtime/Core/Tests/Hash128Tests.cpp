#include "Runtime/Core/Text/Hash128.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

TEST(Hash128, FromBytesCopiesAtMostSixteen)
{
    uint8_t source[20];
    for (int i = 0; i < 20; ++i)
        source[i] = static_cast<uint8_t>(i + 1);
    Hash128 h;
    Hash128FromBytes(&h, source, 20);
    EXPECT_EQ(std::memcmp(h.u.bytes, source, 16), 0);
    std::memset(h.u.bytes, 0xEE, sizeof(h.u.bytes));
    Hash128FromBytes(&h, source, 3);
    EXPECT_EQ(std::memcmp(h.u.bytes, source, 3), 0);
    for (int i = 3; i < 16; ++i)
        EXPECT_EQ(h.u.bytes[i], 0);
}

TEST(Hash128, FoldsAndFormatsInByteOrder)
{
    Hash128 h;
    for (int i = 0; i < 4; ++i)
        h.u.words[i] = 0xA5A5F00Du;
    EXPECT_EQ(FoldHash128(h), 0u);
    for (int i = 0; i < 16; ++i)
        h.u.bytes[i] = static_cast<uint8_t>(i);
    EngineString text = FormatHash128(h);
    EXPECT_STREQ(text.c_str(), "000102030405060708090a0b0c0d0e0f");
    EXPECT_EQ(HexToHash128(text.data(), text.size()), h);
    EXPECT_STREQ(FormatHash128(h.u.words[0], h.u.words[1], h.u.words[2], h.u.words[3]).c_str(), text.c_str());
}

TEST(Hash128, HexParsingTable)
{
    const std::string digits = "00112233445566778899aabbccddeeff";
    Hash128 full = HexToHash128(digits.data(), 32);
    EXPECT_EQ(HexToHash128((digits + "12345678").data(), 40), full);
    Hash128 odd = HexToHash128(digits.data(), 31);
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(odd.u.bytes[i], full.u.bytes[i]);
    EXPECT_EQ(odd.u.bytes[15], 0);
    EXPECT_EQ(HexToHash128("zz", 2).u.bytes[0], 0);
    EXPECT_EQ(HexToHash128("AB", 2).u.bytes[0], 0xAB);
    EXPECT_EQ(HexToHash128("ab", 2).u.bytes[0], 0xAB);
    EXPECT_EQ(HexToHash128("a", 1), Hash128());
}

TEST(Hash128, StringToHash128ReadsDigitPairs)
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
