#include "Runtime/Loading/AssetBundles/LegacyDownloadBundle.h"
#include "Runtime/Loading/Tests/BundleLoadTest.h"
#include "Tests/Support/CoreLogCapture.h"

#include <gtest/gtest.h>

using namespace loadingtest;

namespace
{
const char* const kRunning = "You are trying to load data from a www stream which has not completed the download "
                             "yet.\nYou need to yield the download or wait until isDone returns true.";

class FakeDownload : public LegacyDownload
{
public:
    bool IsReadable() override
    {
        ++readinessTests;
        return readable;
    }
    void WaitUntilDone() override { ++waits; }
    int32_t GetKind() const override { return kind; }
    AssetBundle* GetCachedAssetBundle() override { return cached; }
    AssetBundleDownloadStream* GetDataStream() override { return stream; }

    bool readable = true;
    int32_t kind = 0;
    AssetBundle* cached = nullptr;
    AssetBundleDownloadStream* stream = nullptr;
    int32_t readinessTests = 0;
    int32_t waits = 0;
};

class LegacyDownloadBundleTest : public BundleLoadTest
{
protected:
    // A stream whose operation was fed the bytes and finished, as the download thread leaves it.
    static AssetBundleDownloadStream* FedStream(const ByteVector& bytes)
    {
        auto* operation = VELTO_NEW(AssetBundleStreamLoadOperation, kLabelDefault)(kLabelDefault);
        auto* stream = new AssetBundleDownloadStream(operation);
        if (operation->Feed(bytes.data(), uint32_t(bytes.size())))
            operation->Finish();
        return stream;
    }

    static size_t LoadedCount()
    {
        AssetBundleManager::BundleList bundles;
        GetAllLoadedAssetBundles(bundles);
        return bundles.size();
    }

    static BundleSpec Spec()
    {
        BundleSpec spec;
        spec.firstFile = "CAB-www";
        spec.bundleName = "www";
        spec.assets = {{"assets/w.png", 2, 28, 3}};
        return spec;
    }
};
} // namespace

TEST_F(LegacyDownloadBundleTest, TheReadinessTestLogsAFailedOrRunningDownloadButLetsAFileAddressThrough)
{
    CoreLogCapture capture;
    EXPECT_FALSE(LegacyDownloadIsReadable(EngineString("404 Not Found"), true, EngineString("http://host/a")));
    EXPECT_TRUE(capture.Contains("You are trying to load data from a www stream which had the following error when "
                                 "downloading.\n404 Not Found"));
    EXPECT_FALSE(LegacyDownloadIsReadable(EngineString(), false, EngineString("http://host/a")));
    EXPECT_EQ(capture.Count(kRunning), 1u);
    EXPECT_TRUE(LegacyDownloadIsReadable(EngineString(), false, EngineString("file:///tmp/a")));
    EXPECT_TRUE(LegacyDownloadIsReadable(EngineString(), true, EngineString("http://host/a")));
    EXPECT_EQ(capture.Lines().size(), 2u);
}

TEST_F(LegacyDownloadBundleTest, AnUnreadableDownloadGivesNullWithoutWaiting)
{
    FakeDownload download;
    download.readable = false;
    EXPECT_EQ(GetAssetBundle(download), nullptr);
    EXPECT_EQ(download.readinessTests, 1);
    EXPECT_EQ(download.waits, 0);
}

TEST_F(LegacyDownloadBundleTest, ACachedDownloadAnswersThroughItsOwnAccessor)
{
    AssetBundle* bundle = LoadMemory(BuildBundleArchive(Spec()).archive);
    ASSERT_NE(bundle, nullptr);
    FakeDownload download;
    download.kind = kLegacyDownloadKindCached;
    download.cached = bundle;
    EXPECT_EQ(GetAssetBundle(download), bundle);
    EXPECT_EQ(download.waits, 1);
}

TEST_F(LegacyDownloadBundleTest, TheStreamCompletesItsOperationOnceAndKeepsTheBundlesID)
{
    FakeDownload download;
    EXPECT_EQ(GetAssetBundle(download), nullptr);

    download.stream = FedStream(BuildBundleArchive(Spec()).archive);
    AssetBundle* bundle = GetAssetBundle(download);
    ASSERT_NE(bundle, nullptr);
    EXPECT_STREQ(bundle->m_AssetBundleName.c_str(), "www");
    EXPECT_EQ(download.stream->GetOperation(), nullptr);
    EXPECT_EQ(GetAssetBundle(download), bundle);
    EXPECT_EQ(download.stream->GetAssetBundleInstanceID(), bundle->GetInstanceID());
    delete download.stream;
    EXPECT_EQ(LoadedCount(), 1u);
}

TEST_F(LegacyDownloadBundleTest, DataThatBuildsNoBundleGivesNullAndAStreamNeverAskedReleasesItsOperation)
{
    ByteVector garbage(512, 0x5a);
    CoreLogCapture capture;
    FakeDownload download;
    download.stream = FedStream(garbage);
    EXPECT_EQ(GetAssetBundle(download), nullptr);
    EXPECT_EQ(download.stream->GetAssetBundleInstanceID(), 0);
    EXPECT_TRUE(capture.Contains("Failed to decompress data for the AssetBundle '<no name>'."));
    delete download.stream;

    // Dropped before anyone asked: the operation goes with the stream, no bundle is made.
    delete FedStream(BuildBundleArchive(Spec()).archive);
    EXPECT_EQ(LoadedCount(), 0u);
}
