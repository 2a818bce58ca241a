#include "Runtime/Core/Text/EngineString.h"
#include "Tests/Support/CoreLogCapture.h"
#include "Tests/Support/CountingAllocator.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{
std::string Text(const EngineString& s)
{
    return std::string(s.data(), s.size());
}

// Forty distinct characters, so a wrong offset shows in the text.
const char kAlphabet[] = "0123456789abcdefghijklmnopqrstuvwxyzABCD";
} // namespace

TEST(EngineString, DefaultStringIsEmptyAndInline)
{
    EngineString s;
    EXPECT_EQ(s.size(), 0u);
    EXPECT_EQ(s.capacity(), 15u);
    EXPECT_EQ(s.data()[0], '\0');
    EXPECT_EQ(s.GetLabel(), kLabelString);
    EXPECT_FALSE(s.IsReference());
}

TEST(EngineString, AssignmentAllocatesExactlyBeyondFifteenCharacters)
{
    struct Case
    {
        uint32_t length;
        uint32_t capacity;
        uint32_t allocations;
    };
    const Case cases[] = {{0, 15, 0}, {1, 15, 0}, {15, 15, 0}, {16, 16, 1}, {40, 40, 1}};
    for (const Case& c : cases)
    {
        CountingAllocator counter;
        EngineString s(counter.Label());
        ASSERT_TRUE(s.Assign(kAlphabet, c.length));
        EXPECT_EQ(Text(s), std::string(kAlphabet, c.length)) << c.length;
        EXPECT_EQ(s.capacity(), c.capacity) << c.length;
        EXPECT_EQ(counter.allocations, c.allocations) << c.length;
        if (c.allocations != 0)
        {
            EXPECT_EQ(counter.lastSize, c.length + 1u);
        }
        EXPECT_EQ(s.data()[c.length], '\0');
    }
}

TEST(EngineString, CopiesAndConstructionFromCharactersAllocateExactly)
{
    CountingAllocator counter;
    EngineString shortText(kAlphabet, 15, counter.Label());
    EngineString longText(kAlphabet, 20, counter.Label());
    EXPECT_EQ(counter.allocations, 1u);
    EngineString copyOfShort(shortText);
    EngineString copyOfLong(longText);
    EXPECT_EQ(counter.allocations, 2u);
    EXPECT_EQ(copyOfLong.capacity(), 20u);
    EXPECT_EQ(copyOfLong.GetLabel(), counter.Label());
    EXPECT_EQ(Text(copyOfShort), std::string(kAlphabet, 15));
    EXPECT_EQ(Text(copyOfLong), std::string(kAlphabet, 20));
}

TEST(EngineString, AppendGrowsToTwiceTheCapacityOrTheNeed)
{
    struct Case
    {
        uint32_t initial;
        uint32_t appended;
        uint32_t capacity;
    };
    // From inline (capacity 15) and from an exact heap buffer of 16.
    const Case cases[] = {{15, 1, 30}, {10, 5, 15}, {15, 20, 35}, {16, 1, 32}, {16, 24, 40}};
    for (const Case& c : cases)
    {
        EngineString s(kAlphabet, c.initial);
        ASSERT_TRUE(s.append(kAlphabet, c.appended));
        EXPECT_EQ(s.capacity(), c.capacity) << c.initial << "+" << c.appended;
        EXPECT_EQ(Text(s), std::string(kAlphabet, c.initial) + std::string(kAlphabet, c.appended));
    }
}

TEST(EngineString, AppendToAReferenceMakesAnOwnedCopy)
{
    struct Case
    {
        uint32_t length;
        uint32_t appended;
        uint32_t capacity;
        bool inlineCopy;
    };
    // Capacity max(2L, L + n), inline when that is at most 15.
    const Case cases[] = {
        {3, 2, 15, true}, {7, 1, 15, true}, {8, 1, 16, false}, {10, 30, 40, false}, {20, 1, 40, false}};
    for (const Case& c : cases)
    {
        std::string external(kAlphabet, c.length);
        CountingAllocator counter;
        EngineString s = EngineString::Reference(external.c_str(), c.length, counter.Label());
        ASSERT_TRUE(s.IsReference());
        ASSERT_TRUE(s.append("xyzxyzxyzxyzxyzxyzxyzxyzxyzxyzxyz", c.appended));
        EXPECT_FALSE(s.IsReference());
        EXPECT_EQ(s.capacity(), c.capacity) << c.length << "+" << c.appended;
        EXPECT_EQ(counter.allocations, c.inlineCopy ? 0u : 1u);
        EXPECT_EQ(Text(s), external + std::string("xyzxyzxyzxyzxyzxyzxyzxyzxyzxyzxyz", c.appended));
        EXPECT_EQ(external, std::string(kAlphabet, c.length)) << "the external text must not change";
    }
}

TEST(EngineString, AppendingNothingKeepsAReference)
{
    const char* external = "a text owned elsewhere";
    EngineString s = EngineString::Reference(external, uint32_t(std::strlen(external)));
    s.append("", 0);
    s += "";
    EXPECT_TRUE(s.IsReference());
    EXPECT_EQ(s.c_str(), external);
}

TEST(EngineString, CopiesOfAReferenceShareItUntilOneChanges)
{
    std::string external = "shared external text";
    CountingAllocator counter;
    EngineString original = EngineString::Reference(external.c_str(), uint32_t(external.size()), counter.Label());
    EngineString copy(original);
    EngineString assigned(counter.Label());
    assigned = "some earlier text that is long";
    assigned = original;
    EXPECT_TRUE(copy.IsReference());
    EXPECT_TRUE(assigned.IsReference());
    EXPECT_EQ(copy.data(), external.c_str());
    EXPECT_EQ(assigned.data(), external.c_str());

    copy += "!";
    assigned.MutableData()[0] = 'S';
    EXPECT_FALSE(copy.IsReference());
    EXPECT_FALSE(assigned.IsReference());
    EXPECT_TRUE(original.IsReference());
    EXPECT_EQ(Text(copy), "shared external text!");
    EXPECT_EQ(Text(assigned), "Shared external text");
    EXPECT_EQ(external, "shared external text");
    EXPECT_EQ(counter.LiveBlocks(), 2u);
}

TEST(EngineString, AssigningItsOwnTailAllocatesNothing)
{
    struct Case
    {
        uint32_t length;
        uint32_t offset;
        uint32_t count;
        uint32_t expected;
    };
    // A count beyond the characters left after the source is limited to them.
    const Case cases[] = {{10, 4, 6, 6}, {10, 4, 3, 3}, {30, 5, 30, 25}, {30, 0, 100, 30}, {12, 11, 12, 1}};
    for (const Case& c : cases)
    {
        CountingAllocator counter;
        EngineString s(kAlphabet, c.length, counter.Label());
        counter.ResetCounts();
        uint32_t capacity = s.capacity();
        ASSERT_TRUE(s.Assign(s.data() + c.offset, c.count));
        EXPECT_EQ(Text(s), std::string(kAlphabet + c.offset, c.expected));
        EXPECT_EQ(s.capacity(), capacity);
        EXPECT_EQ(counter.Requests() + counter.frees, 0u);
    }
}

TEST(EngineString, AssigningAReferenceItsOwnTailCopiesInsteadOfWritingToTheText)
{
    const char* external = "0123456789abcdefghij";
    EngineString s = EngineString::Reference(external, 20);
    ASSERT_TRUE(s.Assign(s.data() + 2, 30));
    EXPECT_EQ(Text(s), "23456789abcdefghij");
    EXPECT_FALSE(s.IsReference());
    EXPECT_STREQ(external, "0123456789abcdefghij");
}

TEST(EngineString, SelfAppendAcrossAReallocationAppendsTheRightCharacters)
{
    struct Case
    {
        uint32_t length;
        uint32_t offset;
        uint32_t count;
    };
    const Case cases[] = {{10, 0, 10}, {12, 3, 9}, {16, 0, 16}, {16, 6, 10}, {40, 1, 39}};
    for (const Case& c : cases)
    {
        EngineString s(kAlphabet, c.length);
        uint32_t capacity = s.capacity();
        ASSERT_TRUE(s.append(s.data() + c.offset, c.count));
        EXPECT_GT(s.capacity(), capacity) << "the case must force a reallocation";
        EXPECT_EQ(Text(s), std::string(kAlphabet, c.length) + std::string(kAlphabet + c.offset, c.count));
    }

    std::string external(kAlphabet, 20);
    EngineString reference = EngineString::Reference(external.c_str(), 20);
    ASSERT_TRUE(reference.append(reference.data() + 5, 10));
    EXPECT_EQ(Text(reference), external + std::string(kAlphabet + 5, 10));
}

TEST(EngineString, AssignmentReusesALargeEnoughBufferAndReplacesASmallOne)
{
    CountingAllocator counter;
    EngineString s(counter.Label());
    ASSERT_TRUE(s.Reserve(40));
    ASSERT_TRUE(s.Assign(kAlphabet, 10));
    EXPECT_EQ(s.capacity(), 40u);
    EXPECT_EQ(counter.allocations, 1u);

    std::string fifty(50, 'z');
    ASSERT_TRUE(s.Assign(fifty.c_str(), 50));
    EXPECT_EQ(s.capacity(), 50u);
    EXPECT_EQ(counter.lastSize, 51u);
    EXPECT_EQ(counter.LiveBlocks(), 1u);
    EXPECT_EQ(Text(s), fifty);
}

TEST(EngineString, ReserveIsExactAndMovesShortTextsInline)
{
    CountingAllocator counter;
    EngineString s(kAlphabet, 10, counter.Label());
    ASSERT_TRUE(s.Reserve(100));
    EXPECT_EQ(s.capacity(), 100u);
    ASSERT_TRUE(s.Reserve(20));
    EXPECT_EQ(s.capacity(), 20u);
    ASSERT_TRUE(s.Reserve(12));
    EXPECT_EQ(s.capacity(), 15u);
    EXPECT_EQ(counter.LiveBlocks(), 0u);
    EXPECT_EQ(Text(s), std::string(kAlphabet, 10));
    // The lower-case reserve only grows.
    ASSERT_TRUE(s.reserve(10));
    EXPECT_EQ(s.capacity(), 15u);
}

TEST(EngineString, ResizeIsExactAndShrinkingKeepsTheBuffer)
{
    EngineString s("abc");
    ASSERT_TRUE(s.resize(20, 'x'));
    EXPECT_EQ(s.capacity(), 20u);
    EXPECT_EQ(Text(s), "abc" + std::string(17, 'x'));
    ASSERT_TRUE(s.resize(2));
    EXPECT_EQ(s.capacity(), 20u);
    EXPECT_EQ(Text(s), "ab");
    EXPECT_EQ(s.data()[2], '\0');

    const char* external = "referenced";
    EngineString reference = EngineString::Reference(external, 10);
    ASSERT_TRUE(reference.resize(3));
    EXPECT_FALSE(reference.IsReference());
    EXPECT_EQ(Text(reference), "ref");
    EXPECT_STREQ(external, "referenced");
}

TEST(EngineString, ATemporaryLabelSurvivesAssignmentAndGrowth)
{
    CountingAllocator counter;
    EngineString s(counter.Label());
    s = "a text that is longer than fifteen characters";
    s += s;
    s = EngineString("short");
    s.Reserve(200);
    s.resize(150, '-');
    s = EngineString::Reference("borrowed", 8);
    s += " and now long enough for the heap";
    EXPECT_EQ(s.GetLabel(), counter.Label());
    EngineString copy(s);
    EXPECT_EQ(copy.GetLabel(), counter.Label());
    // Every block came from the label's allocator and every free went back to it.
    EXPECT_EQ(counter.allocations, counter.frees + counter.LiveBlocks());
    EXPECT_GE(counter.Requests(), 4u);
}

TEST(EngineString, MovingBetweenStringsOfOneLabelHandsTheBufferOver)
{
    CountingAllocator counter;
    EngineString source(kAlphabet, 30, counter.Label());
    const char* buffer = source.data();
    EngineString moved(std::move(source));
    EXPECT_EQ(moved.data(), buffer);
    EngineString target(counter.Label());
    target = std::move(moved);
    EXPECT_EQ(target.data(), buffer);
    EXPECT_EQ(counter.allocations, 1u);

    // Across labels the text is copied, so each buffer is freed under its own label.
    EngineString other;
    other = std::move(target);
    EXPECT_EQ(other.GetLabel(), kLabelString);
    EXPECT_EQ(Text(other), std::string(kAlphabet, 30));
    EXPECT_EQ(counter.LiveBlocks(), 1u);
}

TEST(EngineString, SubstringTakesTheSourceLabelAndLimitsTheCount)
{
    CountingAllocator counter;
    EngineString s(kAlphabet, 20, counter.Label());
    EngineString tail(s, 15, 100);
    EXPECT_EQ(Text(tail), "fghij");
    EXPECT_EQ(tail.GetLabel(), counter.Label());
    EXPECT_EQ(Text(s.substr(2, 3)), "234");
    EXPECT_TRUE(s.substr(25).empty());
}

TEST(EngineString, EqualsCStringStopsAtTheFirstNul)
{
    struct Case
    {
        const char* characters;
        uint32_t length;
        const char* text;
        bool equal;
    };
    const Case cases[] = {{"", 0, "", true},         {"abc", 3, "abcd", false}, {"abcd", 4, "abc", false},
                          {"abc", 3, "abc", true},   {"abc", 3, "abC", false},  {"ab\0cd", 5, "ab", true},
                          {"\xe4", 1, "\xc4", false}};
    for (const Case& c : cases)
        EXPECT_EQ(EngineString(c.characters, c.length).EqualsCString(c.text), c.equal) << c.text;
}

TEST(EngineString, FindAndEquals)
{
    struct FindCase
    {
        const char* text;
        const char* pattern;
        uint32_t start;
        uint32_t expected;
    };
    const FindCase finds[] = {{"abcabc", "bc", 0, 1},
                              {"abcabc", "bc", 2, 4},
                              {"abcabc", "c", 6, EngineString::npos},
                              {"abc", "abcd", 0, EngineString::npos},
                              {"aab", "ab", 0, 1},
                              {"abc", "c", 2, 2},
                              {"abc", "x", 0, EngineString::npos},
                              {"abc", "a", 7, EngineString::npos}};
    for (const FindCase& c : finds)
        EXPECT_EQ(EngineString(c.text).Find(c.pattern, c.start), c.expected) << c.text << " / " << c.pattern;

    EXPECT_TRUE(EngineString("abc").Equals(EngineString("abc")));
    EXPECT_FALSE(EngineString("abc").Equals(EngineString("abcd")));
    EXPECT_FALSE(EngineString("abd").Equals(EngineString("abc")));
    EXPECT_TRUE(EngineString("a\0b", 3).Equals(EngineString("a\0b", 3)));
    EXPECT_FALSE(EngineString("a\0b", 3).Equals(EngineString("a\0c", 3)));
}

TEST(EngineString, AFailedAllocationKeepsTheText)
{
    CoreLogCapture capture;
    CountingAllocator counter;
    EngineString s("short", 5, counter.Label());
    EngineString grown(kAlphabet, 20, counter.Label());
    counter.refuse = true;

    EXPECT_FALSE(s.Assign(kAlphabet, 30));
    EXPECT_FALSE(s.append(kAlphabet, 30));
    EXPECT_FALSE(s.Reserve(64));
    EXPECT_FALSE(s.resize(40, 'x'));
    EXPECT_EQ(Text(s), "short");
    EXPECT_EQ(s.capacity(), 15u);

    EXPECT_FALSE(grown.append(kAlphabet, 10));
    EXPECT_FALSE(grown.Assign(kAlphabet, 40));
    EXPECT_EQ(Text(grown), std::string(kAlphabet, 20));
    EXPECT_EQ(grown.capacity(), 20u);

    const char* external = "an external text of some length";
    EngineString reference = EngineString::Reference(external, uint32_t(std::strlen(external)), counter.Label());
    EXPECT_EQ(reference.MutableData(), nullptr);
    EXPECT_FALSE(reference.append("!"));
    EXPECT_TRUE(reference.IsReference());
    EXPECT_STREQ(external, "an external text of some length");

    EngineString copy(grown);
    EXPECT_TRUE(copy.empty());
    // Each refusal was reported, and the string went on without it.
    EXPECT_TRUE(capture.Contains("Could not allocate memory: System out of memory!"));
}

TEST(EngineString, LengthsBeyondThirtyTwoBitsAreRefused)
{
    CoreLogCapture capture;
    EngineString s(kAlphabet, 20);
    EXPECT_FALSE(s.append(kAlphabet, 0xFFFFFFF0u));
    EXPECT_FALSE(s.Reserve(0xFFFFFFFFu));
    EXPECT_EQ(Text(s), std::string(kAlphabet, 20));
    EXPECT_EQ(capture.Count("Overflow in memory allocator."), 2u);
}
