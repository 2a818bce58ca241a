// The scene records and the scene manager over real game objects: lookups, the active scene and its
// changes, unloading (at once and queued), merging, "DontDestroyOnLoad" and the level managers.

#include "Runtime/Core/Registries/EngineCallbacks.h"
#include "Runtime/Loading/PreloadManager.h"
#include "Runtime/Loading/Tests/SceneTestSupport.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/GameObjects/ManagerTable.h"
#include "Runtime/Objects/GameObjects/ObjectDestruction.h"
#include "Runtime/Objects/IScriptBridge.h"
#include "Tests/Support/CoreLogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using namespace scenetest;

namespace
{
std::vector<std::pair<Scene*, Scene*>> s_ActiveChanges;
std::vector<int32_t> s_Unloaded;
std::vector<std::string> s_RootsAdded;

void RecordActiveChange(Scene* previous, Scene* next)
{
    s_ActiveChanges.emplace_back(previous, next);
}
void RecordUnloaded(int32_t handle)
{
    s_Unloaded.push_back(handle);
}
void RecordRootAdded(GameObject& gameObject)
{
    s_RootsAdded.push_back(gameObject.GetName());
}

class SceneManagerTest : public SceneTest
{
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        s_ActiveChanges.clear();
        s_Unloaded.clear();
        s_RootsAdded.clear();
        EngineCallbacks& callbacks = GetEngineCallbacks();
        callbacks.activeSceneChanged.Register(&RecordActiveChange);
        callbacks.sceneUnloaded.Register(&RecordUnloaded);
        callbacks.sceneRootAdded.Register(&RecordRootAdded);
    }
    void TearDown() override
    {
        EngineCallbacks& callbacks = GetEngineCallbacks();
        callbacks.activeSceneChanged.Unregister(&RecordActiveChange);
        callbacks.sceneUnloaded.Unregister(&RecordUnloaded);
        callbacks.sceneRootAdded.Unregister(&RecordRootAdded);
        SceneTest::TearDown();
    }
    // A Loaded scene of the path.
    Scene* MakeLoadedScene(const char* path)
    {
        Scene* scene = scenes->CreateScene();
        scene->SetPath(EngineString(path));
        return scene;
    }
};
} // namespace

TEST_F(SceneManagerTest, NamesIgnoreCaseButPathsDoNotAndHandlesFindTheDontDestroyOnLoadScene)
{
    Scene* level = MakeLoadedScene("Assets/Levels/Forest.velto");
    EXPECT_EQ(level->GetName(), EngineString("Forest"));
    struct Case
    {
        const char* text;
        bool byName;
        bool found;
    };
    const Case cases[] = {
        {"forest", true, true},
        {"FOREST", true, true},
        {"Assets/Levels/Forest", true, false},
        {"Assets/Levels/Forest.velto", false, true},
        {"assets/levels/forest.velto", false, false},
    };
    for (const Case& c : cases)
    {
        Scene* found = c.byName ? scenes->GetSceneByName(c.text) : scenes->GetSceneByPath(c.text);
        EXPECT_EQ(found, c.found ? level : nullptr) << c.text;
    }

    // A name with "/" in it: a request without one matches its last part, a request with one the whole.
    Scene* named = scenes->CreateScene();
    named->SetName(EngineString("Caves/Deep"));
    const Case namedCases[] = {
        {"deep", true, true},        {"CAVES/DEEP", true, true}, {"Caves", true, false},
        {"Other/Deep", true, false}, {"/Deep", true, false},     {"es/Deep", true, false},
    };
    for (const Case& c : namedCases)
        EXPECT_EQ(scenes->GetSceneByName(c.text), c.found ? named : nullptr) << c.text;

    Scene& dontDestroy = scenes->GetDontDestroyOnLoadScene();
    EXPECT_EQ(dontDestroy.GetName(), EngineString("DontDestroyOnLoad"));
    EXPECT_EQ(scenes->GetSceneByName("DontDestroyOnLoad"), nullptr) << "not in the list";
    EXPECT_EQ(scenes->GetSceneByHandle(dontDestroy.GetHandle()), &dontDestroy);
    EXPECT_NE(level->GetHandle(), dontDestroy.GetHandle());
    EXPECT_EQ(GetInstanceIdMap().Find(level->GetHandle()), nullptr) << "handles are never object ids";
}

TEST_F(SceneManagerTest, TheSceneCountHoldsEveryStateButNotDontDestroyOnLoad)
{
    Scene* first = scenes->CreateInitialScene();
    Scene* loading = scenes->CreateLoadingSceneRecord(EngineString("Assets/B.velto"), EngineString(), 1);
    loading->Release();
    loading->SetLoadingState(kSceneLoading);
    Scene* unloading = MakeLoadedScene("Assets/C.velto");
    unloading->SetLoadingState(kSceneUnloading);
    EXPECT_EQ(scenes->GetSceneCount(), 3u);
    EXPECT_EQ(scenes->GetSceneAt(0), first);
    EXPECT_EQ(scenes->GetSceneByBuildIndex(1), loading);

    // Only the Loading scene survives the release of a single-mode load, and only Loaded ones are reported.
    scenes->ReleaseLoadedScenes();
    EXPECT_EQ(scenes->GetSceneCount(), 1u);
    EXPECT_EQ(scenes->GetSceneAt(0), loading);
    ASSERT_EQ(s_Unloaded.size(), 1u);
    EXPECT_EQ(scenes->GetActiveScene(), nullptr);
}

TEST_F(SceneManagerTest, UnloadingTheLastLoadedSceneWarnsAndChangesNothing)
{
    Scene* only = scenes->CreateInitialScene();
    GameObject* root = MakeRoot("Keeper");
    CoreLogCapture capture;
    EXPECT_FALSE(scenes->UnloadScene(only));
    EXPECT_TRUE(
        capture.Contains("Unloading the last loaded scene (build index: -1), is not supported. Please use "
                         "SceneManager.LoadScene()/EditorSceneManager.OpenScene() to switch to another scene."));
    EXPECT_EQ(scenes->UnloadSceneAsync(only), nullptr);
    EXPECT_TRUE(only->IsLoaded());
    EXPECT_EQ(RootNames(*only), std::vector<std::string>{"Keeper"});
    EXPECT_EQ(TransformOf(root)->m_Scene, only);
}

TEST_F(SceneManagerTest, UnloadingTheActiveSceneActivatesTheEarliestOtherLoadedScene)
{
    Scene* a = MakeLoadedScene("Assets/A.velto");
    Scene* b = MakeLoadedScene("Assets/B.velto");
    Scene* c = MakeLoadedScene("Assets/C.velto");
    ASSERT_TRUE(scenes->SetActiveScene(c));
    MakeRoot("InC");
    const InstanceID handle = c->GetHandle();
    s_ActiveChanges.clear();
    s_RootsAdded.clear();

    EXPECT_TRUE(scenes->UnloadScene(c));
    ASSERT_EQ(s_ActiveChanges.size(), 1u);
    EXPECT_EQ(s_ActiveChanges[0].second, a);
    EXPECT_EQ(scenes->GetActiveScene(), a);
    EXPECT_EQ(s_Unloaded, std::vector<int32_t>{handle});
    EXPECT_EQ(scenes->GetSceneCount(), 2u);
    EXPECT_EQ(scenes->GetSceneByHandle(handle), nullptr);
    EXPECT_FALSE(scenes->SetActiveScene(a)) << "already active";
    EXPECT_TRUE(scenes->SetActiveScene(b));
}

TEST_F(SceneManagerTest, AQueuedUnloadOfASceneAlreadyRemovedStillCompletes)
{
    scenes->CreateInitialScene();
    Scene* extra = MakeLoadedScene("Assets/Extra.velto");
    MakeRoot("Doomed");
    SceneUnloadOperation* operation = scenes->UnloadSceneAsync(extra);
    ASSERT_NE(operation, nullptr);
    EXPECT_EQ(extra->GetLoadingState(), kSceneUnloading);
    EXPECT_FLOAT_EQ(operation->GetProgress(), 0.0f);
    // Removed before the operation integrates, as a synchronous unload would.
    extra->SetLoadingState(kSceneLoaded);
    EXPECT_TRUE(scenes->UnloadScene(extra));
    GetPreloadManager().WaitForAllOperations();
    EXPECT_TRUE(operation->IsDone());
    EXPECT_FLOAT_EQ(operation->GetProgress(), 1.0f);
    EXPECT_EQ(operation->GetSceneHandle(), 0);
    EXPECT_EQ(scenes->GetSceneCount(), 1u);
    operation->Release();
}

TEST_F(SceneManagerTest, AQueuedUnloadDestroysTheSceneWhenItIntegrates)
{
    Scene* first = scenes->CreateInitialScene();
    Scene* extra = MakeLoadedScene("Assets/Extra.velto");
    ASSERT_TRUE(scenes->SetActiveScene(extra));
    GameObject* doomed = MakeRoot("Doomed");
    const InstanceID id = doomed->GetInstanceID();
    SceneUnloadOperation* operation = scenes->UnloadSceneAsync(extra);
    ASSERT_NE(operation, nullptr);
    EXPECT_TRUE(IsLive(id)) << "nothing happens before the integration";
    GetPreloadManager().WaitForAllOperations();
    EXPECT_FALSE(IsLive(id));
    EXPECT_EQ(scenes->GetActiveScene(), first);
    EXPECT_EQ(scenes->GetSceneCount(), 1u);
    operation->Release();
}

TEST_F(SceneManagerTest, DontDestroyOnLoadTakesRootsOnly)
{
    scenes->CreateInitialScene();
    GameObject* root = MakeRoot("Root", {"LevelListener"});
    GameObject* child = MakeChild(*root, "Child");
    TestMaterial* asset = Make<TestMaterial>();
    CoreLogCapture capture;

    EXPECT_FALSE(scenes->DontDestroyOnLoad(child));
    EXPECT_TRUE(
        capture.Contains("DontDestroyOnLoad only work for root GameObjects or components on root GameObjects."));
    capture.Clear();
    EXPECT_FALSE(scenes->DontDestroyOnLoad(asset));
    EXPECT_TRUE(capture.Lines().empty()) << "an asset is refused silently";

    // A component stands for its game object.
    EXPECT_TRUE(scenes->DontDestroyOnLoad(root->GetComponentAtIndex(1)));
    Scene& dontDestroy = scenes->GetDontDestroyOnLoadScene();
    EXPECT_EQ(RootNames(dontDestroy), std::vector<std::string>{"Root"});
    EXPECT_EQ(scenes->GetScene(*TransformOf(child)), &dontDestroy);
    EXPECT_TRUE(RootNames(*scenes->GetSceneAt(0)).empty());
}

TEST_F(SceneManagerTest, AddingARootTwiceChangesNothingAndReportsTheFirstTime)
{
    Scene* first = scenes->CreateInitialScene();
    GameObject* root = MakeRoot("Root");
    Scene* other = MakeLoadedScene("Assets/Other.velto");
    EXPECT_EQ(s_RootsAdded, std::vector<std::string>{"Root"});
    scenes->AddSceneRoot(*other, *TransformOf(root));
    EXPECT_EQ(TransformOf(root)->m_Scene, first);
    EXPECT_TRUE(RootNames(*other).empty());
    EXPECT_EQ(s_RootsAdded.size(), 1u);
}

TEST_F(SceneManagerTest, MergingMovesTheRootsInOrderAndUnloadsTheSource)
{
    Scene* destination = scenes->CreateInitialScene();
    MakeRoot("D1");
    Scene* source = MakeLoadedScene("Assets/Source.velto");
    ASSERT_TRUE(scenes->SetActiveScene(source));
    MakeRoot("S1");
    MakeRoot("S2");
    scenes->MergeScenes(source, destination);
    EXPECT_EQ(RootNames(*destination), (std::vector<std::string>{"D1", "S1", "S2"}));
    EXPECT_EQ(scenes->GetSceneCount(), 1u);
    EXPECT_EQ(scenes->GetActiveScene(), destination);
    EXPECT_EQ(TransformOf(scenes->GetSceneAt(0)->GetFirstRoot()->GetGameObjectPtr())->m_Scene, destination);
}

TEST_F(SceneManagerTest, ARootThatRefusesDestructionDoesNotStallTheUnload)
{
    scenes->CreateInitialScene();
    Scene* extra = MakeLoadedScene("Assets/Extra.velto");
    ASSERT_TRUE(scenes->SetActiveScene(extra));
    GameObject* stubborn = MakeRoot("Stubborn");
    MakeRoot("Plain");
    // Immediate destruction refused while the flag is set: the loop must still end.
    const uint32_t previous = SetDisallowedOperationFlags(kDisallowImmediateDestruction);
    CoreLogCapture capture;
    extra->DestroyRootGameObjects();
    SetDisallowedOperationFlags(previous);
    EXPECT_EQ(extra->GetRootCount(), 0u);
    EXPECT_TRUE(IsLive(stubborn->GetInstanceID()));
    EXPECT_EQ(TransformOf(stubborn)->m_Scene, nullptr);
}

TEST_F(SceneManagerTest, EveryLevelManagerSlotWithAClassGetsADefaultNamedAfterIt)
{
    Scene* scene = scenes->CreateInitialScene();
    auto* navMesh = static_cast<TestNavMeshSettings*>(scene->GetLevelManager(kNavMeshSettingsSlot));
    auto* occlusion = static_cast<TestOcclusionSettings*>(scene->GetLevelManager(kOcclusionCullingSettingsSlot));
    ASSERT_NE(navMesh, nullptr);
    ASSERT_NE(occlusion, nullptr);
    EXPECT_EQ(navMesh->name, "NavMeshSettings");
    EXPECT_EQ(occlusion->name, "OcclusionCullingSettings");
    EXPECT_EQ(navMesh->awakeModes, std::vector<int32_t>{0});
    EXPECT_EQ(scene->GetLevelManager(kRenderSettingsSlot), nullptr) << "a row without a factory gets none";
    EXPECT_TRUE(scene->IsLevelManager(navMesh));
    EXPECT_TRUE(scene->IsLevelManager(nullptr)) << "null matches an empty slot";
    // The active scene's managers are the table's.
    EXPECT_EQ(GetManagerFromTable(kNavMeshSettingsSlot), navMesh);

    Scene* second = MakeLoadedScene("Assets/Second.velto");
    EXPECT_EQ(GetManagerFromTable(kNavMeshSettingsSlot), navMesh) << "not active yet";
    ASSERT_TRUE(scenes->SetActiveScene(second));
    EXPECT_EQ(GetManagerFromTable(kNavMeshSettingsSlot), second->GetLevelManager(kNavMeshSettingsSlot));
    const InstanceID oldManager = navMesh->GetInstanceID();
    EXPECT_TRUE(scenes->UnloadScene(scene));
    EXPECT_FALSE(IsLive(oldManager));
}

TEST_F(SceneManagerTest, ScriptsHearOfUnloadsAndActiveSceneChangesWithSceneHandles)
{
    NotificationBridge bridge;
    InterfaceSlot<IScriptBridge>::Set(&bridge);
    Scene* first = scenes->CreateInitialScene();
    const std::string firstHandle = std::to_string(first->GetHandle());
    Scene* second = MakeLoadedScene("Assets/Second.velto");
    const std::string secondHandle = std::to_string(second->GetHandle());
    EXPECT_TRUE(scenes->UnloadScene(first));
    InterfaceSlot<IScriptBridge>::Set(nullptr);

    // Scenes go as 4-byte structs (kind 6): the previous scene is 0 when there was none.
    const std::vector<std::string> expected = {
        "SceneManagement.SceneManager.Internal_ActiveSceneChanged 6:0 6:" + firstHandle,
        "SceneManagement.SceneManager.Internal_ActiveSceneChanged 6:" + firstHandle + " 6:" + secondHandle,
        "SceneManagement.SceneManager.Internal_SceneUnloaded 6:" + firstHandle,
    };
    EXPECT_EQ(bridge.calls, expected);
}
