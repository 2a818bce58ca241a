#include "Runtime/Core/Memory/LabelledAllocation.h"
#include "Runtime/Files/FileHandle.h"
#include "Runtime/Files/MemoryBackend.h"
#include "Runtime/Files/Tests/FilesTestSupport.h"
#include "Tests/Support/CoreLogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace
{
class MemoryBackendTest : public ::testing::Test
{
protected:
    FileEntry At(const std::string& path) { return FileEntry(path.c_str(), &memory); }

    bool WriteFile(const std::string& path, const std::string& text, FileOpenMode mode = kFileOpenWrite)
    {
        FileHandle handle;
        uint64_t count = 0;
        return handle.Open(At(path), mode) && handle.Write(text.size(), text.data(), &count) && count == text.size() &&
               handle.Close();
    }
    std::string ReadFile(const std::string& path)
    {
        FileHandle handle;
        if (!handle.Open(At(path), kFileOpenRead))
            return "<unopened>";
        std::string text(size_t(handle.Size()), '\0');
        uint64_t count = 0;
        handle.Read(text.size(), text.data(), &count);
        return text;
    }
    std::vector<std::string> List(const std::string& path, bool recursive, EnumerateFlags flags = 0,
                                  bool* result = nullptr)
    {
        dynamic_array<FileInfo> records;
        FileEntry entry = At(path);
        bool listed = memory.Enumerate(entry, records, recursive, nullptr, flags);
        if (result != nullptr)
            *result = listed;
        std::vector<std::string> paths;
        for (const FileInfo& record : records)
            paths.push_back(std::string(record.path) + (record.isDirectory ? "/" : ""));
        return paths;
    }
    bool Exists(const std::string& path) { return At(path).Exists(); }
    bool MakeDirectory(const std::string& path) { return At(path).CreateDirectory(); }
    bool MakeFile(const std::string& path) { return At(path).CreateFile(); }
    bool Move(const std::string& from, const std::string& to)
    {
        FileEntry source = At(from);
        FileEntry destination = At(to);
        return memory.Move(source, destination);
    }
    bool Copy(const std::string& from, const std::string& to)
    {
        FileEntry source = At(from);
        FileEntry destination = At(to);
        return memory.Copy(source, destination);
    }

    MemoryBackend memory{"mem:/"};
};

using Paths = std::vector<std::string>;

TEST_F(MemoryBackendTest, PathsAreCaseInsensitiveAndListedInTheCreatorsCase)
{
    EXPECT_TRUE(MakeFile("mem:/A/B.txt"));
    EXPECT_TRUE(Exists("mem:/a/b.TXT"));
    EXPECT_FALSE(MakeFile("mem:/a/b.TXT"));
    EXPECT_TRUE(WriteFile("mem:/a/b.TXT", "one entry"));
    EXPECT_EQ(ReadFile("mem:/A/B.TXT"), "one entry");
    EXPECT_EQ(List("mem:/", true), Paths{"mem:/A/B.txt"});
    // A path that is not absolute for the backend lists paths without the prefix.
    EXPECT_EQ(List("/data/mem:/", true), Paths{"A/B.txt"});
    EXPECT_TRUE(Exists("/data/mem:/a/b.txt"));
    EXPECT_TRUE(Exists("mem://a//b.txt/") == false);
    EXPECT_TRUE(Exists("mem://a/b.txt/"));
}

TEST_F(MemoryBackendTest, OnlyCreatedPathsHaveEntries)
{
    EXPECT_TRUE(MakeDirectory("mem:/a/b"));
    EXPECT_FALSE(Exists("mem:/a"));
    EXPECT_TRUE(At("mem:/a/b").IsDirectory());
    EXPECT_FALSE(MakeDirectory("mem:/a/b"));
    EXPECT_FALSE(MakeFile("mem:/a/b"));

    // Writing creates the file, never its parents.
    EXPECT_TRUE(WriteFile("mem:/x/y", "made"));
    EXPECT_FALSE(Exists("mem:/x"));
    EXPECT_EQ(ReadFile("mem:/x/y"), "made");
    EXPECT_EQ(At("mem:/x/y").Size(), 4u);
    EXPECT_EQ(At("mem:/a/b").Size(), 0u);
    EXPECT_EQ(At("mem:/missing").Size(), 0u);
    EXPECT_EQ(At("mem:/x/y").ModificationTime().ticks, 0);

    FileHandle reader;
    EXPECT_FALSE(reader.Open(At("mem:/missing"), kFileOpenRead));
    EXPECT_FALSE(Exists("mem:/missing"));
}

TEST_F(MemoryBackendTest, TheRootAlwaysExistsAndCannotBeDeleted)
{
    for (const char* root : {"mem:", "mem:/", "mem://"})
    {
        FileEntry entry = At(root);
        EXPECT_TRUE(entry.Exists()) << root;
        EXPECT_TRUE(entry.IsDirectory()) << root;
        EXPECT_FALSE(entry.Delete(true)) << root;
    }
    EXPECT_TRUE(memory.IsEmpty());
    EXPECT_TRUE(MakeFile("mem:/f"));
    EXPECT_FALSE(memory.IsEmpty());
}

TEST_F(MemoryBackendTest, ADirectoryOpensForReadingOnlyAsAnEmptyStream)
{
    ASSERT_TRUE(MakeDirectory("mem:/d"));
    FileHandle reader;
    ASSERT_TRUE(reader.Open(At("mem:/d"), kFileOpenRead));
    char byte;
    uint64_t count = 7;
    EXPECT_TRUE(reader.Read(1, &byte, &count));
    EXPECT_EQ(count, 0u);
    for (FileOpenMode mode : {kFileOpenWrite, kFileOpenReadWrite, kFileOpenAppend})
    {
        FileHandle writer;
        EXPECT_FALSE(writer.Open(At("mem:/d"), mode)) << mode;
    }
    EXPECT_TRUE(reader.Close());
    EXPECT_TRUE(At("mem:/d").IsDirectory());
}

TEST_F(MemoryBackendTest, AWriterExcludesEveryOtherOpenAndReadersDoNotExcludeAWriter)
{
    ASSERT_TRUE(WriteFile("mem:/f", "data"));
    {
        FileHandle writer;
        ASSERT_TRUE(writer.Open(At("mem:/f"), kFileOpenReadWrite));
        EXPECT_TRUE(At("mem:/f").IsLocked());
        for (FileOpenMode mode : {kFileOpenRead, kFileOpenWrite, kFileOpenReadWrite, kFileOpenAppend})
        {
            FileHandle other;
            EXPECT_FALSE(other.Open(At("mem:/f"), mode)) << mode;
        }
    }
    EXPECT_FALSE(At("mem:/f").IsLocked());

    FileHandle first;
    FileHandle second;
    ASSERT_TRUE(first.Open(At("mem:/f"), kFileOpenRead));
    ASSERT_TRUE(second.Open(At("mem:/f"), kFileOpenRead));
    EXPECT_FALSE(At("mem:/f").IsLocked());
    FileHandle writer;
    ASSERT_TRUE(writer.Open(At("mem:/f"), kFileOpenAppend));
    uint64_t count = 0;
    EXPECT_TRUE(writer.Write(1, "!", &count));
    EXPECT_EQ(first.Size(), 5u);
    EXPECT_TRUE(writer.Close());
    EXPECT_FALSE(At("mem:/f").IsLocked());
    first.Close();
    second.Close();
    EXPECT_EQ(memory.GetStoreRefCount("mem:/f"), 1);
}

TEST_F(MemoryBackendTest, OpenModesTruncateAppendAndRefuseUnknownModes)
{
    ASSERT_TRUE(WriteFile("mem:/f", "0123456789"));
    EXPECT_TRUE(WriteFile("mem:/f", "ab", kFileOpenAppend));
    EXPECT_EQ(ReadFile("mem:/f"), "0123456789ab");
    EXPECT_TRUE(WriteFile("mem:/f", "XY", kFileOpenReadWrite));
    EXPECT_EQ(ReadFile("mem:/f"), "XY23456789ab");
    EXPECT_TRUE(WriteFile("mem:/f", "new"));
    EXPECT_EQ(ReadFile("mem:/f"), "new");

    FileEntry entry = At("mem:/f");
    entry.lastError = kFileErrorAccessDenied;
    EXPECT_FALSE(memory.Open(entry, FileOpenMode(4), 0));
    EXPECT_FALSE(memory.Open(entry, FileOpenMode(-1), 0));
    EXPECT_EQ(entry.lastError, kFileErrorAccessDenied);
    ASSERT_TRUE(memory.Open(entry, kFileOpenRead, 0));
    EXPECT_TRUE(memory.Close(entry));
    EXPECT_EQ(entry.lastError, kFileErrorNone);
    EXPECT_EQ(entry.openFile, nullptr);
    EXPECT_TRUE(memory.Close(entry));
    // Without an open stream the file operations refuse.
    uint64_t count = 0;
    char byte;
    EXPECT_FALSE(memory.Read(entry, 1, &byte, &count));
    EXPECT_FALSE(memory.Seek(entry, 0, kSeekBegin));
    EXPECT_EQ(memory.Tell(entry), 0u);
}

TEST_F(MemoryBackendTest, AttributesQueriesAndPathHelpers)
{
    ASSERT_TRUE(MakeFile("mem:/Docs/Read.TXT"));
    FileEntry entry = At("mem:/Docs/Read.TXT");
    EXPECT_TRUE(entry.SetAttributes(0, 1));
    EXPECT_TRUE(entry.SetAttributes(1, 2));
    EXPECT_FALSE(entry.HasAttribute4());
    EXPECT_TRUE(entry.SetAttributes(0, 4));
    EXPECT_TRUE(entry.HasAttribute4());
    EXPECT_FALSE(At("mem:/none").SetAttributes(1, 1));
    EXPECT_FALSE(entry.IsSymLink());
    EXPECT_FALSE(entry.Touch());
    EXPECT_FALSE(entry.Lock(kLockExclusive, nullptr));
    EXPECT_FALSE(entry.DeleteTree());
    EXPECT_TRUE(entry.Exists());

    EXPECT_TRUE(memory.CanHandle("/data/mem:/x"));
    EXPECT_FALSE(memory.CanHandle("/data/x"));
    EXPECT_TRUE(memory.IsAbsolutePath("mem:/x"));
    EXPECT_FALSE(memory.IsAbsolutePath("/mem:/x"));
    EXPECT_EQ(memory.ToAbsolutePath("docs/a"), "mem:/docs/a");
    EXPECT_EQ(memory.ToAbsolutePath("/docs/a"), "mem:/docs/a");
    EXPECT_STREQ(memory.GetFileName(entry), "Read.TXT");
    EXPECT_STREQ(memory.Name(), "Memory");
    EngineString parent;
    EXPECT_FALSE(memory.GetParentPath(entry, parent));
    EXPECT_EQ(parent, "mem:/Docs");
    ASSERT_TRUE(MakeDirectory("mem:/docs"));
    EXPECT_TRUE(memory.GetParentPath(entry, parent));
}

TEST_F(MemoryBackendTest, MemoryFilesServeTheCallersBytesInPlace)
{
    MemoryBackend archives("");
    char bytes[] = "archive bytes";
    ASSERT_TRUE(archives.AddMemoryFile("memarchive0", bytes, 13, false));
    void* owned = MallocWithLabel(4, 16, kLabelFile);
    ASSERT_TRUE(archives.AddMemoryFile("memarchive1", owned, 4, true));
    // Every path counts as absolute in a private instance.
    dynamic_array<FileInfo> records;
    FileEntry root("", &archives);
    ASSERT_TRUE(archives.Enumerate(root, records, false, nullptr, 0));
    ASSERT_EQ(records.size(), 2u);
    EXPECT_STREQ(records[0].path, "/memarchive0");

    void* data = nullptr;
    uint64_t size = 0;
    ASSERT_TRUE(archives.LockFileData("memarchive0", data, size));
    EXPECT_EQ(data, bytes);
    EXPECT_EQ(size, 13u);
    EXPECT_EQ(archives.GetStoreRefCount("memarchive0"), 2);
    EXPECT_FALSE(archives.UnlockFileData("memarchive1", data));
    EXPECT_TRUE(archives.UnlockFileData("memarchive0", data));
    EXPECT_FALSE(archives.UnlockFileData("memarchive0", data));
    EXPECT_EQ(archives.GetStoreRefCount("memarchive0"), 1);

    // Data locked while its file goes is still given back.
    ASSERT_TRUE(archives.LockFileData("memarchive1", data, size));
    FileEntry second("memarchive1", &archives);
    EXPECT_TRUE(second.Delete(false));
    EXPECT_TRUE(archives.UnlockFileData("memarchive1", data));

    ASSERT_TRUE(archives.CreateDirectory(root) == false);
    FileEntry folder("dir", &archives);
    ASSERT_TRUE(folder.CreateDirectory());
    EXPECT_FALSE(archives.LockFileData("dir", data, size));
    EXPECT_EQ(archives.GetStoreRefCount("dir"), 0);
    EXPECT_EQ(archives.GetStoreRefCount("none"), 0);
    EXPECT_TRUE(archives.CanHandle("anything"));
}

// Memory files never wait for a device: a read that must not wait serves every whole range of them.
TEST_F(MemoryBackendTest, AReadThatMustNotWaitServesWholeRanges)
{
    ASSERT_TRUE(WriteFile("f", "0123456789"));
    FileHandle handle;
    ASSERT_TRUE(handle.Open(At("f"), kFileOpenRead));
    char buffer[8] = {};
    ASSERT_TRUE(handle.ReadAtIfCached(5, 3, buffer));
    EXPECT_EQ(std::string(buffer, 3), "567");
    EXPECT_FALSE(handle.ReadAtIfCached(7, 8, buffer)); // runs past the end: short
}

TEST_F(MemoryBackendTest, DeleteRemovesTheDirectoryAndItsRunOnly)
{
    for (const char* path : {"mem:/a.txt", "mem:/a-b", "mem:/ab"})
        ASSERT_TRUE(MakeFile(path));
    ASSERT_TRUE(MakeDirectory("mem:/a"));
    EXPECT_TRUE(At("mem:/a").Delete(false));
    EXPECT_FALSE(Exists("mem:/a"));

    ASSERT_TRUE(MakeDirectory("mem:/a"));
    ASSERT_TRUE(WriteFile("mem:/a/x", "x"));
    ASSERT_TRUE(WriteFile("mem:/a/y/z", "z"));
    EXPECT_FALSE(At("mem:/a").Delete(false));
    EXPECT_TRUE(Exists("mem:/a/x"));
    EXPECT_TRUE(At("mem:/a").Delete(true));
    EXPECT_EQ(List("mem:/", true), (Paths{"mem:/a-b", "mem:/a.txt", "mem:/ab"}));
    EXPECT_FALSE(At("mem:/a").Delete(true));
}

TEST_F(MemoryBackendTest, AnOpenFileCanBeDeletedAndItsStreamGoesOn)
{
    ASSERT_TRUE(WriteFile("mem:/f", "kept"));
    FileHandle reader;
    ASSERT_TRUE(reader.Open(At("mem:/f"), kFileOpenRead));
    EXPECT_TRUE(At("mem:/f").Delete(false));
    // A new file of that name is not locked by the old stream.
    ASSERT_TRUE(MakeFile("mem:/f"));
    char text[5] = {};
    uint64_t count = 0;
    EXPECT_TRUE(reader.Read(4, text, &count));
    EXPECT_STREQ(text, "kept");
    FileHandle writer;
    ASSERT_TRUE(writer.Open(At("mem:/f"), kFileOpenWrite));
    EXPECT_TRUE(reader.Close());
    EXPECT_TRUE(At("mem:/f").IsLocked());
}

TEST_F(MemoryBackendTest, ListingsComeInKeyOrder)
{
    ASSERT_TRUE(MakeDirectory("mem:/a"));
    ASSERT_TRUE(MakeDirectory("mem:/a/b"));
    ASSERT_TRUE(MakeFile("mem:/a/b/c"));
    ASSERT_TRUE(MakeFile("mem:/a/b-c"));
    ASSERT_TRUE(MakeFile("mem:/a.txt"));
    ASSERT_TRUE(MakeFile("mem:/a-old"));
    EXPECT_EQ(List("mem:/a", true), (Paths{"mem:/a/b/", "mem:/a/b-c", "mem:/a/b/c"}));
    EXPECT_EQ(List("mem:/a", false), (Paths{"mem:/a/b/", "mem:/a/b-c"}));
    EXPECT_EQ(List("mem:/", false), (Paths{"mem:/a/", "mem:/a-old", "mem:/a.txt"}));
    bool result = false;
    EXPECT_EQ(List("mem:/a/b/c", true, 0, &result), Paths{});
    EXPECT_TRUE(result);
    EXPECT_EQ(List("mem:/nothing", true, 0, &result), Paths{});
    EXPECT_FALSE(result);
    // Records are appended after what the list holds.
    dynamic_array<FileInfo> records;
    FileInfo first{};
    records.push_back(first);
    FileEntry entry = At("mem:/a");
    EXPECT_TRUE(memory.Enumerate(entry, records, false, nullptr, 0));
    EXPECT_EQ(records.size(), 3u);
}

TEST_F(MemoryBackendTest, FlagsLeaveRecordsOut)
{
    for (const char* file : {"mem:/d/.hidden", "mem:/d/CVS", "mem:/d/notes~", "mem:/d/x.TMP", "mem:/d/keep"})
        ASSERT_TRUE(MakeFile(file));
    ASSERT_TRUE(MakeDirectory("mem:/d"));
    ASSERT_TRUE(MakeDirectory("mem:/d/y.tmp"));
    ASSERT_TRUE(MakeFile("mem:/d/y.tmp/z"));
    struct Case
    {
        EnumerateFlags flags;
        Paths expected;
    };
    const Case cases[] = {
        {kEnumerateSkipIgnoredNames, {"mem:/d/keep", "mem:/d/x.TMP", "mem:/d/y.tmp/", "mem:/d/y.tmp/z"}},
        {kEnumerateSkipTempFiles,
         {"mem:/d/.hidden", "mem:/d/CVS", "mem:/d/keep", "mem:/d/notes~", "mem:/d/y.tmp/", "mem:/d/y.tmp/z"}},
        {kEnumerateSkipDirectories,
         {"mem:/d/.hidden", "mem:/d/CVS", "mem:/d/keep", "mem:/d/notes~", "mem:/d/x.TMP", "mem:/d/y.tmp/z"}},
        {kEnumerateSkipFiles, {"mem:/d/y.tmp/"}},
        {kEnumerateSkipHiddenFiles | kEnumerateSkipHiddenDirectories,
         {"mem:/d/.hidden", "mem:/d/CVS", "mem:/d/keep", "mem:/d/notes~", "mem:/d/x.TMP", "mem:/d/y.tmp/",
          "mem:/d/y.tmp/z"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(List("mem:/d", true, c.flags), c.expected) << c.flags;
}

TEST_F(MemoryBackendTest, OverLongRecordPathsAreSkippedWithAWarning)
{
    std::string longName = "mem:/" + std::string(kMaxFilePath, 'n');
    char byte = 0;
    ASSERT_TRUE(memory.AddMemoryFile(longName.c_str(), &byte, 1, false));
    ASSERT_TRUE(MakeFile("mem:/short"));
    CoreLogCapture capture;
    bool result = true;
    EXPECT_EQ(List("mem:/", false, 0, &result), Paths{"mem:/short"});
    EXPECT_FALSE(result);
    EXPECT_TRUE(capture.Contains("longer than 1039 characters"));
    // Without the prefix the path fits.
    EXPECT_EQ(List("/data/mem:/", false).size(), 2u);
}

TEST_F(MemoryBackendTest, CopySharesTheStoreAndTheFirstWriterTakesItsOwn)
{
    ASSERT_TRUE(WriteFile("mem:/a", "original"));
    ASSERT_TRUE(Copy("mem:/a", "mem:/b"));
    EXPECT_EQ(memory.GetStoreRefCount("mem:/a"), 2);
    EXPECT_EQ(ReadFile("mem:/b"), "original");
    ASSERT_TRUE(WriteFile("mem:/b", "changed", kFileOpenReadWrite));
    EXPECT_EQ(ReadFile("mem:/a"), "original");
    EXPECT_EQ(ReadFile("mem:/b"), "changedl");

    // Writing the source does not reach the copy, and its lock goes with its own writer.
    ASSERT_TRUE(Copy("mem:/a", "mem:/c"));
    {
        FileHandle writer;
        ASSERT_TRUE(writer.Open(At("mem:/a"), kFileOpenWrite));
        uint64_t count = 0;
        writer.Write(3, "new", &count);
        EXPECT_FALSE(Copy("mem:/a", "mem:/d"));
    }
    EXPECT_FALSE(At("mem:/a").IsLocked());
    EXPECT_EQ(ReadFile("mem:/a"), "new");
    EXPECT_EQ(ReadFile("mem:/c"), "original");
    EXPECT_EQ(memory.GetStoreRefCount("mem:/c"), 1);

    ASSERT_TRUE(MakeDirectory("mem:/dir"));
    EXPECT_FALSE(Copy("mem:/dir", "mem:/e"));
    EXPECT_FALSE(Copy("mem:/none", "mem:/e"));
    EXPECT_FALSE(Exists("mem:/e"));
}

TEST_F(MemoryBackendTest, MoveCarriesTheSubtreeWithItsStores)
{
    ASSERT_TRUE(MakeDirectory("mem:/A/B"));
    ASSERT_TRUE(WriteFile("mem:/A/B/x.txt", "payload"));
    ASSERT_TRUE(At("mem:/A/B/x.txt").SetAttributes(0, 4));
    ASSERT_TRUE(MakeFile("mem:/A/B-old"));
    EXPECT_TRUE(Move("mem:/A/B", "mem:/c"));
    EXPECT_EQ(List("mem:/", true), (Paths{"mem:/A/B-old", "mem:/c/", "mem:/c/x.txt"}));
    EXPECT_EQ(ReadFile("mem:/c/x.txt"), "payload");
    EXPECT_TRUE(At("mem:/c/x.txt").HasAttribute4());
    EXPECT_EQ(memory.GetStoreRefCount("mem:/c/x.txt"), 1);

    // Into its own subtree, onto a path nothing holds yet.
    ASSERT_TRUE(WriteFile("mem:/c/y", "y"));
    EXPECT_TRUE(Move("mem:/c", "mem:/c/sub"));
    EXPECT_EQ(List("mem:/c", true, 0), Paths{});
    EXPECT_FALSE(Exists("mem:/c"));
    EXPECT_EQ(List("mem:/", true), (Paths{"mem:/A/B-old", "mem:/c/sub/", "mem:/c/sub/x.txt", "mem:/c/sub/y"}));
}

TEST_F(MemoryBackendTest, MoveReplacesAFileAndRefusesWhatWouldLoseData)
{
    ASSERT_TRUE(WriteFile("mem:/from", "new bytes"));
    ASSERT_TRUE(WriteFile("mem:/Target", "old"));
    EXPECT_TRUE(Move("mem:/from", "mem:/target"));
    EXPECT_EQ(ReadFile("mem:/target"), "new bytes");
    EXPECT_EQ(List("mem:/", false), Paths{"mem:/Target"});

    ASSERT_TRUE(MakeDirectory("mem:/dir"));
    ASSERT_TRUE(WriteFile("mem:/file", "f"));
    EXPECT_FALSE(Move("mem:/file", "mem:/dir"));
    EXPECT_FALSE(Move("mem:/file", "mem:/FILE"));
    EXPECT_FALSE(Move("mem:/none", "mem:/x"));
    EXPECT_FALSE(Move("mem:/", "mem:/x"));
    {
        FileHandle writer;
        ASSERT_TRUE(writer.Open(At("mem:/target"), kFileOpenReadWrite));
        EXPECT_FALSE(Move("mem:/file", "mem:/target"));
        ASSERT_TRUE(WriteFile("mem:/dir/inner", "i"));
        FileHandle innerWriter;
        ASSERT_TRUE(innerWriter.Open(At("mem:/dir/inner"), kFileOpenReadWrite));
        EXPECT_FALSE(Move("mem:/dir", "mem:/elsewhere"));
    }

    // A directory moved onto an entry below or above itself would overwrite an entry still to move.
    ASSERT_TRUE(MakeDirectory("mem:/a"));
    ASSERT_TRUE(WriteFile("mem:/a/x", "x"));
    EXPECT_FALSE(Move("mem:/a", "mem:/a/x"));
    ASSERT_TRUE(MakeDirectory("mem:/p/b"));
    ASSERT_TRUE(WriteFile("mem:/p/b/b/c", "deep"));
    ASSERT_TRUE(WriteFile("mem:/p/b/c", "shallow"));
    const Paths withP = List("mem:/", true);
    EXPECT_FALSE(Move("mem:/p/b", "mem:/p"));
    EXPECT_EQ(List("mem:/", true), withP);
    EXPECT_EQ(ReadFile("mem:/a/x"), "x");
    EXPECT_EQ(ReadFile("mem:/p/b/c"), "shallow");
}

TEST_F(MemoryBackendTest, MoveRefusesNewPathsTooLongToName)
{
    std::string deep = "mem:/" + std::string(1000, 'd');
    ASSERT_TRUE(MakeDirectory(deep));
    ASSERT_TRUE(MakeFile(deep + "/" + std::string(30, 'f')));
    CoreLogCapture capture;
    EXPECT_FALSE(Move(deep, "mem:/" + std::string(1020, 'e')));
    EXPECT_TRUE(capture.Contains("longer than 1039 characters"));
    EXPECT_TRUE(Exists(deep + "/" + std::string(30, 'f')));
}

TEST_F(MemoryBackendTest, ThreadsOpenCopyMoveAndDeleteAtOnce)
{
    constexpr int kThreads = 4;
    std::vector<std::thread> threads;
    std::vector<int> failures(kThreads, 0);
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back(
            [this, t, &failures]
            {
                std::string own = "mem:/t" + std::to_string(t);
                std::string text(3000 + t, char('a' + t));
                for (int round = 0; round < 50; ++round)
                {
                    if (!MakeDirectory(own) || !WriteFile(own + "/f", text) || ReadFile(own + "/f") != text)
                        ++failures[t];
                    // Everyone copies onto, reads, moves and deletes the same names.
                    Copy(own + "/f", "mem:/shared");
                    FileHandle reader;
                    if (reader.Open(At("mem:/shared"), kFileOpenRead))
                    {
                        char buffer[64];
                        uint64_t count = 0;
                        reader.Read(sizeof(buffer), buffer, &count);
                    }
                    Move("mem:/shared", "mem:/moved");
                    At("mem:/moved").Delete(false);
                    if (!At(own).Delete(true))
                        ++failures[t];
                }
            });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(failures, std::vector<int>(kThreads, 0));
}

TEST(IsSubPathCaseInsensitive, FolderMembership)
{
    struct Case
    {
        const char* path;
        const char* folder;
        bool inside;
    };
    const Case cases[] = {{"a", "a", true},   {"A/b", "a", true},    {"a/b/c", "a", true},
                          {"ab", "a", false}, {"a.txt", "a", false}, {"", "a", false},
                          {"x", "", true},    {"a/bc", "a/", true},  {"b/a", "a", false}};
    for (const Case& c : cases)
        EXPECT_EQ(IsSubPathCaseInsensitive(EngineString(c.path), EngineString(c.folder)), c.inside)
            << c.path << " in " << c.folder;
}

TEST_F(VirtualFileSystemTest, TheSharedMemoryBackendIsRegisteredWhileAcquired)
{
    FileSystemBackend* local = Vfs().GetLocalBackend();
    EXPECT_EQ(Vfs().FindBackend("mem:/x"), local);
    EXPECT_EQ(Vfs().FindBackend("/data/mem:/x"), local);

    FileSystemBackend* memory = Vfs().AcquireMemoryBackend();
    ASSERT_NE(memory, nullptr);
    EXPECT_STREQ(memory->Name(), "Memory");
    EXPECT_EQ(Vfs().AcquireMemoryBackend(), memory);
    EXPECT_EQ(Vfs().FindBackend("mem:/x"), memory);
    FileEntry folder("mem:/Bundle");
    EXPECT_TRUE(folder.CreateDirectory());
    {
        FileHandle writer;
        ASSERT_TRUE(writer.Open("/data/mem:/Bundle/x", kFileOpenWrite));
        uint64_t count = 0;
        EXPECT_TRUE(writer.Write(2, "hi", &count));
    }
    FileEntry named("mem:/bundle/X");
    EXPECT_EQ(named.backend, memory);
    EXPECT_EQ(named.Size(), 2u);
    EXPECT_TRUE(Vfs().IsAbsolutePath("mem:/x"));
    dynamic_array<FileInfo> records;
    EXPECT_TRUE(Vfs().Enumerate("mem:/bundle", records, false, 0));
    ASSERT_EQ(records.size(), 1u);
    EXPECT_STREQ(records[0].path, "mem:/Bundle/x");

    Vfs().ReleaseMemoryBackend();
    EXPECT_EQ(Vfs().FindBackend("mem:/x"), memory);
    Vfs().ReleaseMemoryBackend();
    EXPECT_EQ(Vfs().FindBackend("mem:/x"), local);

    // The contents outlive the registration.
    EXPECT_EQ(Vfs().AcquireMemoryBackend(), memory);
    FileEntry again("mem:/BUNDLE/x");
    EXPECT_TRUE(again.Exists());
    Vfs().ReleaseMemoryBackend();
}
} // namespace
