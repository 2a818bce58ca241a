#include "Runtime/Core/Text/GUID.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

TEST(GUID, FormatsWordsLowNibbleFirst)
{
    GUID g;
    EXPECT_EQ(std::string(FormatGUID(g).c_str()), std::string(32, '0'));
    g.data[0] = 0x4321;
    EXPECT_EQ(std::string(FormatGUID(g).c_str()), "12340000" + std::string(24, '0'));
    EXPECT_EQ(std::string(FormatGUIDDashed(g).c_str()), "12340000-0000-0000-0000-000000000000");
}

TEST(GUID, ParsesOnlyCompactHexTexts)
{
    const std::string good = "0123456789ABCDEFabcdef0123456789";
    GUID g = StringToGUID(good.data(), good.size());
    EXPECT_TRUE(g.IsValid());
    EXPECT_EQ(std::string(FormatGUID(g).c_str()), "0123456789abcdefabcdef0123456789");

    std::string bad[] = {good.substr(0, 31),      good + "0",
                         "g" + good.substr(1),    "-" + good.substr(1),
                         "\xC3" + good.substr(1), std::string(FormatGUIDDashed(g).c_str())};
    for (const std::string& text : bad)
        EXPECT_FALSE(StringToGUID(text.data(), text.size()).IsValid()) << text;
}

TEST(GUID, OrdersByTextNotByWordValue)
{
    GUID a, b;
    a.data[0] = 0x10;
    b.data[0] = 0x01;
    EXPECT_TRUE(a < b);
    EXPECT_FALSE(b < a);
    EXPECT_FALSE(a < a);
}

TEST(GUID, GeneratedValuesAreVersion4AndDistinct)
{
    GUID first = CreateGUID();
    for (int i = 0; i < 50; ++i)
    {
        GUID g = CreateGUID();
        EngineString text = FormatGUID(g);
        // Byte 6's high nibble and byte 8's top bits, as they fall in the compact text.
        EXPECT_EQ(text[13], '4');
        EXPECT_NE(std::strchr("89ab", text[17]), nullptr);
        EXPECT_NE(g, first);
    }
}

TEST(GUID, GenerationLeavesTheProcessRandomSequenceAlone)
{
    srand(1234);
    int expected[3] = {rand(), rand(), rand()};
    srand(1234);
    int got[3];
    got[0] = rand();
    CreateGUID();
    got[1] = rand();
    CreateGUID();
    got[2] = rand();
    EXPECT_EQ(std::memcmp(expected, got, sizeof(got)), 0);
}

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
