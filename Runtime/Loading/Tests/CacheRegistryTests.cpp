#include "Runtime/Core/Utility/Sha1.h"
#include "Runtime/Files/FileUtilities.h"
#include "Runtime/Files/FilesSetup.h"
#include "Runtime/Loading/Cache/CacheRegistry.h"
#include "Tests/Support/CoreLogCapture.h"
#include "Tests/Support/TestFiles.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
const char* const kHashText = "0123456789abcdef0011223344556677";

void WriteText(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

bool Exists(const std::string& path)
{
    return access(path.c_str(), F_OK) == 0;
}

Hash128 HashOf(const char* text)
{
    return StringToHash128(EngineString(text));
}

// Another process holding "flock" on a file until stopped, as a second player would.
class ForeignLock
{
public:
    explicit ForeignLock(const std::string& path)
    {
        m_Pid = fork();
        if (m_Pid == 0)
        {
            // Its own process group, so that stopping it also stops the command flock waits for.
            setpgid(0, 0);
            execlp("flock", "flock", path.c_str(), "sleep", "60", static_cast<char*>(nullptr));
            _exit(127);
        }
        for (int i = 0; i < 500 && !IsFileLocked(EngineString(path.c_str())); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ~ForeignLock()
    {
        if (m_Pid > 0)
        {
            kill(-m_Pid, SIGTERM);
            kill(m_Pid, SIGTERM);
            waitpid(m_Pid, nullptr, 0);
        }
    }
    ForeignLock(const ForeignLock&) = delete;
    ForeignLock& operator=(const ForeignLock&) = delete;

private:
    pid_t m_Pid = -1;
};

bool LockedByAnyone(const std::string& file)
{
    return std::system(("flock -n '" + file + "' true").c_str()) != 0;
}

class CacheTest : public ::testing::Test
{
protected:
    void SetUp() override { CreateVirtualFileSystem(); }
    void TearDown() override
    {
        m_Registry.Clear();
        DestroyVirtualFileSystem();
    }

    std::string Root() const { return m_Scratch.Path(); }
    std::string DefaultPath() const { return m_Scratch.Join("App"); }
    EngineString E(const std::string& text) const { return EngineString(text.c_str()); }

    // A version folder with a version info file and one data file of the given size.
    std::string MakeVersion(const std::string& cache, const std::string& relative, int64_t lastUsed, size_t bytes)
    {
        std::string folder = cache + "/" + relative;
        EXPECT_TRUE(CreateDirectoryWithParents(E(folder)));
        if (lastUsed >= 0)
            WriteText(folder + "/__info", "-1\n" + std::to_string(lastUsed) + "\n1\n__data\n");
        WriteText(folder + "/__data", std::string(bytes, 'x'));
        return folder;
    }

    void InitializeAndWait()
    {
        m_Registry.Initialize(E(Root()), "App");
        m_Registry.GetDefaultCache()->WaitForIndex();
    }

    ScratchDirectory m_Scratch;
    CacheRegistry m_Registry;
};
} // namespace

TEST_F(CacheTest, VersionInfoFilesAreReadByTheirLines)
{
    struct Case
    {
        const char* text;
        bool withoutList;
        bool withList;
        int64_t time;
        size_t files;
    };
    const Case cases[] = {
        {"-1\n1700000000\n2\n__data\nheader\n", true, true, 1700000000, 2},
        {"-1\n5\n1\n__data\nextra\n", true, true, 5, 1},
        {"0\n5\n1\n__data\n", false, false, 0, 0},
        {"3\n5\n1\n__data\n", false, false, 0, 0},
        {"-1\n5\n0\n", true, false, 5, 0},
        {"-1\n5\n0\nanything\n", true, true, 5, 0},
        {"-1\n5\n-4\nanything\n", false, false, 0, 0},
        {"-1\n5\n2147483647\n__data\n", true, false, 5, 0},
        {"-1\n5\n3\na\nb\n", true, false, 5, 0},
        {"-1\n\n\n5\n\n1\n\n__data\n", true, true, 5, 1},
        {"-1\n5\n", false, false, 0, 0},
        {"", false, false, 0, 0},
    };
    std::string folder = m_Scratch.Join("v");
    ASSERT_TRUE(CreateDirectoryWithParents(E(folder)));
    for (const Case& c : cases)
    {
        WriteText(folder + "/__info", c.text);
        int64_t time = 0;
        EXPECT_EQ(ReadCacheInfoFile(E(folder), &time, nullptr), c.withoutList) << c.text;
        if (c.withoutList)
        {
            EXPECT_EQ(time, c.time) << c.text;
        }
        CacheFileList files;
        EXPECT_EQ(ReadCacheInfoFile(E(folder), nullptr, &files), c.withList) << c.text;
        if (c.withList)
        {
            EXPECT_EQ(files.size(), c.files) << c.text;
        }
    }
    EXPECT_FALSE(ReadCacheInfoFile(E(m_Scratch.Join("missing")), nullptr, nullptr));

    CacheFileList written{"__data", "__header"};
    const std::string expected = "-1\n4102444800\n2\n__data\n__header\n";
    EXPECT_EQ(WriteCacheInfoFile(E(folder), written, 4102444800LL), expected.size());
    EXPECT_EQ(ReadFileBytes(folder + "/__info"), expected);
    CacheFileList back;
    int64_t time = 0;
    ASSERT_TRUE(ReadCacheInfoFile(E(folder), &time, &back));
    EXPECT_EQ(time, 4102444800LL);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_STREQ(back[1].c_str(), "__header");
}

TEST_F(CacheTest, IndexThreadWritesTheCacheInfoFileAndMissingFoldersAreReadyAtOnce)
{
    MakeVersion(DefaultPath(), std::string("b/") + kHashText, GetCacheTimestamp(), 10);
    int64_t before = GetCacheTimestamp();
    InitializeAndWait();
    CacheFolder* cache = m_Registry.GetDefaultCache();
    EXPECT_TRUE(cache->IsReady());
    EXPECT_EQ(cache->GetSpaceUsed(), int64_t(10 + ReadFileBytes(DefaultPath() + "/b/" + kHashText + "/__info").size()));
    std::string info = ReadFileBytes(DefaultPath() + "/__info");
    unsigned long long expiration = 0, oldest = 0;
    int format = 0;
    char tail = 0;
    ASSERT_EQ(std::sscanf(info.c_str(), "%llu\n%d\n%llu%c", &expiration, &format, &oldest, &tail), 4) << info;
    EXPECT_EQ(format, 1);
    EXPECT_EQ(tail, '\n');
    EXPECT_GE(int64_t(expiration), before + kMaximumCacheExpirationDelay);
    EXPECT_EQ(int64_t(oldest), cache->GetIndex().front().lastUsed);
    EXPECT_EQ(info, std::to_string(expiration) + "\n1\n" + std::to_string(oldest) + "\n");

    std::string missing = m_Scratch.Join("elsewhere/none");
    int32_t id = m_Registry.AddCache(E(missing), false);
    CacheFolder* added = m_Registry.FindCache(id);
    ASSERT_NE(added, nullptr);
    EXPECT_TRUE(added->IsReady());
    EXPECT_TRUE(added->GetIndex().empty());
    EXPECT_FALSE(Exists(missing + "/__info"));
    EXPECT_FALSE(Exists(missing));
}

TEST_F(CacheTest, ExpirationDelayIsCappedAndExpiredVersionsGoWhenIndexed)
{
    InitializeAndWait();
    CacheFolder* cache = m_Registry.GetDefaultCache();
    struct Case
    {
        int32_t delay;
        bool logs;
        int32_t stored;
    };
    for (const Case& c : {Case{12960000, false, 12960000}, Case{12960001, true, 12960000}, Case{60, false, 60}})
    {
        CoreLogCapture log;
        cache->SetExpirationDelay(c.delay);
        EXPECT_EQ(log.Contains("Cache expiration may not be higher then 12960000"), c.logs) << c.delay;
        EXPECT_EQ(cache->GetExpirationDelay(), c.stored);
    }
    std::string fresh = MakeVersion(DefaultPath(), std::string("b/") + kHashText, GetCacheTimestamp(), 4);
    std::string old = MakeVersion(DefaultPath(), "b/ffffffffffffffffffffffffffffffff", GetCacheTimestamp() - 600, 4);
    std::string untimed = MakeVersion(DefaultPath(), "c/ffffffffffffffffffffffffffffffff", -1, 4);
    cache->StartIndex();
    cache->WaitForIndex();
    EXPECT_TRUE(Exists(fresh));
    EXPECT_FALSE(Exists(old));
    EXPECT_TRUE(Exists(untimed));
    auto index = cache->GetIndex();
    ASSERT_EQ(index.size(), 2u);
    EXPECT_EQ(index.front().lastUsed, 0);
    EXPECT_STREQ(index.front().folder.c_str(), untimed.c_str());
}

TEST_F(CacheTest, StartUpPrunesExpiredCachesAndUnlockedWorkFolders)
{
    ASSERT_TRUE(CreateDirectoryWithParents(E(m_Scratch.Join("Old"))));
    WriteText(m_Scratch.Join("Old/__info"), "1000\n1\n0\n");
    ASSERT_TRUE(CreateDirectoryWithParents(E(m_Scratch.Join("Kept"))));
    WriteText(m_Scratch.Join("Kept/__info"), "4102444800\n1\n0\n");
    ASSERT_TRUE(CreateDirectoryWithParents(E(DefaultPath())));
    WriteText(DefaultPath() + "/__info", "1000\n1\n0\n");
    MakeVersion(DefaultPath(), std::string("b/") + kHashText, GetCacheTimestamp(), 4);
    // "Temp" is never a cache, even with an expired info file of its own.
    std::string idle = m_Scratch.Join("Temp/00000000000000000000000000000001");
    std::string busy = m_Scratch.Join("Temp/00000000000000000000000000000002");
    ASSERT_TRUE(CreateDirectoryWithParents(E(idle)));
    ASSERT_TRUE(CreateDirectoryWithParents(E(busy)));
    WriteText(idle + "/__lock", "");
    WriteText(busy + "/__lock", "");
    WriteText(m_Scratch.Join("Temp/__info"), "1000\n1\n0\n");
    ForeignLock writer(busy + "/__lock");

    InitializeAndWait();
    EXPECT_FALSE(Exists(m_Scratch.Join("Old")));
    EXPECT_TRUE(Exists(m_Scratch.Join("Kept")));
    EXPECT_FALSE(Exists(DefaultPath() + "/b"));
    EXPECT_FALSE(Exists(idle));
    EXPECT_TRUE(Exists(busy + "/__lock"));
    EXPECT_TRUE(Exists(m_Scratch.Join("Temp")));
    EXPECT_GT(m_Registry.GetDefaultCache()->GetExpirationTime(), GetCacheTimestamp());

    std::vector<std::string> listed;
    for (CacheFolder* cache : m_Registry.GetCacheFolderListing())
        listed.push_back(cache->GetName().c_str());
    // The expired default cache folder went with the others; a missing folder is not listed.
    EXPECT_EQ(listed, (std::vector<std::string>{"Kept"}));
}

TEST_F(CacheTest, WithoutPerUserFolderNothingTouchesTheDisk)
{
    char saved[4096];
    ASSERT_NE(getcwd(saved, sizeof(saved)), nullptr);
    ASSERT_EQ(chdir(Root().c_str()), 0);
    ASSERT_TRUE(CreateDirectoryWithParents(E(m_Scratch.Join("Temp/00000000000000000000000000000001"))));
    m_Registry.Initialize(EngineString(), "App");
    CacheFolder* cache = m_Registry.GetDefaultCache();
    EXPECT_TRUE(cache->IsReady());
    EXPECT_FALSE(cache->HasDiskFolder());
    EXPECT_TRUE(Exists(m_Scratch.Join("Temp/00000000000000000000000000000001")));
    EXPECT_FALSE(m_Registry.IsVersionCached("http://h/x.bundle", "", HashOf(kHashText)));
    EXPECT_TRUE(cache->ClearCache());
    {
        CoreLogCapture log;
        EXPECT_TRUE(m_Registry.GetCachingWorkFolder().empty());
        EXPECT_TRUE(log.Contains("Failed to get Caching Temp directory!"));
    }
    EXPECT_FALSE(Exists(m_Scratch.Join("App")));
    ASSERT_EQ(chdir(saved), 0);
}

TEST_F(CacheTest, MakeRoomEvictsLeastRecentlyUsedAndSkipsWhatMustStay)
{
    InitializeAndWait();
    CacheFolder* cache = m_Registry.GetDefaultCache();
    cache->SetMaximumSpace(1000);
    int64_t now = GetCacheTimestamp();
    std::string first = MakeVersion(DefaultPath(), "a/00000000000000000000000000000001", now, 1);
    std::string second = MakeVersion(DefaultPath(), "a/00000000000000000000000000000002", now, 1);
    std::string untimed = MakeVersion(DefaultPath(), "a/00000000000000000000000000000003", -1, 1);
    std::string inUse = MakeVersion(DefaultPath(), "a/00000000000000000000000000000004", -1, 1);
    std::string foreign = MakeVersion(DefaultPath(), "a/00000000000000000000000000000005", -1, 1);
    std::string gone = m_Scratch.Join("App/a/00000000000000000000000000000006");
    cache->AddIndexEntry(E(gone), 100);
    cache->AddIndexEntry(E(inUse), 100);
    cache->AddIndexEntry(E(foreign), 100);
    cache->AddIndexEntry(E(first), 100);
    cache->AddIndexEntry(E(second), 100);
    cache->AddIndexEntry(E(untimed), 100);
    cache->MarkInUse(E(inUse));
    WriteText(foreign + "/__lock", "");
    ForeignLock other(foreign + "/__lock");
    EXPECT_EQ(cache->GetSpaceUsed(), 600);
    EXPECT_EQ(cache->GetFreeSpace(), 400);

    EXPECT_TRUE(cache->MakeRoom(500));
    EXPECT_FALSE(Exists(untimed));
    EXPECT_TRUE(Exists(first) && Exists(second) && Exists(inUse) && Exists(foreign));
    EXPECT_TRUE(cache->MakeRoom(600));
    EXPECT_FALSE(Exists(first));
    EXPECT_TRUE(Exists(second));
    EXPECT_FALSE(cache->MakeRoom(900));
    EXPECT_FALSE(Exists(second));
    std::vector<std::string> left;
    for (const auto& entry : cache->GetIndex())
        left.push_back(entry.folder.c_str());
    EXPECT_EQ(left, (std::vector<std::string>{gone, inUse, foreign}));
    EXPECT_EQ(cache->GetSpaceUsed(), 300);
    EXPECT_FALSE(cache->MakeRoomInQuota(701));
    EXPECT_TRUE(cache->MakeRoomInQuota(700));
    cache->ReleaseInUse(E(inUse));
}

TEST_F(CacheTest, InUseMarksHoldALockOtherProcessesSee)
{
    InitializeAndWait();
    CacheFolder* cache = m_Registry.GetDefaultCache();
    std::string version = MakeVersion(DefaultPath(), std::string("b/") + kHashText, GetCacheTimestamp(), 4);
    cache->MarkInUse(E(version));
    EXPECT_TRUE(LockedByAnyone(version + "/__lock"));
    EXPECT_FALSE(cache->ClearCache());
    EXPECT_TRUE(Exists(version));
    EXPECT_TRUE(m_Registry.ReleaseInUse(E(version)));
    EXPECT_FALSE(Exists(version + "/__lock"));
    EXPECT_FALSE(m_Registry.ReleaseInUse(E(version)));
    EXPECT_TRUE(cache->ClearCache());
    EXPECT_FALSE(Exists(version));
    EXPECT_TRUE(Exists(DefaultPath()));

    // A lock held by another process stays theirs: the mark is kept, their file is never deleted.
    std::string shared = MakeVersion(DefaultPath(), std::string("c/") + kHashText, GetCacheTimestamp(), 4);
    WriteText(shared + "/__lock", "");
    {
        ForeignLock other(shared + "/__lock");
        cache->MarkInUse(E(shared));
        EXPECT_TRUE(cache->IsInUse(E(shared)));
        EXPECT_TRUE(cache->ReleaseInUse(E(shared)));
        EXPECT_TRUE(Exists(shared + "/__lock"));
        EXPECT_FALSE(cache->ClearCache());
    }
}

TEST_F(CacheTest, RegistryKeepsTheDefaultAndFindsCachesByPath)
{
    InitializeAndWait();
    std::string readOnlyPath = m_Scratch.Join("RO");
    MakeVersion(readOnlyPath, std::string("b/") + kHashText, GetCacheTimestamp(), 4);
    int32_t readOnly = m_Registry.AddCache(E(readOnlyPath), true);
    int32_t writable = m_Registry.AddCache(E(m_Scratch.Join("RW")), false);
    int32_t again = m_Registry.AddCache(E(m_Scratch.Join("RW")), false);
    EXPECT_NE(writable, again);
    EXPECT_EQ(m_Registry.GetCacheCount(), 4);

    CacheFolder* ro = m_Registry.FindCache(readOnly);
    ro->WaitForIndex();
    EXPECT_FALSE(m_Registry.SetCurrentCacheForWriting(ro));
    EXPECT_TRUE(ro->ClearCache());
    EXPECT_TRUE(m_Registry.ClearCachedVersion("b", HashOf(kHashText)));
    EXPECT_TRUE(m_Registry.ClearCachedVersions("b", HashOf(kHashText), false));
    EXPECT_TRUE(Exists(readOnlyPath + "/b/" + kHashText));
    EXPECT_FALSE(Exists(readOnlyPath + "/__info"));

    std::string upper = m_Scratch.Join("rw");
    for (char& c : upper)
        if (c == '/')
            c = '\\';
    EXPECT_EQ(m_Registry.GetCacheByPath(E(upper)), m_Registry.FindCache(writable));
    EXPECT_EQ(m_Registry.GetCacheByPath(E(m_Scratch.Join("nope"))), nullptr);

    {
        CoreLogCapture log;
        EXPECT_FALSE(m_Registry.RemoveCache(0));
        EXPECT_TRUE(log.Contains("Cannot remove the default cache."));
    }
    EXPECT_TRUE(m_Registry.SetCurrentCacheForWriting(m_Registry.FindCache(writable)));
    EXPECT_TRUE(m_Registry.RemoveCache(m_Registry.IndexOfCache(writable)));
    EXPECT_EQ(m_Registry.GetCurrentCacheForWriting(), m_Registry.GetDefaultCache());
    EXPECT_EQ(m_Registry.FindCache(writable), nullptr);

    m_Registry.MoveCacheBefore(m_Registry.FindCache(again), m_Registry.GetDefaultCache());
    EXPECT_EQ(m_Registry.GetCacheAt(0)->GetId(), again);
    m_Registry.MoveCacheAfter(m_Registry.FindCache(again), m_Registry.FindCache(readOnly));
    EXPECT_EQ(m_Registry.GetCacheAt(2)->GetId(), again);
}

TEST_F(CacheTest, RemovedCacheKeepsItsLocksUntilReleased)
{
    InitializeAndWait();
    std::string path = m_Scratch.Join("Extra");
    std::string version = MakeVersion(path, std::string("b/") + kHashText, GetCacheTimestamp(), 4);
    int32_t id = m_Registry.AddCache(E(path), false);
    m_Registry.FindCache(id)->MarkInUse(E(version));
    EXPECT_TRUE(m_Registry.RemoveCache(m_Registry.IndexOfCache(id)));
    EXPECT_TRUE(LockedByAnyone(version + "/__lock"));
    EXPECT_TRUE(m_Registry.ReleaseInUse(E(version)));
    EXPECT_FALSE(Exists(version + "/__lock"));
}

TEST_F(CacheTest, VersionFolderNamesComeFromTheBundleNameOrTheUrl)
{
    const Hash128 hash = HashOf(kHashText);
    const std::string digits = FormatHash128(hash).c_str();
    struct Case
    {
        const char* url;
        const char* name;
        const char* bundle; // null: refused
    };
    const Case cases[] = {
        {"http://h/dl/Level.Assets.bundle?v=3", "", "Level.Assets"},
        {"http://h/other", "a/b.c", "a/b"},
        {"http:\\\\h\\dl\\x.unity3d", "", "x"},
        {"http://h/dl/plain", "", "plain"},
        {"", "../../x", nullptr},
        {"", "/abs", nullptr},
        {"", "a/./b", nullptr},
        {"", "a//b", nullptr},
        {"", "a\\b", nullptr},
        {"http://h/dl/..", "", nullptr},
        {"http://h/dl/", "", nullptr},
        {"http://h/dl/?q", "", nullptr},
        {"", "", nullptr},
    };
    for (const Case& c : cases)
    {
        CoreLogCapture log;
        EngineString folder = GetVersionFolderName(c.url, c.name, hash);
        if (c.bundle == nullptr)
        {
            EXPECT_TRUE(folder.empty()) << c.url << " " << c.name << " gave " << folder.c_str();
            EXPECT_EQ(log.Lines().size(), 1u) << c.name;
        }
        else
            EXPECT_EQ(std::string(folder.c_str()), std::string(c.bundle) + "/" + digits) << c.url << " " << c.name;
    }
    EngineString withNul("a\0b", 3);
    EXPECT_TRUE(GetVersionFolderName("", withNul, hash).empty());
    EXPECT_EQ(digits.size(), 32u);

    EngineString legacy = GetLegacyVersionFolderName("http://h/dl/x.bundle?v=1", hash);
    std::string text = "x.bundle" + digits;
    EXPECT_STREQ(legacy.c_str(), ComputeSHA1Hex(text.c_str(), uint32_t(text.size())).c_str());
    EXPECT_STREQ(GetLegacyVersionFolderName("http://h/dl/x.bundle", Hash128()).c_str(),
                 ComputeSHA1Hex("x.bundle", 8).c_str());
}

TEST_F(CacheTest, LookupMovesLegacyVersionsAndMarkAsUsedRenews)
{
    InitializeAndWait();
    const Hash128 hash = HashOf(kHashText);
    const EngineString url = "http://h/dl/x.bundle?v=1";
    std::string legacy = DefaultPath() + "/" + GetLegacyVersionFolderName(url, hash).c_str();
    ASSERT_TRUE(CreateDirectoryWithParents(E(legacy)));
    WriteText(legacy + "/__info", "-1\n7\n1\n__data\n");
    WriteText(legacy + "/__data", "bytes");

    EXPECT_FALSE(m_Registry.IsVersionCached("", "x", hash));
    EXPECT_TRUE(Exists(legacy));
    EXPECT_FALSE(m_Registry.MarkAsUsed("", "x", hash));
    EXPECT_EQ(ReadFileBytes(legacy + "/__info"), "-1\n7\n1\n__data\n");

    int32_t id = m_Registry.AddCache(E(m_Scratch.Join("Current")), false);
    ASSERT_TRUE(m_Registry.SetCurrentCacheForWriting(m_Registry.FindCache(id)));
    CacheFolder* cache = nullptr;
    EngineString folder;
    CacheFileList files;
    ASSERT_TRUE(m_Registry.FindCachedVersion(url, "", hash, &cache, &folder, &files));
    EXPECT_EQ(cache, m_Registry.FindCache(id));
    EXPECT_EQ(std::string(folder.c_str()), m_Scratch.Join("Current/x/") + kHashText);
    EXPECT_FALSE(Exists(legacy));
    EXPECT_EQ(ReadFileBytes(std::string(folder.c_str()) + "/__data"), "bytes");
    ASSERT_EQ(files.size(), 1u);

    int64_t before = GetCacheTimestamp();
    EXPECT_TRUE(m_Registry.MarkAsUsed("", "x", hash));
    int64_t time = 0;
    ASSERT_TRUE(ReadCacheInfoFile(folder, &time, &files));
    EXPECT_GE(time, before);
    EXPECT_EQ(files.size(), 1u);
}

TEST_F(CacheTest, ClearingAndListingVersions)
{
    InitializeAndWait();
    // Ascending by the first eight bytes as a little-endian number, then by the last eight.
    Hash128 values[4];
    values[0].u.bytes[0] = 2;
    values[1].u.bytes[0] = 1;
    values[2].u.bytes[8] = 1;
    values[3].u.bytes[7] = 1;
    std::string hashes[4];
    for (int i = 0; i < 4; ++i)
        hashes[i] = FormatHash128(values[i]).c_str();
    int64_t now = GetCacheTimestamp();
    for (int i = 0; i < 3; ++i)
        MakeVersion(DefaultPath(), "a/b/" + hashes[i], now, 4);
    int32_t id = m_Registry.AddCache(E(m_Scratch.Join("Second")), false);
    MakeVersion(m_Scratch.Join("Second"), "a/b/" + hashes[0], now, 4);
    MakeVersion(m_Scratch.Join("Second"), "a/b/" + hashes[3], now, 4);
    m_Registry.FindCache(id)->WaitForIndex();

    std::vector<Hash128> listed;
    m_Registry.GetCachedVersions("a/b.bundle", listed);
    std::vector<std::string> texts;
    for (const Hash128& h : listed)
        texts.push_back(FormatHash128(h).c_str());
    EXPECT_EQ(texts, (std::vector<std::string>{hashes[2], hashes[1], hashes[0], hashes[3]}));

    // A version in use stops the clearing with a warning.
    std::string busy = DefaultPath() + "/a/b/" + hashes[1];
    m_Registry.GetDefaultCache()->MarkInUse(E(busy));
    {
        CoreLogCapture log;
        EXPECT_FALSE(m_Registry.ClearCachedVersion("a/b", values[1]));
        EXPECT_TRUE(log.Contains(std::string("AssetBundle 'a/b' with hash '") + hashes[1] + "' is still in use. "));
        EXPECT_FALSE(m_Registry.ClearCachedVersions("a/b", values[0], true));
        EXPECT_TRUE(Exists(busy));
    }
    m_Registry.ReleaseInUse(E(busy));
    EXPECT_TRUE(m_Registry.ClearCachedVersions("a/b", values[0], true));
    listed.clear();
    m_Registry.GetCachedVersions("a/b", listed);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(FormatHash128(listed[0]).c_str(), hashes[0]);
    EXPECT_TRUE(m_Registry.ClearCachedVersion("a/b", values[0]));
    EXPECT_TRUE(m_Registry.ClearCachedVersion("a/b", values[0]));
    EXPECT_FALSE(Exists(DefaultPath() + "/a/b/" + hashes[0]));
    EXPECT_TRUE(m_Registry.GetDefaultCache()->GetIndex().empty());
}

TEST_F(CacheTest, DeletesAndMovesStayInsideTheirCache)
{
    std::string cache = m_Scratch.Join("C");
    std::string outside = m_Scratch.Join("outside");
    ASSERT_TRUE(CreateDirectoryWithParents(E(cache + "/in")));
    ASSERT_TRUE(CreateDirectoryWithParents(E(outside)));
    ASSERT_EQ(symlink(outside.c_str(), (cache + "/link").c_str()), 0);
    struct Case
    {
        std::string path;
        bool inside;
    };
    const Case cases[] = {{cache + "/in", true},
                          {cache + "/new/deeper", true},
                          {cache, false},
                          {cache + "/", false},
                          {cache + "/in/../..", false},
                          {cache + "/link", false},
                          {cache + "/../outside", false},
                          {"", false},
                          {"/", false}};
    for (const Case& c : cases)
        EXPECT_EQ(IsPathStrictlyInside(E(c.path), E(cache)), c.inside) << c.path;
    CoreLogCapture log;
    EXPECT_FALSE(RemoveCachePath(E(cache + "/link"), E(cache)));
    EXPECT_TRUE(Exists(outside));
    EXPECT_FALSE(MoveCacheFolder(E(cache + "/in"), E(outside + "/x"), E(cache), E(cache)));
    EXPECT_TRUE(Exists(cache + "/in"));
    ASSERT_TRUE(CreateDirectoryWithParents(E(cache + "/dest")));
    EXPECT_FALSE(MoveCacheFile(E(cache + "/in"), E(cache + "/dest"), E(cache), E(cache)));
    EXPECT_TRUE(log.Contains("destination exists"));
    EXPECT_TRUE(MoveCacheFolder(E(cache + "/in"), E(cache + "/dest"), E(cache), E(cache)));
    EXPECT_FALSE(Exists(cache + "/in"));
    EXPECT_TRUE(Exists(cache + "/dest"));
}
