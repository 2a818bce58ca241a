#include "Runtime/Core/Text/VersionTexts.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <regex>
#include <string>

// The values come from the build; the tests hold the five to their forms and to each other.
TEST(VersionTexts, FullVersionCarriesTheTwelveDigitRevision)
{
    const std::string withRevision = GetVersionWithRevision();
    std::smatch m;
    ASSERT_TRUE(std::regex_match(withRevision, m, std::regex(R"(((\d+)\.(\d+)\.\d+[abfpx]\d+) \(([0-9a-f]{12})\))")))
        << withRevision;
    const std::string version = m[1], majorMinor = m[2].str() + "." + m[3].str(), revision = m[4];

    EXPECT_EQ(std::string(GetVersionRevisionTag()), version + "_" + revision);
    const std::string branch = GetVersionBranch();
    ASSERT_GT(branch.size(), majorMinor.size() + 1) << branch;
    EXPECT_EQ(branch.substr(0, majorMinor.size() + 1), majorMinor + "/");
    EXPECT_EQ(GetSourceRevisionNumber(), std::strtoul(revision.substr(0, 6).c_str(), nullptr, 16));
    EXPECT_LE(GetSourceRevisionNumber(), 0xFFFFFFu);
}

TEST(VersionTexts, TextsAreStaticAndBuildTimeIsPast)
{
    EXPECT_EQ(GetVersionWithRevision(), GetVersionWithRevision());
    EXPECT_EQ(GetVersionBranch(), GetVersionBranch());
    // 2020-01-01 00:00 UTC; a build cannot be later than this run.
    EXPECT_GE(GetBuildTime(), 1577836800u);
    EXPECT_LE(GetBuildTime(), uint64_t(std::time(nullptr)));
}
