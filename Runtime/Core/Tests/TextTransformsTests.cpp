#include "Runtime/Core/Text/TextTransforms.h"
#include "Tests/Support/CoreLogCapture.h"
#include "Tests/Support/CountingAllocator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
std::string Text(const EngineString& s)
{
    return std::string(s.data(), s.size());
}

EngineString Make(const std::string& text)
{
    return EngineString(text.data(), uint32_t(text.size()));
}
} // namespace

TEST(TextTransforms, EscapeAndUnescapeRoundTrip)
{
    struct Case
    {
        std::string plain;
        std::string escaped;
    };
    const Case cases[] = {
        {"a\\b", "a\\\\b"},
        {"\n\r", "\\n\\r"},
        {"line one\nline two\r\nend\\", "line one\\nline two\\r\\nend\\\\"},
        {"", ""},
        {"nothing to do", "nothing to do"},
    };
    for (const Case& c : cases)
    {
        EngineString text = Make(c.plain);
        EscapeString(text);
        EXPECT_EQ(Text(text), c.escaped);
        UnescapeString(text);
        EXPECT_EQ(Text(text), c.plain);
    }
}

TEST(TextTransforms, UnescapeString)
{
    struct Case
    {
        std::string input;
        std::string expected;
    };
    const Case cases[] = {
        {"\\n", "\n"},      {"\\\\", "\\"},    {"\\t", "t"},
        {"ab\\t", "abt"},   {"x\\", "x\\"},    {"", ""},
        {"\\\\n", "\\n"},   {"\\a\\n", "a\n"}, {std::string("a\\\0b", 4), std::string("a\\\0b", 4)},
        {"\\\\\\", "\\\\"}, {"q\\rq", "q\rq"},
    };
    for (const Case& c : cases)
    {
        EngineString text = Make(c.input);
        UnescapeString(text);
        EXPECT_EQ(Text(text), c.expected) << c.input;
    }
}

TEST(TextTransforms, NothingToChangeMeansNoAllocation)
{
    CountingAllocator counter;
    const char* plain = "a plain text without any escapes or blanks";
    EngineString owned(plain, uint32_t(std::strlen(plain)), counter.Label());
    const char* buffer = owned.data();
    EngineString reference = EngineString::Reference(plain, uint32_t(std::strlen(plain)), counter.Label());
    counter.ResetCounts();

    EscapeString(owned);
    UnescapeString(owned);
    EscapeString(reference);
    UnescapeString(reference);
    EngineString trailing("keeps\\", 6, counter.Label());
    UnescapeString(trailing);

    EXPECT_EQ(owned.data(), buffer);
    EXPECT_TRUE(reference.IsReference());
    EXPECT_EQ(Text(trailing), "keeps\\");
    EXPECT_EQ(counter.Requests() + counter.frees, 0u);
}

TEST(TextTransforms, TheCallersLabelSurvivesARebuild)
{
    CountingAllocator counter;
    EngineString text("first\nsecond\\third", 18, counter.Label());
    EscapeString(text);
    EXPECT_EQ(Text(text), "first\\nsecond\\\\third");
    EXPECT_EQ(text.GetLabel(), counter.Label());
    ReplaceAll(text, EngineString("\\"), EngineString("/"));
    EXPECT_EQ(Text(text), "first/nsecond//third");
    EXPECT_EQ(text.GetLabel(), counter.Label());
}

TEST(TextTransforms, AFailedRebuildLeavesTheText)
{
    CoreLogCapture capture;
    CountingAllocator counter;
    std::string original = "a line\nwith a break and more than fifteen characters";
    EngineString text(original.data(), uint32_t(original.size()), counter.Label());
    counter.refuse = true;
    // The working string is "String" memory; here the caller's own buffer cannot take the longer text.
    EscapeString(text);
    EXPECT_EQ(Text(text), original);
    EngineString reference = EngineString::Reference(original.c_str(), uint32_t(original.size()), counter.Label());
    ReplaceAll(reference, EngineString("a"), EngineString("b"));
    EXPECT_EQ(Text(reference), original);
    EXPECT_TRUE(reference.IsReference());
    EXPECT_EQ(original, "a line\nwith a break and more than fifteen characters");
}

TEST(TextTransforms, RemoveWhitespace)
{
    struct Case
    {
        std::string input;
        std::string expected;
    };
    const Case cases[] = {{" a\tb \n", "ab"}, {"", ""}, {"ab", "ab"}, {"\v\f\r", ""}, {"x \xa0y", "x\xa0y"}};
    for (const Case& c : cases)
        EXPECT_EQ(Text(RemoveWhitespace(Make(c.input))), c.expected) << c.input;

    CountingAllocator counter;
    EngineString labelled("ab", 2, counter.Label());
    EXPECT_EQ(RemoveWhitespace(labelled).GetLabel(), counter.Label());
    EngineString spaced("a b", 3, counter.Label());
    EXPECT_EQ(RemoveWhitespace(spaced).GetLabel(), kLabelString);
    const char* external = "no-blanks-at-all";
    EXPECT_TRUE(RemoveWhitespace(EngineString::Reference(external, 16)).IsReference());
}

TEST(TextTransforms, ReplaceAll)
{
    struct Case
    {
        const char* text;
        const char* find;
        const char* replacement;
        uint32_t start;
        const char* expected;
    };
    const Case cases[] = {
        {"aXbXc", "X", "--", 0, "a--b--c"}, {"aXbXc", "X", "--", 2, "aXb--c"},     {"aaa", "aa", "b", 0, "ba"},
        {"abc", "", "x", 0, "abc"},         {"aaaa", "a", "b", 2, "aabb"},         {"abc", "b", "", 0, "ac"},
        {"abc", "c", "x", 3, "abc"},        {"abab", "ab", "abab", 0, "abababab"}, {"abc", "abcd", "x", 0, "abc"},
    };
    for (const Case& c : cases)
    {
        EngineString text(c.text);
        ReplaceAll(text, EngineString(c.find), EngineString(c.replacement), c.start);
        EXPECT_EQ(Text(text), c.expected) << c.text << " " << c.find << " -> " << c.replacement;
        EngineString temporary(c.text);
        ReplaceAll<kLabelTempAlloc>(temporary, EngineString(c.find), EngineString(c.replacement), c.start);
        EXPECT_EQ(Text(temporary), c.expected);
    }

    // One character for one works in place, on a private copy of a reference.
    const char* external = "x.y.z";
    EngineString reference = EngineString::Reference(external, 5);
    ReplaceAll(reference, EngineString("."), EngineString("/"));
    EXPECT_EQ(Text(reference), "x/y/z");
    EXPECT_STREQ(external, "x.y.z");
    EngineString inPlace("a.b.c.d.e.f.g.h.i");
    const char* buffer = inPlace.data();
    ReplaceAll(inPlace, EngineString("."), EngineString("-"));
    EXPECT_EQ(inPlace.data(), buffer);
}

TEST(TextTransforms, SplitArguments)
{
    struct Case
    {
        const char* text;
        std::vector<std::string> arguments;
    };
    const Case cases[] = {
        {"  -a  \"b c\"  d\"e f\"g ", {"-a", "b c", "de fg"}},
        {"\"\"", {""}},
        {"   ", {}},
        {"a \"b c", {"a", "b c"}},
        {"", {}},
        {"one\ttwo\nthree", {"one", "two", "three"}},
    };
    for (const Case& c : cases)
    {
        std::vector<EngineString> arguments;
        SplitArguments(EngineString(c.text), arguments);
        std::vector<std::string> texts;
        for (const EngineString& argument : arguments)
            texts.push_back(Text(argument));
        EXPECT_EQ(texts, c.arguments) << c.text;
    }
    std::vector<EngineString> appended;
    appended.emplace_back("existing");
    SplitArguments(EngineString("x y"), appended);
    EXPECT_EQ(appended.size(), 3u);
    EXPECT_EQ(Text(appended[0]), "existing");
}

TEST(TextTransforms, HasURLScheme)
{
    struct Case
    {
        const char* text;
        bool url;
    };
    const Case cases[] = {{"file://x", true}, {"a://", true},    {"https://host/path", true},
                          {"://x", false},    {"1a://x", false}, {"abc:x", false},
                          {"C:/x", false},    {"", false},       {"abc", false},
                          {"ab:/", false},    {"a1://x", false}};
    for (const Case& c : cases)
        EXPECT_EQ(HasURLScheme(EngineString(c.text)), c.url) << c.text;
}

TEST(TextTransforms, UTF16Narrowing)
{
    const uint16_t units[] = {'a', 'b', 0x00E9, 'c'};
    char out[4] = {'#', '#', '#', '#'};
    EXPECT_FALSE(UTF16ToASCII(out, units, 4));
    EXPECT_EQ(std::string(out, 4), "ab##");
    EXPECT_TRUE(UTF16ToASCII(out, units, 2));

    EXPECT_TRUE(IsUTF16ASCII(units, 0));
    EXPECT_TRUE(IsUTF16ASCII(units, 2));
    EXPECT_FALSE(IsUTF16ASCII(units, 3));

    const uint16_t wide[] = {0x0141, 'z', 0xFFFF};
    char narrow[3];
    NarrowUTF16(narrow, wide, 3);
    EXPECT_EQ(std::string(narrow, 3), "\x41z\xff");
}
