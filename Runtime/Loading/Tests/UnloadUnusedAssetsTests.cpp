// The unused-asset collection: what counts as a root, what a visit follows (and what the unscanned
// types do not), what the managed flag keeps, the report it prints, its deletion in batches and its
// place in the preload queue.

#include "Runtime/Core/Logging/ConsoleStream.h"
#include "Runtime/Core/Registries/EngineCallbacks.h"
#include "Runtime/Core/Threads/SleepSeconds.h"
#include "Runtime/Loading/AssetBundles/AssetBundle.h"
#include "Runtime/Loading/PreloadData.h"
#include "Runtime/Loading/PreloadManager.h"
#include "Runtime/Loading/ResourceManager.h"
#include "Runtime/Loading/Tests/SceneTestSupport.h"
#include "Runtime/Loading/UnloadUnusedAssets.h"
#include "Runtime/Objects/GameObjects/BatchDelete.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/GameObjects/ManagerTable.h"
#include "Runtime/Objects/IScriptBridge.h"
#include "Tests/Support/CoreLogCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

using namespace scenetest;
using loadingtest::TestAsset;
using loadingtest::TestBehaviour;
using loadingtest::TestTexture;

namespace
{
// Gc handles that only count, and the behaviours whose script instance was let go.
class CountingBridge : public IScriptBridge
{
public:
    int32_t NewGCHandle(void*, bool) override { return ++handles; }
    void FreeGCHandle(int32_t) override {}
    void* GetGCHandleTarget(int32_t) override { return nullptr; }
    void SetManagedObjectNativePointer(void*, Object*) override {}
    void ReleaseBehaviourScriptInstance(Object* behaviour) override { released.push_back(behaviour->GetInstanceID()); }
    int32_t handles = 0;
    std::vector<InstanceID> released;
};

class UnloadUnusedAssetsTest : public SceneTest
{
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        BuildUnscannedTypeSet();
        scenes->CreateInitialScene();
        console = std::make_unique<ConsoleCapture>();
    }
    void TearDown() override
    {
        console.reset();
        SceneTest::TearDown();
    }
    template <typename T>
    static InstanceID MakeID()
    {
        return Make<T>()->GetInstanceID();
    }

    std::unique_ptr<ConsoleCapture> console;
};
} // namespace

TEST_F(UnloadUnusedAssetsTest, AMaterialStaysWhileASceneRendererUsesItAndItsTextureWithIt)
{
    struct Case
    {
        const char* name;
        bool onRenderer;
        bool stays;
    };
    const Case cases[] = {
        {"unreferenced", false, false},
        {"on a scene renderer", true, true},
    };
    for (const Case& c : cases)
    {
        auto* material = Make<TestMaterial>();
        auto* texture = Make<TestTexture>();
        material->texture.SetInstanceID(texture->GetInstanceID());
        const InstanceID materialID = material->GetInstanceID();
        const InstanceID textureID = texture->GetInstanceID();
        GameObject* holder = MakeRoot("Holder", {"TestRenderer"});
        if (c.onRenderer)
            static_cast<TestRenderer*>(holder->GetComponentAtIndex(1))->material.SetInstanceID(materialID);

        UnloadUnusedAssets(true);
        EXPECT_EQ(IsLive(materialID), c.stays) << c.name;
        EXPECT_EQ(IsLive(textureID), c.stays) << c.name << ": what the material references";
        EXPECT_TRUE(IsLive(holder->GetInstanceID())) << "scene objects are never candidates";
    }
}

TEST_F(UnloadUnusedAssetsTest, HideFlag32AndEveryOtherRootKeepWhatTheyReference)
{
    auto* kept = Make<TestMaterial>();
    kept->SetHideFlags(32);
    auto* keptTexture = Make<TestTexture>();
    kept->texture.SetInstanceID(keptTexture->GetInstanceID());
    auto* manager = Make<TestMaterial>();
    auto* managerTexture = Make<TestTexture>();
    manager->texture.SetInstanceID(managerTexture->GetInstanceID());
    SetManagerInTable(kScriptMapperSlot, manager);
    const InstanceID fromCallback = MakeID<TestAsset>();
    const InstanceID loose = MakeID<TestAsset>();
    static InstanceID s_Marked;
    s_Marked = fromCallback;
    auto markRoot = [](UnusedAssetScan& scan) { scan.MarkReachable(s_Marked); };
    GetEngineCallbacks().unloadUnusedAssetsMarkRoots.Register(+markRoot);

    UnloadUnusedAssets(false);
    GetEngineCallbacks().unloadUnusedAssetsMarkRoots.Unregister(+markRoot);
    SetManagerInTable(kScriptMapperSlot, nullptr);
    for (InstanceID id : {kept->GetInstanceID(), keptTexture->GetInstanceID(), manager->GetInstanceID(),
                          managerTexture->GetInstanceID(), fromCallback})
        EXPECT_TRUE(IsLive(id)) << id;
    EXPECT_FALSE(IsLive(loose));
}

TEST_F(UnloadUnusedAssetsTest, PreloadTablesContainersAndBundlesDoNotKeepTheirAssets)
{
    auto* preload = Make<PreloadData>();
    auto* resources = Make<ResourceManager>();
    auto* bundle = Make<AssetBundle>();
    preload->SetHideFlags(32);
    resources->SetHideFlags(32);
    const InstanceID inPreload = MakeID<TestTexture>();
    const InstanceID inContainer = MakeID<TestTexture>();
    const InstanceID inBundle = MakeID<TestTexture>();
    PPtr<Object> reference;
    reference.SetInstanceID(inPreload);
    preload->GetAssets().push_back(reference);
    resources->AddResource(EngineString("textures/a"), inContainer);
    reference.SetInstanceID(inBundle);
    bundle->m_PreloadTable.push_back(reference);

    UnloadUnusedAssets(true);
    EXPECT_FALSE(IsLive(inPreload));
    EXPECT_FALSE(IsLive(inContainer));
    EXPECT_FALSE(IsLive(inBundle));
    EXPECT_TRUE(IsLive(bundle->GetInstanceID())) << "bundles are never unloaded here, even unreferenced";
    EXPECT_TRUE(IsLive(preload->GetInstanceID()));
}

TEST_F(UnloadUnusedAssetsTest, AnIdleRunReportsZeroAndPrintsItsTimes)
{
    UnloadUnusedAssets(true);
    console->text.clear();
    const int32_t live = int32_t(GetInstanceIdMap().GetSize());
    UnloadUnusedAssetsResult result = UnloadUnusedAssets(true);
    EXPECT_EQ(result.unloadedCount, 0);
    EXPECT_EQ(result.liveCountAfter, live);
    const std::string first =
        "\nUnloading 0 unused Assets to reduce memory usage. Loaded Objects now: " + std::to_string(live) + ".\n";
    ASSERT_EQ(console->text.compare(0, first.size(), first), 0) << console->text;
    const std::string rest = console->text.substr(first.size());
    float total, find, mapping, mark, remove;
    ASSERT_EQ(std::sscanf(rest.c_str(),
                          "Total: %f ms (FindLiveObjects: %f ms CreateObjectMapping: %f ms MarkObjects: %f ms  "
                          "DeleteObjects: %f ms)",
                          &total, &find, &mapping, &mark, &remove),
              5)
        << rest;
    EXPECT_GE(total, find + mapping + mark + remove - 0.01f);
    EXPECT_EQ(rest.substr(rest.size() - 3), ")\n\n");
}

TEST_F(UnloadUnusedAssetsTest, TheManagedFlagKeepsWhatABoundWrapperHolds)
{
    CountingBridge bridge;
    InterfaceSlot<IScriptBridge>::Set(&bridge);
    struct Case
    {
        bool managedScan;
        bool stays;
    };
    for (const Case c : {Case{true, true}, Case{false, false}})
    {
        auto* material = Make<TestMaterial>();
        auto* texture = Make<TestTexture>();
        material->texture.SetInstanceID(texture->GetInstanceID());
        material->AttachManagedObject(&bridge);
        const InstanceID ids[] = {material->GetInstanceID(), texture->GetInstanceID()};
        UnloadUnusedAssets(c.managedScan);
        for (InstanceID id : ids)
            EXPECT_EQ(IsLive(id), c.stays) << "managed scan " << c.managedScan;
    }
    InterfaceSlot<IScriptBridge>::Set(nullptr);
}

TEST_F(UnloadUnusedAssetsTest, AScriptObjectWithoutAGameObjectGoesAfterItsScriptTeardown)
{
    CountingBridge bridge;
    InterfaceSlot<IScriptBridge>::Set(&bridge);
    const InstanceID loose = MakeID<TestBehaviour>();
    auto* holder = Make<TestMaterial>();
    holder->SetHideFlags(32);
    const InstanceID held = MakeID<TestBehaviour>();
    holder->texture.SetInstanceID(held);
    UnloadUnusedAssets(false);
    InterfaceSlot<IScriptBridge>::Set(nullptr);
    EXPECT_FALSE(IsLive(loose));
    EXPECT_TRUE(IsLive(held));
    EXPECT_EQ(bridge.released, std::vector<InstanceID>{loose});
}

TEST_F(UnloadUnusedAssetsTest, AnUnloadedFileObjectLoadsAgainUnderItsID)
{
    AssetFileWriter writer;
    writer.AddObject(5, writer.AddType(loadingtest::kTestAssetTypeID), StoredBytes().Int(77).bytes);
    const EngineString path = Write("assets.assets", writer);
    const InstanceID id = IDOf(path, 5);
    ASSERT_NE(IdToObject(id, true), nullptr);
    ASSERT_TRUE(IsLive(id));
    UnloadUnusedAssets(true);
    EXPECT_FALSE(IsLive(id));
    auto* again = static_cast<TestAsset*>(IdToObject(id, true));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->value, 77);
    EXPECT_EQ(again->GetInstanceID(), id);
}

TEST_F(UnloadUnusedAssetsTest, DeletionGoesInBatchesOf256AndSkipsMissingIDs)
{
    std::vector<InstanceID> ids;
    for (int i = 0; i < 600; ++i)
        ids.push_back(MakeID<TestAsset>());
    ids.push_back(AllocateNextInstanceID()); // never had an object
    const uint32_t flushes = GetBatchDeleteFlushCount();
    DeleteObjectsByInstanceID(ids.data(), uint32_t(ids.size()));
    EXPECT_EQ(GetBatchDeleteFlushCount() - flushes, 3u);
    for (InstanceID id : ids)
        EXPECT_FALSE(IsLive(id));
}

namespace
{
std::vector<std::string> s_Order;

class RecordingOperation : public PreloadOperation
{
public:
    RecordingOperation() : PreloadOperation(kLabelDefault) {}
    void Perform() override { s_Order.push_back("perform"); }
};

void RecordCollection(UnusedAssetScan&)
{
    s_Order.push_back("collect");
}

// Holds the loading thread until the test lets it go, so the main thread's step finds nothing performed
// and cannot integrate the unload itself.
std::atomic<bool> s_ReleaseGate{false};
class GateOperation : public PreloadOperation
{
public:
    GateOperation() : PreloadOperation(kLabelDefault) {}
    void Perform() override
    {
        while (!s_ReleaseGate.load())
            SleepSeconds(0.001);
    }
};
} // namespace

TEST_F(UnloadUnusedAssetsTest, TheLoadingThreadWaitsFromThePerformToTheIntegration)
{
    s_Order.clear();
    s_ReleaseGate = false;
    GetEngineCallbacks().unloadUnusedAssetsMarkRoots.Register(&RecordCollection);
    GetPreloadManager().AddToQueue(VELTO_NEW_ALIGNED(GateOperation, kLabelDefault, 16)());
    UnloadUnusedAssetsOperation* unload = UnloadUnusedAssetsAsync(true);
    ASSERT_NE(unload, nullptr);
    EXPECT_FALSE(unload->AllowLoadAhead());
    auto* next = VELTO_NEW_ALIGNED(RecordingOperation, kLabelDefault, 16)();
    GetPreloadManager().AddToQueue(next);
    // Start the thread without integrating: the unload is performed, the next one must wait.
    GetPreloadManager().UpdatePreloadingSingleStep(0, 0);
    s_ReleaseGate = true;
    for (int i = 0; i < 200 && unload->GetState() != PreloadOperation::kPerformed; ++i)
        SleepSeconds(0.005);
    SleepSeconds(0.05);
    EXPECT_EQ(s_Order, std::vector<std::string>{});
    GetPreloadManager().WaitForAllOperations();
    GetEngineCallbacks().unloadUnusedAssetsMarkRoots.Unregister(&RecordCollection);
    EXPECT_EQ(s_Order, (std::vector<std::string>{"collect", "perform"}));
    EXPECT_FLOAT_EQ(unload->GetProgress(), 1.0f);
    unload->Release();
}
