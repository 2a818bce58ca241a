#include "Runtime/Loading/LoadingServices.h"
#include "Runtime/Loading/Tests/BundleLoadTest.h"
#include "Runtime/Objects/EventManager.h"
#include "Runtime/Objects/PPtr.h"
#include "Tests/Support/CoreLogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace loadingtest;

namespace
{
// Records the files unloading closes for uploads.
class RecordingUploads : public IAsyncUploadManager
{
public:
    RecordingUploads() { InterfaceSlot<IAsyncUploadManager>::Set(this); }
    ~RecordingUploads() override { InterfaceSlot<IAsyncUploadManager>::Set(nullptr); }
    void Update() override {}
    AsyncUploadFence GetUploadFence(Object&) override { return {}; }
    bool IsFenceComplete(const AsyncUploadFence&) override { return true; }
    void CloseFile(const char* path) override { closed.push_back(path); }

    std::vector<std::string> closed;
};

void RecordDestruction(void* destroyed, Object* sender, int32_t kind)
{
    if (kind == kWillDestroyEvent)
        static_cast<std::vector<InstanceID>*>(destroyed)->push_back(sender->GetInstanceID());
}

BundleSpec ThreeAssets(const std::string& firstFile = "CAB-u")
{
    BundleSpec spec;
    spec.firstFile = firstFile;
    spec.bundleName = firstFile;
    spec.assets = {{"assets/c.png", 9, 28, 3}, {"assets/a.png", 4, 28, 1}, {"assets/b.png", 6, 28, 2}};
    return spec;
}

using AssetBundleUnloadTest = BundleLoadTest;
} // namespace

TEST_F(AssetBundleUnloadTest, KeepingTheObjectsLeavesThemUsableAndAReloadMakesNewOnes)
{
    EngineString path = WriteBundle("keep", ThreeAssets());
    AssetBundle* bundle = LoadFile(path);
    ASSERT_NE(bundle, nullptr);
    InstanceID bundleID = bundle->GetInstanceID();
    InstanceID old = AssetID("CAB-u", 4);
    auto* texture = IdToObjectOfType<TestTexture>(old, true);
    ASSERT_NE(texture, nullptr);

    UnloadAssetBundleObjects(bundle, false);
    EXPECT_FALSE(IsLive(bundleID));
    EXPECT_TRUE(IsLive(old));
    EXPECT_EQ(texture->value, 1);
    EXPECT_FALSE(store->IsFileOpen(EngineString("archive:/CAB-u/CAB-u")));
    {
        AssetBundleManager::BundleList loaded;
        GetAllLoadedAssetBundles(loaded);
        EXPECT_TRUE(loaded.empty());
    }

    ASSERT_NE(LoadFile(path), nullptr);
    InstanceID fresh = AssetID("CAB-u", 4);
    EXPECT_NE(fresh, old);
    auto* reloaded = IdToObjectOfType<TestTexture>(fresh, true);
    ASSERT_NE(reloaded, nullptr);
    EXPECT_NE(reloaded, texture);
    EXPECT_TRUE(IsLive(old));
}

TEST_F(AssetBundleUnloadTest, UnloadingTheObjectsDestroysTheLiveOnesOfEverySerializedFileInAscendingIDOrder)
{
    BundleSpec spec = ThreeAssets();
    spec.secondFileAssets = {{"shared", 3, 28, 5}};
    spec.resourceBytes = 100;
    AssetBundle* bundle = LoadFile(WriteBundle("all", spec));
    ASSERT_NE(bundle, nullptr);
    std::vector<InstanceID> ids = {AssetID("CAB-u", 9), AssetID("CAB-u", 4), AssetID("CAB-u", 6),
                                   IDOf(EngineString("archive:/CAB-u/CAB-u.shared"), 3)};
    std::vector<InstanceID> destroyed;
    for (InstanceID id : ids)
    {
        Object* object = IdToObject(id, true);
        ASSERT_NE(object, nullptr);
        object->AddEvent(&RecordDestruction, &destroyed);
    }
    // One asset is never loaded: nothing to destroy for it.
    InstanceID bundleID = bundle->GetInstanceID();

    RecordingUploads uploads;
    UnloadAssetBundleObjects(bundle, true);
    for (InstanceID id : ids)
        EXPECT_FALSE(IsLive(id));
    EXPECT_FALSE(IsLive(bundleID));
    // File by file in directory order, each file's objects ascending.
    std::vector<InstanceID> firstFile(ids.begin(), ids.begin() + 3);
    std::sort(firstFile.begin(), firstFile.end());
    firstFile.push_back(ids[3]);
    EXPECT_EQ(destroyed, firstFile);
    // Every node is closed for uploads; the resource node was never a store file.
    EXPECT_EQ(uploads.closed, (std::vector<std::string>{"archive:/CAB-u/CAB-u", "archive:/CAB-u/CAB-u.shared",
                                                        "archive:/CAB-u/CAB-u.resS"}));
    EXPECT_FALSE(store->IsFileOpen(EngineString("archive:/CAB-u/CAB-u.shared")));
}

TEST_F(AssetBundleUnloadTest, ABundleWithoutItsArchiveIsLeftRegisteredWithOneError)
{
    AssetBundle* bundle = LoadFile(WriteBundle("gone", ThreeAssets()));
    ASSERT_NE(bundle, nullptr);
    ArchiveReader* storage = bundle->m_ArchiveStorage;
    bundle->m_ArchiveStorage = nullptr;
    CoreLogCapture capture;
    UnloadAssetBundleObjects(bundle, true);
    EXPECT_TRUE(capture.Contains("Resource file has already been unloaded."));
    {
        ReadLockScope hold(manager->GetLock());
        EXPECT_EQ(manager->FindLoadedBundle("CAB-u"), bundle);
    }
    EXPECT_TRUE(IsLive(bundle->GetInstanceID()));
    bundle->m_ArchiveStorage = storage;
}

TEST_F(AssetBundleUnloadTest, UnloadingEveryBundleWorksOnACopyOfTheList)
{
    ASSERT_NE(LoadFile(WriteBundle("one", ThreeAssets("CAB-one"))), nullptr);
    ASSERT_NE(LoadFile(WriteBundle("two", ThreeAssets("CAB-two"))), nullptr);
    ASSERT_NE(LoadFile(WriteBundle("three", ThreeAssets("CAB-three"))), nullptr);
    AssetBundleManager::BundleList loaded;
    GetAllLoadedAssetBundles(loaded);
    ASSERT_EQ(loaded.size(), 3u);
    InstanceID asset = AssetID("CAB-two", 4);
    ASSERT_NE(IdToObject(asset, true), nullptr);

    UnloadAllAssetBundles(true);
    GetAllLoadedAssetBundles(loaded);
    EXPECT_TRUE(loaded.empty());
    EXPECT_FALSE(IsLive(asset));
    // Every file is free again.
    EXPECT_NE(LoadFile(EngineString(scratch.Join("two").c_str())), nullptr);
}
