#include "Runtime/Core/Paths/PathUtilities.h"
#include "Runtime/Core/Text/Hash128.h"
#include "Runtime/Files/FileUtilities.h"
#include "Runtime/Loading/Cache/CacheRegistry.h"
#include "Runtime/Loading/Tests/BundleLoadTest.h"
#include "Tests/Support/CoreLogCapture.h"
#include "Tests/Support/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

using namespace loadingtest;

namespace
{
const char* const kUrl = "http://127.0.0.1/bundles/level.bundle";

class AssetBundleCacheWriterTest : public BundleLoadTest
{
protected:
    void SetUp() override
    {
        BundleLoadTest::SetUp();
        GetCacheRegistry().Initialize(EngineString(scratch.Join("caches").c_str()), EngineString("Game"));
        cache = GetCacheRegistry().GetDefaultCache();
        cache->WaitForIndex();
        hash = StringToHash128(EngineString("00112233445566778899aabbccddeeff"));
    }
    void TearDown() override
    {
        BundleLoadTest::TearDown();
        GetCacheRegistry().Clear();
    }

    static BundleSpec Spec(const std::string& firstFile)
    {
        BundleSpec spec;
        spec.firstFile = firstFile;
        spec.bundleName = firstFile;
        spec.assets = {{"assets/t.png", 2, 28, 7}};
        return spec;
    }

    // A download fed in pieces, as a download thread hands its blocks over; cached when asked.
    AssetBundle* Download(const ByteVector& bytes, bool cached, AssetBundleStreamLoadOperation** kept = nullptr)
    {
        AssetBundleStreamLoadOperation* operation;
        if (cached)
        {
            auto* download =
                VELTO_NEW(AssetBundleCachedDownloadOperation, kLabelDefault)(kLabelDefault, EngineString(kUrl));
            download->SetVersion(EngineString(kUrl), EngineString(), hash);
            download->SetCachePath(GetVersionFolderName(EngineString(kUrl), EngineString(), hash));
            operation = download;
        }
        else
            operation = VELTO_NEW(AssetBundleStreamLoadOperation, kLabelDefault)(kLabelDefault);
        operation->SetConvertOnWorkerThread(true);
        for (size_t at = 0; at < bytes.size(); at += 100)
            EXPECT_TRUE(operation->Feed(bytes.data() + at, uint32_t(std::min<size_t>(100, bytes.size() - at))));
        EXPECT_TRUE(operation->Finish());
        operation->Retain();
        operation->CompleteNow();
        AssetBundle* bundle = GetLoadedAssetBundle(*operation);
        if (kept != nullptr)
            *kept = operation;
        else
            operation->Release();
        operation->Release();
        return bundle;
    }

    EngineString VersionFolder()
    {
        return cache->GetFolderPath(GetVersionFolderName(EngineString(kUrl), EngineString(), hash), false);
    }

    CacheFolder* cache = nullptr;
    Hash128 hash;
};
} // namespace

TEST_F(AssetBundleCacheWriterTest, ACachedDownloadCommitsItsVersionFolderMarksItInUseAndMakesItTheNewestEntry)
{
    BundleSpec spec = Spec("CAB-level");
    spec.kind = CompressionType::LZMA;
    spec.streamed = true;
    AssetBundle* bundle = Download(BuildBundleArchive(spec).archive, true);
    ASSERT_NE(bundle, nullptr);
    EngineString folder = VersionFolder();
    EXPECT_TRUE(bundle->m_IsCachedArchive);
    EXPECT_EQ(bundle->m_ArchivePath, folder);
    EXPECT_TRUE(FileExists(AppendPathName(folder, EngineString("__data"))));
    std::istringstream info(ReadFileBytes(AppendPathName(folder, EngineString("__info")).c_str()));
    std::vector<std::string> lines;
    for (std::string line; std::getline(info, line);)
        lines.push_back(line);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "-1");
    EXPECT_NEAR(std::stoll(lines[1]), GetCacheTimestamp(), 5);
    EXPECT_EQ(lines[2], "1");
    EXPECT_EQ(lines[3], "__data");
    EXPECT_TRUE(IsFileLocked(AppendPathName(folder, EngineString("__lock"))));
    ASSERT_FALSE(cache->GetIndex().empty());
    EXPECT_EQ(cache->GetIndex().back().folder, folder);
    // The work folder was moved, not copied.
    EXPECT_TRUE(IsDirectoryEmpty(EngineString(scratch.Join("caches/Temp").c_str())));

    // In use, the cache keeps it; unloaded, the cache may clear it.
    EXPECT_TRUE(cache->IsInUse(folder));
    UnloadAssetBundleObjects(bundle, true);
    EXPECT_FALSE(cache->IsInUse(folder));
    EXPECT_TRUE(GetCacheRegistry().ClearCachedVersion(EngineString("level"), hash));
    EXPECT_FALSE(DirectoryExists(folder));
}

TEST_F(AssetBundleCacheWriterTest, ACacheHitOpensTheCopyAndLaterBytesAreRefusedWithoutAnError)
{
    ByteVector bytes = BuildBundleArchive(Spec("CAB-level")).archive;
    AssetBundle* first = Download(bytes, true);
    ASSERT_NE(first, nullptr);
    UnloadAssetBundleObjects(first, true);

    auto* operation = VELTO_NEW(AssetBundleCachedDownloadOperation, kLabelDefault)(kLabelDefault, EngineString(kUrl));
    operation->SetVersion(EngineString(kUrl), EngineString(), hash);
    operation->SetCachePath(GetVersionFolderName(EngineString(kUrl), EngineString(), hash));
    ASSERT_TRUE(operation->TryLoadFromCache());
    EXPECT_FALSE(operation->Feed(bytes.data(), uint32_t(bytes.size())));
    EXPECT_FALSE(operation->Finish());
    EXPECT_EQ(operation->GetErrorCode(), kAssetBundleLoadErrorNone);
    operation->Retain();
    operation->CompleteNow();
    AssetBundle* again = GetLoadedAssetBundle(*operation);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->m_ArchivePath, VersionFolder());
    EXPECT_TRUE(cache->IsInUse(VersionFolder()));
    operation->Release();
    operation->Release();
}

TEST_F(AssetBundleCacheWriterTest, WithoutACachePathTheArchiveLivesInMemoryAndTheCacheIsUntouched)
{
    size_t entries = cache->GetIndex().size();
    AssetBundle* bundle = Download(BuildBundleArchive(Spec("CAB-mem")).archive, false);
    ASSERT_NE(bundle, nullptr);
    std::string folder = bundle->m_ArchivePath.c_str();
    EXPECT_EQ(folder.rfind("mem:/CAB-mem", 0), 0u) << folder;
    EXPECT_EQ(folder.size(), std::string("mem:/CAB-mem").size() + 32);
    EXPECT_FALSE(bundle->m_IsCachedArchive);
    EXPECT_EQ(cache->GetIndex().size(), entries);
    EXPECT_TRUE(IsDirectoryEmpty(EngineString(scratch.Join("caches/Temp").c_str())));
}

TEST_F(AssetBundleCacheWriterTest, AFullCacheOfVersionsInUseWarnsAndTheBundleStillLoadsFromMemory)
{
    AssetBundle* held = Download(BuildBundleArchive(Spec("CAB-held")).archive, true);
    ASSERT_NE(held, nullptr);
    cache->SetMaximumSpace(cache->GetSpaceUsed() + 16);
    hash = StringToHash128(EngineString("ffeeddccbbaa99887766554433221100"));
    CoreLogCapture capture;
    AssetBundle* bundle = Download(BuildBundleArchive(Spec("CAB-next")).archive, true);
    ASSERT_NE(bundle, nullptr);
    EXPECT_TRUE(
        capture.Contains("Not enough space in cache to write file '" + std::string(VersionFolder().c_str()) + "'."));
    EXPECT_FALSE(bundle->m_IsCachedArchive);
    EXPECT_EQ(std::string(bundle->m_ArchivePath.c_str()).rfind("mem:/", 0), 0u);
    EXPECT_TRUE(cache->IsInUse(held->m_ArchivePath));
}

TEST_F(AssetBundleCacheWriterTest, ADownloadOfAVersionInUseLeavesItAndGoesToMemory)
{
    AssetBundle* held = Download(BuildBundleArchive(Spec("CAB-one")).archive, true);
    ASSERT_NE(held, nullptr);
    EngineString folder = VersionFolder();
    CoreLogCapture capture;
    AssetBundle* second = Download(BuildBundleArchive(Spec("CAB-two")).archive, true);
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(capture.Contains("Couldn't remove existing cached file '" + std::string(folder.c_str()) + "'."));
    EXPECT_FALSE(second->m_IsCachedArchive);
    EXPECT_TRUE(FileExists(AppendPathName(folder, EngineString("__data"))));
    EXPECT_TRUE(cache->IsInUse(folder));
}
