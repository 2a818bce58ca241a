#include "Runtime/Files/FileHandle.h"
#include "Runtime/Files/Tests/FilesTestSupport.h"
#include "Tests/Support/CoreLogCapture.h"

#include <sys/stat.h>
#include <unistd.h>

namespace
{
TEST_F(VirtualFileSystemTest, AssignStoresSlashesButBackendsSeeTheCallersText)
{
    MinimalBackend backend("win:");
    ASSERT_TRUE(Vfs().AddBackend(&backend));
    FileEntry entry("win:\\dir\\file");
    EXPECT_STREQ(entry.GetPath(), "win:/dir/file");
    EXPECT_EQ(backend.lastAskedPath, "win:\\dir\\file");
    EXPECT_EQ(entry.backend, &backend);
    EXPECT_EQ(entry.operations, &backend);
    EXPECT_TRUE(Vfs().RemoveBackend(&backend));
}

TEST_F(VirtualFileSystemTest, OverLongPathsLeaveTheEntryUnbound)
{
    std::string tooLong = "/" + std::string(kMaxFilePath, 'a');
    std::string longest = "/" + std::string(kMaxFilePath - 1, 'a');
    CoreLogCapture capture;
    FileEntry entry(tooLong.c_str());
    EXPECT_EQ(entry.backend, nullptr);
    EXPECT_EQ(entry.lastError, kFileErrorFailed);
    EXPECT_STREQ(entry.GetPath(), "");
    EXPECT_FALSE(entry.Exists());
    EXPECT_TRUE(capture.Contains("longer than 1039 characters"));

    FileEntry bound(tooLong.c_str(), Vfs().GetLocalBackend());
    EXPECT_EQ(bound.backend, nullptr);
    EXPECT_EQ(bound.lastError, kFileErrorFailed);

    EXPECT_TRUE(entry.Assign(longest.c_str()));
    EXPECT_EQ(std::strlen(entry.GetPath()), kMaxFilePath);
    EXPECT_NE(entry.backend, nullptr);

    dynamic_array<FileInfo> list;
    EXPECT_FALSE(Vfs().EnumeratePath(tooLong.c_str(), list, 0));
}

TEST_F(VirtualFileSystemTest, MoveBetweenBackendsIsACrossDeviceError)
{
    MinimalBackend memory("mem:/");
    ASSERT_TRUE(Vfs().AddBackend(&memory));
    FileEntry source("mem:/a");
    FileEntry destination(Path("b").c_str());
    EXPECT_FALSE(source.Move(destination));
    EXPECT_EQ(source.lastError, kFileErrorCrossDevice);
    EXPECT_TRUE(Vfs().RemoveBackend(&memory));
}

TEST_F(VirtualFileSystemTest, ClosingAHandleTwiceSucceedsBothTimes)
{
    ASSERT_TRUE(WriteFileBytes(Path("f"), "abc", 3));
    FileHandle never;
    EXPECT_TRUE(never.Close());
    FileHandle handle;
    ASSERT_TRUE(handle.Open(Path("f").c_str(), kFileOpenRead));
    EXPECT_TRUE(handle.Close());
    EXPECT_TRUE(handle.Close());
    EXPECT_EQ(handle.Entry().openFile, nullptr);
    EXPECT_TRUE(handle.IsOpened());
}

namespace
{
class CloseCountingBackend : public MinimalBackend
{
public:
    CloseCountingBackend() : MinimalBackend("count:") {}
    bool Close(FileEntry& entry) override
    {
        ++closes;
        return MinimalBackend::Close(entry);
    }
    int closes = 0;
};
} // namespace

TEST_F(VirtualFileSystemTest, OpeningAnOpenHandleAgainClosesTheFileItHeld)
{
    CloseCountingBackend backend;
    ASSERT_TRUE(Vfs().AddBackend(&backend));
    {
        FileHandle handle;
        ASSERT_TRUE(handle.Open("count:a", kFileOpenRead));
        ASSERT_TRUE(handle.Open("count:b", kFileOpenRead));
        EXPECT_EQ(backend.closes, 1);
        // A failed open also lets go of the file held before it.
        backend.openSucceeds = false;
        ASSERT_TRUE(handle.Open("count:a", kFileOpenRead) == false);
        backend.openSucceeds = true;
        EXPECT_EQ(backend.closes, 2);
    }
    EXPECT_TRUE(Vfs().RemoveBackend(&backend));
}

TEST_F(VirtualFileSystemTest, CopyToCopiesFilesAndDirectories)
{
    ASSERT_TRUE(WriteFileBytes(Path("empty"), "", 0));
    FileEntry empty(Path("empty").c_str());
    FileEntry emptyCopy(Path("emptyCopy").c_str());
    EXPECT_TRUE(empty.CopyTo(emptyCopy, 0));
    EXPECT_TRUE(emptyCopy.Exists());
    EXPECT_EQ(emptyCopy.Size(), 0u);

    // Larger than one copy chunk, so the loop runs more than once.
    std::string content(200000, 'c');
    for (size_t i = 0; i < content.size(); ++i)
        content[i] = char('a' + i % 23);
    ASSERT_EQ(mkdir(Path("tree").c_str(), 0755), 0);
    ASSERT_TRUE(WriteFileBytes(Path("tree/big"), content.data(), content.size()));
    FileEntry tree(Path("tree").c_str());
    FileEntry treeCopy(Path("treeCopy").c_str());
    EXPECT_TRUE(tree.CopyTo(treeCopy, 0));
    EXPECT_EQ(ReadFileBytes(Path("treeCopy/big")), content);

    // Flag 4 keeps an existing destination file.
    ASSERT_TRUE(WriteFileBytes(Path("kept"), "old", 3));
    FileEntry big(Path("tree/big").c_str());
    FileEntry kept(Path("kept").c_str());
    EXPECT_TRUE(big.CopyTo(kept, kCopyKeepExistingFiles));
    EXPECT_EQ(ReadFileBytes(Path("kept")), "old");
}

TEST_F(VirtualFileSystemTest, ACopyThatStopsProgressingFailsAndLeavesNoDestination)
{
    MinimalBackend memory("mem:/");
    ASSERT_TRUE(Vfs().AddBackend(&memory));
    FileEntry source("mem:/file");
    FileEntry destination(Path("copy").c_str());

    memory.fileSize = 100;
    memory.bytesPerRead = 0;
    EXPECT_FALSE(source.CopyTo(destination, 0));
    EXPECT_FALSE(destination.Exists());

    memory.bytesPerRead = 30;
    EXPECT_TRUE(source.CopyTo(destination, 0));
    EXPECT_EQ(ReadFileBytes(Path("copy")), std::string(100, 'm'));
    EXPECT_TRUE(Vfs().RemoveBackend(&memory));
}

TEST_F(VirtualFileSystemTest, MoveToWithBackupRestoresTheDestinationWhenTheCopyFails)
{
    MinimalBackend memory("mem:/");
    ASSERT_TRUE(Vfs().AddBackend(&memory));
    ASSERT_TRUE(WriteFileBytes(Path("x"), "original", 8));
    FileEntry source("mem:/file");
    FileEntry destination(Path("x").c_str());
    memory.openSucceeds = false;
    CoreLogCapture capture;
    EXPECT_FALSE(source.MoveTo(destination, kMoveBackupDestination));
    EXPECT_EQ(ReadFileBytes(Path("x")), "original");
    EXPECT_NE(access(Path("x.bak").c_str(), F_OK), 0);
    EXPECT_FALSE(capture.Contains("Error while rolling data back"));

    // Between backends the move copies and then deletes the source.
    memory.openSucceeds = true;
    memory.fileSize = 5;
    memory.bytesPerRead = 5;
    memory.deleteCount = 0;
    EXPECT_TRUE(source.MoveTo(destination, kMoveBackupDestination));
    EXPECT_EQ(ReadFileBytes(Path("x")), "mmmmm");
    EXPECT_EQ(memory.deleteCount, 1);
    EXPECT_NE(access(Path("x.bak").c_str(), F_OK), 0);
    EXPECT_TRUE(Vfs().RemoveBackend(&memory));
}

TEST_F(VirtualFileSystemTest, MoveToWithinTheDiskRenames)
{
    ASSERT_TRUE(WriteFileBytes(Path("from"), "data", 4));
    FileEntry from(Path("from").c_str());
    FileEntry to(Path("to").c_str());
    EXPECT_TRUE(from.MoveTo(to, 0));
    EXPECT_EQ(ReadFileBytes(Path("to")), "data");
    EXPECT_FALSE(from.Exists());

    FileEntry missing(Path("missing").c_str());
    EXPECT_FALSE(missing.MoveTo(to, 0));
    EXPECT_EQ(missing.lastError, kFileErrorNotFound);
}
// Locks its files but cannot share an open file with a handle.
class UnsharedLockBackend : public MinimalBackend
{
public:
    using MinimalBackend::MinimalBackend;
    bool Lock(FileEntry& entry, LockMode mode) override
    {
        locked = mode != kLockUnlock;
        entry.openFile = locked ? this : nullptr;
        return true;
    }
    bool locked = false;
};

TEST_F(VirtualFileSystemTest, ALockThatCannotBeHandedToTheHandleIsGivenBack)
{
    UnsharedLockBackend backend("lock:/");
    ASSERT_TRUE(Vfs().AddBackend(&backend));
    {
        FileEntry entry("lock:/file");
        EXPECT_TRUE(entry.Lock(kLockExclusive, nullptr));
        EXPECT_TRUE(backend.locked);
        FileHandle holder;
        EXPECT_FALSE(entry.Lock(kLockExclusive, &holder));
        EXPECT_FALSE(backend.locked);
        EXPECT_EQ(entry.lastError, kFileErrorNotSupported);
        EXPECT_EQ(holder.Entry().openFile, nullptr);
    }
    EXPECT_TRUE(Vfs().RemoveBackend(&backend));
}

} // namespace
