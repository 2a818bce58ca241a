#include "Runtime/Platform/Linux/UserFolders.h"

#include "Runtime/Files/PlayerFolderSources.h"

#include "Tests/Support/CoreLogCapture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace
{
// Sets the variables for one test and restores the previous environment afterwards.
class UserFoldersTest : public testing::Test
{
protected:
    static constexpr const char* kNames[] = {"HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"};
    void SetUp() override
    {
        for (int i = 0; i < 4; ++i)
        {
            const char* v = std::getenv(kNames[i]);
            m_Had[i] = v != nullptr;
            m_Saved[i] = v != nullptr ? v : "";
            unsetenv(kNames[i]);
        }
        ResetUserFolders();
    }
    void TearDown() override
    {
        for (int i = 0; i < 4; ++i)
            if (m_Had[i])
                setenv(kNames[i], m_Saved[i].c_str(), 1);
            else
                unsetenv(kNames[i]);
        ResetUserFolders();
    }
    bool m_Had[4];
    std::string m_Saved[4];
};

std::string S(const EngineString& s)
{
    return std::string(s.c_str());
}
} // namespace

TEST_F(UserFoldersTest, FallBackBelowHome)
{
    setenv("HOME", "/home/ann", 1);
    EXPECT_EQ(S(GetUserConfigFolder()), "/home/ann/.config/velto3d");
    EXPECT_EQ(S(GetCacheFolder()), "/home/ann/.cache/velto3d");
    EXPECT_EQ(S(GetUserDataFolder()), "/home/ann/.local/share/velto3d");
    // Kept once computed.
    setenv("HOME", "/other", 1);
    EXPECT_EQ(S(GetUserConfigFolder()), "/home/ann/.config/velto3d");

    ResetUserFolders();
    setenv("HOME", "/", 1);
    EXPECT_EQ(S(GetUserConfigFolder()), "/.config/velto3d");
}

TEST_F(UserFoldersTest, VariablesJoinWithOneSlashAndNeedAnAbsolutePath)
{
    setenv("HOME", "/home/ann", 1);
    setenv("XDG_CONFIG_HOME", "/tmp/cfg/", 1);
    setenv("XDG_CACHE_HOME", "", 1);
    setenv("XDG_DATA_HOME", "relative/data", 1);
    EXPECT_EQ(S(GetUserConfigFolder()), "/tmp/cfg/velto3d");
    EXPECT_EQ(S(GetCacheFolder()), "/home/ann/.cache/velto3d");
    EXPECT_EQ(S(GetUserDataFolder()), "/home/ann/.local/share/velto3d");
}

TEST_F(UserFoldersTest, WithoutHomeEveryCallReportsAndGivesEmpty)
{
    CoreLogCapture capture;
    EXPECT_TRUE(GetUserConfigFolder().empty());
    EXPECT_TRUE(GetUserConfigFolder().empty());
    EXPECT_TRUE(GetCacheFolder().empty());
    EXPECT_EQ(capture.Count("Can't get home directory!"), 3u);
}

TEST_F(UserFoldersTest, OnlyAnAbsoluteHomeGivesFoldersBelowIt)
{
    struct Case
    {
        const char* home;
        const char* config; // "" when refused with the error
    };
    const Case cases[] = {
        {"/home/ann", "/home/ann/.config/velto3d"},
        {"/home/ann/", "/home/ann/.config/velto3d"},
        {"/", "/.config/velto3d"},
        {"", ""},
        {"home/ann", ""},
        {"./ann", ""},
        {"~", ""},
    };
    for (const Case& c : cases)
    {
        setenv("HOME", c.home, 1);
        ResetUserFolders();
        CoreLogCapture capture;
        EXPECT_EQ(S(GetUserConfigFolder()), c.config) << "HOME=" << c.home;
        bool refused = c.config[0] == '\0';
        EXPECT_EQ(GetCacheFolder().empty(), refused) << "HOME=" << c.home;
        EXPECT_EQ(GetPersistentDataRoot("XDG_DATA_HOME", ".local/share", false).empty(), refused) << "HOME=" << c.home;
        EXPECT_EQ(capture.Count("Can't get home directory!"), refused ? 3u : 0u) << "HOME=" << c.home;
    }

    // An absolute variable needs no home.
    setenv("HOME", "relative", 1);
    setenv("XDG_CONFIG_HOME", "/tmp/cfg", 1);
    ResetUserFolders();
    EXPECT_EQ(S(GetUserConfigFolder()), "/tmp/cfg/velto3d");
}

TEST_F(UserFoldersTest, InstalledSourcesServeTheFilesLayerAndKeepTheDataFolder)
{
    setenv("HOME", "/home/ann", 1);
    setenv("XDG_DATA_HOME", "/srv/data", 1);
    SetDataFolderSource([] { return EngineString("/opt/game/Game_Data"); });
    InstallUserFolderServices();
    const PlayerFolderSources& sources = GetPlayerFolderSources();
    ASSERT_NE(sources.userConfigFolder, nullptr);
    ASSERT_NE(sources.cacheFolder, nullptr);
    ASSERT_NE(sources.persistentDataRoot, nullptr);
    EXPECT_EQ(S(sources.userConfigFolder()), "/home/ann/.config/velto3d");
    EXPECT_EQ(S(sources.cacheFolder()), "/home/ann/.cache/velto3d");
    EXPECT_EQ(S(sources.persistentDataRoot("XDG_DATA_HOME", ".local/share", true)), "/srv/data/velto3d");
    // Below home the product folder is added only when asked; a variable's folder always has it.
    EXPECT_EQ(S(sources.persistentDataRoot("VELTO_TEST_UNSET_FOLDER", ".local/state", false)),
              "/home/ann/.local/state");
    EXPECT_EQ(S(sources.persistentDataRoot("XDG_DATA_HOME", ".local/share", false)), "/srv/data/velto3d");
    EXPECT_EQ(S(GetDataFolder()), "/opt/game/Game_Data");
    SetPlayerFolderSources(PlayerFolderSources());
}
