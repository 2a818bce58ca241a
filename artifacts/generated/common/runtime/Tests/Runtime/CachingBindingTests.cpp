// VeltoEngine.Caching and VeltoEngine.Cache over the process's cache registry, whose per-user cache folder
// is a scratch folder of this program (installed before the registry's first use).

#include "Runtime/Core/Text/Hash128.h"
#include "Runtime/Files/FileUtilities.h"
#include "Runtime/Files/PlayerFolderSources.h"
#include "Runtime/Mono/MonoAccess.h"
#include "Runtime/Mono/Tests/Support/LogEntryRecorder.h"
#include "Tests/Support/TestFiles.h"
#include "artifacts/generated/common/runtime/Tests/Support/BindingWorldTest.h"

#include <ctime>
#include <string>
#include <unistd.h>

using namespace bindingtest;

namespace
{
ScratchDirectory* g_Root = nullptr;

EngineString ScratchCacheFolder()
{
    return EngineString(g_Root->Path().c_str());
}

bool Exists(const std::string& path)
{
    return access(path.c_str(), F_OK) == 0;
}

MonoString* Text(const std::string& text)
{
    return CreateManagedString(text.c_str());
}

// Hashes whose byte-wise text order differs from the registry's numeric order of their two halves.
constexpr const char* kOther = "01000000000000000000000000000009";
constexpr const char* kKept = "02000000000000000000000000000001";
constexpr const char* kThird = "020000000000000000000000000000ff";
constexpr const char* kBig = "00000000000000010000000000000000";
constexpr const char* kAbsent = "0f0f0f0f0f0f0f0f0f0f0f0f0f0f0f0f";

class CachingBindings : public BindingWorldTest
{
protected:
    static void SetUpTestSuite()
    {
        g_Root = new ScratchDirectory();
        PlayerFolderSources sources = GetPlayerFolderSources();
        sources.cacheFolder = &ScratchCacheFolder;
        SetPlayerFolderSources(sources);
    }
    // The registry lives on with the process and keeps the folder as its root: both stay.

    std::string Root() const { return g_Root->Path(); }

    // A version folder with its version info file (last use now) and a data file; the bytes the index
    // counts for it.
    static size_t MakeVersion(const std::string& folder, size_t dataBytes)
    {
        EXPECT_TRUE(CreateDirectoryWithParents(EngineString(folder.c_str())));
        const std::string info = "-1\n" + std::to_string(int64_t(std::time(nullptr))) + "\n1\n__data\n";
        EXPECT_TRUE(WriteFileBytes(folder + "/__info", info.data(), info.size()));
        EXPECT_TRUE(WriteFileBytes(folder + "/__data", std::string(dataBytes, 'x').data(), dataBytes));
        return info.size() + dataBytes;
    }
};
} // namespace

// First: the listing is built on its first request, after the folders below exist.
TEST_F(CachingBindings, TheIndexListsTheCacheFoldersOfThePerUserFolderAndDeletesExpiredOnes)
{
    const std::string alpha = Root() + "/Alpha";
    ASSERT_TRUE(CreateDirectoryWithParents(EngineString(alpha.c_str())));
    ASSERT_TRUE(WriteFileBytes(alpha + "/__info", "2000000000\n1\n0\n", 16));
    ASSERT_TRUE(CreateDirectoryWithParents(EngineString((Root() + "/Expired").c_str())));
    ASSERT_TRUE(WriteFileBytes(Root() + "/Expired/__info", "1000\n1\n0\n", 10));
    ASSERT_TRUE(CreateDirectoryWithParents(EngineString((Root() + "/Temp").c_str())));

    EXPECT_EQ(RunScript("CachingCases", "Index"), "Alpha:2000000000");
    EXPECT_FALSE(Exists(Root() + "/Expired"));
    // Kept until the caches are all cleared: a folder made now is not listed.
    ASSERT_TRUE(CreateDirectoryWithParents(EngineString((Root() + "/Beta").c_str())));
    EXPECT_EQ(RunScript("CachingCases", "Index"), "Alpha:2000000000");
}

TEST_F(CachingBindings, TheCurrentCacheAnswersItsQuotaInSixtyFourAndThirtyTwoBits)
{
    // The default cache, with the whole quota left and nothing used.
    EXPECT_EQ(RunScript("CachingCases", "CurrentFigures"), "9223372036854775807 -1 0 0 9223372036854775807 12960000");
    EXPECT_EQ(RunScript("CachingCases", "QuotaFigures"), "4294967301/5/4294967301 5/5/5 0/0/0");
    EXPECT_EQ(RunScript("CachingCases", "Compression"), "1 0 1");
}

TEST_F(CachingBindings, MisuseRaisesTheManagedExceptionsAndTheRestAnswers)
{
    // Only the default cache is registered: index 1 is one past the end.
    EXPECT_EQ(RunScript("CachingCases", "Misuse"),
              "System.IndexOutOfRangeException: Invalid input cache index -1 | "
              "System.IndexOutOfRangeException: Invalid input cache index 1 | "
              "System.ArgumentException: Invalid empty input cache path. | "
              "System.ArgumentException: Invalid empty input cache path. | "
              "System.InvalidOperationException: Cache is invalid. | "
              "System.ArgumentException: Cache src is invalid. | "
              "System.ArgumentException: Cache dst is invalid. | "
              "System.ArgumentException: Cache src is invalid. | "
              "System.InvalidOperationException: Cache is invalid. | "
              "false | -1 | "
              "System.InvalidOperationException: Cache is invalid. | "
              "System.InvalidOperationException: Cache is invalid. | "
              "System.InvalidOperationException: Cache is invalid. | "
              "System.InvalidOperationException: Cache is invalid. | "
              "System.InvalidOperationException: Cache is invalid. | "
              "System.InvalidOperationException: Cache is invalid. | "
              "System.InvalidOperationException: Cache is invalid. | "
              "System.InvalidOperationException: Cache is invalid. | "
              "System.InvalidOperationException: Cache is invalid. | "
              "System.InvalidOperationException: Cache is invalid. | "
              "System.ArgumentException: Input AssetBundle name cannot be null or empty. | "
              "System.ArgumentException: Input AssetBundle name cannot be null or empty. | "
              "System.ArgumentException: Input AssetBundle name cannot be null or empty. | "
              "false | false | -1 | -1");
}

TEST_F(CachingBindings, CachesAreAddedFoundOrderedMadeCurrentAndRemoved)
{
    const std::string first = Root() + "/Added/First";
    const std::string second = Root() + "/Added/Second";
    LogEntryRecorder log;
    EXPECT_EQ(RunScript("CachingCases", "CacheList", {Text(first), Text(second), Text(Root() + "/Added/ReadOnly")}),
              "count+2 | at True True | fresh 9223372036854775807 12960000 False True | byPath True False | "
              "before 1 2 | self 1 2 | after 1 2 | delay 12960000 | current True 12960000 | "
              "remove True False -1 True | default False True 0 | "
              "readonly True System.InvalidOperationException: The input cache '" +
                  Root() + "/Added/ReadOnly' is readonly. True True | left 0 False");
    std::string messages;
    for (const RecordedLogEntry& entry : log.Entries())
        messages += entry.message + "\n";
    EXPECT_EQ(messages, "Cache expiration may not be higher then 12960000\nCannot remove the default cache.\n");
}

TEST_F(CachingBindings, VersionsAreListedLookedUpRenewedAndClearedAcrossTheCaches)
{
    const std::string first = Root() + "/Versions/First";
    const std::string second = Root() + "/Versions/Second";
    MakeVersion(first + "/Level.Assets/" + kOther, 3);
    MakeVersion(first + "/Level.Assets/" + kKept, 3);
    MakeVersion(second + "/Level.Assets/" + kKept, 3);
    MakeVersion(second + "/Level.Assets/" + kThird, 3);
    MakeVersion(second + "/Level.Assets/" + kBig, 3);
    const std::string sorted = std::string("[") + kOther + "," + kKept + "," + kThird + "," + kBig + "]";
    EXPECT_EQ(
        RunScript("CachingCases", "Versions", {Text(first), Text(second), Text(kKept), Text(kOther), Text(kAbsent)}),
        "array " + sorted + " | list " + sorted + " | cached True False False | used True False | others True [" +
            kKept + "] | one True [] | all True");
    EXPECT_FALSE(Exists(second + "/Level.Assets/" + kKept));
    EXPECT_TRUE(Exists(second + "/Level.Assets"));
}

TEST_F(CachingBindings, MarkAsUsedRewritesTheLastUseOfTheVersionItFinds)
{
    const std::string cache = Root() + "/Renewed";
    MakeVersion(cache + "/Level.Assets/" + std::string(kOther), 3);
    const std::string info = cache + "/Level.Assets/" + kOther + "/__info";
    // An earlier use, recent enough that the new cache's index walk keeps the version.
    const int64_t before = int64_t(std::time(nullptr));
    const std::string earlier = "-1\n" + std::to_string(before - 1000) + "\n1\n__data\n";
    ASSERT_TRUE(WriteFileBytes(info, earlier.data(), earlier.size()));
    EXPECT_EQ(RunScript("CachingCases", "MarkAsUsedIn", {Text(cache), Text(kOther)}), "True");
    const std::string text = ReadFileBytes(info);
    const int64_t written = std::stoll(text.substr(3));
    EXPECT_GE(written, before);
    EXPECT_EQ(text.substr(text.find('\n', 3)), "\n1\n__data\n");
}

TEST_F(CachingBindings, ACacheClearedByIdIsEmptiedAndMadeAgain)
{
    const std::string cache = Root() + "/Cleared";
    const size_t bytes = MakeVersion(cache + "/x/" + std::string(kKept), 10);
    EXPECT_EQ(RunScript("CachingCases", "ClearOne", {Text(cache)}),
              "True " + std::to_string(bytes) + " " + std::to_string(INT64_MAX - int64_t(bytes)) + " | True 0");
    EXPECT_TRUE(Exists(cache));
    EXPECT_FALSE(Exists(cache + "/x"));
}
