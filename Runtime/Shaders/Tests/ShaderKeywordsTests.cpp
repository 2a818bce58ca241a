#include "Runtime/Shaders/Keywords/ShaderKeywords.h"

#include "Runtime/Core/Logging/LogMessageOnce.h"
#include "Runtime/Core/Registries/RuntimeInitializeAndCleanup.h"
#include "Runtime/Shaders/Tests/ShaderTestSupport.h"
#include "Tests/Support/CoreLogCapture.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

namespace
{
using shadertest::ShaderModuleTest;
using KeywordTest = ShaderModuleTest;

ShaderKeywordMask MaskOf(const char* text)
{
    ShaderKeywordMask mask;
    ShaderKeywordMaskFromString(EngineString(text), mask);
    return mask;
}

std::string TextOf(const ShaderKeywordMask& mask)
{
    EngineString text;
    ShaderKeywordMaskToString(mask, text);
    return text.c_str();
}

// Registers new names until the registry holds 256.
void FillRegistry()
{
    for (int32_t i = GetShaderKeywordCount(); i < kMaxShaderKeywords; ++i)
        ASSERT_EQ(GetOrCreateShaderKeyword(("FILL_" + std::to_string(i)).c_str()), i);
}
} // namespace

TEST(ShaderKeywordMask, BitsOfEveryWordAndIndicesOutsideTheMask)
{
    ShaderKeywordMask mask;
    EXPECT_TRUE(mask.IsEmpty());
    for (int32_t index : {0, 31, 32, 200, 255})
    {
        mask.Enable(index);
        EXPECT_TRUE(mask.IsEnabled(index)) << index;
    }
    EXPECT_EQ(mask.words[0], 0x80000001u);
    EXPECT_EQ(mask.words[1], 1u);
    EXPECT_EQ(mask.words[6], 1u << 8);
    EXPECT_EQ(mask.words[7], 0x80000000u);
    EXPECT_EQ(mask.CountEnabled(), 5);

    // An ignored keyword (-1) and indices past the mask touch nothing.
    ShaderKeywordMask before = mask;
    mask.Enable(kInvalidShaderKeyword);
    mask.Enable(256);
    mask.Disable(-1);
    EXPECT_EQ(mask, before);
    EXPECT_FALSE(mask.IsEnabled(-1));
    EXPECT_FALSE(mask.IsEnabled(256));

    mask.Disable(31);
    EXPECT_FALSE(mask.IsEnabled(31));
    EXPECT_NE(mask, before);
    EXPECT_TRUE(mask.IsSubsetOf(before));
    EXPECT_FALSE(before.IsSubsetOf(mask));

    ShaderKeywordMask other;
    other.Enable(100);
    other.Union(mask);
    EXPECT_TRUE(mask.IsSubsetOf(other));
    EXPECT_TRUE(other.IsEnabled(100) && other.IsEnabled(255));
    other.Clear();
    EXPECT_TRUE(other.IsEmpty());
    EXPECT_TRUE(other.IsSubsetOf(mask));
}

TEST_F(KeywordTest, BuiltinsHoldTheirIndicesAndNewNamesFollowCaseSensitively)
{
    EXPECT_EQ(GetShaderKeywordCount(), 32);
    EXPECT_EQ(GetOrCreateShaderKeyword("SPOT"), 0);
    EXPECT_EQ(GetOrCreateShaderKeyword("FOG_LINEAR"), kShaderKeywordFogLinear);
    EXPECT_EQ(GetOrCreateShaderKeyword("FOG_LINEAR"), 16);
    EXPECT_EQ(GetOrCreateShaderKeyword("EDITOR_VISUALIZATION"), 31);
    EXPECT_EQ(GetOrCreateShaderKeyword("MY_KEYWORD"), 32);
    EXPECT_EQ(GetOrCreateShaderKeyword("fog_linear"), 33);
    EXPECT_EQ(GetOrCreateShaderKeyword("MY_KEYWORD"), 32);
    // Only the text conversions skip empty names.
    EXPECT_EQ(GetOrCreateShaderKeyword(""), 34);
    EXPECT_EQ(GetShaderKeywordCount(), 35);

    EXPECT_STREQ(GetShaderKeywordName(22), "VELTO_HDR_ON");
    EXPECT_STREQ(GetShaderKeywordName(33), "fog_linear");
    EXPECT_STREQ(GetShaderKeywordName(200), "");
    EXPECT_STREQ(GetShaderKeywordName(-1), "");
}

TEST_F(KeywordTest, TextSplitsOnSpacesOnly)
{
    int32_t first = GetOrCreateShaderKeyword("FIRST");
    int32_t second = GetOrCreateShaderKeyword("SECOND");
    ShaderKeywordMask mask = MaskOf("  FIRST  SECOND ");
    EXPECT_EQ(mask.CountEnabled(), 2);
    EXPECT_TRUE(mask.IsEnabled(first) && mask.IsEnabled(second));
    EXPECT_TRUE(MaskOf("").IsEmpty());
    EXPECT_TRUE(MaskOf("    ").IsEmpty());

    // A tab belongs to the name.
    ShaderKeywordMask tabbed = MaskOf("FIRST\tSECOND");
    EXPECT_EQ(tabbed.CountEnabled(), 1);
    EXPECT_FALSE(tabbed.IsEnabled(first));
    EXPECT_EQ(TextOf(tabbed), "FIRST\tSECOND");

    // The mask is cleared first.
    ShaderKeywordMaskFromString(EngineString("SPOT"), mask);
    EXPECT_EQ(mask.CountEnabled(), 1);

    // Past the stack scratch the pieces are cut in a temporary buffer.
    std::string longText(3000, ' ');
    longText += "SECOND";
    longText += std::string(100, ' ');
    longText += "FIRST";
    EXPECT_EQ(MaskOf(longText.c_str()), MaskOf("FIRST SECOND"));
}

TEST_F(KeywordTest, TextIsSortedByNameWhateverTheIndices)
{
    ShaderKeywordMask mask;
    mask.Enable(GetOrCreateShaderKeyword("ZED"));
    mask.Enable(GetOrCreateShaderKeyword("ALPHA"));
    EXPECT_EQ(TextOf(mask), "ALPHA ZED");

    // A prefix sorts before its longer names; built-ins mix in by name.
    mask.Enable(GetOrCreateShaderKeyword("ALPHA_B"));
    mask.Enable(kShaderKeywordFogExp2);
    mask.Enable(kShaderKeywordFogExp);
    std::string text = TextOf(mask);
    EXPECT_EQ(text, "ALPHA ALPHA_B FOG_EXP FOG_EXP2 ZED");
    EXPECT_EQ(MaskOf(text.c_str()), mask);
    EXPECT_EQ(TextOf(MaskOf(text.c_str())), text);

    ShaderKeywordNames names;
    names.emplace_back("stale");
    ShaderKeywordMaskToNames(mask, names);
    ASSERT_EQ(names.size(), 5u);
    EXPECT_STREQ(names[0].c_str(), "ALPHA");
    EXPECT_STREQ(names[4].c_str(), "ZED");

    ShaderKeywordNames unsorted;
    unsorted.emplace_back("b");
    unsorted.emplace_back("a");
    unsorted.emplace_back("ab");
    EngineString joined;
    ShaderKeywordNamesToString(unsorted, joined);
    EXPECT_STREQ(joined.c_str(), "a ab b");
    EXPECT_STREQ(unsorted[0].c_str(), "b"); // the list itself is left as it was
}

TEST_F(KeywordTest, TheRegistryHoldsAtMost256AndReportsTheRestOnce)
{
    ExecuteRuntimeInitializations(); // the once-only set of reports
    ASSERT_TRUE(IsLogMessageOnceActive());
    ResetLogMessageOnce();
    FillRegistry();
    ASSERT_EQ(GetShaderKeywordCount(), 256);

    CoreLogCapture capture;
    EXPECT_EQ(GetOrCreateShaderKeyword("ONE_TOO_MANY"), kInvalidShaderKeyword);
    EXPECT_EQ(GetOrCreateShaderKeyword("ONE_TOO_MANY"), kInvalidShaderKeyword);
    std::vector<CapturedLogLine> lines = capture.Lines();
    ASSERT_EQ(capture.Count("Maximum number"), 1u);
    std::string expected = "Maximum number (256) of shader keywords exceeded, keyword ONE_TOO_MANY will be ignored.\n"
                           "You will have to delete some shaders or make them use less keywords.\n"
                           "Keywords used in project now: DIRECTIONAL DIRECTIONAL_COOKIE";
    const CapturedLogLine* report = nullptr;
    for (const CapturedLogLine& line : lines)
        if (line.text.find("Maximum number") != std::string::npos)
            report = &line;
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(report->text.compare(0, expected.size(), expected), 0) << report->text;
    // Every name, in byte order, each after one space.
    size_t spaces = 0;
    std::string list = report->text.substr(report->text.find("now:") + 4);
    for (char c : list)
        spaces += c == ' ' ? 1 : 0;
    EXPECT_EQ(spaces, 256u);
    EXPECT_NE(list.find(" SPOT"), std::string::npos);

    EXPECT_EQ(GetShaderKeywordCount(), 256);
    ShaderKeywordMask mask = MaskOf("ONE_TOO_MANY");
    EXPECT_TRUE(mask.IsEmpty());
    // Names registered before still resolve.
    EXPECT_EQ(GetOrCreateShaderKeyword("FILL_255"), 255);
}

TEST_F(KeywordTest, ThreadsRegisteringTogetherGetOneIndexPerNameAndDenseIndices)
{
    ExecuteRuntimeInitializations(); // reports of a full registry then come from several threads at once
    CoreLogCapture capture;
    constexpr int kThreads = 8;
    constexpr int kNamesEach = 64;
    // Each thread: 32 names all threads share, then 32 of its own, in an order of its own. That is 288
    // new names for 224 free indices, so the threads also meet at the limit.
    std::vector<std::vector<std::string>> names(kThreads);
    std::vector<std::vector<int32_t>> indices(kThreads, std::vector<int32_t>(kNamesEach));
    for (int t = 0; t < kThreads; ++t)
        for (int i = 0; i < kNamesEach; ++i)
        {
            int n = (i + t * 7) % kNamesEach;
            names[t].push_back(n < 32 ? "SHARED_" + std::to_string(n)
                                      : "OWN_" + std::to_string(t) + "_" + std::to_string(n));
        }
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(
            [&, t]
            {
                for (int i = 0; i < kNamesEach; ++i)
                    indices[t][i] = GetOrCreateShaderKeyword(names[t][i].c_str());
            });
    for (std::thread& thread : threads)
        thread.join();

    EXPECT_EQ(GetShaderKeywordCount(), 256);
    std::set<int32_t> given;
    std::set<std::string> named;
    for (int t = 0; t < kThreads; ++t)
        for (int i = 0; i < kNamesEach; ++i)
        {
            int32_t index = indices[t][i];
            // Asked again, every name answers what its thread was given.
            EXPECT_EQ(GetOrCreateShaderKeyword(names[t][i].c_str()), index) << names[t][i];
            if (index == kInvalidShaderKeyword)
                continue;
            EXPECT_STREQ(GetShaderKeywordName(index), names[t][i].c_str());
            given.insert(index);
            named.insert(names[t][i]);
        }
    // 224 names were given 32 to 255, one index each.
    EXPECT_EQ(given.size(), 224u);
    EXPECT_EQ(named.size(), 224u);
    EXPECT_EQ(*given.begin(), 32);
    EXPECT_EQ(*given.rbegin(), 255);
    EXPECT_GE(capture.Count("Maximum number"), 1u);
}
