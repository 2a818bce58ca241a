#include "Runtime/Files/StandardFolders.h"

#include "Runtime/Files/FileUtilities.h"
#include "Runtime/Files/PlayerFolderSources.h"
#include "Runtime/Files/Tests/FilesTestSupport.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
std::string g_Company;
std::string g_Product;
std::string g_Base;

bool FakeNames(EngineString& company, EngineString& product)
{
    company = g_Company.c_str();
    product = g_Product.c_str();
    return true;
}

EngineString FakeBase()
{
    return EngineString(g_Base.c_str());
}

void InstallBase(bool installed)
{
    PlayerFolderSources sources;
    sources.userConfigFolder = installed ? &FakeBase : nullptr;
    sources.cacheFolder = installed ? &FakeBase : nullptr;
    SetPlayerFolderSources(sources);
}

size_t EntryCount(const std::string& folder)
{
    size_t count = 0;
    DIR* listing = opendir(folder.c_str());
    while (listing != nullptr && readdir(listing) != nullptr)
        ++count;
    if (listing != nullptr)
        closedir(listing);
    return count - 2;
}

class StandardFoldersTest : public VirtualFileSystemTest
{
protected:
    void SetUp() override
    {
        VirtualFileSystemTest::SetUp();
        g_Base = m_Scratch.Path();
        SetCompanyProductNamesProvider(&FakeNames);
        InstallBase(true);
    }
    void TearDown() override
    {
        SetCompanyProductNamesProvider(nullptr);
        SetPlayerFolderSources(PlayerFolderSources());
        VirtualFileSystemTest::TearDown();
    }
    void Names(const char* company, const char* product)
    {
        g_Company = company;
        g_Product = product;
    }
};

std::string S(const EngineString& s)
{
    return std::string(s.c_str());
}
} // namespace

TEST_F(StandardFoldersTest, VariantsCleanNamesDifferently)
{
    struct Case
    {
        const char* company;
        const char* product;
        const char* variants[4];
    };
    const Case cases[] = {
        {"Acme", "X-Y", {"Acme/X-_", "Acme/X_Y", "Acme/X-Y", "Acme/X-Y"}},
        {"Acme", "C!", {"Acme/C!", "Acme/C_", "Acme/C!", "Acme/C!"}},
        {"A.B", "My/Game?", {"A._/My/_ame?", "A_B/My_Game_", "A_B/My/Game?", "A_B/My_Game_"}},
    };
    for (const Case& c : cases)
    {
        Names(c.company, c.product);
        for (int v = 0; v < 4; ++v)
            EXPECT_EQ(S(GetCompanyProductFolder(v)), c.variants[v]) << c.product << " variant " << v;
    }
    Names("Acme", "X-Y");
    EXPECT_EQ(S(GetCompanyProductName(3)), "Acme_X-Y");
}

TEST_F(StandardFoldersTest, PersistentPathCreatesVariantThreeOrUsesAnExistingOne)
{
    Names("A.B", "C");
    EXPECT_EQ(S(GetPersistentDataPath()), Path("A_B/C"));
    EXPECT_TRUE(DirectoryExists(EngineString(Path("A_B/C").c_str())));

    Names("Acme", "X-Y");
    ASSERT_EQ(mkdir(Path("Acme").c_str(), 0700), 0);
    ASSERT_EQ(mkdir(Path("Acme/X_Y").c_str(), 0700), 0);
    EXPECT_EQ(S(GetTemporaryCachePath()), Path("Acme/X_Y"));
    EXPECT_FALSE(DirectoryExists(EngineString(Path("Acme/X-Y").c_str())));
}

TEST_F(StandardFoldersTest, NamesFromTheSettingsKeepThePersistentPathInsideTheBase)
{
    // An existing folder beside the base that the uncleaned product name of variant 2 would lead to.
    const std::string base = m_Scratch.Path();
    const std::string leaf = base.substr(base.rfind('/') + 1);
    const std::string outside = base + "-outside";
    ASSERT_EQ(mkdir(Path("Acme").c_str(), 0700), 0);
    ASSERT_EQ(mkdir(outside.c_str(), 0700), 0);
    const std::string escaping = "../../" + leaf + "-outside";
    Names("Acme", escaping.c_str());
    EXPECT_EQ(S(GetPersistentDataPath()), Path("Acme/______" + leaf + "-outside"));
    rmdir(outside.c_str());
    for (const char* product : {"..", "../..", "/"})
    {
        Names("Acme", product);
        const std::string path = S(GetPersistentDataPath());
        EXPECT_EQ(path.rfind(Path("Acme/"), 0), 0u) << product << " " << path;
        EXPECT_EQ(path.find(".."), std::string::npos) << product << " " << path;
    }
    Names("..", "..");
    EXPECT_EQ(S(GetPersistentDataPath()).find(".."), std::string::npos);
}

TEST_F(StandardFoldersTest, ApplicationCacheNameKeepsOlderFormsFoundInTheCacheFolder)
{
    Names("Acme", "X-Y");
    EXPECT_EQ(S(GetApplicationCacheName()), "Acme_X-Y");

    // A folder of an older form in the working folder is not a cache.
    ScratchDirectory working;
    char saved[4096];
    ASSERT_NE(getcwd(saved, sizeof(saved)), nullptr);
    ASSERT_EQ(chdir(working.Path().c_str()), 0);
    ASSERT_EQ(mkdir("Acme_X_Y", 0700), 0);
    EXPECT_EQ(S(GetApplicationCacheName()), "Acme_X-Y");
    ASSERT_EQ(chdir(saved), 0);

    struct Case
    {
        const char* folder;
        const char* name;
    };
    for (const Case& c : {Case{"Acme_X_Y", "Acme_X_Y"}, Case{"Acme_X-_", "Acme_X-_"}})
    {
        ASSERT_EQ(mkdir(Path(c.folder).c_str(), 0700), 0);
        EXPECT_EQ(S(GetApplicationCacheName()), c.name);
    }
    InstallBase(false);
    EXPECT_EQ(S(GetApplicationCacheName()), "Acme_X-Y");
}

TEST_F(StandardFoldersTest, VariantSearchLeavesThePathAloneWhenNothingExists)
{
    Names("Acme", "X-Y");
    const EngineString base(m_Scratch.Path().c_str());
    EngineString path("untouched");
    EXPECT_FALSE(FindExistingVariantFolder(base, path));
    EXPECT_EQ(S(path), "untouched");

    // Variant 0's folder is not one the search looks for; variant 2's is.
    ASSERT_EQ(mkdir(Path("Acme").c_str(), 0700), 0);
    ASSERT_EQ(mkdir(Path("Acme/X-_").c_str(), 0700), 0);
    EXPECT_FALSE(FindExistingVariantFolder(base, path));
    EXPECT_EQ(S(path), "untouched");
    Names("A.B", "C.D");
    ASSERT_EQ(mkdir(Path("A_B").c_str(), 0700), 0);
    ASSERT_EQ(mkdir(Path("A_B/C.D").c_str(), 0700), 0);
    EXPECT_TRUE(FindExistingVariantFolder(base, path));
    EXPECT_EQ(S(path), Path("A_B/C.D"));
}

TEST_F(StandardFoldersTest, NoBaseOrNoNamesGiveEmptyPaths)
{
    Names("Acme", "Game");
    InstallBase(false);
    EXPECT_TRUE(GetPersistentDataPath().empty());
    InstallBase(true);
    Names("", "");
    EXPECT_TRUE(GetPersistentDataPath().empty());
    SetCompanyProductNamesProvider(nullptr);
    EXPECT_TRUE(GetTemporaryCachePath().empty());
}

TEST_F(StandardFoldersTest, RelativeToCurrentDirectory)
{
    VirtualFileSystem::SetCurrentDirectory("/a");
    EXPECT_EQ(S(PathRelativeToCurrentDirectory(EngineString("/a/b/c"))), "b/c");
    EXPECT_TRUE(PathRelativeToCurrentDirectory(EngineString("/a")).empty());
    EXPECT_TRUE(PathRelativeToCurrentDirectory(EngineString("/x/a/b")).empty());
}

TEST_F(StandardFoldersTest, TemporaryNamesAreFreshAndProbesLeaveNothing)
{
    EngineString base((Path("tmp-")).c_str());
    EXPECT_TRUE(CreateTemporaryCacheDirectory(base, 0).empty());
    EngineString made = CreateTemporaryCacheDirectory(base, 100);
    ASSERT_EQ(made.size(), base.size() + 32);
    EXPECT_TRUE(DirectoryExists(made));

    EngineString unique = MakeUniquePathInFolder(EngineString(m_Scratch.Path().c_str()));
    EXPECT_FALSE(FileExists(unique));

    const size_t before = EntryCount(m_Scratch.Path());
    EXPECT_TRUE(IsDirectoryWritable(EngineString(m_Scratch.Path().c_str())));
    EXPECT_EQ(EntryCount(m_Scratch.Path()), before) << "the probe file was left behind";
    EXPECT_FALSE(IsDirectoryWritable(EngineString(Path("missing").c_str())));
}

TEST_F(StandardFoldersTest, GameFoldersFollowTheApplicationPathAndTheDataSource)
{
    SetApplicationPath(EngineString("/opt/game/Game.x86"));
    EXPECT_EQ(S(GetApplicationPath()), "/opt/game/Game.x86");
    EXPECT_EQ(S(GetApplicationFolder()), "/opt/game");
    EXPECT_EQ(S(GetApplicationDataFolder()), "/opt/game/Data");
    EXPECT_EQ(S(GetApplicationManagedFolder()), "/opt/game/Data/Managed");

    EXPECT_TRUE(GetDataPath().empty());
    SetDataFolderSource([] { return EngineString("/opt/game/Game_Data/"); });
    EXPECT_EQ(S(GetDataPath()), "/opt/game/Game_Data/");
    EXPECT_EQ(S(GetStreamingAssetsPath()), "/opt/game/Game_Data/StreamingAssets");
    // One table serves the local backend too, and installing the data source kept the others.
    EXPECT_EQ(S(Vfs().DataFolder()), "/opt/game/Game_Data/");
    EXPECT_EQ(S(GetPlayerFolderSources().userConfigFolder()), m_Scratch.Path());
    // The application data folder is not the player data folder.
    EXPECT_EQ(S(GetApplicationDataFolder()), "/opt/game/Data");

    SetCurrentDirectory(EngineString("/opt/game"));
    EXPECT_EQ(S(GetCurrentDirectory()), "/opt/game");
    ClearCurrentDirectory();
    EXPECT_TRUE(GetCurrentDirectory().empty());
}
