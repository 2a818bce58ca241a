#include "Runtime/Files/Archive/ArchiveBackend.h"
#include "Runtime/Files/LocalBackend.h"
#include "Runtime/Files/PlayerDataArchive.h"
#include "Runtime/Files/Tests/ArchiveBackendTestSupport.h"
#include "Tests/Support/CoreLogCapture.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// The scratch folder is the data folder.
class PlayerDataArchiveTest : public ArchiveBackendFixture
{
protected:
    void SetUp() override
    {
        ArchiveBackendFixture::SetUp();
        ASSERT_TRUE(WriteFileBytes(Path("shared.txt"), "disk copy", 9));
        ASSERT_TRUE(WriteFileBytes(Path("only-disk.txt"), "disk only", 9));
    }

    bool Install(const std::string& archiveName = kPlayerDataArchiveName)
    {
        return InstallPlayerDataArchive(Vfs(), m_Scratch.Path().c_str(), Path(archiveName).c_str());
    }
};
} // namespace

TEST_F(PlayerDataArchiveTest, WithoutAnArchiveTheDiskServesAlone)
{
    CoreLogCapture capture;
    EXPECT_FALSE(Install());
    std::vector<CapturedLogLine> lines = capture.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text,
              "Player data archive not found at `" + Path("data.velto3d") + "`, using local filesystem\n");
    EXPECT_EQ(Vfs().GetDefaultBackend(), Vfs().GetLocalBackend());
    EXPECT_EQ(Vfs().GetDataArchiveBackend(), nullptr);
}

TEST_F(PlayerDataArchiveTest, AFileThatIsNoArchiveLeavesTheChainOverTheDisk)
{
    ASSERT_TRUE(WriteFileBytes(Path("data.velto3d"), "not an archive", 14));
    {
        CoreLogCapture capture;
        EXPECT_FALSE(Install());
        EXPECT_EQ(capture.Count("Failed to install Player data archive: " + Path("data.velto3d") + "!\n"), 1u);
    }
    EXPECT_STREQ(Vfs().GetDefaultBackend()->Name(), "Chain");
    EXPECT_EQ(ReadThroughVfs(Path("shared.txt")), "disk copy");
    EXPECT_EQ(ReadThroughVfs(Path("only-disk.txt")), "disk only");
}

TEST_F(PlayerDataArchiveTest, TheArchiveServesTheDataFolderBeforeTheDisk)
{
    WriteArchive("data.velto3d", {{"shared.txt", "archive copy"}, {"only-archive.txt", "archived"}});
    ASSERT_TRUE(Install());
    FileSystemBackend* chain = Vfs().GetDefaultBackend();
    ArchiveBackend* archive = Vfs().GetDataArchiveBackend();
    ASSERT_NE(archive, nullptr);
    EXPECT_STREQ(chain->Name(), "Chain");

    EXPECT_EQ(ReadThroughVfs(Path("shared.txt")), "archive copy");
    EXPECT_EQ(ReadThroughVfs(Path("only-archive.txt")), "archived");
    EXPECT_EQ(ReadThroughVfs(Path("only-disk.txt")), "disk only");
    // Paths relative to the data folder, the current directory at start-up, reach the archive too.
    VirtualFileSystem::SetCurrentDirectory(m_Scratch.Path().c_str());
    EXPECT_EQ(ReadThroughVfs("shared.txt"), "archive copy");
    EXPECT_EQ(ReadThroughVfs("only-disk.txt"), "disk only");
    // The folder queries keep asking the local backend.
    auto* local = static_cast<LocalBackendBase*>(Vfs().GetLocalBackend());
    EXPECT_EQ(Vfs().PersistentDataFolder(), local->PersistentDataFolder());
    EXPECT_EQ(Vfs().MakeAbsolutePath("x"), Path("x").c_str());

    // A second call mounts into the same archive backend and keeps the chain.
    WriteArchive("extra.velto3d", {{"extra.txt", "extra"}});
    EXPECT_TRUE(Install("extra.velto3d"));
    EXPECT_EQ(Vfs().GetDefaultBackend(), chain);
    EXPECT_EQ(Vfs().GetDataArchiveBackend(), archive);
    EXPECT_EQ(ReadThroughVfs(Path("extra.txt")), "extra");
    EXPECT_EQ(ReadThroughVfs(Path("shared.txt")), "archive copy");
}

TEST_F(PlayerDataArchiveTest, AnArchiveNamingItsOwnFileStillOpens)
{
    // Opening a node opens the archive's file through the chain, which asks the archive first.
    WriteArchive("data.velto3d", {{"data.velto3d", "inner"}, {"a.txt", "alpha"}});
    ASSERT_TRUE(Install());
    EXPECT_EQ(ReadThroughVfs(Path("a.txt")), "alpha");
    EXPECT_EQ(ReadThroughVfs(Path("data.velto3d")), "inner");
}
