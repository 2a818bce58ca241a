#include "Runtime/Player/DataFolder.h"

#include "Runtime/Files/FilesSetup.h"
#include "Runtime/Files/PlayerFolderSources.h"
#include "Runtime/Files/StandardFolders.h"
#include "Tests/Support/TestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{
class DataFolderTest : public testing::Test
{
protected:
    void SetUp() override
    {
        CreateVirtualFileSystem();
        ReleasePlayerDataFolderCache();
        SetDataFolderSource(&FindPlayerDataFolder);
    }
    void TearDown() override
    {
        ReleasePlayerDataFolderCache();
        SetDataFolderSource(nullptr);
        DestroyVirtualFileSystem();
    }

    std::string Path(const std::string& relative) const { return scratch.Join(relative); }
    void MakeFile(const std::string& relative)
    {
        std::filesystem::create_directories(std::filesystem::path(Path(relative)).parent_path());
        std::ofstream(Path(relative)) << "x";
    }
    void MakeFolder(const std::string& relative) { std::filesystem::create_directories(Path(relative)); }
    void RunAs(const std::string& executable) { SetApplicationPath(EngineString(Path(executable).c_str())); }

    ScratchDirectory scratch;
};
} // namespace

TEST_F(DataFolderTest, TheFirstCandidateHoldingAMarkerFileWins)
{
    struct Case
    {
        const char* executable;
        std::vector<const char*> files;
        std::vector<const char*> folders;
        const char* expected; // relative to the scratch folder; null for none
    };
    const Case cases[] = {
        {"Game", {"Game_Data/globalgamemanagers"}, {}, "Game_Data"},
        {"Game.x86", {"Game_Data/data.velto3d"}, {}, "Game_Data"},
        // A data folder without markers is passed over for DataSource, then for Data.
        {"Game.x86", {"DataSource/globalgamemanagers", "Data/data.velto3d"}, {"Game_Data"}, "DataSource"},
        {"Game.x86", {"Data/data.velto3d", "Game_Data/level0"}, {}, "Data"},
        // A folder of the marker's name does not count.
        {"Game.x86", {}, {"Game_Data/globalgamemanagers", "Data/data.velto3d"}, nullptr},
        {"Game.x86", {"Game_Data/sharedassets0.assets"}, {}, nullptr},
    };
    for (const Case& c : cases)
    {
        std::filesystem::remove_all(scratch.Path());
        std::filesystem::create_directories(scratch.Path());
        for (const char* file : c.files)
            MakeFile(file);
        for (const char* folder : c.folders)
            MakeFolder(folder);
        RunAs(c.executable);
        ReleasePlayerDataFolderCache();
        std::string expected = c.expected != nullptr ? Path(c.expected) : "";
        EXPECT_EQ(std::string(GetDataFolder().c_str()), expected) << c.executable << " -> " << expected;
    }
}

TEST_F(DataFolderTest, TheAnswerIsKeptUntilTheCleanUpReleasesIt)
{
    MakeFile("DataSource/globalgamemanagers");
    RunAs("Game.x86");
    EXPECT_EQ(std::string(FindPlayerDataFolder().c_str()), Path("DataSource"));

    MakeFile("Game_Data/globalgamemanagers");
    EXPECT_EQ(std::string(FindPlayerDataFolder().c_str()), Path("DataSource"));
    ReleasePlayerDataFolderCache();
    EXPECT_EQ(std::string(FindPlayerDataFolder().c_str()), Path("Game_Data"));
}
