#include "Runtime/Core/Text/StringUtility.h"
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

std::vector<std::string> Texts(const std::vector<EngineString>& pieces)
{
    std::vector<std::string> result;
    for (const EngineString& piece : pieces)
        result.push_back(Text(piece));
    return result;
}
} // namespace

TEST(StringUtility, PrefixAndSuffixTests)
{
    struct Case
    {
        const char* text;
        const char* affix;
        bool startsWith;
        bool startsWithFolded;
        bool endsWith;
        bool endsWithFolded;
    };
    const Case cases[] = {
        {"abc", "abcd", false, false, false, false},     {"abc", "", true, true, true, true},
        {"file.txt", ".txt", false, false, true, true},  {"txt", "file.txt", false, false, false, false},
        {"File.TXT", "file", false, true, false, false}, {"File.TXT", ".txt", false, false, false, true},
        {"abc", "abc", true, true, true, true},          {"\xc4x", "\xe4", false, false, false, false},
    };
    for (const Case& c : cases)
    {
        uint32_t length = uint32_t(std::strlen(c.text));
        uint32_t affixLength = uint32_t(std::strlen(c.affix));
        EXPECT_EQ(StartsWith(c.text, c.affix), c.startsWith) << c.text << " / " << c.affix;
        EXPECT_EQ(StartsWith(EngineString(c.text), c.affix), c.startsWith) << c.text << " / " << c.affix;
        EXPECT_EQ(StartsWithCaseInsensitive(c.text, c.affix), c.startsWithFolded) << c.text << " / " << c.affix;
        EXPECT_EQ(EndsWith(c.text, length, c.affix, affixLength), c.endsWith) << c.text << " / " << c.affix;
        EXPECT_EQ(EndsWith(EngineString(c.text), c.affix), c.endsWith) << c.text << " / " << c.affix;
        EXPECT_EQ(EndsWithCaseInsensitive(c.text, length, c.affix, affixLength), c.endsWithFolded)
            << c.text << " / " << c.affix;
    }
    // A NUL inside both texts at the same place ends the comparison as equal.
    EXPECT_TRUE(EndsWith("ab\0x", 4, "b\0y", 3));
    EXPECT_TRUE(EndsWithCaseInsensitive("aB\0x", 4, "b\0y", 3));
}

TEST(StringUtility, ComparisonsFoldOnlyASCIILetters)
{
    struct Case
    {
        const char* a;
        const char* b;
        int folded;
        int bytes;
    };
    const Case cases[] = {
        {"Hello", "hELLO", 0, 'H' - 'h'},
        {"a", "B", 'a' - 'b', 'a' - 'B'},
        {"\xc4", "\xe4", 0xc4 - 0xe4, 0xc4 - 0xe4},
        {"abc", "ab", 'c', 'c'},
        {"", "", 0, 0},
        {"[", "{", '[' - '{', '[' - '{'},
        {"\xff", "a", 0xff - 'a', 0xff - 'a'},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(CompareCaseInsensitive(c.a, c.b), c.folded) << c.a << " / " << c.b;
        EXPECT_EQ(CompareBytes(c.a, c.b), c.bytes) << c.a << " / " << c.b;
    }
    EXPECT_EQ(CompareCaseInsensitiveN("HelloX", "helloY", 5), 0);
    EXPECT_LT(CompareCaseInsensitiveN("HelloX", "helloY", 6), 0);
    EXPECT_EQ(CompareCaseInsensitiveN("ab", "ab", 10), 0);
}

TEST(StringUtility, ToLowerCopiesUnderTheSourceLabel)
{
    CountingAllocator counter;
    EngineString mixed("MixedCase123 and \xc4 more text", 28, counter.Label());
    EngineString lower = ToLower(mixed);
    EXPECT_EQ(Text(lower), "mixedcase123 and \xc4 more text");
    EXPECT_EQ(lower.GetLabel(), counter.Label());
    EXPECT_EQ(Text(mixed), "MixedCase123 and \xc4 more text");

    const char* external = "ALREADY SHOUTING";
    EngineString reference = EngineString::Reference(external, 16);
    EXPECT_EQ(Text(ToLower(reference)), "already shouting");
    EXPECT_STREQ(external, "ALREADY SHOUTING");
    const char* quiet = "already lower";
    EXPECT_TRUE(ToLower(EngineString::Reference(quiet, 13)).IsReference());
}

TEST(StringUtility, ConcatenationReservesOnce)
{
    EXPECT_EQ(Text(StringConcat("ab", "cd")), "abcd");
    EngineString longer = StringConcat("a first part, ", EngineString("then a second"));
    EXPECT_EQ(Text(longer), "a first part, then a second");
    EXPECT_EQ(longer.capacity(), longer.size());
    EXPECT_EQ(Text(StringConcat(EngineString("x"), "")), "x");
    EXPECT_EQ(StringConcat(EngineString("x", 1, kLabelTempAlloc), "y").GetLabel(), kLabelString);
}

TEST(StringUtility, JoinWithSeparator)
{
    struct Case
    {
        const char* first;
        const char* second;
        const char* expected;
    };
    const Case cases[] = {{"a", "b", "a/b"}, {"", "b", "b"}, {"a", "", "a"}, {"", "", ""}};
    for (const Case& c : cases)
        EXPECT_EQ(Text(JoinWithSeparator(EngineString(c.first), EngineString("/"), EngineString(c.second))),
                  c.expected);
    CountingAllocator counter;
    EngineString first("dir", 3, counter.Label());
    EXPECT_EQ(JoinWithSeparator(first, EngineString("/"), EngineString("file")).GetLabel(), counter.Label());
}

TEST(StringUtility, TrimString)
{
    struct Case
    {
        const char* text;
        const char* set;
        const char* expected;
    };
    const Case cases[] = {{"  x y  ", " ", "x y"}, {"   ", " ", ""},         {"", " ", ""},
                          {"--a-b--", "-", "a-b"}, {"\t a\n", " \t\n", "a"}, {"  a  ", "", "  a  "}};
    for (const Case& c : cases)
        EXPECT_EQ(Text(TrimString(EngineString(c.text), EngineString(c.set))), c.expected) << c.text;

    CountingAllocator counter;
    EngineString labelled("   ", 3, counter.Label());
    EXPECT_EQ(TrimString(labelled, EngineString(" ")).GetLabel(), kLabelString);
    EngineString padded(" kept ", 6, counter.Label());
    EXPECT_EQ(TrimString(padded, EngineString(" ")).GetLabel(), counter.Label());
}

TEST(StringUtility, SplitString)
{
    struct Case
    {
        const char* text;
        int maxPieces;
        std::vector<std::string> pieces;
    };
    const Case cases[] = {
        {"a,b,,c,", 0, {"a", "b", "c"}},
        {",a", 0, {"a"}},
        {"a,b,c", 2, {"a", "b,c"}},
        {"a,,b,c", 2, {"a", ",b,c"}},
        {"a,b", 1, {"a,b"}},
        {"", 0, {}},
        {",,,", 0, {}},
        {"a,b,c", -1, {"a", "b", "c"}},
        {"a,b,c", 3, {"a", "b", "c"}},
    };
    for (const Case& c : cases)
    {
        std::vector<EngineString> pieces;
        SplitString(EngineString(c.text), ',', pieces, c.maxPieces);
        EXPECT_EQ(Texts(pieces), c.pieces) << c.text << " max " << c.maxPieces;
        std::vector<EngineString> fromSet;
        SplitString(EngineString(c.text), ",", fromSet, c.maxPieces);
        EXPECT_EQ(Texts(fromSet), c.pieces) << c.text << " max " << c.maxPieces;
    }
}

TEST(StringUtility, SplitStringAtASetAppendsUnderTheTextLabel)
{
    CountingAllocator counter;
    EngineString text("one two;three ;;four", 20, counter.Label());
    std::vector<EngineString> pieces;
    pieces.emplace_back("kept");
    SplitString(text, " ;", pieces);
    EXPECT_EQ(Texts(pieces), (std::vector<std::string>{"kept", "one", "two", "three", "four"}));
    EXPECT_EQ(pieces[1].GetLabel(), counter.Label());

    std::vector<EngineString> whole;
    SplitString(text, "", whole);
    EXPECT_EQ(Texts(whole), (std::vector<std::string>{"one two;three ;;four"}));
}
