#include "Runtime/Core/Text/NumberConversion.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace
{
std::string Text(const EngineString& s)
{
    return std::string(s.data(), s.size());
}
} // namespace

TEST(NumberConversion, IntegersInFullAtTheLimits)
{
    EXPECT_EQ(Text(FormatInt(std::numeric_limits<int32_t>::min())), "-2147483648");
    EXPECT_EQ(Text(FormatInt(0)), "0");
    EXPECT_EQ(Text(FormatUInt(4294967295u)), "4294967295");
    EXPECT_EQ(Text(FormatInt64(std::numeric_limits<int64_t>::min())), "-9223372036854775808");
    EXPECT_EQ(Text(FormatUInt64(std::numeric_limits<uint64_t>::max())), "18446744073709551615");
    EXPECT_EQ(FormatUInt64(std::numeric_limits<uint64_t>::max()).size(), 20u);
    EXPECT_EQ(FormatInt(std::numeric_limits<int32_t>::min()).size(), 11u);
    EXPECT_EQ(Text(FormatDouble(2.5)), "2.500000");
    EXPECT_EQ(FormatInt(7).GetLabel(), kLabelString);
}

TEST(NumberConversion, FloatsWithTheirSpecialValues)
{
    struct Case
    {
        float value;
        const char* format;
        const char* expected;
    };
    const Case cases[] = {
        {std::numeric_limits<float>::infinity(), "%f", "Infinity"},
        {-std::numeric_limits<float>::infinity(), "%f", "-Infinity"},
        {std::numeric_limits<float>::quiet_NaN(), "%f", "NaN"},
        {FLT_MAX, "%f", "340282346638528859811704183484516925440.000000"},
        {-FLT_MAX, "%.0f", "-340282346638528859811704183484516925440"},
        {0.1f, "%.9g", "0.100000001"},
        {-1.5f, "%.2f", "-1.50"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Text(FormatFloat(c.value, c.format)), c.expected) << c.expected;
}

TEST(NumberConversion, ByteSizesForReports)
{
    struct Case
    {
        int64_t count;
        const char* expected;
    };
    const Case cases[] = {{-1, "Unknown"},         {0, "0 B"},
                          {511, "511 B"},          {512, "0.5 KB"},
                          {1536, "1.5 KB"},        {524287, "512.0 KB"},
                          {524288, "0.5 MB"},      {1048576, "1.0 MB"},
                          {536870911, "512.0 MB"}, {536870912, "0.50 GB"},
                          {5368709120, "5.00 GB"}};
    for (const Case& c : cases)
    {
        EngineString text = FormatBytes(c.count);
        EXPECT_EQ(Text(text), c.expected) << c.count;
        EXPECT_EQ(text.GetLabel(), c.count < 0 ? kLabelString : kLabelTempAlloc) << c.count;
    }
}

TEST(NumberConversion, HexadecimalTextOfBytes)
{
    const uint8_t bytes[20] = {0x00, 0x01, 0x7f, 0x80, 0xab, 0xff, 0x10, 0x20, 0x30, 0x40,
                               0x50, 0x60, 0x70, 0x90, 0xa0, 0xb0, 0xc0, 0xd0, 0xe0, 0xf0};
    EXPECT_EQ(Text(EncodeHexString(bytes, 6)), "00017f80abff");
    EXPECT_EQ(Text(Digest20ToHex(bytes)), "00017f80abff1020304050607090a0b0c0d0e0f0");
    EXPECT_EQ(Text(Digest16ToHex(bytes)), "00017f80abff1020304050607090a0b0");
    EXPECT_TRUE(EncodeHexString(bytes, 0).empty());

    char digits[4] = {'#', '#', '#', '#'};
    EncodeHex(bytes + 4, 1, digits);
    EXPECT_EQ(std::string(digits, 4), "ab##");

    uint8_t decoded[3] = {};
    DecodeHex("0aFF", 2, decoded);
    EXPECT_EQ(decoded[0], 10);
    EXPECT_EQ(decoded[1], 255);
    EXPECT_EQ(decoded[2], 0);
    uint8_t roundTrip[6];
    DecodeHex(EncodeHexString(bytes, 6).data(), 6, roundTrip);
    EXPECT_EQ(std::memcmp(roundTrip, bytes, 6), 0);
}

TEST(NumberConversion, IntegerParsersFollowTheLibraryConversions)
{
    struct Case
    {
        const char* text;
        int32_t asInt;
        uint32_t asUInt;
        int64_t asInt64;
        uint64_t asUInt64;
    };
    const Case cases[] = {
        {" -42abc", -42, 4294967254u, -42, 18446744073709551574ull},
        {"abc", 0, 0, 0, 0},
        {"", 0, 0, 0, 0},
        {"+17", 17, 17, 17, 17},
        {"99999999999", 2147483647, 4294967295u, 99999999999ll, 99999999999ull},
        {"-99999999999", -2147483647 - 1, 4294967295u, -99999999999ll, 18446743973709551617ull},
        {"-1", -1, 4294967295u, -1, 18446744073709551615ull},
        {"99999999999999999999", 2147483647, 4294967295u, 9223372036854775807ll, 18446744073709551615ull},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(ParseInt(c.text), c.asInt) << c.text;
        EXPECT_EQ(ParseUInt(c.text), c.asUInt) << c.text;
        EXPECT_EQ(ParseInt64(c.text), c.asInt64) << c.text;
        EXPECT_EQ(ParseUInt64(c.text), c.asUInt64) << c.text;
    }
}

TEST(NumberConversion, ParseFloatReadsSignDigitsAndFraction)
{
    struct Case
    {
        const char* text;
        float value;
        uint32_t used;
    };
    const Case cases[] = {{"-12.5x", -12.5f, 5}, {"+", 0.0f, 1},   {"3.", 3.0f, 2}, {" 1", 0.0f, 0},
                          {".25", 0.25f, 3},     {"1e5", 1.0f, 1}, {"", 0.0f, 0},   {"007.5.5", 7.5f, 5}};
    for (const Case& c : cases)
    {
        uint32_t used = 99;
        EXPECT_EQ(ParseFloat(c.text, &used), c.value) << c.text;
        EXPECT_EQ(used, c.used) << c.text;
    }
    EXPECT_TRUE(std::signbit(ParseFloat("-0")));
    EXPECT_EQ(ParseFloat("2.5"), 2.5f);
}

TEST(NumberConversion, PlainDecimalNumbers)
{
    struct Case
    {
        const char* text;
        bool number;
    };
    const Case cases[] = {{"5.", true},   {".5", true}, {"+1,5", true},   {"-0", true},   {"123", true},
                          {"+", false},   {".", false}, {"1.2.3", false}, {"1-2", false}, {"1e5", false},
                          {"1/2", false}, {"", false},  {"1.2,3", false}, {"+-1", false}, {" 1", false}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(IsNumberText(c.text), c.number) << c.text;
        EXPECT_EQ(IsNumberText(EngineString(c.text)), c.number) << c.text;
    }
    EXPECT_FALSE(IsNumberText(EngineString("1\0", 2)));
}

TEST(NumberConversion, SwapEndianBytes64ReversesTheBytes)
{
    const uint8_t ordered[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    uint64_t value;
    std::memcpy(&value, ordered, 8);
    uint64_t& result = SwapEndianBytes64(value);
    EXPECT_EQ(&result, &value);
    uint8_t swapped[8];
    std::memcpy(swapped, &value, 8);
    const uint8_t expected[8] = {8, 7, 6, 5, 4, 3, 2, 1};
    EXPECT_EQ(std::memcmp(swapped, expected, 8), 0);
}
