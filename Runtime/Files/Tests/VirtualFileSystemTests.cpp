#include "Runtime/Core/Memory/LabelledAllocation.h"
#include "Runtime/Files/FilesSetup.h"
#include "Runtime/Files/LocalBackend.h"
#include "Runtime/Files/MemoryBackend.h"
#include "Runtime/Files/Tests/FilesTestSupport.h"
#include "Tests/Support/CoreLogCapture.h"

#include <sys/stat.h>

#include <atomic>
#include <thread>
#include <vector>

namespace
{
TEST_F(VirtualFileSystemTest, ResolutionPrefersTheLaterClaimantAndFallsBackToTheDefault)
{
    FileSystemBackend* local = Vfs().GetLocalBackend();
    EXPECT_EQ(Vfs().FindBackend("anything"), local);
    EXPECT_EQ(Vfs().FindBackend("mem:/x"), local);
    EXPECT_STREQ(local->Name(), "Local");

    MinimalBackend first("mem:/");
    MinimalBackend second("mem:/");
    ASSERT_TRUE(Vfs().AddBackend(&first));
    ASSERT_TRUE(Vfs().AddBackend(&second));
    EXPECT_EQ(Vfs().FindBackend("mem:/x"), &second);
    EXPECT_EQ(Vfs().FindBackend("/tmp/x"), local);
    ASSERT_TRUE(Vfs().RemoveBackend(&second));
    EXPECT_EQ(Vfs().FindBackend("mem:/x"), &first);
    ASSERT_TRUE(Vfs().RemoveBackend(&first));
    EXPECT_EQ(Vfs().FindBackend("mem:/x"), local);
}

TEST_F(VirtualFileSystemTest, RegistrationRefusesNullDuplicatesAndStrangers)
{
    MinimalBackend backend("a:");
    MinimalBackend stranger("b:");
    EXPECT_FALSE(Vfs().AddBackend(nullptr));
    EXPECT_TRUE(Vfs().AddBackend(&backend));
    EXPECT_FALSE(Vfs().AddBackend(&backend));
    EXPECT_FALSE(Vfs().RemoveBackend(&stranger));
    EXPECT_TRUE(Vfs().RemoveBackend(&backend));
    EXPECT_FALSE(Vfs().RemoveBackend(&backend));
}

TEST_F(VirtualFileSystemTest, ReadersResolveWhileAWriterRegisters)
{
    MinimalBackend claimants[4] = {MinimalBackend("mem:/"), MinimalBackend("mem:/"), MinimalBackend("mem:/"),
                                   MinimalBackend("mem:/")};
    FileSystemBackend* local = Vfs().GetLocalBackend();
    std::atomic<bool> stop{false};
    std::atomic<int> wrong{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < 8; ++r)
    {
        readers.emplace_back(
            [&]
            {
                while (!stop.load())
                {
                    FileSystemBackend* found = Vfs().FindBackend("/data/x");
                    if (found != local)
                        ++wrong;
                }
            });
    }
    for (int round = 0; round < 300; ++round)
    {
        MinimalBackend& b = claimants[round % 4];
        EXPECT_TRUE(Vfs().AddBackend(&b));
        EXPECT_EQ(Vfs().FindBackend("mem:/x"), &b);
        EXPECT_TRUE(Vfs().RemoveBackend(&b));
    }
    stop = true;
    for (std::thread& t : readers)
        t.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST(VirtualFileSystemMemoryBackend, StaysRegisteredUntilTheLastRelease)
{
    VirtualFileSystem vfs(VELTO_NEW(LocalBackend, kLabelFile)(), VELTO_NEW(MemoryBackend, kLabelFile)("mem:/"));
    FileSystemBackend* memory = vfs.AcquireMemoryBackend();
    ASSERT_NE(memory, nullptr);
    EXPECT_EQ(vfs.AcquireMemoryBackend(), memory);
    EXPECT_EQ(vfs.FindBackend("mem:/a"), memory);
    vfs.ReleaseMemoryBackend();
    EXPECT_EQ(vfs.FindBackend("mem:/a"), memory);
    vfs.ReleaseMemoryBackend();
    EXPECT_EQ(vfs.FindBackend("mem:/a"), vfs.GetLocalBackend());
}

TEST_F(VirtualFileSystemTest, AbsolutePathsComeFromRegisteredBackendsOrTheCurrentDirectory)
{
    MinimalBackend memory("mem:/");
    ASSERT_TRUE(Vfs().AddBackend(&memory));
    EXPECT_EQ(Vfs().MakeAbsolutePath("mem:/a"), "mem:/a");
    EXPECT_TRUE(Vfs().IsAbsolutePath("mem:/a"));
    EXPECT_TRUE(Vfs().IsAbsolutePath("/a"));
    EXPECT_FALSE(Vfs().IsAbsolutePath("x"));

    EXPECT_EQ(VirtualFileSystem::SetCurrentDirectory("/a"), "");
    EXPECT_EQ(Vfs().MakeAbsolutePath("x"), "/a/x");
    EXPECT_EQ(VirtualFileSystem::SetCurrentDirectory("/b"), "/a");
    EXPECT_TRUE(Vfs().RemoveBackend(&memory));
}

TEST_F(VirtualFileSystemTest, OverLongProcessPathsAreRefusedAndTheOldValueStays)
{
    VirtualFileSystem::SetCurrentDirectory("/kept");
    VirtualFileSystem::SetApplicationPath("/app/player");
    std::string tooLong(kMaxFilePath + 1, 'p');
    std::string longest(kMaxFilePath, 'q');
    CoreLogCapture capture;
    EXPECT_EQ(VirtualFileSystem::SetCurrentDirectory(tooLong.c_str()), "/kept");
    VirtualFileSystem::SetApplicationPath(tooLong.c_str());
    EXPECT_EQ(VirtualFileSystem::GetCurrentDirectory(), "/kept");
    EXPECT_EQ(VirtualFileSystem::GetApplicationPath(), "/app/player");
    EXPECT_EQ(capture.Count("longer than 1039 characters"), 2u);
    VirtualFileSystem::SetCurrentDirectory(longest.c_str());
    EXPECT_EQ(VirtualFileSystem::GetCurrentDirectory().size(), kMaxFilePath);
}

TEST_F(VirtualFileSystemTest, DestroyingEmptiesTheCurrentDirectory)
{
    VirtualFileSystem::SetCurrentDirectory("/somewhere");
    EXPECT_TRUE(HasVirtualFileSystem());
    DestroyVirtualFileSystem();
    EXPECT_FALSE(HasVirtualFileSystem());
    EXPECT_EQ(GetVirtualFileSystem(), nullptr);
    EXPECT_EQ(VirtualFileSystem::GetCurrentDirectory(), "");
    CreateVirtualFileSystem();
}

TEST_F(VirtualFileSystemTest, CreateDirectoryRecursiveMakesTheMissingLevels)
{
    ASSERT_EQ(mkdir(Path("a").c_str(), 0755), 0);
    EXPECT_TRUE(Vfs().CreateDirectoryRecursive(Path("a/b/c").c_str()));
    FileEntry deepest(Path("a/b/c").c_str());
    EXPECT_TRUE(deepest.IsExistingDirectory());

    VirtualFileSystem::SetCurrentDirectory(m_Scratch.Path().c_str());
    EXPECT_TRUE(Vfs().CreateDirectoryRecursive("x/y"));
    FileEntry relative(Path("x/y").c_str());
    EXPECT_TRUE(relative.IsExistingDirectory());

    // A plain file in the way: the directory cannot exist, and the result says so.
    ASSERT_TRUE(WriteFileBytes(Path("file"), "z", 1));
    EXPECT_FALSE(Vfs().CreateDirectoryRecursive(Path("file/sub").c_str()));
}

TEST(FileErrorFromErrno, MapsTheSystemErrors)
{
    struct Case
    {
        int errorNumber;
        FileError expected;
    };
    const Case cases[] = {{0, kFileErrorNone},    {1, kFileErrorAccessDenied}, {2, kFileErrorNotFound},
                          {3, kFileErrorFailed},  {12, kFileErrorFailed},      {13, kFileErrorAccessDenied},
                          {17, kFileErrorFailed}, {18, kFileErrorCrossDevice}, {19, kFileErrorFailed},
                          {28, kFileErrorFailed}, {-1, kFileErrorFailed}};
    for (const Case& c : cases)
        EXPECT_EQ(FileErrorFromErrno(c.errorNumber), c.expected) << c.errorNumber;
}

TEST_F(VirtualFileSystemTest, OptionalOperationsDefaultToNotSupported)
{
    MinimalBackend backend("x:");
    FileEntry entry("x:/file", &backend);
    FileEntry other("x:/other", &backend);
    using Operation = bool (*)(MinimalBackend&, FileEntry&, FileEntry&);
    const Operation unsupported[] = {
        [](MinimalBackend& b, FileEntry& e, FileEntry&) { return b.HasAttribute4(e); },
        [](MinimalBackend& b, FileEntry& e, FileEntry&) { return b.IsSymLink(e); },
        [](MinimalBackend& b, FileEntry& e, FileEntry&) { return b.ModificationTime(e).ticks != 0; },
        [](MinimalBackend& b, FileEntry& e, FileEntry&) { return b.IsLocked(e); },
        [](MinimalBackend& b, FileEntry& e, FileEntry& o) { return b.RealPath(e, o); },
        [](MinimalBackend& b, FileEntry& e, FileEntry&) { return b.Lock(e, kLockExclusive); },
        [](MinimalBackend& b, FileEntry& e, FileEntry& o) { return b.Copy(e, o); },
        [](MinimalBackend& b, FileEntry& e, FileEntry& o) { return b.Move(e, o); },
        [](MinimalBackend& b, FileEntry& e, FileEntry&) { return b.ExistsUnlessFlagged(e, false); },
        [](MinimalBackend& b, FileEntry& e, FileEntry&) { return b.Touch(e); },
        [](MinimalBackend& b, FileEntry& e, FileEntry&) { return b.Reserved(e); },
    };
    for (Operation operation : unsupported)
    {
        entry.lastError = kFileErrorNone;
        EXPECT_FALSE(operation(backend, entry, other));
        EXPECT_EQ(entry.lastError, kFileErrorNotSupported);
    }
    // The other defaults answer without touching the error.
    entry.lastError = kFileErrorNone;
    EngineString parent;
    FileExtendedInfo info;
    EXPECT_FALSE(backend.GetParentPath(entry, parent));
    EXPECT_EQ(backend.GetFileName(entry), nullptr);
    EXPECT_FALSE(backend.QueryExtendedInfo(entry, info));
    EXPECT_FALSE(backend.SetAttributes(entry, 1, 1));
    EXPECT_FALSE(backend.CreateFile(entry));
    EXPECT_STREQ(backend.Name(), "");
    EXPECT_EQ(entry.lastError, kFileErrorNone);
    // DeleteTree deletes recursively.
    EXPECT_TRUE(backend.DeleteTree(entry));
    EXPECT_TRUE(backend.lastDeleteRecursive);
}
} // namespace
