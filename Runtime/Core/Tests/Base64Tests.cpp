#include "Runtime/Core/Text/Base64.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
std::string Encode(const std::string& bytes, uint32_t lineLength = 0, const char* separator = "")
{
    EngineString output;
    EncodeBase64(bytes.data(), uint32_t(bytes.size()), output, lineLength, EngineString(separator));
    return std::string(output.data(), output.size());
}

std::string Decode(const std::string& text, uint32_t capacity = 64)
{
    std::vector<char> buffer(capacity + 1, '#');
    uint32_t written = DecodeBase64(text.data(), uint32_t(text.size()), buffer.data(), capacity);
    EXPECT_EQ(buffer[capacity], '#') << "wrote past the capacity";
    return std::string(buffer.data(), written);
}

TEST(Base64, EncodesGroupsWithPadding)
{
    EXPECT_EQ(Encode(""), "");
    EXPECT_EQ(Encode("", 76, "\r\n"), "");
    EXPECT_EQ(Encode("a"), "YQ==");
    EXPECT_EQ(Encode("ab"), "YWI=");
    EXPECT_EQ(Encode("abc"), "YWJj");
    EXPECT_EQ(Encode(std::string("\xff\xfe\x00\x01", 4)), "//4AAQ==");
}

TEST(Base64, LineSeparationEndsEveryLine)
{
    std::string bytes57(57, 'z');
    std::string encoded = Encode(bytes57, 76, "\r\n");
    EXPECT_EQ(encoded.size(), 78u);
    EXPECT_EQ(encoded.substr(76), "\r\n");
    EXPECT_EQ(encoded.find('\r'), 76u);

    std::string encoded58 = Encode(bytes57 + "z", 76, "\r\n");
    EXPECT_EQ(encoded58, encoded.substr(0, 76) + "\r\n" + "eg==" + "\r\n");

    // Lines shorter than one group and a line length of 0 write no separator.
    for (uint32_t length : {0u, 1u, 2u, 3u})
        EXPECT_EQ(Encode("abcabc", length, "|"), "YWJjYWJj") << length;
    // A line length that is not a multiple of 4 holds whole groups only.
    EXPECT_EQ(Encode("abcabcabc", 6, "|"), "YWJj|YWJj|YWJj|");
}

TEST(Base64, EncodeReservesExactlyAndKeepsTheOutputLabel)
{
    std::string bytes(1000, 'q');
    EngineString output(kLabelFile);
    output = "previous text that is replaced";
    EncodeBase64(bytes.data(), uint32_t(bytes.size()), output, 76, EngineString("\n"));
    uint32_t expectedSize = 4 * 334 + 18;
    EXPECT_EQ(output.size(), expectedSize);
    EXPECT_EQ(output.capacity(), expectedSize);
    EXPECT_EQ(output.GetLabel(), kLabelFile);
}

TEST(Base64, DecoderIsTolerant)
{
    struct Case
    {
        const char* text;
        std::string expected;
    };
    const Case cases[] = {
        {"YW Jj", "abc"},       {"YW\nJj", "abc"}, {"YQ==", "a"},       {"YQ==YWJj", "a"}, {"YWJjZ", "abc"},
        {"=YWJj", "abc"},       {"YWI=", "ab"},    {"YWI", "ab"},       {"", ""},          {"\x80YW\xffJj", "abc"},
        {"YWJjYWJj", "abcabc"}, {"Y", ""},         {"YWJj=YQ", "abca"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Decode(c.text), c.expected) << c.text;
}

TEST(Base64, DecoderStopsAtTheCapacity)
{
    EXPECT_EQ(Decode("YWJj", 2), "ab");
    EXPECT_EQ(Decode("YWJj", 1), "a");
    EXPECT_EQ(Decode("YWJj", 0), "");
    EXPECT_EQ(Decode("YWJjYWJj", 4), "abca");
    EXPECT_EQ(Decode("YWJjYWJj", 5), "abcab");
}

TEST(Base64, RoundTripOfEveryByteValue)
{
    std::string bytes;
    for (int i = 0; i < 256; ++i)
        bytes.push_back(char(i));
    for (uint32_t cut : {256u, 255u, 254u})
    {
        std::string part = bytes.substr(0, cut);
        EXPECT_EQ(Decode(Encode(part, 76, "\r\n"), 300), part);
    }
}
} // namespace
