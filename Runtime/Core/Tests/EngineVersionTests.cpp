#include "Runtime/Core/Utility/EngineVersion.h"

#include "Runtime/Core/Text/VersionTexts.h"
#include "Tests/Support/CoreLogCapture.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
struct Fields
{
    int32_t values[5];
};

void ExpectFields(const EngineVersion& version, Fields expected, const char* text)
{
    EXPECT_EQ(version.majorNumber, expected.values[0]) << text;
    EXPECT_EQ(version.minorNumber, expected.values[1]) << text;
    EXPECT_EQ(version.revision, expected.values[2]) << text;
    EXPECT_EQ(version.releaseType, expected.values[3]) << text;
    EXPECT_EQ(version.build, expected.values[4]) << text;
}

TEST(EngineVersion, WellFormedTextsParseWithoutALog)
{
    struct Case
    {
        const char* text;
        Fields expected;
    };
    const Case cases[] = {
        {"", {0, 0, 0, 2, 0}},
        {"5.0.0a1", {5, 0, 0, 0, 1}},
        {"1.2", {1, 2, 0, 2, 0}},
        {"1.2.3", {1, 2, 3, 2, 0}},
        {"1.2.3f", {1, 2, 3, 2, 0}},
        {"1.2.3B4", {1, 2, 3, 1, 4}},
        {"1.2.3b4", {1, 2, 3, 1, 4}},
        {"1.2.3p12", {1, 2, 3, 3, 12}},
        {"1.2.3x7", {1, 2, 3, 4, 0}},
        {"2017.4.10f1 (0123456789ab)", {2017, 4, 10, 2, 1}},
        // Numbers saturate instead of overflowing.
        {"99999999999.2147483648.1a4294967296", {2147483647, 2147483647, 1, 0, 2147483647}},
    };
    CoreLogCapture capture;
    for (const Case& c : cases)
        ExpectFields(EngineVersion(c.text), c.expected, c.text);
    EXPECT_TRUE(capture.Lines().empty());
}

TEST(EngineVersion, MalformedTextsLogTheExpectedItemAndKeepWhatWasRead)
{
    struct Case
    {
        const char* text;
        Fields expected;
        const char* message;
    };
    const Case cases[] = {
        {"1,2", {1, 0, 0, 0, 0}, "Invalid version provided - separator (.) or end of string expected, got ,"},
        {"1..2", {1, 0, 0, 0, 0}, "Invalid version provided - number digit(0 - 9) or end of string expected, got ."},
        {"1.2.3q1",
         {1, 2, 3, 0, 0},
         "Invalid version provided - release type(a|b|f|p|x) or end of string expected, got q"},
        {"1.2.3Q1",
         {1, 2, 3, 0, 0},
         "Invalid version provided - release type(a|b|f|p|x) or end of string expected, got Q"},
        {"1.2.3.4",
         {1, 2, 3, 0, 0},
         "Invalid version provided - release type(a|b|f|p|x) or end of string expected, got ."},
        {"beta", {0, 0, 0, 0, 0}, "Invalid version provided - number digit(0 - 9) or end of string expected, got b"},
    };
    for (const Case& c : cases)
    {
        CoreLogCapture capture;
        ExpectFields(EngineVersion(c.text), c.expected, c.text);
        std::vector<CapturedLogLine> lines = capture.Lines();
        ASSERT_EQ(lines.size(), 1u) << c.text;
        EXPECT_EQ(lines[0].text, c.message);
        EXPECT_NE(lines[0].mode & kLogModeError, 0u);
    }
}

TEST(EngineVersion, OrdersFieldByField)
{
    const char* ascending[] = {"1.2.3a9", "1.2.3b1", "1.2.3f1", "1.2.3p1", "1.2.3x0", "1.2.4a0", "1.10.0", "2.0"};
    for (size_t i = 0; i + 1 < std::size(ascending); ++i)
    {
        EngineVersion lower(ascending[i]), higher(ascending[i + 1]);
        EXPECT_TRUE(lower < higher) << ascending[i] << " < " << ascending[i + 1];
        EXPECT_TRUE(higher > lower) << ascending[i + 1] << " > " << ascending[i];
        EXPECT_FALSE(higher < lower);
        EXPECT_FALSE(lower == higher);
    }
    EngineVersion plain("1.2.3"), final0("1.2.3f0");
    EXPECT_TRUE(plain == final0);
    EXPECT_FALSE(plain < final0);
    EXPECT_FALSE(plain > final0);
    EXPECT_TRUE(EngineVersion("4.9.9f9") < EngineVersion("5.0.0a1"));
}

TEST(EngineVersion, CurrentEngineVersionIsThisBuildsVersionText)
{
    std::string text = GetVersionWithRevision();
    std::string version = text.substr(0, text.find(' '));
    CoreLogCapture capture;
    EXPECT_TRUE(CurrentEngineVersion == EngineVersion(version.c_str())) << text;
    EXPECT_TRUE(capture.Lines().empty()) << text;
    EXPECT_TRUE(CurrentEngineVersion > EngineVersion("0.0.0a0"));
}

TEST(EngineVersion, UnknownValueToString)
{
    EXPECT_STREQ(UnknownValueToString(-3).c_str(), "UNKNOWN:-3");
    EXPECT_STREQ(UnknownValueToString(12).c_str(), "UNKNOWN:12");
}
} // namespace
