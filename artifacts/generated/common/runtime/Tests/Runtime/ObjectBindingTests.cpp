// VeltoEngine.Object's bindings: ids, text forms, copies, names, hide flags, keeping across loads, the
// main-thread check and existence by id.

#include "Runtime/Loading/SceneManager.h"
#include "Runtime/Mono/MonoAccess.h"
#include "Runtime/Objects/InstanceIdMap.h"
#include "Runtime/Serialization/ObjectStore/ObjectStore.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/Support/StoredBytes.h"
#include "Tests/Support/TestFiles.h"
#include "Tools/AssetFileWriter/AssetFileWriter.h"
#include "artifacts/generated/common/runtime/BindingConvention.h"
#include "artifacts/generated/common/runtime/Tests/Support/BindingWorldTest.h"

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

using namespace bindingtest;

namespace
{
using ObjectBindings = BindingWorldTest;

int32_t CountGameObjects()
{
    dynamic_array<Object*> found(kLabelTempAlloc);
    Object::FindObjectsOfType(GameObject::s_Type, found, false);
    return int32_t(found.size());
}

using ExistsFunction = ManagedBool (*)(int32_t);
ExistsFunction ExistsBinding()
{
    return reinterpret_cast<ExistsFunction>(RegisteredFunction("VeltoEngine.Object::DoesObjectWithInstanceIDExist"));
}

Transform* TransformOf(GameObject* gameObject)
{
    return static_cast<Transform*>(gameObject->GetTransform());
}
} // namespace

TEST_F(ObjectBindings, TheScriptReadsTheIdFromTheWordAfterTheVirtualTable)
{
    GameObject* gameObject = MakeGameObject("Cube");
    int32_t word = 0;
    std::memcpy(&word, reinterpret_cast<const char*>(gameObject) + 4, sizeof(word));
    EXPECT_EQ(word, gameObject->GetInstanceID());
    EXPECT_EQ(RunScript("ObjectCases", "InstanceID", {WrapperOf(gameObject)}),
              "4 " + std::to_string(gameObject->GetInstanceID()));
}

TEST_F(ObjectBindings, TextFormsAndCloneNames)
{
    GameObject* cube = MakeGameObject("Cube");
    MonoObject* destroyed = DestroyedWrapper(MakeGameObject("Gone"));
    EXPECT_EQ(RunScript("ObjectCases", "Texts", {WrapperOf(cube), destroyed}),
              "null | null | Cube (VeltoEngine.GameObject)");
    const int32_t before = CountGameObjects();
    EXPECT_EQ(RunScript("ObjectCases", "CloneNames", {WrapperOf(cube)}), "Cube(Clone) Cube(Clone)(Clone)");
    EXPECT_EQ(CountGameObjects(), before + 2);
}

TEST_F(ObjectBindings, ACloneUnderAParentRaisesForANullParentOrSourceAndCreatesNothing)
{
    GameObject* cube = MakeGameObject("Cube");
    GameObject* parent = MakeGameObject("Parent");
    MonoObject* parentTransform = RunScriptObject("GameObjectCases", "TransformOf", {WrapperOf(parent)});
    ASSERT_NE(parentTransform, nullptr);
    const int32_t before = CountGameObjects();
    EXPECT_EQ(RunScript("ObjectCases", "CloneWithParent", {WrapperOf(cube), nullptr}),
              "System.NullReferenceException: ");
    EXPECT_EQ(RunScript("ObjectCases", "CloneWithParent", {nullptr, parentTransform}),
              "System.NullReferenceException: ");
    EXPECT_EQ(RunScript("ObjectCases", "CloneWithParent", {DestroyedWrapper(MakeGameObject("Gone")), parentTransform}),
              "System.NullReferenceException: ");
    EXPECT_EQ(CountGameObjects(), before);

    // Both public forms place the copy under the parent.
    for (const char* form : {"Clone", "CloneAt"})
    {
        auto* clone = static_cast<GameObject*>(
            NativeObjectOf(RunScriptObject("ObjectCases", form, {WrapperOf(cube), parentTransform})));
        ASSERT_NE(clone, nullptr) << form;
        EXPECT_STREQ(clone->GetName(), "Cube(Clone)");
        EXPECT_EQ(TransformOf(clone)->GetParent(), TransformOf(parent)) << form;
    }
}

TEST_F(ObjectBindings, NamesAndHideFlagsGoThroughTheEngineObject)
{
    GameObject* gameObject = MakeGameObject("Cube");
    MonoObject* wrapper = WrapperOf(gameObject);
    EXPECT_EQ(RunScript("ObjectCases", "Rename", {wrapper, CreateManagedString("H\xC3\xA9ro")}), "H\xC3\xA9ro");
    EXPECT_STREQ(gameObject->GetName(), "H\xC3\xA9ro");
    // Seven bits are kept.
    int32_t flags = 0x17F;
    EXPECT_EQ(RunScript("ObjectCases", "HideFlagsRoundTrip", {wrapper, &flags}), "127");
    flags = 4;
    EXPECT_EQ(RunScript("ObjectCases", "HideFlagsRoundTrip", {wrapper, &flags}), "4");
    EXPECT_EQ(gameObject->GetHideFlags(), 4u);
}

TEST_F(ObjectBindings, KeepingAcrossLoadsMovesARootAndIgnoresNull)
{
    GameObject* gameObject = MakeGameObject("Keeper");
    EXPECT_EQ(RunScript("ObjectCases", "KeepAcrossLoads", {nullptr}), "kept");
    EXPECT_EQ(RunScript("ObjectCases", "KeepAcrossLoads", {DestroyedWrapper(MakeGameObject("Gone"))}), "kept");
    EXPECT_EQ(RunScript("ObjectCases", "KeepAcrossLoads", {WrapperOf(gameObject)}), "kept");
    MonoObject* handle = RunScriptObject("GameObjectCases", "SceneHandle", {WrapperOf(gameObject)});
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(UnboxManagedInt32(handle), GetSceneManager()->GetDontDestroyOnLoadScene().GetHandle());
}

TEST_F(ObjectBindings, TheMainThreadPassesTheMainThreadCheck)
{
    EXPECT_EQ(RunScript("ObjectCases", "MainThreadCheck"), "main");
}

TEST_F(ObjectBindings, AnIdExistsWhenLiveOrWhenItsFileHoldsItUnloaded)
{
    ExistsFunction exists = ExistsBinding();
    ASSERT_NE(exists, nullptr);
    GameObject* live = MakeGameObject("Live");
    GameObject* doomed = MakeGameObject("Doomed");
    const InstanceID doomedID = doomed->GetInstanceID();
    DestroyObjectImmediate(doomed);

    ScratchDirectory scratch;
    AssetFileWriter writer;
    const int32_t type = writer.AddType(kPlainAssetTypeID);
    writer.AddObject(1, type, StoredBytes().String("First").Int(1).bytes);
    writer.AddObject(2, type, StoredBytes().String("Second").Int(2).bytes);
    const EngineString path(scratch.Join("plain.assets").c_str());
    ASSERT_TRUE(writer.WriteToFile(path.c_str()));
    ASSERT_NE(world.store->LoadObject(world.store->GetInstanceIDFromPathAndLocalID(path, 1)), nullptr);
    const InstanceID unloaded = world.store->GetInstanceIDFromPathAndLocalID(path, 2);
    const InstanceID missing = world.store->GetInstanceIDFromPathAndLocalID(path, 3);
    ASSERT_EQ(GetInstanceIdMap().Find(unloaded), nullptr);

    EXPECT_EQ(exists(0), 0);
    EXPECT_EQ(exists(live->GetInstanceID()), 1);
    EXPECT_EQ(exists(doomedID), 0);
    EXPECT_EQ(exists(unloaded), 1);
    EXPECT_EQ(exists(missing), 0);
    EXPECT_EQ(GetInstanceIdMap().Find(unloaded), nullptr);
}

namespace
{
// A store whose answer waits, on the asking thread, until the test lets it go: the test takes the object
// lock meanwhile, which a binding holding it across the store's answer would never allow.
class GatedStore : public IObjectStore
{
public:
    Object* LoadObject(InstanceID) override { return nullptr; }
    Object* InstanceIDToObjectThreadSafe(InstanceID) override { return nullptr; }
    Object* FindProducedObject(InstanceID) override { return nullptr; }
    bool IsObjectAvailable(InstanceID id) override
    {
        std::unique_lock<std::mutex> lock(mutex);
        asked = true;
        changed.notify_all();
        changed.wait(lock, [this] { return released; });
        return id == kStoredID;
    }
    void MakeObjectUnpersistent(InstanceID, UnpersistKind) override {}
    void InstanceIDToFileReference(InstanceID, FileReference&) override {}
    void FileReferenceToInstanceID(const FileReference&, InstanceID&) override {}

    static constexpr InstanceID kStoredID = 1000002;
    std::mutex mutex;
    std::condition_variable changed;
    bool asked = false;
    bool released = false;
};
} // namespace

TEST_F(ObjectBindings, AWorkerAskingForAStoredIdHoldsNoObjectLockWhileTheStoreAnswers)
{
    ExistsFunction exists = ExistsBinding();
    ASSERT_NE(exists, nullptr);
    GatedStore gated;
    IObjectStore* previous = InterfaceSlot<IObjectStore>::Get();
    InterfaceSlot<IObjectStore>::Set(&gated);
    ManagedBool answer = 0;
    std::thread worker([&] { answer = exists(GatedStore::kStoredID); });
    {
        std::unique_lock<std::mutex> lock(gated.mutex);
        gated.changed.wait(lock, [&] { return gated.asked; });
    }
    // The worker is inside the store's answer. The object lock is free, from a third thread too.
    std::mutex probeMutex;
    std::condition_variable probeDone;
    bool locked = false;
    std::thread probe(
        [&]
        {
            ObjectMapLock hold;
            std::lock_guard<std::mutex> lock(probeMutex);
            locked = true;
            probeDone.notify_all();
        });
    {
        std::unique_lock<std::mutex> lock(probeMutex);
        EXPECT_TRUE(probeDone.wait_for(lock, std::chrono::seconds(60), [&] { return locked; }))
            << "the object lock was held while the store answered";
    }
    {
        std::lock_guard<std::mutex> lock(gated.mutex);
        gated.released = true;
        gated.changed.notify_all();
    }
    worker.join();
    probe.join();
    InterfaceSlot<IObjectStore>::Set(previous);
    EXPECT_EQ(answer, 1);
}
