#include "Runtime/Loading/AssetBundles/AssetBundleLoadRequests.h"
#include "Runtime/Loading/PreloadManager.h"
#include "Runtime/Loading/Tests/BundleLoadTest.h"
#include "Runtime/Objects/IScriptBridge.h"
#include "Runtime/Objects/PPtr.h"
#include "Tests/Support/CoreLogCapture.h"

#include <gtest/gtest.h>

using namespace loadingtest;

namespace
{
// Managed classes stand for engine classes (their type records) and two script classes below the
// behaviour class; a behaviour's script class is chosen by its stored value.
TypeRecord g_ScriptA;
TypeRecord g_ScriptB;

class TypeBridge : public IScriptBridge
{
public:
    TypeBridge() { InterfaceSlot<IScriptBridge>::Set(this); }
    ~TypeBridge() override { InterfaceSlot<IScriptBridge>::Set(nullptr); }
    int32_t NewGCHandle(void*, bool) override { return -1; }
    void FreeGCHandle(int32_t) override {}
    void* GetGCHandleTarget(int32_t) override { return nullptr; }
    void SetManagedObjectNativePointer(void*, Object*) override {}
    void* GetManagedClassForEngineType(const TypeRecord& type) override { return const_cast<TypeRecord*>(&type); }
    bool ManagedClassIsSubclassOf(void* managedClass, void* parent) override
    {
        if (managedClass == parent)
            return true;
        auto* type = static_cast<TypeRecord*>(managedClass);
        auto* base = static_cast<TypeRecord*>(parent);
        if (base == &g_ScriptA || base == &g_ScriptB)
            return false;
        // Script classes derive from the behaviour class.
        if (type == &g_ScriptA || type == &g_ScriptB)
            type = &TestBehaviour::s_Type;
        return type->IsDerivedFrom(*base);
    }
    void* GetBehaviourManagedClass(Object* behaviour) override
    {
        auto* script = dynamic_cast<TestBehaviour*>(behaviour);
        return script == nullptr ? nullptr : script->value == 1 ? &g_ScriptA : &g_ScriptB;
    }
    void* GetOrCreateManagedWrapper(Object* object) override { return object; }
};

void* ClassOf(const TypeRecord& type)
{
    return const_cast<TypeRecord*>(&type);
}

class AssetBundleLoadRequestsTest : public BundleLoadTest
{
protected:
    // "x": a behaviour of script B, a texture, a second texture; "mesh": a mesh; "y": a behaviour of A.
    AssetBundle* LoadMixed()
    {
        BundleSpec spec;
        spec.firstFile = "CAB-mixed";
        spec.assets = {{"x", 2, kMonoBehaviourTypeID, 2},
                       {"x", 3, 28, 30},
                       {"x", 4, 28, 40},
                       {"mesh", 5, kMeshTypeID, 50},
                       {"y", 6, kMonoBehaviourTypeID, 1}};
        return LoadFile(WriteBundle("mixed", spec));
    }
    InstanceID ID(int64_t localID) { return AssetID("CAB-mixed", localID); }

    TypeBridge bridge;
};
} // namespace

TEST_F(AssetBundleLoadRequestsTest, LoadAssetAnswersTheFirstTypeMatchInContainerOrderAndLoadsEarlierBehaviours)
{
    AssetBundle* bundle = LoadMixed();
    ASSERT_NE(bundle, nullptr);
    Object* texture = LoadAsset(*bundle, EngineString("X"), ClassOf(TestTexture::s_Type));
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetInstanceID(), ID(3));
    // The behaviour before it was a candidate and loaded; the later texture was cut off.
    EXPECT_TRUE(IsLive(ID(2)));
    EXPECT_FALSE(IsLive(ID(4)));

    // A behaviour is returned only when its script class matches.
    EXPECT_EQ(LoadAsset(*bundle, EngineString("x"), &g_ScriptA), nullptr);
    Object* behaviour = LoadAsset(*bundle, EngineString("y"), &g_ScriptA);
    ASSERT_NE(behaviour, nullptr);
    EXPECT_EQ(behaviour->GetInstanceID(), ID(6));
}

TEST_F(AssetBundleLoadRequestsTest, TheEmptyNameIsAPlainNameForLoadAssetAndEveryAssetForTheOtherForms)
{
    AssetBundle* bundle = LoadMixed();
    ASSERT_NE(bundle, nullptr);
    EXPECT_EQ(LoadAsset(*bundle, EngineString(), ClassOf(TestTexture::s_Type)), nullptr);

    dynamic_array<Object*> all(kLabelTempAlloc);
    LoadAssetWithSubAssets(*bundle, EngineString(), ClassOf(TestTexture::s_Type), all);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0]->GetInstanceID(), ID(3));
    EXPECT_EQ(all[1]->GetInstanceID(), ID(4));

    AssetBundleRequest* request = LoadAssetAsync(bundle, EngineString(), ClassOf(TestMesh::s_Type), false);
    Object* mesh = request->GetAsset();
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->GetInstanceID(), ID(5));
    EXPECT_TRUE(request->IsDone());
    request->Release();

    request = LoadAssetAsync(bundle, EngineString(), ClassOf(Object::s_Type), true);
    request->GetAllAssets(all);
    EXPECT_EQ(all.size(), 5u);
    request->Release();
}

TEST_F(AssetBundleLoadRequestsTest, AnAssetInMemoryKeepsItsPreloadSliceOutOfTheLoadList)
{
    AssetBundle* bundle = LoadMixed();
    ASSERT_NE(bundle, nullptr);
    ASSERT_NE(LoadAsset(*bundle, EngineString("mesh"), ClassOf(TestMesh::s_Type)), nullptr);
    AssetSelection selection;
    CollectAssetObjects(*bundle, bundle->FindAssetsByName(EngineString("mesh")), ClassOf(TestMesh::s_Type), true,
                        selection);
    EXPECT_TRUE(selection.toLoad.empty());
    ASSERT_EQ(selection.alreadyLoaded.size(), 1u);
    EXPECT_EQ(selection.alreadyLoaded[0], ID(5));

    // A request for it has nothing to load: done at once.
    AssetBundleRequest* request = LoadAssetAsync(bundle, EngineString("mesh"), ClassOf(TestMesh::s_Type), false);
    EXPECT_TRUE(request->IsDone());
    request->Release();
}

TEST_F(AssetBundleLoadRequestsTest, AQueuedRequestLoadsItsObjectsAndARequestForNoMatchIsDoneAtOnce)
{
    AssetBundle* bundle = LoadMixed();
    ASSERT_NE(bundle, nullptr);
    AssetBundleRequest* request = LoadAssetAsync(bundle, EngineString("x"), ClassOf(TestTexture::s_Type), true);
    EXPECT_FALSE(request->IsDone());
    dynamic_array<Object*> objects(kLabelTempAlloc);
    request->GetAllAssets(objects);
    EXPECT_TRUE(request->IsDone());
    ASSERT_EQ(objects.size(), 2u);
    EXPECT_EQ(static_cast<TestTexture*>(objects[1])->value, 40);
    request->Release();

    // Nothing matches and no behaviour stands in the way: no load.
    request = LoadAssetAsync(bundle, EngineString("mesh"), ClassOf(TestTexture::s_Type), false);
    EXPECT_TRUE(request->IsDone());
    EXPECT_EQ(request->GetAsset(), nullptr);
    EXPECT_FALSE(IsLive(ID(5)));
    request->Release();
}

TEST_F(AssetBundleLoadRequestsTest, ARequestOnAGoneBundleWarnsAndCompletesAtOnce)
{
    CoreLogCapture capture;
    AssetBundleRequest* request = LoadAssetAsync(nullptr, EngineString("x"), ClassOf(TestTexture::s_Type), false);
    EXPECT_TRUE(capture.Contains("AssetBundleRequest won't complete. Asset bundle  was already unloaded."));
    EXPECT_TRUE(request->IsDone());
    EXPECT_EQ(request->GetAsset(), nullptr);
    request->Release();
}

TEST_F(AssetBundleLoadRequestsTest, TheMainAssetIsLoadedWithItsSlice)
{
    AssetBundle* bundle = LoadMixed();
    ASSERT_NE(bundle, nullptr);
    EXPECT_FALSE(IsLive(ID(2)));
    Object* main = GetMainAsset(*bundle);
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->GetInstanceID(), ID(2));
    EXPECT_EQ(GetMainAsset(*bundle), main);
}
