#include "Runtime/Core/Text/FormatString.h"
#include "Tests/Support/CoreLogCapture.h"
#include "Tests/Support/CountingAllocator.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace
{
std::string Text(const EngineString& s)
{
    return std::string(s.data(), s.size());
}

int MeasureFormatted(const char* format, ...) __attribute__((format(printf, 1, 2)));
int MeasureFormatted(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int length = VFormattedLength(format, args);
    va_end(args);
    return length;
}
} // namespace

TEST(FormatString, FormatsIntoAnExactlySizedString)
{
    EngineString shortText = FormatString("%s-%d", "id", 42);
    EXPECT_EQ(Text(shortText), "id-42");
    EXPECT_EQ(shortText.capacity(), 15u);
    EXPECT_EQ(shortText.GetLabel(), kLabelString);

    EngineString longText = FormatString("Could not open %s (%d)", "/a/long/path/to/a/file.txt", 2);
    EXPECT_EQ(Text(longText), "Could not open /a/long/path/to/a/file.txt (2)");
    EXPECT_EQ(longText.capacity(), longText.size());

    EXPECT_EQ(FormatTempString("%u items", 3u).GetLabel(), kLabelTempAlloc);
    EXPECT_EQ(Text(FormatTempString("%u items", 3u)), "3 items");
}

TEST(FormatString, LongResultsAreCutToTheBuffer)
{
    std::string big(20000, 'q');
    big[10238] = 'L';
    EngineString cut = FormatString("%s", big.c_str());
    EXPECT_EQ(cut.size(), 10239u);
    EXPECT_EQ(Text(cut), big.substr(0, 10239));
    EXPECT_EQ(cut.data()[10239], '\0');
}

TEST(FormatString, OneExactAllocationPerResultAndNoneForShortTexts)
{
    CountingAllocator counter;
    EngineString shortText = detail::FormatStringWithLabel(counter.Label(), "%d", 12345);
    EXPECT_EQ(counter.Requests(), 0u);
    EngineString longText =
        detail::FormatStringWithLabel(counter.Label(), "[%s] frame %d took %.2f ms", "Render", 1200, 16.5);
    EXPECT_EQ(Text(longText), "[Render] frame 1200 took 16.50 ms");
    EXPECT_EQ(counter.Requests(), 1u);
    EXPECT_EQ(counter.lastSize, longText.size() + 1);
}

TEST(FormatString, AFailedAllocationGivesAnEmptyString)
{
    CoreLogCapture capture;
    CountingAllocator counter;
    counter.refuse = true;
    EngineString result = detail::FormatStringWithLabel(counter.Label(), "%s and more text", "a long argument");
    EXPECT_TRUE(result.empty());
    EXPECT_EQ(result.data()[0], '\0');
}

TEST(FormatString, BuffersAndMeasuring)
{
    char buffer[8];
    EXPECT_EQ(FormatBuffer(buffer, sizeof(buffer), "%s=%d", "value", 1234), 10);
    EXPECT_STREQ(buffer, "value=1");
    EXPECT_EQ(MeasureFormatted("%s=%d", "value", 1234), 10);
    EXPECT_EQ(MeasureFormatted("%s", ""), 0);
}

TEST(FormatString, PlaceholdersFollowTheExpansionRules)
{
    struct Case
    {
        const char* message;
        const char* first;
        const char* second;
        const char* expected;
    };
    const Case cases[] = {
        {"{0} and {1}", "a", "b", "a and b"},
        {"{{0}}", "a", nullptr, "{0}"},
        {"{2}", "a", nullptr, "{2}"},
        {"x{name}y", "a", nullptr, "xy"},
        {"{{0}}", nullptr, nullptr, "{{0}}"},
        {"{12}", "a", "b", "b"},
        {"a}b}}c", "x", nullptr, "a}b}c"},
        {"{}", "a", nullptr, ""},
        {"x{0", "a", nullptr, "xa"},
        {"x{5", "a", nullptr, "x{5}"},
        {"x{5 y", "a", nullptr, "x{5 y}"},
        {"x{name", "a", nullptr, "x"},
        {"end{", "a", nullptr, "end"},
        {"Sprite {0} matches more than one atlases ({1}). Default to first atlas.", "hero", "ui, world",
         "Sprite hero matches more than one atlases (ui, world). Default to first atlas."},
    };
    for (const Case& c : cases)
    {
        EngineString result = FormatPlaceholders(c.message, c.first, c.second, nullptr);
        EXPECT_EQ(Text(result), c.expected) << c.message;
        EXPECT_EQ(result.GetLabel(), kLabelString);
    }

    const char* ten[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
    EXPECT_EQ(Text(FormatPlaceholders("{9}{0}{5}", ten[0], ten[1], ten[2], ten[3], ten[4], ten[5], ten[6], ten[7],
                                      ten[8], ten[9], nullptr)),
              "905");
}

TEST(FormatString, PlaceholdersUseTheStackBelowTwoThousandBytes)
{
    CountingAllocator result;
    CountingAllocator scratch;
    const char* arguments[] = {"first", "second"};
    struct Case
    {
        uint32_t expandedLength; // terminator excluded
        uint32_t scratchAllocations;
    };
    const Case cases[] = {{1998, 0}, {1999, 1}, {5000, 1}};
    for (const Case& c : cases)
    {
        result.ResetCounts();
        scratch.ResetCounts();
        // "{0}" expands to the five characters of "first".
        std::string message = std::string(c.expandedLength - 5, 'm') + "{0}";
        EngineString expanded =
            detail::FormatPlaceholdersWithLabels(result.Label(), scratch.Label(), message.c_str(), arguments, 2);
        EXPECT_EQ(expanded.size(), c.expandedLength);
        EXPECT_EQ(Text(expanded), std::string(c.expandedLength - 5, 'm') + "first");
        EXPECT_EQ(scratch.allocations, c.scratchAllocations) << c.expandedLength;
        EXPECT_EQ(scratch.lastSize, c.scratchAllocations != 0 ? c.expandedLength + 1u : 0u);
        EXPECT_EQ(scratch.LiveBlocks(), 0u);
        EXPECT_EQ(result.allocations, 1u);
    }
}

TEST(FormatString, PlaceholdersGiveAnEmptyStringWhenScratchMemoryIsRefused)
{
    CoreLogCapture capture;
    CountingAllocator scratch;
    scratch.refuse = true;
    const char* arguments[] = {"x"};
    std::string message = std::string(3000, 'm') + "{0}";
    EngineString expanded =
        detail::FormatPlaceholdersWithLabels(kLabelString, scratch.Label(), message.c_str(), arguments, 1);
    EXPECT_TRUE(expanded.empty());
    EXPECT_EQ(scratch.allocations, 1u);
}

TEST(FormatString, PlaceholderExpansionsBeyondThirtyTwoBitsAreRefused)
{
    CoreLogCapture capture;
    CountingAllocator scratch;
    // 65,537 copies of a 65,536-character argument: just over 2^32 bytes, counted but never written.
    std::string argument(65536, 'a');
    const char* arguments[] = {argument.c_str()};
    std::string message;
    for (int i = 0; i < 65537; ++i)
        message += "{0}";
    EngineString expanded =
        detail::FormatPlaceholdersWithLabels(kLabelString, scratch.Label(), message.c_str(), arguments, 1);
    EXPECT_TRUE(expanded.empty());
    EXPECT_EQ(scratch.Requests(), 0u);
    EXPECT_TRUE(capture.Contains("Overflow in memory allocator."));
}

TEST(FormatString, ThreadsFormatAtTheSameTimeWithoutSharingBuffers)
{
    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
    {
        threads.emplace_back(
            [t, &mismatches]
            {
                for (int i = 0; i < 200; ++i)
                {
                    std::string expected =
                        "thread " + std::to_string(t) + " line " + std::to_string(i) + " of a report";
                    EngineString formatted = FormatString("thread %d line %d of a report", t, i);
                    EngineString temporary = FormatTempString("thread %d line %d of a report", t, i);
                    std::string number = std::to_string(i);
                    EngineString placed = FormatPlaceholders("thread {0} line {1} of a report",
                                                             std::to_string(t).c_str(), number.c_str(), nullptr);
                    if (Text(formatted) != expected || Text(temporary) != expected || Text(placed) != expected)
                        ++mismatches;
                }
            });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(mismatches.load(), 0);
}
