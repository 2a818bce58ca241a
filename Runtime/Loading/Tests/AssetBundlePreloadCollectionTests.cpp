#include "Runtime/Loading/AssetBundles/AssetBundleManager.h"
#include "Runtime/Loading/Tests/LoadingTestSupport.h"
#include "Tests/Support/CoreLogCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

using namespace loadingtest;

namespace
{
class AssetBundlePreloadCollectionTest : public BundleRegistryTest
{
protected:
    // A registered bundle whose asset has the preload set, depending on the named bundles.
    AssetBundle* Bundle(const char* name, InstanceID asset, const std::vector<InstanceID>& preload,
                        const std::vector<const char*>& dependencies = {})
    {
        AssetBundle* bundle = Make<AssetBundle>();
        bundle->m_AssetBundleName.Assign(name);
        for (InstanceID id : preload)
            bundle->m_PreloadTable.push_back(PPtr<Object>::FromInstanceID(id));
        AddAsset(*bundle, asset, 0, int32_t(preload.size()));
        for (const char* dependency : dependencies)
        {
            bundle->m_Dependencies.emplace_back();
            bundle->m_Dependencies.back().Assign(dependency);
        }
        manager->RegisterAssetBundle(bundle);
        return bundle;
    }
    static void AddAsset(AssetBundle& bundle, InstanceID asset, int32_t index, int32_t size)
    {
        AssetInfo info = {index, size, PPtr<Object>::FromInstanceID(asset)};
        bundle.m_Container.emplace(EngineString(("asset" + std::to_string(asset)).c_str()), info);
        bundle.BuildLookupIndexes();
    }

    std::vector<InstanceID> Closure(const AssetBundle* bundle, std::vector<InstanceID> start, bool lockHeld = false)
    {
        dynamic_array<InstanceID> ids = Ids(start);
        manager->CollectPreloadClosure(bundle, bundle != nullptr ? &bundle->m_Dependencies : nullptr, ids, lockHeld);
        return std::vector<InstanceID>(ids.begin(), ids.end());
    }
    static dynamic_array<InstanceID> Ids(const std::vector<InstanceID>& ids)
    {
        dynamic_array<InstanceID> array(kLabelTempAlloc);
        array.assign(ids.data(), ids.data() + ids.size());
        return array;
    }
};

TEST_F(AssetBundlePreloadCollectionTest, AChainOfThreeBundlesGivesAllThreePreloadSets)
{
    // a's set names b (in B); b's names c (in C, a dependency of B only); c's names 7.
    Bundle("C", 300, {7});
    Bundle("B", 200, {300, 8}, {"C"});
    AssetBundle* a = Bundle("A", 100, {200, 9}, {"Missing", "B"});
    EXPECT_EQ(Closure(a, {100}), (std::vector<InstanceID>{7, 8, 9, 100, 200, 300}));
    // Without the chain's dependency names the other bundles are not searched.
    AssetBundle* alone = Make<AssetBundle>();
    alone->m_PreloadTable.push_back(PPtr<Object>::FromInstanceID(200));
    AddAsset(*alone, 100, 0, 1);
    EXPECT_EQ(Closure(alone, {100}), (std::vector<InstanceID>{100, 200}));
}

TEST_F(AssetBundlePreloadCollectionTest, SharedObjectsAreListedOnceAndUnknownIdsStay)
{
    AssetBundle* bundle = Bundle("A", 100, {5, 6, 7});
    bundle->m_PreloadTable.push_back(PPtr<Object>::FromInstanceID(6));
    bundle->m_PreloadTable.push_back(PPtr<Object>::FromInstanceID(5));
    AddAsset(*bundle, 101, 3, 2);
    EXPECT_EQ(Closure(bundle, {101, 100, 555, 100}), (std::vector<InstanceID>{5, 6, 7, 100, 101, 555}));
    EXPECT_EQ(Closure(bundle, {}), std::vector<InstanceID>{});
}

TEST_F(AssetBundlePreloadCollectionTest, ObjectsInMemoryStayButAreNotFollowed)
{
    InstanceID first = Make<TestAsset>()->GetInstanceID();
    InstanceID second = Make<TestAsset>()->GetInstanceID();
    AssetBundle* bundle = Bundle("A", first, {77});
    AddAsset(*bundle, second, 0, 1);
    std::vector<InstanceID> expected = {std::min(first, second), std::max(first, second)};
    EXPECT_EQ(Closure(bundle, {std::max(first, second), std::min(first, second)}), expected);
}

TEST_F(AssetBundlePreloadCollectionTest, AHeldLockIsNotAskedForAgainWhileAWriterWaits)
{
    AssetBundle* bundle = Bundle("B", 200, {300});
    AssetBundle* a = Bundle("A", 100, {200}, {"B"});
    manager->GetLock().ReadLock();
    std::thread writer([&] { manager->RegisterAssetBundle(bundle); });
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (manager->GetLock().GetWriters() == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    ASSERT_EQ(manager->GetLock().GetWriters(), 1u);
    // A second shared request would queue behind the writer for ever.
    EXPECT_EQ(Closure(a, {100}, true), (std::vector<InstanceID>{100, 200, 300}));
    manager->GetLock().ReadUnlock();
    writer.join();
}

class AssetBundleLoadOrderTest : public AssetBundlePreloadCollectionTest
{
protected:
    void SetUp() override
    {
        AssetBundlePreloadCollectionTest::SetUp();
        AssetFileWriter first;
        int32_t asset = first.AddType(kTestAssetTypeID);
        int32_t script = first.AddType(kMonoScriptTypeID);
        first.AddObject(2, first.AddType(kTexture2DTypeID), StoredBytes().Int(1).bytes);
        first.AddObject(3, script, StoredBytes().Int(1).bytes);
        first.AddObject(5, asset, StoredBytes().Int(1).bytes);
        first.AddObject(9, script, StoredBytes().Int(1).bytes);
        EngineString firstPath = Write("first", first);
        AssetFileWriter second;
        second.AddObject(1, second.AddType(kMonoScriptTypeID), StoredBytes().Int(1).bytes);
        second.AddObject(4, second.AddType(kMeshTypeID), StoredBytes().Int(1).bytes);
        EngineString secondPath = Write("second", second);
        ASSERT_NE(store->OpenFile(firstPath), nullptr);
        ASSERT_NE(store->OpenFile(secondPath), nullptr);
        asset5 = IDOf(firstPath, 5);
        script9 = IDOf(firstPath, 9);
        script3 = IDOf(firstPath, 3);
        texture2 = IDOf(firstPath, 2);
        script1 = IDOf(secondPath, 1);
        mesh4 = IDOf(secondPath, 4);
        // A run-time object belongs to no file.
        runtime = Make<TestAsset>()->GetInstanceID();
    }

    std::vector<InstanceID> Sorted(bool scriptsOnly)
    {
        dynamic_array<InstanceID> ids = Ids({mesh4, runtime, asset5, script1, texture2, script9, script3});
        manager->SortForLoading(ids, scriptsOnly);
        return std::vector<InstanceID>(ids.begin(), ids.end());
    }

    InstanceID asset5 = 0, script9 = 0, script3 = 0, texture2 = 0, script1 = 0, mesh4 = 0, runtime = 0;
};

TEST_F(AssetBundleLoadOrderTest, ScriptsComeFirstThenObjectsByFileAndLocalID)
{
    EXPECT_EQ(Sorted(false), (std::vector<InstanceID>{script3, script9, script1, runtime, texture2, asset5, mesh4}));
    EXPECT_EQ(Sorted(true), (std::vector<InstanceID>{script3, script9, script1}));
}

TEST_F(AssetBundleLoadOrderTest, ABundleStillLoadedIsCollectedUnderTheLockAndAnUnloadedOneWarns)
{
    AssetBundle* bundle = Bundle("A", asset5, {mesh4, script9});
    dynamic_array<InstanceID> ids = Ids({asset5});
    manager->CollectPreloadObjectsOfBundle(PPtr<AssetBundle>(bundle), ids, false);
    EXPECT_EQ(std::vector<InstanceID>(ids.begin(), ids.end()), (std::vector<InstanceID>{script9, asset5, mesh4}));

    ids = Ids({asset5});
    manager->CollectAndSortPreloadObjects(bundle, &bundle->m_Dependencies, ids, true, false);
    EXPECT_EQ(std::vector<InstanceID>(ids.begin(), ids.end()), std::vector<InstanceID>{script9});

    for (InstanceID gone : {0, runtime, asset5 + 1000})
    {
        CoreLogCapture capture;
        ids = Ids({asset5, texture2});
        manager->CollectPreloadObjectsOfBundle(PPtr<AssetBundle>::FromInstanceID(gone), ids, false);
        EXPECT_EQ(std::vector<InstanceID>(ids.begin(), ids.end()), (std::vector<InstanceID>{asset5, texture2}));
        EXPECT_EQ(capture.Count("Asset bundle was already unloaded."), 1u) << gone;
    }
}
} // namespace
