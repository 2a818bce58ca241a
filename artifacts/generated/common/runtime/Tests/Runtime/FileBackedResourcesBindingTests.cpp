// The Resources and SceneUtility bindings over files the game builder wrote: a resource table read from
// the global settings file with assets, a prefab and dependencies in the resources file, the built-in
// resources file, and a scene held by a loaded asset bundle beside three build scenes.

#include "Runtime/Files/Archive/ArchiveRedirectBackend.h"
#include "Runtime/Graphics/Mesh/MeshSetup.h"
#include "Runtime/Loading/AssetBundles/AssetBundleUnload.h"
#include "Runtime/Loading/BuiltinResources.h"
#include "Runtime/Loading/PreloadManager.h"
#include "Runtime/Loading/ResourceManager.h"
#include "Runtime/Loading/SceneLoading.h"
#include "Runtime/Loading/Tests/BundleTestSupport.h"
#include "Runtime/Mono/MonoAccess.h"
#include "Runtime/Mono/Tests/Support/LogEntryRecorder.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObjects/ManagerTable.h"
#include "Runtime/Objects/InstanceIdMap.h"
#include "Runtime/Objects/Registration/CoreClassTable.h"
#include "Runtime/Transform/RectTransform.h"
#include "Tests/Support/TestFiles.h"
#include "artifacts/generated/common/runtime/Tests/Support/BindingWorldTest.h"
#include "artifacts/generated/common/runtime/Tests/Support/BuiltGameFiles.h"

#include <string>

using namespace bindingtest;

namespace
{
const std::vector<std::string> kScenes = {"Assets/Scenes/Main.velto", "Assets/Scenes/Second.velto",
                                          "Assets/Levels/Third.velto"};

// Three build scenes; meshes, one depending on another; a prefab whose child alone has a RectTransform;
// a key stored with upper case; two built-in meshes.
const char* const kGame = R"({
    "executable": "Game",
    "scenes": [{"path": "Assets/Scenes/Main.velto", "objects": [{"name": "Root"}]},
               {"path": "Assets/Scenes/Second.velto"}, {"path": "Assets/Levels/Third.velto"}],
    "assets": [{"name": "Rock", "class": "Mesh", "dependencies": ["Pebble"]}, {"name": "Pebble", "class": "Mesh"},
               {"name": "Wood", "class": "Mesh"}],
    "prefabs": [{"name": "Crate", "objects": [{"name": "Crate"}, {"name": "Lid", "parent": "Crate", "rectTransform": true}]}],
    "resources": [{"path": "meshes/rock", "asset": "Rock"}, {"path": "Upper/Pebble", "asset": "Pebble"},
                  {"path": "meshes/wood", "asset": "Wood"}, {"path": "prefabs/crate", "asset": "Crate"}],
    "builtinResources": [{"name": "Cube.fbx", "class": "Mesh"}, {"name": "Sphere.fbx", "class": "Mesh"}]
})";

class FileBackedResourcesBindings : public BindingWorldTest
{
protected:
    void SetUp() override
    {
        // Meshes are the asset class with a managed class that this world can load.
        SetupMeshLibrary();
        BindingWorldTest::SetUp();
        const std::string data = BuildGameFiles(scratch.Path(), kGame, m_BuilderOutput);
        ASSERT_FALSE(data.empty()) << m_BuilderOutput;
        UseGameFiles(data);
        table = dynamic_cast<ResourceManager*>(LoadGlobalManager(kResourceManagerSlot));
        ASSERT_NE(table, nullptr);
        SetManagerInTable(kResourceManagerSlot, table);
    }
    void TearDown() override
    {
        if (GetBuiltinResources() != nullptr)
            GetBuiltinResources()->DestroyAllResources();
        DestroyBuiltinResources();
        UnloadAllAssetBundles(true);
        GetPreloadManager().WaitForAllOperations();
        DestroyArchiveRedirectBackend();
        BindingWorldTest::TearDown();
        InstallCoreClassRegistration("Mesh", nullptr, nullptr);
    }

    static std::string Run(const char* method, std::initializer_list<void*> arguments = {})
    {
        return RunScript("ResourcesCases", method, arguments);
    }
    static MonoString* Text(const char* text) { return CreateManagedString(text); }
    static void* Type(const char* which) { return RunScriptObject("ResourcesCases", which); }
    // The id the table holds for the key, 0 without one.
    InstanceID IdOf(const char* key) const
    {
        for (const ResourceContainerEntry& entry : table->GetAllResources())
        {
            if (entry.first == key)
                return entry.second.GetInstanceID();
        }
        return 0;
    }

    ScratchDirectory scratch;
    ResourceManager* table = nullptr;

private:
    std::string m_BuilderOutput;
};
} // namespace

TEST_F(FileBackedResourcesBindings, APrefabLoadsItsRootOrTheRootsOwnComponentNeverAChildsOne)
{
    EXPECT_EQ(Run("Load", {Text("Prefabs\\Crate"), Type("GameObjectType")}), "GameObject Crate");
    EXPECT_EQ(Run("Load", {Text("prefabs/crate"), Type("TransformType")}), "Transform Crate");
    // Only the child Lid has a RectTransform.
    EXPECT_EQ(Run("Load", {Text("prefabs/crate"), Type("RectTransformType")}), "null");
    EXPECT_EQ(Run("LoadAll", {Text("prefabs"), Type("RectTransformType")}), "Object []");
    auto* root = dynamic_cast<GameObject*>(GetInstanceIdMap().Find(IdOf("prefabs/crate")));
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(root->IsPersistent());
    auto* transform = static_cast<Transform*>(root->GetTransform());
    ASSERT_EQ(transform->GetChildrenInternal().size(), 1u);
    EXPECT_EQ(transform->GetChildrenInternal()[0]->GetType(), &RectTransform::s_Type) << "the child has one";
}

TEST_F(FileBackedResourcesBindings, ALoadBringsItsRecordedDependenciesAndAnUpperCaseKeyIsOnlyListed)
{
    const InstanceID rock = IdOf("meshes/rock");
    const InstanceID pebble = IdOf("Upper/Pebble");
    const InstanceID wood = IdOf("meshes/wood");
    ASSERT_NE(pebble, 0);
    ASSERT_EQ(GetInstanceIdMap().Find(pebble), nullptr) << "nothing of the resources file is loaded yet";
    // Meshes keep no name in their files: they are told apart by their ids.
    MonoObject* loaded = RunScriptObject("ResourcesCases", "LoadOf", {Text("Meshes/Rock"), Type("MeshType")});
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(GetManagedObjectNativePointer(loaded), GetInstanceIdMap().Find(rock));
    EXPECT_NE(GetInstanceIdMap().Find(pebble), nullptr) << "the dependency came with it";
    EXPECT_EQ(GetInstanceIdMap().Find(wood), nullptr);

    EXPECT_EQ(Run("Load", {Text("Upper/Pebble"), Type("ObjectType")}), "null");
    EXPECT_EQ(Run("Load", {Text("upper/pebble"), Type("ObjectType")}), "null");
    auto ids = [](std::initializer_list<InstanceID> list)
    {
        std::string text;
        for (InstanceID id : list)
            text += (text.empty() ? "" : ",") + std::to_string(id);
        return text;
    };
    EXPECT_EQ(RunScript("ResourcesCases", "LoadAllIds", {Text("UPPER"), Type("MeshType")}), ids({pebble}));
    EXPECT_EQ(RunScript("ResourcesCases", "LoadAllIds", {Text("meshes"), Type("GameObjectType")}), "");
    // Key order: "Upper/Pebble" sorts before the lower-case keys.
    EXPECT_EQ(RunScript("ResourcesCases", "LoadAllIds", {Text(""), Type("MeshType")}), ids({pebble, rock, wood}));
}

TEST_F(FileBackedResourcesBindings, AnUnloadedAssetIsFreedAndTheNextLoadReadsItAgain)
{
    MonoObject* wood = RunScriptObject("ResourcesCases", "LoadObject", {Text("meshes/wood")});
    ASSERT_NE(wood, nullptr);
    const InstanceID id = IdOf("meshes/wood");
    Object* loaded = GetInstanceIdMap().Find(id);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(GetManagedObjectNativePointer(wood), loaded);

    LogEntryRecorder log;
    EXPECT_EQ(Run("Unload", {wood}), "unloaded");
    EXPECT_TRUE(log.Entries().empty());
    EXPECT_EQ(GetInstanceIdMap().Find(id), nullptr);
    EXPECT_EQ(GetManagedObjectNativePointer(wood), nullptr) << "the script's wrapper lets go of the freed asset";
    EXPECT_EQ(Run("NameOf", {wood}), "NullReferenceException: ");

    MonoObject* again = RunScriptObject("ResourcesCases", "LoadOf", {Text("meshes/wood"), Type("MeshType")});
    ASSERT_NE(again, nullptr);
    Object* reloaded = GetInstanceIdMap().Find(id);
    ASSERT_NE(reloaded, nullptr) << "the id still names the asset's place in its file";
    EXPECT_EQ(GetManagedObjectNativePointer(again), reloaded);
    EXPECT_TRUE(reloaded->IsPersistent());

    // A game object and a component of the prefab are refused.
    MonoObject* crate = RunScriptObject("ResourcesCases", "LoadObject", {Text("prefabs/crate")});
    ASSERT_NE(crate, nullptr);
    EXPECT_EQ(Run("Unload", {crate}), "unloaded");
    MonoObject* transform = RunScriptObject("ResourcesCases", "LoadOf", {Text("prefabs/crate"), Type("TransformType")});
    ASSERT_NE(transform, nullptr);
    EXPECT_EQ(Run("Unload", {transform}), "unloaded");
    ASSERT_EQ(log.Entries().size(), 2u);
    for (const auto& entry : log.Entries())
        EXPECT_EQ(entry.message, "UnloadAsset may only be used on individual assets and can not be used on "
                                 "GameObject's / Components or AssetBundles");
    EXPECT_NE(GetInstanceIdMap().Find(IdOf("prefabs/crate")), nullptr);
}

TEST_F(FileBackedResourcesBindings, ABuiltinAssetIsFoundByItsExactNameAndExactClass)
{
    CreateBuiltinResources();
    GetBuiltinResources()->InitializeResources();
    const TypeRecord* mesh = FindTypeByName("Mesh");
    ASSERT_NE(mesh, nullptr);
    for (const char* name : {"Cube.fbx", "Sphere.fbx"})
    {
        MonoObject* found = RunScriptObject("ResourcesCases", "BuiltinObject", {Type("MeshType"), Text(name)});
        ASSERT_NE(found, nullptr) << name;
        Object* native = static_cast<Object*>(GetManagedObjectNativePointer(found));
        ASSERT_NE(native, nullptr);
        EXPECT_EQ(native->GetInstanceID(), GetBuiltinResources()->FindInstanceID(*mesh, name)) << name;
        EXPECT_EQ(native->GetType(), mesh);
    }
    struct Miss
    {
        const char* type;
        const char* name;
    };
    // A base class, another case, and an entry of the table the file does not hold.
    for (const Miss& miss :
         {Miss{"ObjectType", "Cube.fbx"}, Miss{"MeshType", "cube.fbx"}, Miss{"MeshType", "Quad.fbx"}})
    {
        LogEntryRecorder log;
        EXPECT_EQ(Run("Builtin", {Type(miss.type), Text(miss.name)}), "null") << miss.type << " " << miss.name;
        ASSERT_FALSE(log.Entries().empty()) << miss.name;
        EXPECT_EQ(log.Entries().back().message,
                  std::string("The resource ") + miss.name + " could not be loaded from the resource file!");
    }
}

TEST_F(FileBackedResourcesBindings, ASceneOfALoadedBundleResolvesWithBuildIndexMinusOne)
{
    DescribedBuildScenes settings(kScenes);
    auto index = [](const char* text)
    { return RunScript("SceneBindingCases", "IndexOf", {CreateManagedString(text)}); };
    EXPECT_EQ(index("second"), "1");
    EXPECT_EQ(index("Assets/Scenes/Second.velto"), "1");
    EXPECT_EQ(index("assets/levels/third"), "2");
    EXPECT_EQ(index("Castle"), "-1");

    loadingtest::BundleSpec spec;
    spec.firstFile = "BuildPlayer-Castle";
    spec.bundleName = "castle";
    spec.streamedScenes = true;
    spec.assets = {{"Assets/Bundled/Castle.velto", 2, 28, 0, {}}};
    const loadingtest::BuiltBundle built = loadingtest::BuildBundleArchive(spec);
    const std::string path = scratch.Join("castle.bundle");
    ASSERT_TRUE(WriteFileBytes(path, built.archive.data(), built.archive.size()));
    MonoObject* bundle = RunScriptObject("SceneBindingCases", "LoadBundle", {CreateManagedString(path.c_str())});
    ASSERT_NE(bundle, nullptr);
    // Found through the bundle (not missing): its path, and no build index.
    SceneLoadInfo info;
    ASSERT_TRUE(GetSceneLoadInfo(EngineString("Castle"), -1, info));
    EXPECT_STREQ(info.path.c_str(), "Assets/Bundled/Castle.velto");
    EXPECT_EQ(index("Castle"), "-1");
    EXPECT_EQ(index("second"), "1");
    EXPECT_EQ(RunScript("SceneBindingCases", "UnloadBundle", {bundle}), "Assets/Bundled/Castle.velto");
}
