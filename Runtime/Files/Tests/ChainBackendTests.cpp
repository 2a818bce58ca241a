#include "Runtime/Files/Archive/ArchiveBackend.h"
#include "Runtime/Files/ChainBackend.h"
#include "Runtime/Files/Tests/ArchiveBackendTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

namespace
{
// Members: the local backend first, then an archive backend over the scratch folder that holds
// a/ (a directory), a/b.txt and both.txt; the disk holds local.txt and its own both.txt.
class ChainBackendTest : public ArchiveBackendFixture
{
protected:
    void SetUp() override
    {
        ArchiveBackendFixture::SetUp();
        std::string archive =
            WriteArchive("pack.velto", {{"a", kDirectoryNode}, {"a/b.txt", "archived"}, {"both.txt", "from archive"}});
        ASSERT_TRUE(WriteFileBytes(Path("local.txt"), "on disk", 7));
        ASSERT_TRUE(WriteFileBytes(Path("both.txt"), "from disk", 9));
        m_Archive = std::make_unique<ArchiveBackend>(m_Scratch.Path().c_str());
        ASSERT_TRUE(m_Archive->MountArchive(archive.c_str(), nullptr));
        m_Chain.AddBackend(Vfs().GetLocalBackend());
        m_Chain.AddBackend(m_Archive.get());
    }
    void TearDown() override
    {
        m_Archive.reset();
        ArchiveBackendFixture::TearDown();
    }

    std::unique_ptr<ArchiveBackend> m_Archive;
    ChainBackend m_Chain;
};
} // namespace

TEST(ChainBackend, AnEmptyChainAnswersNothing)
{
    ChainBackend chain;
    FileEntry entry("some/file", &chain);
    EXPECT_EQ(entry.backend, &chain);
    EXPECT_FALSE(chain.CanHandle("some/file"));
    EXPECT_FALSE(chain.IsAbsolutePath("/some/file"));
    EXPECT_FALSE(chain.Open(entry, kFileOpenRead, 0));
    EXPECT_FALSE(chain.Exists(entry));
    EXPECT_FALSE(chain.IsDirectory(entry));
    EXPECT_FALSE(chain.CreateFile(entry));
    EXPECT_EQ(chain.Size(entry), 0u);
    EXPECT_EQ(chain.ModificationTime(entry).ticks, 0);
    EXPECT_EQ(chain.GetFileName(entry), nullptr);
    FileExtendedInfo info = chain.GetExtendedInfo(entry);
    EXPECT_TRUE(std::all_of(info.bytes, info.bytes + 16, [](uint8_t b) { return b == 0; }));
    dynamic_array<FileInfo> list;
    EXPECT_FALSE(chain.Enumerate(entry, list, true, nullptr, 0));
    EXPECT_EQ(chain.ToAbsolutePath("some/file"), "some/file");
    EXPECT_TRUE(chain.Close(entry)); // an entry still bound to the chain holds nothing
    EXPECT_EQ(entry.backend, &chain);
}

TEST(ChainBackend, MemberListOperations)
{
    MinimalBackend first("a:"), second("b:"), third("c:");
    ChainBackend chain;
    chain.Append(&first).Append(&second).Append(&first);
    chain.RemoveBackend(&first);
    ASSERT_EQ(chain.GetBackends().size(), 1u);
    EXPECT_EQ(chain.GetBackends()[0], &second);

    chain.Clear().Append(&first).Append(&second).Append(&third);
    chain.Assign(&third);
    ASSERT_EQ(chain.GetBackends().size(), 1u);
    EXPECT_EQ(chain.GetBackends()[0], &third);
    // The last added is asked first, and the one that answers ends the asking.
    chain.AddBackend(&first);
    EXPECT_TRUE(chain.CanHandle("a:x"));
    EXPECT_EQ(first.lastAskedPath, "a:x");
    EXPECT_EQ(third.lastAskedPath, "");
}

TEST_F(ChainBackendTest, TheArchiveAnswersFirstAndTheDiskServesTheRest)
{
    FileEntry archived(Path("a/b.txt").c_str(), &m_Chain);
    FileEntry directory(Path("a").c_str(), &m_Chain);
    EXPECT_TRUE(m_Chain.Exists(archived));
    EXPECT_FALSE(m_Chain.IsDirectory(archived));
    EXPECT_TRUE(m_Chain.IsDirectory(directory)); // only the archive has a
    EXPECT_EQ(m_Chain.Size(archived), 8u);

    struct Case
    {
        const char* name;
        FileSystemBackend* servedBy;
        const char* content;
    };
    const Case cases[] = {
        {"a/b.txt", m_Archive.get(), "archived"},
        {"both.txt", m_Archive.get(), "from archive"},
        {"local.txt", Vfs().GetLocalBackend(), "on disk"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        FileEntry entry(Path(c.name).c_str(), &m_Chain);
        FileHandle handle;
        ASSERT_TRUE(handle.Open(entry, kFileOpenRead));
        EXPECT_EQ(handle.Entry().backend, c.servedBy);
        EXPECT_EQ(handle.Entry().operations, c.servedBy);
        EXPECT_EQ(ReadWholeEntry(entry), c.content);
    }

    // Changes go past the archive, which refuses them, to the disk.
    FileEntry created(Path("new.txt").c_str(), &m_Chain);
    EXPECT_TRUE(m_Chain.CreateFile(created));
    EXPECT_TRUE(Vfs().LocalExists(Path("new.txt").c_str()));

    // Every member lists: both.txt is there twice.
    dynamic_array<FileInfo> list;
    FileEntry folder(m_Scratch.Path().c_str(), &m_Chain);
    EXPECT_TRUE(m_Chain.Enumerate(folder, list, false, nullptr, 0));
    EXPECT_EQ(
        std::count_if(list.begin(), list.end(), [&](const FileInfo& info) { return Path("both.txt") == info.path; }),
        2);
}
