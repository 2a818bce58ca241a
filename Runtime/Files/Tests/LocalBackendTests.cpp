#include "Runtime/Files/FileHandle.h"
#include "Runtime/Files/PlayerFolderSources.h"
#include "Runtime/Files/PlayerLocalBackend.h"
#include "Runtime/Files/Tests/FilesTestSupport.h"
#include "Tests/Support/CoreLogCapture.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <set>

namespace
{
std::set<std::string> ListedNames(const dynamic_array<FileInfo>& list, const std::string& root)
{
    std::set<std::string> names;
    for (const FileInfo& info : list)
        names.insert(std::string(info.path).substr(root.size() + 1));
    return names;
}

class LocalBackendTest : public VirtualFileSystemTest
{
protected:
    void MakeDirectory(const std::string& relative) { ASSERT_EQ(mkdir(Path(relative).c_str(), 0755), 0); }
    void MakeFile(const std::string& relative, const std::string& content = "")
    {
        ASSERT_TRUE(WriteFileBytes(Path(relative), content.data(), content.size()));
    }
};

TEST_F(LocalBackendTest, AttachTakesTheCaseFromDisk)
{
    MakeDirectory("Data");
    MakeDirectory("Data/Level0");
    struct Case
    {
        const char* given;
        const char* attached;
    };
    const Case cases[] = {
        {"/data/level0", "/Data/Level0"},
        {"/data/missing/x", "/Data/missing/x"},
        {"//Data//Level0/", "/Data/Level0"},
        {"/DATA/LEVEL0//", "/Data/Level0"},
    };
    for (const Case& c : cases)
    {
        FileEntry entry((m_Scratch.Path() + c.given).c_str());
        EXPECT_EQ(std::string(entry.GetPath()), m_Scratch.Path() + c.attached) << c.given;
    }

    // Relative paths are corrected against the current directory.
    VirtualFileSystem::SetCurrentDirectory(m_Scratch.Path().c_str());
    FileEntry relative("data/LEVEL0");
    EXPECT_STREQ(relative.GetPath(), "Data/Level0");
    EXPECT_TRUE(relative.IsExistingDirectory());
}

TEST_F(LocalBackendTest, AnExactNameWinsAndAnAmbiguousOneIsLeftAlone)
{
    MakeFile("Level0", "upper");
    MakeFile("level0", "lower");
    MakeFile("LEVEL0", "caps");
    FileEntry exact(Path("level0").c_str());
    EXPECT_EQ(std::string(exact.GetPath()), Path("level0"));
    FileHandle handle;
    ASSERT_TRUE(handle.Open(exact, kFileOpenRead));
    char text[8] = {};
    uint64_t count = 0;
    EXPECT_TRUE(handle.Read(sizeof(text), text, &count));
    EXPECT_EQ(std::string(text, size_t(count)), "lower");

    FileEntry ambiguous(Path("leVel0").c_str());
    EXPECT_EQ(std::string(ambiguous.GetPath()), Path("leVel0"));
    FileHandle refused;
    EXPECT_FALSE(refused.Open(ambiguous, kFileOpenRead));
    EXPECT_EQ(refused.Entry().lastError, kFileErrorNotFound);
}

TEST_F(LocalBackendTest, HomeAndCurrentDirectoryCompletePaths)
{
    FileSystemBackend* local = Vfs().GetLocalBackend();
    const char* home = std::getenv("HOME");
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(local->ToAbsolutePath("~/x"), (std::string(home) + "/x").c_str());
    VirtualFileSystem::SetCurrentDirectory("/a");
    EXPECT_EQ(local->ToAbsolutePath("x"), "/a/x");
    EXPECT_EQ(local->ToAbsolutePath("/abs"), "/abs");
}

TEST_F(LocalBackendTest, ReadsWritesAndOpenModes)
{
    MakeFile("f", "hello");
    FileHandle handle;
    ASSERT_TRUE(handle.Open(Path("f").c_str(), kFileOpenRead));
    char buffer[16];
    uint64_t count = 99;
    EXPECT_TRUE(handle.Read(sizeof(buffer), buffer, &count));
    EXPECT_EQ(count, 5u);
    EXPECT_FALSE(handle.Read(sizeof(buffer), buffer, &count));
    EXPECT_EQ(count, 0u);
    count = 99;
    EXPECT_TRUE(handle.ReadAt(5, sizeof(buffer), buffer, &count));
    EXPECT_EQ(count, 0u);
    EXPECT_TRUE(handle.ReadAt(1, 3, buffer, &count));
    EXPECT_EQ(std::string(buffer, 3), "ell");
    if constexpr (sizeof(size_t) < sizeof(uint64_t))
    {
        // A count the platform cannot transfer in one call is refused, not cut.
        EXPECT_FALSE(handle.Read(uint64_t(SIZE_MAX) + 1, buffer, &count));
        EXPECT_EQ(count, 0u);
        EXPECT_EQ(handle.Entry().lastError, kFileErrorFailed);
    }
    EXPECT_EQ(handle.Size(), 5u);
    EXPECT_TRUE(handle.Seek(-2, kSeekEnd));
    EXPECT_EQ(handle.Tell(), 3u);
    EXPECT_TRUE(handle.Close());
    EXPECT_EQ(handle.Tell(), 0u);

    FileHandle append;
    ASSERT_TRUE(append.Open(Path("f").c_str(), kFileOpenAppend));
    EXPECT_TRUE(append.Write(3, "!!!", &count));
    EXPECT_TRUE(append.Close());
    EXPECT_EQ(ReadFileBytes(Path("f")), "hello!!!");

    FileHandle created;
    ASSERT_TRUE(created.Open(Path("new").c_str(), kFileOpenReadWrite));
    EXPECT_TRUE(created.WriteAt(2, 2, "zz", &count));
    EXPECT_TRUE(created.SetLength(6));
    EXPECT_TRUE(created.Close());
    EXPECT_EQ(ReadFileBytes(Path("new")), std::string("\0\0zz\0\0", 6));

    FileHandle missing;
    EXPECT_FALSE(missing.Open(Path("nothing").c_str(), kFileOpenRead));
    EXPECT_EQ(missing.Entry().lastError, kFileErrorNotFound);
}

// A read at an offset leaves the stream where the read ended, whatever the open mode: the next plain
// read, Tell and a relative seek all start there.
TEST_F(LocalBackendTest, AReadAtAnOffsetMovesTheStreamToWhereItEnded)
{
    MakeFile("f", "0123456789");
    for (FileOpenMode mode : {kFileOpenRead, kFileOpenReadWrite})
    {
        FileHandle handle;
        ASSERT_TRUE(handle.Open(Path("f").c_str(), mode));
        char buffer[8] = {};
        uint64_t count = 0;
        ASSERT_TRUE(handle.Read(2, buffer, &count));
        ASSERT_TRUE(handle.ReadAt(5, 3, buffer, &count));
        EXPECT_EQ(std::string(buffer, 3), "567") << mode;
        EXPECT_EQ(handle.Tell(), 8u) << mode;
        ASSERT_TRUE(handle.Read(2, buffer, &count));
        EXPECT_EQ(std::string(buffer, 2), "89") << mode;

        // A read running past the end is short and leaves the stream at the end.
        ASSERT_TRUE(handle.ReadAt(7, 8, buffer, &count));
        EXPECT_EQ(count, 3u) << mode;
        EXPECT_EQ(std::string(buffer, 3), "789") << mode;
        EXPECT_EQ(handle.Tell(), 10u) << mode;

        ASSERT_TRUE(handle.ReadAt(1, 2, buffer, &count));
        ASSERT_TRUE(handle.Seek(-3, kSeekCurrent));
        ASSERT_TRUE(handle.Read(1, buffer, &count));
        EXPECT_EQ(buffer[0], '0') << mode;
        EXPECT_TRUE(handle.Close());
    }
}

// Reads that must not wait serve read-only files whose bytes are in memory (a file just written is in the
// page cache), whole ranges only; anything else is left to a plain read.
TEST_F(LocalBackendTest, AReadThatMustNotWaitServesCachedBytesOfReadOnlyFilesWhole)
{
    MakeFile("f", "0123456789");
    char probe = 0;
    int fd = open(Path("f").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    iovec range{&probe, 1};
    bool supported = preadv2(fd, &range, 1, 0, RWF_NOWAIT) == 1;
    close(fd);
    if (!supported)
        GTEST_SKIP() << "no reads that refuse to wait here";

    struct Case
    {
        FileOpenMode mode;
        uint64_t offset;
        uint64_t size;
        bool served;
    };
    for (const Case& c :
         {Case{kFileOpenRead, 5, 3, true}, Case{kFileOpenRead, 7, 8, false}, Case{kFileOpenReadWrite, 5, 3, false}})
    {
        FileHandle handle;
        ASSERT_TRUE(handle.Open(Path("f").c_str(), c.mode));
        char buffer[8] = {};
        ASSERT_EQ(handle.ReadAtIfCached(c.offset, c.size, buffer), c.served) << c.mode << " " << c.offset;
        if (!c.served)
            continue;
        EXPECT_EQ(std::string(buffer, 3), "567");
        // As after any read at an offset, the stream stands where the read ended.
        EXPECT_EQ(handle.Tell(), 8u);
    }
}

TEST_F(LocalBackendTest, ParentPathsAndNames)
{
    FileSystemBackend* local = Vfs().GetLocalBackend();
    struct Case
    {
        const char* path;
        bool found;
        const char* parent;
    };
    const Case cases[] = {
        {"a/b/", true, "a"}, {"/a", true, ""}, {"a", false, ""}, {"a\\b\\c", true, "a/b"}, {"///", false, ""}};
    for (const Case& c : cases)
    {
        FileEntry entry(c.path, local);
        std::strcpy(entry.path, c.path);
        EngineString parent;
        EXPECT_EQ(local->GetParentPath(entry, parent), c.found) << c.path;
        if (c.found)
        {
            EXPECT_EQ(parent, c.parent) << c.path;
        }
    }
    FileEntry named("dir/name.txt", local);
    EXPECT_STREQ(local->GetFileName(named), "name.txt");
}

TEST_F(LocalBackendTest, FreeSpaceOfAMissingPathPrintsAndFails)
{
    auto* local = static_cast<LocalBackendBase*>(Vfs().GetLocalBackend());
    uint64_t bytes = 0;
    EXPECT_TRUE(local->FreeSpace(m_Scratch.Path().c_str(), &bytes));
    EXPECT_GT(bytes, 0u);
    std::string missing = Path("missing");
    CoreLogCapture capture;
    EXPECT_FALSE(local->FreeSpace(missing.c_str(), &bytes));
    EXPECT_TRUE(capture.Contains("statvfs failed with errno=2; path was " + missing + "\n"));
}

TEST_F(LocalBackendTest, LocksAreRefusedWhileAnotherProcessHoldsTheFile)
{
    MakeFile("locked", "x");
    std::string path = Path("locked");
    int ready[2];
    int release[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(release), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        int fd = open(path.c_str(), O_RDONLY);
        char byte = flock(fd, LOCK_EX) == 0 ? 'y' : 'n';
        (void)!write(ready[1], &byte, 1);
        (void)!read(release[0], &byte, 1);
        _exit(0);
    }
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    ASSERT_EQ(byte, 'y');

    FileEntry entry(path.c_str());
    EXPECT_TRUE(entry.IsLocked());
    FileEntry folder(m_Scratch.Path().c_str());
    EXPECT_TRUE(folder.IsLocked());
    EXPECT_FALSE(entry.Lock(kLockExclusive, nullptr));
    EXPECT_EQ(entry.openFile, nullptr);
    EXPECT_FALSE(entry.Lock(kLockShared, nullptr));

    (void)!write(release[1], "g", 1);
    int status = 0;
    waitpid(child, &status, 0);
    for (int fd : {ready[0], ready[1], release[0], release[1]})
        close(fd);

    EXPECT_FALSE(entry.IsLocked());
    FileHandle holder;
    EXPECT_TRUE(entry.Lock(kLockExclusive, &holder));
    EXPECT_EQ(holder.Entry().openFile, entry.openFile);
    EXPECT_TRUE(entry.Lock(kLockUnlock, nullptr));
    EXPECT_EQ(entry.openFile, nullptr);
    EXPECT_FALSE(entry.Lock(kLockUnlock, nullptr));
}

// The descriptors this process holds; a stream that outlives its last holder shows here.
size_t OpenDescriptorCount()
{
    size_t count = 0;
    if (DIR* directory = opendir("/proc/self/fd"))
    {
        while (readdir(directory) != nullptr)
            ++count;
        closedir(directory);
    }
    return count;
}

TEST_F(LocalBackendTest, ALockedFileHandedToAHandleClosesInEitherOrder)
{
    MakeFile("locked");
    MakeFile("before");
    std::string path = Path("locked");
    uint64_t count = 0;
    size_t descriptors = OpenDescriptorCount();

    // The entry lets go first: the handle keeps writing to its stream.
    {
        FileHandle holder;
        ASSERT_TRUE(holder.Open(Path("before").c_str(), kFileOpenRead));
        FileEntry entry(path.c_str());
        ASSERT_TRUE(entry.Lock(kLockExclusive, &holder));
        EXPECT_TRUE(holder.IsOpened());
        EXPECT_TRUE(holder.Write(3, "abc", &count));
        EXPECT_TRUE(entry.Lock(kLockUnlock, nullptr));
        EXPECT_FALSE(entry.IsLocked());
        EXPECT_TRUE(holder.Write(3, "def", &count));
        EXPECT_TRUE(holder.Close());
    }
    EXPECT_EQ(ReadFileBytes(path), "abcdef");

    // The handle closes first: the entry still holds the file and its lock.
    {
        FileHandle holder;
        ASSERT_TRUE(holder.Open(Path("before").c_str(), kFileOpenRead));
        FileEntry entry(path.c_str());
        FileEntry rival(path.c_str());
        ASSERT_TRUE(entry.Lock(kLockExclusive, &holder));
        char buffer[8] = {};
        EXPECT_TRUE(holder.ReadAt(0, 6, buffer, &count));
        EXPECT_EQ(std::string(buffer, size_t(count)), "abcdef");
        EXPECT_TRUE(holder.Close());
        EXPECT_FALSE(rival.Lock(kLockExclusive, nullptr));
        EXPECT_TRUE(entry.Lock(kLockUnlock, nullptr));
        EXPECT_TRUE(rival.Lock(kLockExclusive, nullptr));
        EXPECT_TRUE(rival.Lock(kLockUnlock, nullptr));
    }

    // A handle that was never opened still closes its share when it goes.
    {
        FileEntry entry(path.c_str());
        FileHandle holder;
        ASSERT_TRUE(entry.Lock(kLockShared, &holder));
        EXPECT_FALSE(holder.IsOpened());
        EXPECT_TRUE(entry.Lock(kLockUnlock, nullptr));
        EXPECT_EQ(holder.Size(), 6u);
    }
    EXPECT_EQ(OpenDescriptorCount(), descriptors);
}

TEST_F(LocalBackendTest, EnumerateFlagsFilterTheRecords)
{
    MakeFile("visible");
    MakeFile(".hidden");
    MakeDirectory("dir");
    MakeDirectory(".git");
    MakeDirectory("CVS");
    MakeFile("backup~");
    MakeFile("a.TMP");
    MakeDirectory("d.tmp");
    struct Case
    {
        EnumerateFlags flags;
        std::set<std::string> names;
    };
    const Case cases[] = {
        {0, {"visible", ".hidden", "dir", ".git", "CVS", "backup~", "a.TMP", "d.tmp"}},
        {2 + 4, {"visible", "dir", "CVS", "backup~", "a.TMP", "d.tmp"}},
        {8 + 16, {".hidden", ".git"}},
        {32, {"visible", "dir", "a.TMP", "d.tmp"}},
        {64, {"visible", ".hidden", "dir", ".git", "CVS", "backup~", "d.tmp"}},
    };
    for (const Case& c : cases)
    {
        dynamic_array<FileInfo> list;
        EXPECT_TRUE(Vfs().EnumeratePath(m_Scratch.Path().c_str(), list, c.flags));
        EXPECT_EQ(ListedNames(list, m_Scratch.Path()), c.names) << c.flags;
    }
    dynamic_array<FileInfo> list;
    Vfs().EnumeratePath(m_Scratch.Path().c_str(), list, 0);
    for (const FileInfo& info : list)
    {
        EXPECT_EQ(info.isHidden, std::string(info.path).find("/.") != std::string::npos) << info.path;
        EXPECT_GT(info.modificationTime.ticks, DateTime::kUnixEpochTicks);
    }
    EXPECT_FALSE(Vfs().EnumeratePath(Path("missing").c_str(), list, 0));
}

TEST_F(LocalBackendTest, RecursiveWalksSurviveALinkToAnAncestor)
{
    MakeDirectory("top");
    MakeDirectory("top/sub");
    MakeFile("top/sub/file");
    ASSERT_EQ(symlink(Path("top").c_str(), Path("top/sub/loop").c_str()), 0);
    dynamic_array<FileInfo> list;
    EXPECT_TRUE(Vfs().Enumerate(Path("top").c_str(), list, true, 0));
    std::set<std::string> names = ListedNames(list, Path("top"));
    EXPECT_EQ(names, (std::set<std::string>{"sub", "sub/file", "sub/loop"}));
    for (const FileInfo& info : list)
        EXPECT_EQ(info.isSymLink, std::string(info.path).ends_with("loop")) << info.path;
    FileEntry top(Path("top").c_str());
    EXPECT_FALSE(top.IsLocked());
}

TEST_F(LocalBackendTest, AnOverLongRecordIsSkippedWithAWarning)
{
    // Nested folders bring the directory path close to the limit; one name then crosses it.
    std::string directory = m_Scratch.Path();
    while (directory.size() < kMaxFilePath - 60)
    {
        directory += "/" + std::string(50, 'd');
        ASSERT_EQ(mkdir(directory.c_str(), 0755), 0);
    }
    ASSERT_TRUE(WriteFileBytes(directory + "/short", "", 0));
    ASSERT_TRUE(WriteFileBytes(directory + "/" + std::string(100, 'n'), "", 0));
    dynamic_array<FileInfo> list;
    CoreLogCapture capture;
    EXPECT_FALSE(Vfs().EnumeratePath(directory.c_str(), list, 0));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(std::string(list[0].path), directory + "/short");
    EXPECT_TRUE(capture.Contains("longer than 1039 characters"));
}

TEST_F(LocalBackendTest, RecursiveDeleteUnlinksADirectoryLinkAndKeepsItsTarget)
{
    MakeDirectory("target");
    MakeFile("target/keep", "k");
    MakeDirectory("doomed");
    MakeDirectory("doomed/inner");
    MakeFile("doomed/inner/f");
    ASSERT_EQ(symlink(Path("target").c_str(), Path("doomed/link").c_str()), 0);
    ASSERT_EQ(symlink(Path("target").c_str(), Path("toplink").c_str()), 0);
    EXPECT_TRUE(Vfs().Delete(Path("toplink").c_str(), true));
    EXPECT_TRUE(Vfs().Delete(Path("doomed").c_str(), true));
    EXPECT_NE(access(Path("doomed").c_str(), F_OK), 0);
    EXPECT_NE(access(Path("toplink").c_str(), F_OK), 0);
    EXPECT_EQ(ReadFileBytes(Path("target/keep")), "k");
    // The player's backend refuses whole-tree deletion.
    EXPECT_FALSE(Vfs().DeleteTree(Path("target").c_str()));
    EXPECT_EQ(access(Path("target").c_str(), F_OK), 0);
}

TEST_F(LocalBackendTest, PathQueriesOfTheDisk)
{
    MakeFile("file", "abc");
    ASSERT_EQ(symlink(Path("file").c_str(), Path("link").c_str()), 0);
    FileEntry file(Path("file").c_str());
    FileEntry link(Path("link").c_str());
    EXPECT_TRUE(file.Exists());
    EXPECT_FALSE(file.IsDirectory());
    EXPECT_FALSE(file.IsSymLink());
    EXPECT_TRUE(link.IsSymLink());
    EXPECT_TRUE(file.ExistsUnlessFlagged(false));
    EXPECT_FALSE(file.ExistsUnlessFlagged(true));
    FileEntry real;
    EXPECT_TRUE(link.RealPath(real));
    FileEntry canonicalFile;
    ASSERT_TRUE(file.RealPath(canonicalFile));
    EXPECT_STREQ(real.GetPath(), canonicalFile.GetPath());
    FileEntry parent;
    EXPECT_TRUE(file.GetParent(parent));
    EXPECT_EQ(std::string(parent.GetPath()), m_Scratch.Path());
    EXPECT_TRUE(file.Touch());
    EXPECT_GT(file.ModificationTime().ticks, DateTime::FromUnixSeconds(1600000000).ticks);
    FileEntry created(Path("created").c_str());
    EXPECT_TRUE(created.CreateFile());
    EXPECT_TRUE(created.Exists());
    EXPECT_TRUE(created.Delete(false));
    EXPECT_FALSE(created.Exists());
}

TEST_F(LocalBackendTest, ExclusiveCreateNeverFollowsOrTruncates)
{
    MakeFile("target", "keep");
    ASSERT_EQ(symlink(Path("target").c_str(), Path("link").c_str()), 0);
    ASSERT_EQ(symlink(Path("absent").c_str(), Path("dangling").c_str()), 0);
    MakeFile("existing", "old");
    for (const char* name : {"link", "dangling", "existing", "target"})
    {
        FileEntry entry(Path(name).c_str());
        EXPECT_FALSE(entry.CreateFileExclusive()) << name;
    }
    EXPECT_EQ(ReadFileBytes(Path("target")), "keep");
    EXPECT_EQ(ReadFileBytes(Path("existing")), "old");
    struct stat status;
    EXPECT_NE(lstat(Path("absent").c_str(), &status), 0) << "the dangling link's target was created";
    ASSERT_EQ(lstat(Path("link").c_str(), &status), 0);
    EXPECT_TRUE(S_ISLNK(status.st_mode));

    FileEntry fresh(Path("fresh").c_str());
    EXPECT_TRUE(fresh.CreateFileExclusive());
    ASSERT_EQ(lstat(Path("fresh").c_str(), &status), 0);
    EXPECT_TRUE(S_ISREG(status.st_mode));
    EXPECT_EQ(status.st_size, 0);
    EXPECT_FALSE(fresh.CreateFileExclusive());
}

TEST_F(LocalBackendTest, OffsetsPastFourGibibytesRoundTrip)
{
    constexpr uint64_t kFiveGiB = 5ull << 30;
    constexpr uint64_t kFarOffset = (4ull << 30) + 12345;
    FileHandle handle;
    ASSERT_TRUE(handle.Open(Path("sparse").c_str(), kFileOpenReadWrite));
    if (!handle.SetLength(kFiveGiB))
        GTEST_SKIP() << "the file system refuses a 5 GiB sparse file";
    EXPECT_EQ(handle.Size(), kFiveGiB);
    uint64_t count = 0;
    ASSERT_TRUE(handle.WriteAt(kFarOffset, 4, "far!", &count));
    EXPECT_TRUE(handle.Seek(int64_t(kFarOffset) + 4, kSeekBegin));
    EXPECT_EQ(handle.Tell(), kFarOffset + 4);
    char back[4] = {};
    ASSERT_TRUE(handle.ReadAt(kFarOffset, 4, back, &count));
    EXPECT_EQ(std::string(back, 4), "far!");
    EXPECT_TRUE(handle.Seek(-1, kSeekEnd));
    EXPECT_EQ(handle.Tell(), kFiveGiB - 1);
    EXPECT_FALSE(handle.ReadAt(uint64_t(INT64_MAX) + 1, 4, back, &count));
    EXPECT_EQ(handle.Entry().lastError, kFileErrorFailed);
    EXPECT_EQ(handle.Size(), kFiveGiB);
    EXPECT_TRUE(handle.Close());
}

TEST_F(LocalBackendTest, FoldersComeFromTheInstalledSources)
{
    auto* local = static_cast<LocalBackendBase*>(Vfs().GetLocalBackend());
    VirtualFileSystem::SetApplicationPath("/opt/game/player");
    EXPECT_EQ(Vfs().ApplicationPath(), "/opt/game/player");
    EXPECT_EQ(Vfs().ApplicationFolder(), "/opt/game");
    EXPECT_EQ(Vfs().ApplicationRootPath(), "/opt/game/player");
    EXPECT_EQ(local->DataFolder(), "");
    EXPECT_EQ(Vfs().CacheFolder(), "");

    PlayerFolderSources sources;
    sources.dataFolder = [] { return EngineString("/opt/game/player_Data"); };
    sources.persistentDataRoot = [](const char* variable, const char* defaultFolder, bool product)
    { return EngineString((std::string(variable) + "|" + defaultFolder + (product ? "|velto3d" : "")).c_str()); };
    SetPlayerFolderSources(sources);
    EXPECT_EQ(Vfs().DataFolder(), "/opt/game/player_Data");
    EXPECT_EQ(Vfs().ManagedFolder(), "/opt/game/player_Data/Managed");
    EXPECT_EQ(Vfs().PersistentDataFolder(), "XDG_DATA_HOME|.local/share|velto3d");
    SetPlayerFolderSources(PlayerFolderSources());
}
} // namespace
