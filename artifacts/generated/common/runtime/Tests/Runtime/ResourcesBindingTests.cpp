// The Resources bindings over a resource table of live game objects in slot 12: which entry a path and a
// type find, folders, the background request, the live objects of a type, built-in lookups that fail and
// the refusals and the unloading of UnloadAsset.

#include "Runtime/Loading/LoadObjectsOperation.h"
#include "Runtime/Loading/ResourceManager.h"
#include "Runtime/Mono/MonoAccess.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/Tests/Support/LogEntryRecorder.h"
#include "Runtime/Objects/GameObjects/ManagerTable.h"
#include "Runtime/Transform/Transform.h"
#include "artifacts/generated/common/runtime/Tests/Support/BindingWorldTest.h"

#include <string>

using namespace bindingtest;

namespace
{
class ResourcesBindings : public BindingWorldTest
{
protected:
    static std::string Run(const char* method, std::initializer_list<void*> arguments = {})
    {
        return RunScript("ResourcesCases", method, arguments);
    }
    static MonoString* Text(const char* text) { return text != nullptr ? CreateManagedString(text) : nullptr; }
    static void* Type(const char* which) { return RunScriptObject("ResourcesCases", which); }
    static Transform& TransformOf(GameObject& gameObject)
    {
        return *static_cast<Transform*>(gameObject.GetTransform());
    }

    // The table: "textures" and "textures/a", a key stored with upper case, two entries under "pair" (a
    // transform, then a game object), a prefab whose child alone has a Marker, one object under two keys.
    ResourceManager& FillTable()
    {
        ResourceManager* table = Produce<ResourceManager>();
        SetManagerInTable(kResourceManagerSlot, table);
        auto add = [table](const char* key, Object& object)
        { table->AddResource(EngineString(key), object.GetInstanceID()); };
        add("textures", *MakeGameObject("T1"));
        add("textures/a", *MakeGameObject("T2"));
        add("Upper/Key", *MakeGameObject("U"));
        add("pair", TransformOf(*MakeGameObject("P2")));
        add("pair", *MakeGameObject("P1"));
        GameObject* prefab = MakeGameObject("Prefab");
        GameObject* child = MakeGameObject("Child");
        TransformOf(*child).SetParent(&TransformOf(*prefab));
        AddScript(*child, "Marker");
        add("prefab", *prefab);
        GameObject* twice = MakeGameObject("D");
        add("dup/one", *twice);
        add("dup/two", *twice);
        return *table;
    }
};

struct LoadCase
{
    const char* path;
    const char* type;
    const char* expected;
};
} // namespace

TEST_F(ResourcesBindings, LoadLowersCaseAndTurnsBackslashesButChangesNothingElse)
{
    FillTable();
    for (const LoadCase& c :
         {LoadCase{"TEXTURES", "GameObjectType", "GameObject T1"},
          LoadCase{"Textures\\A", "GameObjectType", "GameObject T2"}, LoadCase{"Upper/Key", "ObjectType", "null"},
          LoadCase{"upper/key", "ObjectType", "null"}, LoadCase{"/textures", "ObjectType", "null"},
          LoadCase{"textures/", "ObjectType", "null"}, LoadCase{"textures.png", "ObjectType", "null"},
          LoadCase{"pair", "GameObjectType", "GameObject P1"}, LoadCase{"pair", "ObjectType", "Transform P2"},
          LoadCase{"prefab", "GameObjectType", "GameObject Prefab"},
          LoadCase{"prefab", "TransformType", "Transform Prefab"}, LoadCase{"prefab", "MarkerType", "null"},
          LoadCase{nullptr, "GameObjectType", "null"}, LoadCase{"textures", nullptr, "NullReferenceException: (null)"},
          LoadCase{nullptr, nullptr, "NullReferenceException: (null)"}})
        EXPECT_EQ(Run("Load", {Text(c.path), c.type != nullptr ? Type(c.type) : nullptr}), c.expected)
            << (c.path != nullptr ? c.path : "null") << " " << (c.type != nullptr ? c.type : "null");
}

TEST_F(ResourcesBindings, LoadAllTakesWholeFolderComponentsInKeyOrderAndKeepsDuplicates)
{
    FillTable();
    for (const LoadCase& c :
         {LoadCase{"tex", "GameObjectType", "Object []"},
          LoadCase{"textures", "GameObjectType", "Object [GameObject T1, GameObject T2]"},
          LoadCase{"textures/", "GameObjectType", "Object [GameObject T2]"},
          LoadCase{"TEXTURES\\", "GameObjectType", "Object [GameObject T2]"},
          LoadCase{"Textures", "GameObjectType", "Object [GameObject T1, GameObject T2]"},
          LoadCase{"upper", "ObjectType", "Object [GameObject U]"},
          LoadCase{"dup", "GameObjectType", "Object [GameObject D, GameObject D]"},
          LoadCase{"prefab", "TransformType", "Object [Transform Prefab]"},
          LoadCase{"", "ObjectType",
                   "Object [GameObject U, GameObject D, GameObject D, Transform P2, GameObject P1, GameObject Prefab, "
                   "GameObject T1, GameObject T2]"},
          LoadCase{nullptr, nullptr, "ArgumentException: Input path is null."},
          LoadCase{"", nullptr, "NullReferenceException: (null)"}})
        EXPECT_EQ(Run("LoadAll", {Text(c.path), c.type != nullptr ? Type(c.type) : nullptr}), c.expected)
            << (c.path != nullptr ? c.path : "null") << " " << (c.type != nullptr ? c.type : "null");
}

TEST_F(ResourcesBindings, WithoutAResourceTableNothingIsFound)
{
    ASSERT_EQ(GetResourceManager(), nullptr);
    EXPECT_EQ(Run("Load", {Text("textures"), Type("ObjectType")}), "null");
    EXPECT_EQ(Run("LoadAll", {Text(""), Type("ObjectType")}), "Object []");
    EXPECT_EQ(Run("LoadAsync", {Text("x\\y"), nullptr}), "True 1 'x\\y' null");
}

TEST_F(ResourcesBindings, ABackgroundRequestKeepsPathAndTypeAndIsDoneAtOnceWhenNothingMatches)
{
    FillTable();
    EXPECT_EQ(Run("LoadAsync", {Text("missing"), Type("GameObjectType")}), "True 1 'missing' GameObject");
    EXPECT_EQ(Run("LoadAsync", {Text("Upper/Key"), nullptr}), "True 1 'Upper/Key' null");
}

TEST_F(ResourcesBindings, EveryLiveObjectOfATypeInAscendingIdOrderHiddenOnesIncluded)
{
    LogEntryRecorder log;
    EXPECT_EQ(Run("FindAll", {nullptr}), "null");
    EXPECT_EQ(Run("FindAll", {Type("IntType")}), "null");
    ASSERT_EQ(log.Entries().size(), 2u);
    EXPECT_EQ(log.Entries()[0].message, "FindAllObjectsOfType: Invalid Type");
    EXPECT_EQ(log.Entries()[1].message,
              "FindAllObjectsOfType: The type has to be derived from VeltoEngine.Object. Type is Int32.");

    MakeGameObject("Older");
    GameObject* newer = MakeGameObject("Newer");
    newer->SetHideFlags(4);
    EXPECT_EQ(Run("FindAll", {Type("GameObjectType")}), "GameObject [Newer, Older]");
}

TEST_F(ResourcesBindings, BuiltinLookupsCheckTheNameAndLogAMiss)
{
    EXPECT_EQ(Run("Builtin", {Type("GameObjectType"), Text("")}), "ArgumentException: Invalid path");
    EXPECT_EQ(Run("Builtin", {Type("GameObjectType"), nullptr}), "ArgumentException: Invalid path");
    EXPECT_EQ(Run("Builtin", {nullptr, Text("Cube.fbx")}), "NullReferenceException: (null)");
    LogEntryRecorder log;
    EXPECT_EQ(Run("Builtin", {Type("StringType"), Text("Arial.ttf")}), "null");
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "The resource Arial.ttf could not be loaded from the resource file!");
    EXPECT_EQ(log.Entries()[0].kind, LogKind::Error);
}

TEST_F(ResourcesBindings, UnloadAssetRefusesSceneObjectsAndGameObjectsAndFreesAnAsset)
{
    GameObject* made = MakeGameObject("Made");
    LogEntryRecorder log;
    EXPECT_EQ(Run("Unload", {nullptr}), "unloaded");
    EXPECT_EQ(Run("Unload", {DestroyedWrapper(MakeGameObject("Gone"))}), "unloaded");
    EXPECT_TRUE(log.Entries().empty());

    EXPECT_EQ(Run("Unload", {WrapperOf(made)}), "unloaded");
    GameObject* prefab = MakeGameObject("Prefab");
    prefab->SetIsPersistent(true);
    TransformOf(*prefab).SetIsPersistent(true);
    EXPECT_EQ(Run("Unload", {WrapperOf(prefab)}), "unloaded");
    EXPECT_EQ(Run("Unload", {WrapperOf(&TransformOf(*prefab))}), "unloaded");
    ASSERT_EQ(log.Entries().size(), 3u);
    EXPECT_EQ(log.Entries()[0].message, "UnloadAsset can only be used on assets;");
    for (int i : {1, 2})
        EXPECT_EQ(log.Entries()[i].message, "UnloadAsset may only be used on individual assets and can not be used "
                                            "on GameObject's / Components or AssetBundles");
    prefab->SetIsPersistent(false);
    TransformOf(*prefab).SetIsPersistent(false);

    // An asset the script still holds: its wrapper lets go, so later calls raise instead of reading freed memory.
    MonoObject* asset = RunScriptObject("ResourcesCases", "NewAsset");
    ASSERT_NE(asset, nullptr);
    Object* native = static_cast<Object*>(GetManagedObjectNativePointer(asset));
    ASSERT_NE(native, nullptr);
    native->SetIsPersistent(true);
    EXPECT_EQ(Run("Unload", {asset}), "unloaded");
    EXPECT_EQ(GetManagedObjectNativePointer(asset), nullptr);
    EXPECT_EQ(Run("NameOf", {asset}), "NullReferenceException: ");
}
