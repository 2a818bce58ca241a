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
