#include "Runtime/Core/Text/ScrambledHex.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace
{
std::string Text(const EngineString& s)
{
    return std::string(s.data(), s.size());
}

TEST(ScrambledHex, ScrambleBytesIsItsOwnInverse)
{
    const uint8_t key[] = {7, 200, 13};
    uint8_t data[300];
    for (int i = 0; i < 300; ++i)
        data[i] = uint8_t(i * 31);
    uint8_t scrambled[300];
    ScrambleBytes(key, 3, data, 300, scrambled);
    EXPECT_NE(std::memcmp(data, scrambled, 300), 0);
    for (int i = 0; i < 300; ++i)
        EXPECT_EQ(scrambled[i], uint8_t(data[i] ^ uint8_t(i + key[i % 3]))) << i;
    // In place.
    ScrambleBytes(key, 3, scrambled, 300, scrambled);
    EXPECT_EQ(std::memcmp(data, scrambled, 300), 0);
}

TEST(ScrambledHex, OneByteKeyXorsWithPositionPlusKey)
{
    const uint8_t key = 250;
    uint8_t zeros[10] = {};
    uint8_t out[10];
    ScrambleBytes(&key, 1, zeros, 10, out);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(out[i], uint8_t(i + 250)) << i;
}

TEST(ScrambledHex, HexIsLowerCaseTwiceAsLongAndRoundTrips)
{
    EngineString key("secret-ish");
    std::string data;
    for (int i = 0; i < 2100; ++i)
        data.push_back(char(i * 7 + 3));
    EngineString input(data.data(), uint32_t(data.size()));
    EngineString hex;
    ScrambleToHex(key, input, hex);
    ASSERT_EQ(hex.size(), 2 * input.size());
    EXPECT_EQ(Text(hex).find_first_not_of("0123456789abcdef"), std::string::npos);

    EngineString back;
    UnscrambleFromHex(key, hex, back);
    EXPECT_EQ(Text(back), data);

    // Upper-case digits read alike, and a last odd digit is ignored.
    std::string upper = Text(hex).substr(0, 8);
    for (char& c : upper)
        c = char(std::toupper(c));
    EngineString fromUpper;
    UnscrambleFromHex(key, EngineString((upper + "F").c_str()), fromUpper);
    EXPECT_EQ(Text(fromUpper), data.substr(0, 4));
}

TEST(ScrambledHex, EmptyDataAndEmptyKey)
{
    EngineString hex("old");
    ScrambleToHex(EngineString("k"), EngineString(), hex);
    EXPECT_TRUE(hex.empty());

    // An empty key acts as the key 0 rather than dividing by its length.
    EngineString scrambled;
    ScrambleToHex(EngineString(), EngineString("\x01\x01"), scrambled);
    EXPECT_EQ(Text(scrambled), "0100");
    EngineString back;
    UnscrambleFromHex(EngineString(), scrambled, back);
    EXPECT_EQ(Text(back), "\x01\x01");
}
} // namespace
