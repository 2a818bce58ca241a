#include "Runtime/Core/Logging/ConsoleStream.h"
#include "Runtime/Core/Threads/SleepSeconds.h"
#include "Runtime/Files/File.h"
#include "Runtime/Files/FileUtilities.h"
#include "Runtime/Files/Tests/FilesTestSupport.h"
#include "Tests/Support/CoreLogCapture.h"

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

namespace
{
std::vector<double> g_Sleeps;
void RecordSleep(double seconds)
{
    g_Sleeps.push_back(seconds);
}

int g_ConsoleWrites = 0;
bool CountConsoleWrite(LogKind, const char*, va_list)
{
    ++g_ConsoleWrites;
    return false;
}

std::string g_ConsoleText;
bool KeepConsoleText(LogKind, const char* format, va_list args)
{
    char text[2048];
    std::vsnprintf(text, sizeof text, format, args);
    g_ConsoleText += text;
    return false;
}

class FileTest : public VirtualFileSystemTest
{
protected:
    EngineString P(const std::string& relative) const { return EngineString(Path(relative).c_str()); }
    std::vector<std::string> Listed(const PathSet& set)
    {
        std::vector<std::string> result;
        for (const EngineString& path : set)
            result.emplace_back(path.c_str());
        return result;
    }
};

// Writes only part of what it is given and reports success, as a full disk can.
class PartialWriteBackend : public MinimalBackend
{
public:
    PartialWriteBackend() : MinimalBackend("partial:") {}
    bool Write(FileEntry&, uint64_t, const void*, uint64_t* count) override
    {
        *count = 4;
        return true;
    }
    bool WriteAt(FileEntry& entry, uint64_t, uint64_t size, const void* data, uint64_t* count) override
    {
        return Write(entry, size, data, count);
    }
};

TEST_F(FileTest, OpeningAMissingFileRetriesOnlyWhenAsked)
{
    SleepSecondsHook previous = SetSleepSecondsHook(&RecordSleep);
    struct Case
    {
        uint32_t flags;
        size_t sleeps;
    };
    for (Case c : {Case{2, 4}, Case{0, 0}, Case{1, 0}, Case{3, 4}})
    {
        g_Sleeps.clear();
        File file;
        EXPECT_FALSE(file.Open(P("missing"), kFileOpenRead, c.flags)) << c.flags;
        EXPECT_FALSE(file.IsOpen());
        ASSERT_EQ(g_Sleeps.size(), c.sleeps) << c.flags;
        for (double seconds : g_Sleeps)
            EXPECT_DOUBLE_EQ(seconds, 0.2);
    }
    SetSleepSecondsHook(previous);

    // A record that failed opens again; a second open releases the first file.
    ASSERT_TRUE(WriteFileBytes(Path("a"), "abc", 3));
    ASSERT_TRUE(WriteFileBytes(Path("b"), "xy", 2));
    File file;
    EXPECT_FALSE(file.Open(P("missing"), kFileOpenRead, 0));
    ASSERT_TRUE(file.Open(P("a"), kFileOpenRead, 0));
    char buffer[4] = {};
    EXPECT_EQ(file.Read(buffer, 2), 2u);
    ASSERT_TRUE(file.Open(P("b"), kFileOpenRead, 0));
    EXPECT_EQ(file.GetPosition(), 0u);
    EXPECT_EQ(file.GetLength(), 2u);
    EXPECT_EQ(file.Read(buffer, 4), 2u);
    EXPECT_EQ(std::string(buffer, 2), "xy");
    EXPECT_TRUE(file.Close());
    EXPECT_TRUE(file.Close());
}

TEST_F(FileTest, TransfersMoveThePosition)
{
    std::string bytes(110, 'q');
    bytes[100] = 'r';
    ASSERT_TRUE(WriteFileBytes(Path("f"), bytes.data(), bytes.size()));
    File file;
    ASSERT_TRUE(file.Open(P("f"), kFileOpenReadWrite, 1));
    char buffer[16] = {};
    EXPECT_EQ(file.ReadAt(100, buffer, 16), 10u);
    EXPECT_EQ(buffer[0], 'r');
    EXPECT_EQ(file.GetPosition(), 110u);
    EXPECT_TRUE(file.WriteAt(110, "tail", 4));
    EXPECT_EQ(file.GetPosition(), 114u);
    EXPECT_TRUE(file.SetLength(50));
    EXPECT_TRUE(file.Close());
    EXPECT_EQ(GetFileSize(P("f")), 50u);

    PartialWriteBackend partial;
    ASSERT_TRUE(Vfs().AddBackend(&partial));
    File other;
    ASSERT_TRUE(other.Open(EngineString("partial:x"), kFileOpenWrite, 0));
    EXPECT_FALSE(other.Write("0123456789", 10));
    EXPECT_EQ(other.GetPosition(), 4u);
    EXPECT_FALSE(other.WriteAt(20, "0123456789", 10));
    EXPECT_EQ(other.GetPosition(), 24u);
    other.Close();
    EXPECT_TRUE(Vfs().RemoveBackend(&partial));
}

TEST_F(FileTest, ClosingALockedFileLetsGoOfTheLock)
{
    ASSERT_TRUE(WriteFileBytes(Path("locked"), "x", 1));
    for (int round = 0; round < 2; ++round)
    {
        File file;
        ASSERT_TRUE(file.Open(P("locked"), kFileOpenReadWrite, 0));
        // The second round fails here when the first round's lock outlived its file.
        ASSERT_TRUE(file.Lock(kLockExclusive)) << "round " << round;
        EXPECT_TRUE(file.Close());
    }
}

TEST_F(FileTest, PathQueries)
{
    ASSERT_TRUE(WriteFileBytes(Path("file"), "12345", 5));
    ASSERT_EQ(mkdir(Path("dir").c_str(), 0755), 0);
    EXPECT_TRUE(FileExists(P("file")));
    EXPECT_FALSE(FileExists(P("dir")));
    EXPECT_TRUE(DirectoryExists(P("dir")));
    EXPECT_FALSE(DirectoryExists(P("file")));
    EXPECT_FALSE(PathExists(EngineString("")));
    EXPECT_TRUE(PathExists(P("dir")));
    EXPECT_EQ(GetFileSize(P("file")), 5u);
    EXPECT_TRUE(PathIsAbsolute(P("file")));
    EXPECT_FALSE(PathIsAbsolute(EngineString("relative")));
    EXPECT_EQ(ResolveRealPath(P("nothing-here")), Path("nothing-here").c_str());
    EXPECT_GT(GetFileModificationTime(P("file")).ticks, DateTime::FromUnixSeconds(1600000000).ticks);
    EXPECT_TRUE(TouchFile(P("file")));
    EXPECT_TRUE(SetFileFlags(P("file"), 3, 3));
    EXPECT_FALSE(GetFileFlag(P("file")));
    EXPECT_FALSE(IsFileLocked(P("file")));
    ASSERT_EQ(symlink(Path("file").c_str(), Path("link").c_str()), 0);
    EXPECT_TRUE(IsSymbolicLink(P("link")));
    EXPECT_FALSE(IsSymbolicLink(P("file")));
    // Relative paths are taken from the file system's current directory.
    VirtualFileSystem::SetCurrentDirectory(m_Scratch.Path().c_str());
    EXPECT_TRUE(FileExists(EngineString("file")));
    EXPECT_EQ(GetAbsolutePath(EngineString("file")), Path("file").c_str());
}

TEST_F(FileTest, AFailedFolderCreationNamesTheReasonAndTheFolderRelativePathsResolveAgainst)
{
    char workingDirectory[4096];
    ASSERT_NE(getcwd(workingDirectory, sizeof workingDirectory), nullptr);
    const std::string prefix = "CreateDirectory '" + Path("none/sub") + "' failed: No such file or directory";
    struct Case
    {
        std::string currentDirectory;
        std::string shown;
    };
    const Case cases[] = {
        {"", workingDirectory}, // unset: relative paths go to the process's working directory
        {m_Scratch.Path(), m_Scratch.Path()},
    };
    for (const Case& c : cases)
    {
        VirtualFileSystem::SetCurrentDirectory(c.currentDirectory.c_str());
        g_ConsoleText.clear();
        ConsoleHook previous = GetConsoleHook();
        SetConsoleHook(&KeepConsoleText);
        EXPECT_FALSE(CreateDirectory(P("none/sub")));
        SetConsoleHook(previous);
        EXPECT_EQ(g_ConsoleText, prefix + " (current dir: " + c.shown + ")\n") << c.currentDirectory;
    }
}

TEST_F(FileTest, CreatingFolders)
{
    ConsoleHook previous = GetConsoleHook();
    SetConsoleHook(&CountConsoleWrite);
    g_ConsoleWrites = 0;
    ASSERT_TRUE(WriteFileBytes(Path("file"), "x", 1));
    ASSERT_EQ(mkdir(Path("a").c_str(), 0755), 0);
    EXPECT_TRUE(CreateDirectory(P("a")));
    EXPECT_FALSE(CreateDirectory(P("file")));
    EXPECT_EQ(g_ConsoleWrites, 0);
    // A missing parent makes the creation fail with its console line.
    EXPECT_FALSE(CreateDirectory(P("none/sub")));
    EXPECT_EQ(g_ConsoleWrites, 1);
    SetConsoleHook(previous);

    EXPECT_TRUE(CreateDirectoryWithParents(P("a/b/c")));
    EXPECT_TRUE(DirectoryExists(P("a/b")));
    EXPECT_TRUE(DirectoryExists(P("a/b/c")));
    EXPECT_TRUE(CreateDirectoryWithParents(P("x/y/z")));
    EXPECT_TRUE(DirectoryExists(P("x/y/z")));
    ASSERT_TRUE(WriteFileBytes(Path("a/b/f"), "x", 1));
    EXPECT_FALSE(CreateDirectoryWithParents(P("a/b/f")));
    EXPECT_FALSE(CreateDirectoryWithParents(P("file/sub")));
    // A relative name with nothing left to create from succeeds only when the folder is really there.
    VirtualFileSystem::SetCurrentDirectory(Path("file").c_str());
    EXPECT_FALSE(CreateDirectoryWithParents(EngineString("name")));

    EXPECT_TRUE(CreateDirectoryIfMissing(Path("a").c_str(), false));
    EXPECT_FALSE(CreateDirectoryIfMissing(Path("file").c_str(), false));
    EXPECT_TRUE(CreateDirectoryIfMissing(Path("m/n").c_str(), true));
    EXPECT_TRUE(CreateFileIfMissing(Path("new").c_str()));
    EXPECT_TRUE(FileExists(P("new")));
    EXPECT_TRUE(CreateFileIfMissing(Path("file").c_str()));
    EXPECT_FALSE(CreateFileIfMissing(Path("a").c_str()));
    EXPECT_TRUE(CreateFileInExistingFolder(P("a/g")));
    EXPECT_FALSE(CreateFileInExistingFolder(P("q/g")));
}

TEST_F(FileTest, RemovingAndMoving)
{
    ASSERT_TRUE(CreateDirectoryWithParents(P("tree/sub")));
    ASSERT_TRUE(WriteFileBytes(Path("tree/sub/f"), "x", 1));
    EXPECT_FALSE(RemoveFileOrEmptyFolder(P("tree")));
    EXPECT_TRUE(RemovePath(P("tree")));
    EXPECT_FALSE(PathExists(P("tree")));
    EXPECT_FALSE(RemovePathIfExists(Path("tree").c_str(), true));

    ASSERT_TRUE(WriteFileBytes(Path("src"), "new", 3));
    ASSERT_TRUE(WriteFileBytes(Path("dst"), "old", 3));
    EXPECT_TRUE(MoveFile(P("src"), P("dst")));
    EXPECT_EQ(ReadFileBytes(Path("dst")), "new");
    EXPECT_FALSE(PathExists(P("dst.bak")));

    ASSERT_EQ(mkdir(Path("folder").c_str(), 0755), 0);
    {
        CoreLogCapture capture;
        EXPECT_FALSE(MoveFile(P("folder"), P("elsewhere")));
        EXPECT_EQ(capture.Count(("Path " + Path("folder") + " is a directory").c_str()), 1u);
    }
    EXPECT_TRUE(DirectoryExists(P("folder")));
    EXPECT_FALSE(MoveReplacingFile(P("dst"), P("missing/x")));
    EXPECT_FALSE(MoveReplacingFile(P("dst"), P("folder")));
    EXPECT_TRUE(MoveReplacingFile(P("dst"), P("final")));
    EXPECT_EQ(ReadFileBytes(Path("final")), "new");
}

TEST_F(FileTest, WholeFileTransfers)
{
    ASSERT_TRUE(WriteFileBytes(Path("empty"), "", 0));
    EngineString text("old");
    EXPECT_TRUE(ReadWholeFile(text, P("empty")));
    EXPECT_TRUE(text.empty());
    text = "old";
    EXPECT_FALSE(ReadWholeFile(text, P("missing")));
    EXPECT_EQ(text, "old");

    EXPECT_TRUE(WriteBytesToFile("payload", 7, P("data")));
    EXPECT_TRUE(ReadWholeFile(text, P("data")));
    EXPECT_EQ(text, "payload");
    dynamic_array<uint8_t> bytes(kLabelFile);
    EXPECT_TRUE(ReadWholeFileToArray(bytes, P("data")));
    EXPECT_EQ(bytes.size(), 7u);
    EXPECT_EQ(bytes.GetLabel(), kLabelFile);
    EXPECT_EQ(bytes[6], 'd');
    char range[3] = {};
    EXPECT_TRUE(ReadFileRange(P("data"), range, 2, 3));
    EXPECT_EQ(std::string(range, 3), "ylo");
    EXPECT_FALSE(ReadFileRange(P("missing"), range, 0, 3));
    EXPECT_FALSE(WriteBytesToFile("x", 1, P("missing/x")));

    // Sizes the output cannot hold are refused before anything is read (the files are sparse).
    ASSERT_TRUE(WriteFileBytes(Path("huge"), "", 0));
    ASSERT_EQ(truncate(Path("huge").c_str(), (4ll << 30) + 5), 0);
    text = "kept";
    EXPECT_FALSE(ReadWholeFile(text, P("huge")));
    EXPECT_EQ(text, "kept");
    ASSERT_EQ(truncate(Path("huge").c_str(), 2ll << 30), 0);
    EXPECT_FALSE(ReadWholeFileToArray(bytes, P("huge")));
    EXPECT_EQ(bytes.size(), 7u);
}

TEST_F(FileTest, Listings)
{
    ASSERT_TRUE(CreateDirectoryWithParents(P("F/a")));
    ASSERT_TRUE(WriteFileBytes(Path("F/a/x"), "1", 1));
    ASSERT_TRUE(WriteFileBytes(Path("F/b"), "1", 1));
    ASSERT_TRUE(WriteFileBytes(Path("F/.hidden"), "1", 1));
    PathSet full;
    EXPECT_TRUE(ListDirectoryRecursive(P("F"), full, kListFullPaths, EngineString()));
    std::vector<std::string> expected = {Path("F/.hidden"), Path("F/a"), Path("F/a/x"), Path("F/b")};
    EXPECT_EQ(Listed(full), expected);
    PathSet relative;
    EXPECT_TRUE(ListDirectoryRecursive(P("F"), relative, kListRelativeToBase, P("F")));
    EXPECT_EQ(Listed(relative), (std::vector<std::string>{".hidden", "a", "a/x", "b"}));
    PathSet direct;
    EXPECT_TRUE(ListDirectoryFiltered(P("F"), kEnumerateSkipHiddenFiles, direct, kListRelativeToBase, P("F")));
    EXPECT_EQ(Listed(direct), (std::vector<std::string>{"a", "b"}));
    VirtualFileSystem::SetCurrentDirectory(m_Scratch.Path().c_str());
    PathSet current;
    EXPECT_TRUE(ListDirectory(EngineString("F/a"), current, kListRelativeToCurrentDirectory, EngineString()));
    EXPECT_EQ(Listed(current), (std::vector<std::string>{"F/a/x"}));
    PathSet none;
    EXPECT_TRUE(ListDirectory(P("F"), none, ListingKind(7), EngineString()));
    EXPECT_TRUE(none.empty());
    EXPECT_TRUE(ListDirectory(P("missing"), none, kListFullPaths, EngineString()));
    EXPECT_TRUE(IsDirectoryEmpty(P("missing")));
    EXPECT_TRUE(IsDirectoryEmpty(P("F/a/x")));
    EXPECT_FALSE(IsDirectoryEmpty(P("F")));
}

TEST_F(FileTest, OverLongPathsFailEveryOperation)
{
    ASSERT_TRUE(CreateDirectoryWithParents(P("keep")));
    ASSERT_TRUE(WriteFileBytes(Path("keep/f"), "x", 1));
    // Cut at the limit, this path would name the folder "keep".
    std::string prefix = Path("keep");
    std::string tooLong = prefix + std::string(kMaxFilePath + 10 - prefix.size(), '/') + "tail";
    EngineString path(tooLong.c_str());
    CoreLogCapture capture;
    File file;
    EXPECT_FALSE(file.Open(path, kFileOpenReadWrite, 0));
    EXPECT_FALSE(file.IsOpen());
    EXPECT_FALSE(RemovePath(path));
    EXPECT_FALSE(RemoveFileOrEmptyFolder(path));
    EXPECT_FALSE(RemovePathIfExists(tooLong.c_str(), true));
    EXPECT_FALSE(MovePath(path, P("moved")));
    EXPECT_FALSE(MovePath(P("keep/f"), path));
    EXPECT_FALSE(PathExists(path));
    EXPECT_FALSE(CreateDirectory(path));
    EXPECT_FALSE(CreateDirectoryWithParents(path));
    EXPECT_FALSE(CreateFileIfMissing(tooLong.c_str()));
    EXPECT_FALSE(WriteBytesToFile("x", 1, path));
    EngineString text("same");
    EXPECT_FALSE(ReadWholeFile(text, path));
    EXPECT_EQ(text, "same");
    EXPECT_EQ(GetFileSize(path), 0u);
    PathSet listed;
    EXPECT_TRUE(ListDirectoryRecursive(path, listed, kListFullPaths, EngineString()));
    EXPECT_TRUE(listed.empty());
    EXPECT_EQ(ReadFileBytes(Path("keep/f")), "x");
    EXPECT_TRUE(capture.Contains("longer than 1039"));
}
} // namespace
