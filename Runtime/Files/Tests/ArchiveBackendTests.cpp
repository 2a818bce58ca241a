#include "Runtime/Core/Memory/AllocationManager.h"
#include "Runtime/Files/Archive/ArchiveBackend.h"
#include "Runtime/Files/Tests/ArchiveBackendTestSupport.h"
#include "Tests/Support/CoreLogCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
class ArchiveBackendTest : public ArchiveBackendFixture
{
protected:
    void SetUp() override
    {
        ArchiveBackendFixture::SetUp();
        m_Owned = std::make_unique<ArchiveBackend>("archive:/");
        m_Backend = m_Owned.get();
    }
    // Its readers close their files through the virtual file system's backends.
    void TearDown() override
    {
        m_Owned.reset();
        ArchiveBackendFixture::TearDown();
    }

    std::unique_ptr<ArchiveBackend> m_Owned;
    ArchiveBackend* m_Backend = nullptr;
};

std::vector<std::string> RecordPaths(const dynamic_array<FileInfo>& list)
{
    std::vector<std::string> paths;
    for (const FileInfo& info : list)
        paths.push_back(info.path);
    return paths;
}
} // namespace

TEST_F(ArchiveBackendTest, KeysDropThePrefixWithOrWithoutTheSlashAfterIt)
{
    std::string path = WriteArchive("one.velto", {{"a", "alpha"}});
    ASSERT_TRUE(m_Backend->MountArchive(path.c_str(), "bundle1/"));
    for (const char* name : {"archive:/bundle1/a", "archive:bundle1/a"})
    {
        SCOPED_TRACE(name);
        EXPECT_TRUE(m_Backend->CanHandle(name));
        EXPECT_EQ(ReadThrough(*m_Backend, name), "alpha");
    }
    // The archive's folder also claims its paths; other paths are not claimed.
    EXPECT_TRUE(m_Backend->CanHandle(Path("bundle1/a").c_str()));
    EXPECT_FALSE(m_Backend->CanHandle("Archive:/bundle1/a"));
    EXPECT_FALSE(m_Backend->CanHandle("/elsewhere/bundle1/a"));
    EXPECT_EQ(m_Backend->ToAbsolutePath("bundle1/a"), "archive:/bundle1/a");
}

TEST_F(ArchiveBackendTest, RefusedMountsLeaveTheTablesAsTheyWere)
{
    std::string path = WriteArchive("one.velto", {{"a", "first"}});
    ASSERT_TRUE(m_Backend->MountArchive(path.c_str(), nullptr));
    // The same path text again: refused, the first mount keeps serving.
    EXPECT_FALSE(m_Backend->MountArchive(path.c_str(), nullptr));
    EXPECT_EQ(ReadThrough(*m_Backend, "archive:/a"), "first");

    std::string notArchive = Path("plain.txt");
    ASSERT_TRUE(WriteFileBytes(notArchive, "text", 4));
    {
        CoreLogCapture capture;
        EXPECT_FALSE(m_Backend->MountArchive(notArchive.c_str(), nullptr));
        // The table markers cannot be mounted.
        EXPECT_FALSE(m_Backend->MountArchive("", nullptr));
        EXPECT_FALSE(m_Backend->MountArchive("<>", nullptr));
        EXPECT_EQ(capture.Count("reserved path"), 2u);
    }
    EXPECT_FALSE(m_Backend->UnmountArchive(notArchive.c_str()));
    EXPECT_TRUE(m_Backend->UnmountArchive(path.c_str()));
    EXPECT_FALSE(m_Backend->HasArchives());
    EXPECT_FALSE(m_Backend->UnmountArchive(path.c_str()));
}

TEST_F(ArchiveBackendTest, OnlyReadingOpensAndRefusalsKeepTheLastError)
{
    std::string path = WriteArchive("one.velto", {{"dir", kDirectoryNode}, {"dir/file", "bytes"}});
    ASSERT_TRUE(m_Backend->MountArchive(path.c_str(), nullptr));

    for (FileOpenMode mode : {kFileOpenWrite, kFileOpenReadWrite, kFileOpenAppend})
    {
        FileEntry entry("archive:/dir/file", m_Backend);
        entry.lastError = kFileErrorAccessDenied;
        EXPECT_FALSE(m_Backend->Open(entry, mode, 0)) << mode;
        EXPECT_EQ(entry.lastError, kFileErrorAccessDenied) << mode;
        EXPECT_EQ(entry.openFile, nullptr);
    }
    FileEntry missing("archive:/dir/none", m_Backend);
    missing.lastError = kFileErrorAccessDenied;
    EXPECT_FALSE(m_Backend->Open(missing, kFileOpenRead, 0));
    EXPECT_EQ(missing.lastError, kFileErrorAccessDenied);
    EXPECT_FALSE(m_Backend->Exists(missing));
    EXPECT_EQ(m_Backend->Size(missing), 0u);
    EXPECT_FALSE(m_Backend->Close(missing));

    FileEntry directory("archive:/dir", m_Backend);
    FileEntry file("archive:/dir/file", m_Backend);
    EXPECT_TRUE(m_Backend->IsDirectory(directory));
    EXPECT_FALSE(m_Backend->IsDirectory(file));
    EXPECT_FALSE(m_Backend->IsDirectory(missing));
    EXPECT_EQ(m_Backend->Size(file), 5u);
    EngineString parent;
    EXPECT_TRUE(m_Backend->GetParentPath(file, parent));
    EXPECT_EQ(parent, "archive:/dir");
    EXPECT_FALSE(m_Backend->Delete(file, false));
    EXPECT_FALSE(m_Backend->Move(file, directory));
    EXPECT_EQ(file.lastError, kFileErrorNotSupported);

    ASSERT_TRUE(m_Backend->Open(file, kFileOpenRead, 0));
    EXPECT_EQ(file.backend, m_Backend);
    uint64_t count = 0;
    EXPECT_FALSE(m_Backend->Write(file, 1, "x", &count));
    file.lastError = kFileErrorAccessDenied;
    EXPECT_TRUE(m_Backend->Close(file));
    EXPECT_EQ(file.lastError, kFileErrorNone);
    EXPECT_EQ(file.openFile, nullptr);
}

TEST_F(ArchiveBackendTest, AnIdleArchiveKeepsNoFileOpen)
{
    std::string path = WriteArchive("one.velto", {{"a", "alpha"}});
    int idle = CountOpenFileDescriptors();
    ASSERT_TRUE(m_Backend->MountArchive(path.c_str(), nullptr));
    EXPECT_EQ(CountOpenFileDescriptors(), idle);
    FileEntry entry("archive:/a", m_Backend);
    ASSERT_TRUE(m_Backend->Open(entry, kFileOpenRead, 0));
    EXPECT_EQ(CountOpenFileDescriptors(), idle + 1);
    m_Backend->Close(entry);
    EXPECT_EQ(CountOpenFileDescriptors(), idle);
}

TEST_F(ArchiveBackendTest, EnumerationIsARangeOfKeys)
{
    std::string path = WriteArchive("tree.velto", {{"dir", kDirectoryNode},
                                                   {"dir/a", kDirectoryNode},
                                                   {"dir/a/b", "b"},
                                                   {"dir.txt", "t"},
                                                   {"dir2/a", "2"},
                                                   {"top", "x"}});
    dynamic_array<FileInfo> list;
    FileEntry root("archive:/", m_Backend);
    EXPECT_FALSE(m_Backend->Enumerate(root, list, true, nullptr, 0)); // nothing mounted
    ASSERT_TRUE(m_Backend->MountArchive(path.c_str(), nullptr));

    std::string folder = m_Scratch.Path();
    struct Case
    {
        const char* path;
        bool recursive;
        EnumerateFlags flags;
        bool result;
        std::vector<std::string> records;
    };
    const Case cases[] = {
        {"dir", false, 0, true, {"dir/a"}},
        {"dir/", false, 0, true, {"dir/a"}},
        {"dir", true, 0, true, {"dir/a", "dir/a/b"}},
        {"dir", true, kEnumerateSkipDirectories, true, {"dir/a/b"}},
        {"archive:/dir", true, 0, true, {folder + "/dir/a", folder + "/dir/a/b"}},
        {"archive:", false, 0, true, {folder + "/dir", folder + "/dir.txt", folder + "/top"}},
        {"dir2", false, 0, false, {}}, // dir2 names no node
        {"archive:/none", true, 0, false, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        list.clear();
        FileEntry entry(c.path, m_Backend);
        EXPECT_EQ(m_Backend->Enumerate(entry, list, c.recursive, nullptr, c.flags), c.result);
        EXPECT_EQ(RecordPaths(list), c.records);
    }
}

TEST_F(ArchiveBackendTest, ARecordTooLongIsSkippedWithAWarning)
{
    // The longest key a node can have fits a record; with the archive folder in front it does not.
    std::string longName = "dir/" + std::string(kMaxFilePath - 4, 'n');
    std::string path = WriteArchive("long.velto", {{"dir", kDirectoryNode}, {"dir/short", "s"}, {longName, "l"}});
    ASSERT_TRUE(m_Backend->MountArchive(path.c_str(), nullptr));
    dynamic_array<FileInfo> list;
    FileEntry relative("dir", m_Backend);
    EXPECT_TRUE(m_Backend->Enumerate(relative, list, false, nullptr, 0));
    EXPECT_EQ(RecordPaths(list), (std::vector<std::string>{longName, "dir/short"}));

    list.clear();
    FileEntry absolute("archive:/dir", m_Backend);
    CoreLogCapture capture;
    EXPECT_FALSE(m_Backend->Enumerate(absolute, list, false, nullptr, 0));
    EXPECT_EQ(RecordPaths(list), std::vector<std::string>{m_Scratch.Path() + "/dir/short"});
    EXPECT_EQ(capture.Count("longer than 1039 characters"), 1u);
}

TEST_F(ArchiveBackendTest, AnUnmountedArchiveGivesItsKeysBackToTheOnesThatRemain)
{
    // Each case mounts first (x twice, the later node last) and second, then unmounts one.
    struct Case
    {
        bool unmountSecond;
        const char* expected;
    };
    for (const Case& c : {Case{true, "first-later"}, Case{false, "second"}})
    {
        SCOPED_TRACE(c.unmountSecond);
        ArchiveBackend backend("archive:/");
        std::string first = WriteArchive("first.velto", {{"x", "first-early"}, {"only1", "1"}, {"x", "first-later"}});
        std::string second = WriteArchive("second.velto", {{"x", "second"}, {"only2", "2"}});
        ASSERT_TRUE(backend.MountArchive(first.c_str(), nullptr));
        ASSERT_TRUE(backend.MountArchive(second.c_str(), nullptr));
        EXPECT_EQ(ReadThrough(backend, "archive:/x"), "second");
        ASSERT_TRUE(backend.UnmountArchive((c.unmountSecond ? second : first).c_str()));
        EXPECT_EQ(ReadThrough(backend, "archive:/x"), c.expected);
        FileEntry gone(c.unmountSecond ? "archive:/only2" : "archive:/only1", &backend);
        EXPECT_FALSE(backend.Exists(gone));
    }
}

TEST_F(ArchiveBackendTest, AReaderRegisteredTwiceKeepsItsKeysUntilItsLastRegistrationGoes)
{
    std::string path = WriteArchive("one.velto", {{"a", "alpha"}});
    ArchiveReader* reader = OpenReader(path);
    m_Backend->AddArchive(reader);
    m_Backend->AddArchive(reader);
    m_Backend->RemoveArchive(reader);
    EXPECT_TRUE(m_Backend->HasArchives());
    EXPECT_EQ(ReadThrough(*m_Backend, "archive:/a"), "alpha");
    m_Backend->RemoveArchive(reader);
    EXPECT_FALSE(m_Backend->HasArchives());
    FileEntry entry("archive:/a", m_Backend);
    EXPECT_FALSE(m_Backend->Exists(entry));
    // An added reader has an empty archive folder: absolute records start with '/'.
    m_Backend->AddArchive(reader);
    dynamic_array<FileInfo> list;
    FileEntry root("archive:/", m_Backend);
    EXPECT_TRUE(m_Backend->Enumerate(root, list, false, nullptr, 0));
    EXPECT_EQ(RecordPaths(list), std::vector<std::string>{"/a"});
    m_Backend->RemoveArchive(reader);
}

TEST_F(ArchiveBackendTest, AFileOpenAtUnmountStaysReadable)
{
    std::string path = WriteArchive("one.velto", {{"a", "alpha"}});
    int idle = CountOpenFileDescriptors();
    ASSERT_TRUE(m_Backend->MountArchive(path.c_str(), nullptr));
    FileEntry entry("archive:/a", m_Backend);
    ASSERT_TRUE(m_Backend->Open(entry, kFileOpenRead, 0));
    ASSERT_TRUE(m_Backend->UnmountArchive(path.c_str()));
    EXPECT_FALSE(m_Backend->Exists(entry));
    char buffer[8] = {};
    uint64_t count = 0;
    EXPECT_TRUE(m_Backend->ReadAt(entry, 0, sizeof(buffer), buffer, &count));
    EXPECT_EQ(std::string(buffer, size_t(count)), "alpha");
    // Closing drops the last reference: the reader goes and with it the archive file.
    EXPECT_TRUE(m_Backend->Close(entry));
    EXPECT_EQ(CountOpenFileDescriptors(), idle);
}

TEST_F(ArchiveBackendTest, NodesWhosePathsLeaveTheFolderAreNotServed)
{
    std::string path = WriteArchive("unsafe.velto", {{"ok", "1"},
                                                     {"", "2"},
                                                     {"/abs", "3"},
                                                     {"a\\b", "4"},
                                                     {"../x", "5"},
                                                     {"a/../b", "6"},
                                                     {"a/..b", "7"},
                                                     {"..", "8"}});
    ArchiveBackend backend(m_Scratch.Path().c_str());
    {
        CoreLogCapture capture;
        ASSERT_TRUE(backend.MountArchive(path.c_str(), nullptr));
        EXPECT_EQ(capture.Count("6 file(s)"), 1u);
    }
    struct Case
    {
        std::string path;
        bool exists;
    };
    const Case cases[] = {
        {Path("ok"), true},   {Path("a/..b"), true},     {Path("../x"), false}, {Path("a/../b"), false},
        {Path("abs"), false}, {m_Scratch.Path(), false}, {Path(".."), false},   {Path("a\\b"), false},
    };
    for (const Case& c : cases)
    {
        FileEntry entry(c.path.c_str(), &backend);
        EXPECT_EQ(backend.Exists(entry), c.exists) << c.path;
    }
}

TEST_F(ArchiveBackendTest, MemoryArchivesAreNumberedAndMountedOncePerAddress)
{
    ByteVector first = ArchiveBytes({{"x", "one"}, {"../out", "?"}});
    ByteVector second = ArchiveBytes({{"y", "two"}, {"../out", "?"}});
    {
        // The warning about the unsafe node names the memory file.
        CoreLogCapture capture;
        ASSERT_TRUE(m_Backend->MountMemoryArchive(first.data(), uint32_t(first.size()), false));
        ASSERT_TRUE(m_Backend->MountMemoryArchive(second.data(), uint32_t(second.size()), false));
        EXPECT_TRUE(capture.Contains("Archive memarchive0:"));
        EXPECT_TRUE(capture.Contains("Archive memarchive1:"));
    }
    EXPECT_FALSE(m_Backend->MountMemoryArchive(first.data(), uint32_t(first.size()), false));
    // Empty archive folders: every path is claimed.
    EXPECT_TRUE(m_Backend->CanHandle("/any/where"));
    EXPECT_EQ(ReadThrough(*m_Backend, "x"), "one");
    EXPECT_EQ(ReadThrough(*m_Backend, "archive:/y"), "two");

    EXPECT_TRUE(m_Backend->UnmountMemoryArchive(first.data()));
    EXPECT_FALSE(m_Backend->UnmountMemoryArchive(first.data()));
    FileEntry gone("x", m_Backend);
    EXPECT_FALSE(m_Backend->Exists(gone));
    EXPECT_EQ(ReadThrough(*m_Backend, "y"), "two");
}

TEST_F(ArchiveBackendTest, AFailedMemoryMountFreesOwnedBytes)
{
    const uint32_t size = 256 * 1024;
    MemoryAllocator* allocator = GetAllocationManager().GetAllocator(kLabelFile);
    void* bytes = MallocWithLabel(size, 16, kLabelFile);
    ASSERT_NE(bytes, nullptr);
    std::memset(bytes, 'z', size);
    size_t holding = allocator->GetAllocatedMemorySize();
    CoreLogCapture capture; // the reader's complaint
    EXPECT_FALSE(m_Backend->MountMemoryArchive(bytes, size, true));
    EXPECT_LT(allocator->GetAllocatedMemorySize() + size / 2, holding);
}

TEST_F(ArchiveBackendTest, OpensRaceUnmountsSafely)
{
    std::string path = WriteArchive("one.velto", {{"a", "alpha"}});
    std::atomic<bool> stop{false};
    std::thread reader(
        [&]
        {
            while (!stop.load())
            {
                FileEntry entry("archive:/a", m_Backend);
                if (m_Backend->Open(entry, kFileOpenRead, 0))
                {
                    char buffer[8];
                    uint64_t count = 0;
                    EXPECT_TRUE(m_Backend->ReadAt(entry, 0, 5, buffer, &count));
                    EXPECT_EQ(std::string(buffer, size_t(count)), "alpha");
                    m_Backend->Close(entry);
                }
            }
        });
    for (int i = 0; i < 50; ++i)
    {
        ASSERT_TRUE(m_Backend->MountArchive(path.c_str(), nullptr));
        ASSERT_TRUE(m_Backend->UnmountArchive(path.c_str()));
    }
    stop.store(true);
    reader.join();
}
