// SendMessage, SendMessageUpwards and BroadcastMessage of scripts, Destroy, DestroyImmediate and
// UnloadAsset, over real game objects with Listener scripts that write their label when greeted.

#include "Runtime/Files/AsyncReadManager.h"
#include "Runtime/Files/FilesSetup.h"
#include "Runtime/Mono/ScriptSendMessage.h"
#include "Runtime/Mono/Tests/Behaviours/ScriptServicesWorld.h"
#include "Runtime/Mono/Tests/Support/LogEntryRecorder.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Serialization/ObjectStore/ObjectStore.h"
#include "Runtime/Serialization/Transfer/ObjectMemoryStreams.h"
#include "Tests/Support/TestFiles.h"
#include "Tools/AssetFileWriter/AssetFileWriter.h"

#include <cstring>
#include <gtest/gtest.h>
#include <limits>

using scriptworld::ScriptServices;

namespace
{
constexpr uint32_t kHideFlagDontAllowDestruction = 64;

class ScriptRequests : public ScriptServices
{
protected:
    // A game object with a Listener of the label (the object's name by default).
    GameObject* Node(const char* name, GameObject* parent = nullptr, const char* label = nullptr)
    {
        GameObject* node = MakeNode(name, parent);
        Listen(*node, label != nullptr ? label : name);
        return node;
    }
    MonoBehaviour* Listen(GameObject& gameObject, const char* label)
    {
        MonoBehaviour* listener = AddService(gameObject, "Listener");
        SetLabel(*listener, label);
        return listener;
    }
    static void SetVictim(MonoBehaviour& listener, Object* victim) { CallWith(listener, "SetVictim", Wrapper(victim)); }
    static MonoBehaviour* FirstScript(GameObject& gameObject)
    {
        return static_cast<MonoBehaviour*>(gameObject.FindComponentByType(MonoBehaviour::s_Type));
    }
    static bool Alive(InstanceID id) { return GetInstanceIdMap().Find(id) != nullptr; }
};
} // namespace

TEST_F(ScriptRequests, SendMessageCallsEveryScriptWithTheMethodEnabledOrNot)
{
    GameObject* hero = Node("hero", nullptr, "first");
    MonoBehaviour* second = Listen(*hero, "second");
    AddService(*hero, "Unmarked");
    second->SetEnabled(false);
    Take();
    LogEntryRecorder log;
    EXPECT_TRUE(SendScriptMessage(*hero, "Hello", nullptr));
    EXPECT_EQ(Take(), "first second");
    EXPECT_TRUE(SendScriptMessage(*hero, "Shout", reinterpret_cast<MonoObject*>(CreateManagedString("hey"))));
    EXPECT_EQ(Take(), "first:hey second:hey");
    EXPECT_FALSE(SendScriptMessage(*hero, "Nobody", nullptr));
    EXPECT_EQ(Take(), "");
    EXPECT_TRUE(log.Entries().empty());
}

TEST_F(ScriptRequests, AnInactiveObjectAndItsActiveChildrenReceiveNothing)
{
    GameObject* parent = Node("parent");
    GameObject* child = Node("child", parent);
    parent->SetActive(false);
    Take();
    EXPECT_FALSE(SendScriptMessage(*parent, "Hello", nullptr));
    EXPECT_FALSE(SendScriptMessage(*child, "Hello", nullptr));
    EXPECT_FALSE(BroadcastScriptMessage(*parent, "Hello", nullptr));
    EXPECT_FALSE(SendScriptMessageUpwards(*child, "Hello", nullptr));
    EXPECT_EQ(Take(), "");
}

TEST_F(ScriptRequests, AMethodThatDestroysItsGameObjectEndsTheWalk)
{
    GameObject* hero = MakeNode("hero");
    AddService(*hero, "SelfDestroyer");
    Listen(*hero, "after");
    const InstanceID id = hero->GetInstanceID();
    Take();
    EXPECT_TRUE(SendScriptMessage(*hero, "Hello", nullptr));
    // The second script is only disabled by the destruction (children before their parents, here as
    // everywhere below); it is never greeted.
    EXPECT_EQ(Take(), "destroyer after-off");
    EXPECT_FALSE(Alive(id));
}

TEST_F(ScriptRequests, AMethodThatDestroysItsBehaviourStartsNoCoroutineWithWhatItReturns)
{
    GameObject* hero = MakeNode("hero");
    AddService(*hero, "SelfDestroyer");
    const InstanceID id = hero->GetInstanceID();
    Take();
    EXPECT_TRUE(SendScriptMessage(*hero, "Greet", nullptr));
    EXPECT_FALSE(Alive(id));
    EXPECT_EQ(Take(), "greeted");
}

TEST_F(ScriptRequests, InsideAwakeSendMessageWarnsAndStillDelivers)
{
    GameObject* hero = Node("hero");
    Take();
    LogEntryRecorder log;
    const uint32_t previous = SetDisallowedOperationFlags(kDisallowSendMessage);
    EXPECT_TRUE(SendScriptMessage(*hero, "Hello", nullptr));
    SetDisallowedOperationFlags(previous);
    EXPECT_EQ(Take(), "hero");
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "SendMessage cannot be called during Awake, CheckConsistency, or OnValidate.");
    EXPECT_EQ(log.Entries()[0].mode, kLogModeWarning);
    EXPECT_EQ(log.Entries()[0].instanceID, 0);
}

TEST_F(ScriptRequests, UpwardsClimbsFromTheObjectAndStopsWhereAnObjectIsDestroyed)
{
    GameObject* top = Node("top");
    GameObject* middle = Node("middle", top);
    GameObject* leaf = Node("leaf", middle);
    Take();
    EXPECT_TRUE(SendScriptMessageUpwards(*leaf, "Hello", nullptr));
    EXPECT_EQ(Take(), "leaf middle top");

    // A script of the middle object destroys it (and the leaf with it): nothing above is reached.
    AddService(*middle, "SelfDestroyer");
    Take();
    EXPECT_TRUE(SendScriptMessageUpwards(*leaf, "Hello", nullptr));
    EXPECT_EQ(Take(), "leaf middle destroyer leaf-off middle-off");
    EXPECT_EQ(top->GetTransform()->GetChildCount(), 0u);
}

TEST_F(ScriptRequests, BroadcastGoesDepthFirstParentFirstAndSkipsDestroyedChildren)
{
    GameObject* root = Node("root");
    GameObject* a = Node("a", root);
    GameObject* a1 = Node("a1", a);
    GameObject* b = Node("b", root);
    Node("b1", b);
    GameObject* c = Node("c", root);
    const InstanceID cID = c->GetInstanceID();
    Take();
    EXPECT_TRUE(BroadcastScriptMessage(*root, "Hello", nullptr));
    EXPECT_EQ(Take(), "root a a1 b b1 c");

    // a1 destroys b: b's turn comes after, and it is skipped with its subtree.
    SetVictim(*FirstScript(*a1), b);
    Take();
    EXPECT_TRUE(BroadcastScriptMessage(*root, "Hello", nullptr));
    EXPECT_EQ(Take(), "root a a1 b1-off b-off c");

    // The root destroys itself: none of its children is reached.
    SetVictim(*FirstScript(*root), root);
    Take();
    BroadcastScriptMessage(*root, "Hello", nullptr);
    EXPECT_EQ(Take(), "root a1-off a-off c-off root-off");
    EXPECT_FALSE(Alive(cID));
}

TEST_F(ScriptRequests, DestroyWithNoDelayDisablesTheObjectsAndDirectChildrensBehavioursAtOnce)
{
    GameObject* parent = Node("parent");
    GameObject* child = Node("child", parent);
    GameObject* grandchild = Node("grandchild", child);
    const InstanceID id = parent->GetInstanceID();
    Take();
    DestroyObjectAfterDelay(id, 0.0f);
    EXPECT_EQ(Take(), "parent-off child-off");
    EXPECT_FALSE(FirstScript(*child)->GetEnabled());
    EXPECT_TRUE(FirstScript(*grandchild)->GetEnabled());
    EXPECT_TRUE(Alive(id));
    EXPECT_EQ(RunFrame(), "fixed:grandchild-off");
    EXPECT_FALSE(Alive(id));
}

TEST_F(ScriptRequests, DestroyWithADelayDisablesNothingUntilItIsDue)
{
    GameObject* parent = Node("parent");
    Node("child", parent);
    MonoBehaviour* script = Listen(*MakeNode("other"), "script");
    const InstanceID id = parent->GetInstanceID();
    const InstanceID scriptID = script->GetInstanceID();
    Take();
    DestroyObjectAfterDelay(id, 1.5f);
    DestroyObjectAfterDelay(scriptID, 0.0f);
    EXPECT_EQ(Take(), "script-off");
    EXPECT_EQ(RunFrame(), "");
    EXPECT_TRUE(Alive(id));
    EXPECT_FALSE(Alive(scriptID));
    EXPECT_EQ(RunFrame(), "fixed:child-off parent-off");
    EXPECT_FALSE(Alive(id));
}

TEST_F(ScriptRequests, DestroyWithADelayThatIsNotFiniteNeitherDisablesNorDestroys)
{
    GameObject* hero = Node("hero");
    const InstanceID id = hero->GetInstanceID();
    Take();
    LogEntryRecorder log;
    for (float delay : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                        -std::numeric_limits<float>::infinity()})
        DestroyObjectAfterDelay(id, delay);
    EXPECT_EQ(log.Entries().size(), 3u);
    EXPECT_EQ(Take(), "");
    EXPECT_EQ(RunFrame(), "");
    EXPECT_TRUE(Alive(id));
    EXPECT_TRUE(FirstScript(*hero)->GetEnabled());
    EXPECT_EQ(m_Calls->GetQueue().size(), 0u);
}

TEST_F(ScriptRequests, DestroyOfNothingOrOfAProtectedObjectChangesNothingButTheRefusal)
{
    DestroyObjectAfterDelay(0, 0.0f);
    DestroyObjectAfterDelay(-999999, 0.0f);
    DestroyObjectImmediateFromScript(nullptr);
    GameObject* kept = Node("kept");
    kept->SetHideFlags(kHideFlagDontAllowDestruction);
    const InstanceID id = kept->GetInstanceID();
    Take();
    LogEntryRecorder log;
    DestroyObjectAfterDelay(id, 2.0f);
    DestroyObjectImmediateFromScript(kept);
    ASSERT_EQ(log.Entries().size(), 2u);
    for (const RecordedLogEntry& entry : log.Entries())
    {
        EXPECT_EQ(entry.message, "Destroying object \"kept\" is not allowed at this time.");
        EXPECT_EQ(entry.instanceID, id);
    }
    EXPECT_EQ(m_Calls->GetQueue().size(), 0u);
    EXPECT_TRUE(Alive(id));

    GameObject* gone = Node("gone");
    const InstanceID goneID = gone->GetInstanceID();
    Take();
    DestroyObjectImmediateFromScript(gone);
    EXPECT_EQ(Take(), "gone-off");
    EXPECT_FALSE(Alive(goneID));
}

TEST_F(ScriptRequests, UnloadAssetRefusesSceneObjectsGameObjectsAndComponents)
{
    GameObject* hero = Node("hero");
    MonoBehaviour* script = FirstScript(*hero);
    LogEntryRecorder log;
    UnloadAssetFromScript(nullptr);
    UnloadAssetFromScript(hero);
    Object* const parts[] = {hero, script, hero->GetTransform()};
    for (Object* object : parts)
        object->SetIsPersistent(true);
    UnloadAssetFromScript(hero);
    UnloadAssetFromScript(script);
    UnloadAssetFromScript(hero->GetTransform());
    const std::string assetsOnly = "UnloadAsset can only be used on assets;";
    const std::string individualOnly = "UnloadAsset may only be used on individual assets and can not be used on "
                                       "GameObject's / Components or AssetBundles";
    ASSERT_EQ(log.Entries().size(), 4u);
    EXPECT_EQ(log.Entries()[0].message, assetsOnly);
    for (uint32_t i = 1; i < 4; ++i)
        EXPECT_EQ(log.Entries()[i].message, individualOnly) << i;
    EXPECT_EQ(log.Entries()[0].instanceID, hero->GetInstanceID());
    EXPECT_EQ(log.Entries()[2].instanceID, script->GetInstanceID());
    EXPECT_EQ(log.Entries()[0].mode, kLogModeError);
    EXPECT_TRUE(Alive(hero->GetInstanceID()));
    for (Object* object : parts)
        object->SetIsPersistent(false);

    // Any other persistent object is an asset, and goes.
    Object* asset = Object::Produce(&MonoScript::s_Type, 0, kLabelBaseObject, kCreateDefault);
    asset->SetIsPersistent(true);
    const InstanceID assetID = asset->GetInstanceID();
    UnloadAssetFromScript(asset);
    EXPECT_FALSE(Alive(assetID));
    EXPECT_EQ(log.Entries().size(), 4u);
}

namespace
{
constexpr int64_t kScriptLocalID = 1;
constexpr int64_t kAssetLocalID = 2;

void PutBytes(std::vector<uint8_t>& bytes, const void* value, size_t size)
{
    const auto* begin = static_cast<const uint8_t*>(value);
    bytes.insert(bytes.end(), begin, begin + size);
}
void PutReference(std::vector<uint8_t>& bytes, int32_t fileID, int64_t pathID)
{
    PutBytes(bytes, &fileID, 4);
    PutBytes(bytes, &pathID, 8);
}

// A file that holds the script asset of ServiceCases.Settings and one script object of it.
class ScriptAssetFiles : public ScriptRequests
{
protected:
    void SetUp() override
    {
        ScriptRequests::SetUp();
        CreateVirtualFileSystem();
        CreateAsyncReadManager();
        store = CreateObjectStore();
        InstallMonoScriptCacheBinding();
    }
    void TearDown() override
    {
        store->AwakePendingObjects();
        UninstallMonoScriptCacheBinding();
        dynamic_array<Object*> live(kLabelTempAlloc);
        Object::FindObjectsOfType(Object::s_Type, live, false);
        for (Object* object : live)
        {
            if (object->IsPersistent())
                DeleteObjectIgnoringStore(object);
        }
        DestroyObjectStore();
        DestroyAsyncReadManager();
        DestroyVirtualFileSystem();
        ScriptRequests::TearDown();
    }

    EngineString WriteAssetFile()
    {
        auto* script =
            static_cast<MonoScript*>(Object::Produce(&MonoScript::s_Type, 0, kLabelBaseObject, kCreateDefault));
        script->SetNames(EngineString("Settings"), EngineString("ServiceCases"),
                         EngineString(scriptworld::kScriptsAssembly));
        dynamic_array<uint8_t> scriptBytes(kLabelTempAlloc);
        EXPECT_TRUE(WriteObjectToMemory(*script, scriptBytes, 0));
        DeleteObjectIgnoringStore(script);

        // No game object, enabled, the script at (0, 1), a name.
        std::vector<uint8_t> asset;
        PutReference(asset, 0, 0);
        asset.insert(asset.end(), {1, 0, 0, 0});
        PutReference(asset, 0, kScriptLocalID);
        const uint32_t nameLength = 4;
        PutBytes(asset, &nameLength, 4);
        PutBytes(asset, "Tune", 4);

        AssetFileWriter writer;
        writer.AddType(MonoScript::kPersistentTypeID);
        writer.AddType(MonoBehaviour::kPersistentTypeID);
        writer.AddObject(kScriptLocalID, 0, std::vector<uint8_t>(scriptBytes.begin(), scriptBytes.end()));
        writer.AddObject(kAssetLocalID, 1, asset);
        const std::string path = scratch.Join("sharedassets0.assets");
        EXPECT_TRUE(writer.WriteToFile(path));
        return EngineString(path.c_str());
    }

    ScratchDirectory scratch;
    ObjectStore* store = nullptr;
};
} // namespace

TEST_F(ScriptAssetFiles, APersistentScriptableObjectUnloadsAfterItsDisableAndItsIdLoadsItAgain)
{
    const EngineString path = WriteAssetFile();
    ASSERT_FALSE(store->LoadFileCompletely(path));
    const InstanceID id = store->GetInstanceIDFromPathAndLocalID(path, kAssetLocalID);
    auto* asset = dynamic_cast<MonoBehaviour*>(IdToObject(id, false));
    ASSERT_NE(asset, nullptr);
    ASSERT_TRUE(asset->IsPersistent());
    ASSERT_EQ(asset->GetManagedClass(), ServiceClass("Settings"));
    MonoObject* instance = asset->GetInstance();
    ASSERT_NE(instance, nullptr);
    Take();

    UnloadAssetFromScript(asset);
    EXPECT_EQ(Take(), "settings-off");
    EXPECT_EQ(GetInstanceIdMap().Find(id), nullptr);
    // The old wrapper no longer reaches a native object.
    EXPECT_EQ(GetManagedObjectNativePointer(instance), nullptr);

    auto* reloaded = dynamic_cast<MonoBehaviour*>(InstanceIdToObjectWithLoad(id));
    ASSERT_NE(reloaded, nullptr);
    EXPECT_EQ(reloaded->GetInstanceID(), id);
    EXPECT_EQ(reloaded->GetManagedClass(), ServiceClass("Settings"));
    EXPECT_NE(reloaded->GetInstance(), nullptr);
}
