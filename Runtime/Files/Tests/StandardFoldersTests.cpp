#include "Runtime/Files/StandardFolders.h"

#include "Runtime/Files/FileUtilities.h"
#include "Runtime/Files/Tests/FilesTestSupport.h"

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

class StandardFoldersTest : public VirtualFileSystemTest
{
protected:
    void SetUp() override
    {
        VirtualFileSystemTest::SetUp();
        g_Base = m_Scratch.Path();
        SetCompanyProductNamesProvider(&FakeNames);
        SetUserFolderProviders(&FakeBase, &FakeBase);
    }
    void TearDown() override
    {
        SetCompanyProductNamesProvider(nullptr);
        SetUserFolderProviders(nullptr, nullptr);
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

TEST_F(StandardFoldersTest, NoBaseOrNoNamesGiveEmptyPaths)
{
    Names("Acme", "Game");
    SetUserFolderProviders(nullptr, nullptr);
    EXPECT_TRUE(GetPersistentDataPath().empty());
    SetUserFolderProviders(&FakeBase, &FakeBase);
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

    EXPECT_TRUE(IsDirectoryWritable(EngineString(m_Scratch.Path().c_str())));
    EXPECT_FALSE(IsDirectoryWritable(EngineString(Path("missing").c_str())));
}
