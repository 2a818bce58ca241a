#include "Runtime/Player/PlayerPrefs.h"

#include "Runtime/Core/Prefs/PrefsStore.h"
#include "Runtime/Files/FilesSetup.h"
#include "Runtime/Platform/Linux/UserFolders.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Player/Tests/PlayerTestSupport.h"
#include "Tests/Support/TestFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <sys/stat.h>

using playertest::PlayerClassesTest;

namespace
{
std::optional<std::string> SavedVariable(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
}

void RestoreVariable(const char* name, const std::optional<std::string>& value)
{
    if (value)
        setenv(name, value->c_str(), 1);
    else
        unsetenv(name);
}

bool IsDirectory(const std::string& path)
{
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// HOME at a scratch folder without XDG, player settings of "VeltoTest" / "Sample" loaded.
class PlayerPrefsTest : public PlayerClassesTest
{
protected:
    void SetUp() override
    {
        PlayerClassesTest::SetUp();
        CreateVirtualFileSystem();
        m_SavedHome = SavedVariable("HOME");
        m_SavedXdg = SavedVariable("XDG_CONFIG_HOME");
        setenv("HOME", m_Home.Path().c_str(), 1);
        unsetenv("XDG_CONFIG_HOME");
        ResetUserFolders();
        ResetPlayerPrefsFolder();
        PlayerPrefs::Reset();
        settings = Make<PlayerSettings>();
        settings->companyName = "VeltoTest";
        settings->productName = "Sample";
        SetManagerInTable(kPlayerSettingsSlot, settings);
    }
    void TearDown() override
    {
        SetManagerInTable(kPlayerSettingsSlot, nullptr);
        PlayerPrefs::Reset();
        RestoreVariable("HOME", m_SavedHome);
        RestoreVariable("XDG_CONFIG_HOME", m_SavedXdg);
        ResetUserFolders();
        DestroyVirtualFileSystem();
        PlayerClassesTest::TearDown();
    }

    std::string Folder() const { return m_Home.Join(".config/velto3d/VeltoTest/Sample"); }
    std::string PrefsPath() const { return Folder() + "/prefs"; }
    void WritePrefsFile(const std::string& text) const
    {
        ASSERT_EQ(::system(("mkdir -p '" + Folder() + "'").c_str()), 0);
        ASSERT_TRUE(WriteFileBytes(PrefsPath(), text.data(), text.size()));
    }

    ScratchDirectory m_Home;
    std::optional<std::string> m_SavedHome;
    std::optional<std::string> m_SavedXdg;
    PlayerSettings* settings = nullptr;
};

const char kSavedFile[] = "<velto_prefs version_major=\"1\" version_minor=\"1\">\n"
                          "\t<pref name=\"best\" type=\"int\">40</pref>\n"
                          "\t<pref name=\"gone\" type=\"int\">1</pref>\n"
                          "\t<pref name=\"screen-fullscreen\" type=\"int\">0</pref>\n"
                          "</velto_prefs>";
} // namespace

TEST_F(PlayerPrefsTest, TheFolderIsCreatedLevelByLevelBelowTheConfigurationFolder)
{
    testing::internal::CaptureStdout();
    EngineString folder = GetPlayerPrefsFolder();
    std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(std::string(folder.c_str()), Folder());
    EXPECT_TRUE(IsDirectory(Folder()));
    EXPECT_EQ(printed, "PlayerPrefs - Creating folder: " + m_Home.Join(".config/velto3d/VeltoTest") +
                           "\nPlayerPrefs - Creating folder: " + Folder() + "\n");

    testing::internal::CaptureStdout();
    EXPECT_EQ(std::string(GetPlayerPrefsFolder().c_str()), Folder());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "kept, nothing announced again";
}

TEST_F(PlayerPrefsTest, WithoutSettingsTheNamesAreUnknownAndNothingIsKept)
{
    SetManagerInTable(kPlayerSettingsSlot, nullptr);
    testing::internal::CaptureStdout();
    EXPECT_EQ(std::string(GetPlayerPrefsFolder().c_str()), m_Home.Join(".config/velto3d/unknown/unknown"));
    testing::internal::GetCapturedStdout();
    SetManagerInTable(kPlayerSettingsSlot, settings);
    testing::internal::CaptureStdout();
    EXPECT_EQ(std::string(GetPlayerPrefsFolder().c_str()), Folder());
    testing::internal::GetCapturedStdout();
}

TEST_F(PlayerPrefsTest, WithoutAHomeFolderSyncTouchesNothing)
{
    unsetenv("HOME");
    ResetUserFolders();
    PlayerPrefs::SetInt("a", 1);
    testing::internal::CaptureStdout();
    PlayerPrefs::Sync();
    std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find("Unable to synchronize player prefs\n"), std::string::npos) << printed;
    EXPECT_FALSE(IsDirectory(m_Home.Join(".config")));
    EXPECT_EQ(ReadFileBytes("prefs"), "");
}

TEST_F(PlayerPrefsTest, AnUnchangedStoreReadsTheFileAndAChangedOneWritesIt)
{
    WritePrefsFile(kSavedFile);
    testing::internal::CaptureStdout();
    PlayerPrefs::Sync();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(PlayerPrefs::GetInt("best", 0), 40);
    EXPECT_FALSE(PlayerPrefs::GetStore().IsDirty());

    PlayerPrefs::SetFloat("volume", 0.5f);
    PlayerPrefs::Sync();
    EXPECT_NE(ReadFileBytes(PrefsPath()).find("volume"), std::string::npos);
    // Every later Sync writes again, even without a new change.
    WritePrefsFile("overwritten");
    PlayerPrefs::Sync();
    EXPECT_EQ(ReadFileBytes(PrefsPath()), std::string(PlayerPrefs::GetStore().WritePlayerPrefsXml().c_str()));
}

TEST_F(PlayerPrefsTest, DeleteAllOfAnEmptyStoreStillReadsTheFile)
{
    WritePrefsFile(kSavedFile);
    PlayerPrefs::DeleteAll();
    testing::internal::CaptureStdout();
    PlayerPrefs::Sync();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(PlayerPrefs::GetInt("best", 0), 40);
    EXPECT_EQ(ReadFileBytes(PrefsPath()), kSavedFile);
}

TEST_F(PlayerPrefsTest, ValuesStoredBeforeTheFirstSyncKeepTheSavedOnes)
{
    WritePrefsFile(kSavedFile);
    PlayerPrefs::SetInt("screen-fullscreen", 1);
    PlayerPrefs::DeleteKey("gone");
    testing::internal::CaptureStdout();
    PlayerPrefs::Sync();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(PlayerPrefs::GetInt("best", 0), 40) << "the saved value survives";
    EXPECT_EQ(PlayerPrefs::GetInt("screen-fullscreen", -1), 1) << "memory wins over the file";
    EXPECT_FALSE(PlayerPrefs::HasKey("gone")) << "a key deleted before the first Sync stays deleted";

    PrefsStore written;
    ASSERT_TRUE(written.LoadFromFile(EngineString(PrefsPath().c_str())));
    EXPECT_EQ(written.GetInt("best", 0), 40);
    EXPECT_EQ(written.GetInt("screen-fullscreen", -1), 1);
    EXPECT_FALSE(written.HasKey("gone"));
}

TEST_F(PlayerPrefsTest, DeleteAllBeforeTheFirstSyncDropsTheSavedValues)
{
    WritePrefsFile(kSavedFile);
    PlayerPrefs::SetInt("x", 1);
    PlayerPrefs::DeleteAll();
    PlayerPrefs::SetInt("y", 2);
    testing::internal::CaptureStdout();
    PlayerPrefs::Sync();
    testing::internal::GetCapturedStdout();
    PrefsStore written;
    ASSERT_TRUE(written.LoadFromFile(EngineString(PrefsPath().c_str())));
    EXPECT_EQ(written.GetEntries().size(), 1u);
    EXPECT_EQ(written.GetInt("y", 0), 2);
}
