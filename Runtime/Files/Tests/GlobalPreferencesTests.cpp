#include "Runtime/Files/GlobalPreferences.h"

#include "Runtime/Files/Tests/FilesTestSupport.h"
#include "Tests/Support/TestFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace
{
// HOME pointed at a scratch folder for the test's length.
class GlobalPreferencesTest : public VirtualFileSystemTest
{
protected:
    void SetUp() override
    {
        VirtualFileSystemTest::SetUp();
        if (const char* home = std::getenv("HOME"))
            m_SavedHome = home;
        setenv("HOME", m_Home.Path().c_str(), 1);
    }
    void TearDown() override
    {
        if (m_SavedHome)
            setenv("HOME", m_SavedHome->c_str(), 1);
        else
            unsetenv("HOME");
        VirtualFileSystemTest::TearDown();
    }
    std::string FilePath() const { return m_Home.Join(".config/velto3d/global.prefs"); }

    ScratchDirectory m_Home;
    std::optional<std::string> m_SavedHome;
};
} // namespace

TEST_F(GlobalPreferencesTest, YesNoValuesRoundTripAndOtherKeysStay)
{
    EXPECT_TRUE(GetGlobalPreferenceBool("a", true)) << "no file yet: the default";
    EXPECT_FALSE(GetGlobalPreferenceBool("a", false));

    SetGlobalPreferenceBool("a", true);
    SetGlobalPreferenceBool("b", false);
    SetGlobalPreference("c", "Yes");
    EXPECT_TRUE(GetGlobalPreferenceBool("a", false));
    EXPECT_FALSE(GetGlobalPreferenceBool("b", true));
    EXPECT_TRUE(GetGlobalPreferenceBool("c", true)) << "letter case differs: neither yes nor no";
    EXPECT_FALSE(GetGlobalPreferenceBool("c", false));
    EXPECT_EQ(GetGlobalPreference("c"), EngineString("Yes"));

    std::string text = ReadFileBytes(FilePath());
    EXPECT_NE(text.find("<pref name=\"a\" type=\"string\">eWVz</pref>"), std::string::npos) << text;
    EXPECT_NE(text.find("<pref name=\"b\" type=\"string\">bm8=</pref>"), std::string::npos) << text;
}

TEST_F(GlobalPreferencesTest, ACorruptFileGivesTheDefaultAndIsReplacedOnTheNextSet)
{
    SetGlobalPreferenceBool("a", true);
    WriteFileBytes(FilePath(), "<velto_prefs><pref name=", 24);
    EXPECT_FALSE(GetGlobalPreferenceBool("a", false));
    EXPECT_EQ(GetGlobalPreference("a"), EngineString());
    SetGlobalPreferenceBool("b", true);
    EXPECT_TRUE(GetGlobalPreferenceBool("b", false));
}

TEST_F(GlobalPreferencesTest, WithoutAHomeFolderNothingIsWrittenAnywhere)
{
    unsetenv("HOME");
    SetGlobalPreferenceBool("a", true);
    EXPECT_TRUE(GetGlobalPreferenceBool("a", true));
    EXPECT_FALSE(GetGlobalPreferenceBool("a", false));
    EXPECT_EQ(ReadFileBytes("global.prefs"), "");
}
