#include "Runtime/Core/Paths/FileNameValidity.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
TEST(FileNameValidity, CheckFileNameTable)
{
    struct Case
    {
        const char* name;
        FileNameCheck expected;
    };
    const Case cases[] = {
        {"readme.txt", kFileNameValid}, {"", kFileNameValid},           {"CON.txt", kFileNameValid},
        {"con", kFileNameValid},        {"com.txt", kFileNameValid},    {"coma.txt", kFileNameValid},
        {"a/b", kFileNameRefused},      {"a\\b", kFileNameRefused},     {"con.txt", kFileNameRefused},
        {"com1.log", kFileNameRefused}, {"lpt9.x", kFileNameRefused},   {"nul.a", kFileNameRefused},
        {"prn.b", kFileNameRefused},    {"a.", kFileNameRefused},       {"a ", kFileNameRefused},
        {" a", kFileNameBadCharacter},  {"a:b", kFileNameBadCharacter}, {"a?b", kFileNameBadCharacter},
        {"a*", kFileNameBadCharacter},  {" a/", kFileNameRefused},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(CheckFileName(EngineString(c.name)), c.expected) << "'" << c.name << "'";
        EXPECT_EQ(IsValidFileName(EngineString(c.name)), c.expected == kFileNameValid) << "'" << c.name << "'";
    }
}

TEST(FileNameValidity, InvalidCharactersAreTheNine)
{
    EXPECT_STREQ(GetInvalidFileNameChars(), "/?<>\\:*|\"");
    for (const char* c = GetInvalidFileNameChars(); *c != '\0'; ++c)
        EXPECT_FALSE(IsValidFileNameChar(*c)) << *c;
    EXPECT_TRUE(IsValidFileNameChar('\0'));
    EXPECT_TRUE(IsValidFileNameChar('a'));
    EXPECT_TRUE(IsValidFileNameChar('.'));
}

TEST(FileNameValidity, MakeValidFileNameRepairsOrGivesUp)
{
    struct Case
    {
        const char* name;
        const char* expected;
    };
    const Case cases[] = {
        {"  My Company. ", "My Company._"}, {"a:b|c", "a_b_c"}, {"a..", "a._"}, {"   ", ""}, {"", ""}, {"con.txt", ""},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(MakeValidFileName(EngineString(c.name)).c_str(), c.expected) << "'" << c.name << "'";

    EngineString labelled("Some Company Name", 17, kLabelFile);
    EXPECT_EQ(MakeValidFileName(labelled).GetLabel(), kLabelFile);
    EXPECT_EQ(MakeValidFileName(EngineString("con.txt", 7, kLabelFile)).GetLabel(), kLabelString);
}

TEST(FileNameValidity, UrlToFileNameTable)
{
    struct Case
    {
        std::string text;
        const char* expected;
    };
    const Case cases[] = {
        {"Hello World", "hello world"}, {"a/b//c", "a-b-c"}, {"x.y", "x_2ey"}, {"%41%2F%2e", "a-_2e"}, {"50%", "50_25"},
        {"page?x=1", "page"},           {"\xC3", "_c3"},     {"%zz1", "_001"}, {"%4", "_254"},
    };
    for (const Case& c : cases)
    {
        EngineString result = UrlToFileName(EngineString(c.text.data(), uint32_t(c.text.size())));
        EXPECT_STREQ(result.c_str(), c.expected) << c.text;
        EXPECT_EQ(result.GetLabel(), kLabelString);
    }
}

TEST(FileNameValidity, UnescapeFileNameTable)
{
    struct Case
    {
        const char* text;
        std::string expected;
    };
    const Case cases[] = {
        {"a_20b", "a b"}, {"a_zzb", "a b"}, {"abc", "abc"},
        {"x_2ey", "x.y"}, {"a_4", "a\x04"}, {"_00", std::string(1, '\0')},
    };
    for (const Case& c : cases)
    {
        EngineString result = UnescapeFileName(EngineString(c.text));
        EXPECT_EQ(std::string(result.data(), result.size()), c.expected) << c.text;
    }
}
} // namespace
