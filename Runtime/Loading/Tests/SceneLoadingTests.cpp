// Scene requests and loads from writer-made level and shared-assets files: the first scene, single and
// additive loads, held activation, a missing level file and the requests that name no scene.

#include "Runtime/Core/Logging/ConsoleStream.h"
#include "Runtime/Core/Registries/EngineCallbacks.h"
#include "Runtime/Core/Threads/SleepSeconds.h"
#include "Runtime/Loading/PreloadManager.h"
#include "Runtime/Loading/SceneLoading.h"
#include "Runtime/Loading/Tests/SceneTestSupport.h"
#include "Runtime/Loading/UnloadUnusedAssets.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/GameObjects/ManagerTable.h"
#include "Tests/Support/CoreLogCapture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

using namespace scenetest;

namespace
{
// Hooks that record what the loader asks of the player, around the library's own object unloading.
class RecordingHooks : public ISceneLoadHooks
{
public:
    void UnloadSceneObjects() override
    {
        calls.push_back("unload");
        UnloadSceneObjectsKeepingFlagged();
    }
    void PlayerAfterLevelLoad() override { calls.push_back("after"); }
    void ResetInputState() override { calls.push_back("input"); }
    void LevelWasLoaded() override { calls.push_back("time"); }
    std::vector<std::string> calls;
};

class SceneLoadingTest : public SceneTest
{
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        BuildUnscannedTypeSet();
        InstallSceneLoadHooks(&hooks);
        InterfaceSlot<IScriptBridge>::Set(&bridge);
        physics = Make<TestPhysicsManager>();
        SetManagerInTable(kPhysicsManagerSlot, physics);
        console = std::make_unique<ConsoleCapture>();
    }
    void TearDown() override
    {
        console.reset();
        InstallSceneLoadHooks(nullptr);
        InterfaceSlot<IScriptBridge>::Set(nullptr);
        SceneTest::TearDown();
    }

    struct LevelFiles
    {
        EngineString level;
        EngineString shared;
    };
    // A level with the root "<name>" (Transform 2, LevelListener 3, renderer 4 on the shared material),
    // the child "<name>Child", a NavMeshSettings (5), a PhysicsManager (6) and a texture (7); the shared
    // file holds the preload table (1), a material (2) and the preloaded texture (3).
    LevelFiles WriteLevel(const std::string& name)
    {
        AssetFileWriter level;
        const int32_t gameObjectType = level.AddType(kGameObjectTypeID);
        const int32_t transformType = level.AddType(kTransformTypeID);
        level.AddObject(1, gameObjectType, GameObjectBytes(name, {2, 3, 4}));
        level.AddObject(2, transformType, TransformBytes(1, {9}, 0));
        level.AddObject(3, level.AddType(kLevelListenerTypeID), ComponentBytes(1));
        level.AddObject(4, level.AddType(kRendererTypeID), RendererBytes(1, 0, 0));
        level.AddObject(5, level.AddType(kNavMeshSettingsTypeID), {});
        level.AddObject(6, level.AddType(kPhysicsManagerTypeID), {});
        level.AddObject(7, level.AddType(loadingtest::kTexture2DTypeID), StoredBytes().Int(7).bytes);
        level.AddObject(8, gameObjectType, GameObjectBytes(name + "Child", {9}));
        level.AddObject(9, transformType, TransformBytes(8, {}, 2));

        AssetFileWriter shared;
        shared.AddObject(1, shared.AddType(loadingtest::kPreloadDataTypeID),
                         StoredBytes().String("").Int(1).Local(3).Int(0).bytes);
        shared.AddObject(2, shared.AddType(kMaterialTypeID),
                         StoredBytes().String("SharedMaterial").Int(0).Long(0).bytes);
        shared.AddObject(3, shared.AddType(loadingtest::kTexture2DTypeID), StoredBytes().Int(3).bytes);
        return {Write(name + ".level", level), Write(name + ".assets", shared)};
    }
    ::Scene* Load(const LevelFiles& files, const char* path, int32_t buildIndex, LoadSceneMode mode)
    {
        return scenes->LoadScene(EngineString(path), files.level, files.shared, GUID(), buildIndex, mode);
    }
    ::Scene* LoadFirst(const LevelFiles& files)
    {
        scenes->CreateInitialScene();
        return Load(files, "Assets/First.velto", 0, kLoadSceneFirstScene);
    }
    static uint32_t CountLive(const TypeRecord& type)
    {
        dynamic_array<Object*> objects(kLabelTempAlloc);
        Object::FindObjectsOfType(type, objects, false);
        return objects.size();
    }
    static uint32_t CountLoadedScenes(SceneManager& manager)
    {
        uint32_t count = 0;
        for (uint32_t i = 0; i < manager.GetSceneCount(); ++i)
            count += manager.GetSceneAt(i)->IsLoaded() ? 1 : 0;
        return count;
    }

    RecordingHooks hooks;
    NotificationBridge bridge;
    TestPhysicsManager* physics = nullptr;
    std::unique_ptr<ConsoleCapture> console;
};
} // namespace

TEST_F(SceneLoadingTest, TheFirstSceneReplacesTheInitialSceneAndAwakesItsObjects)
{
    const LevelFiles files = WriteLevel("Hero");
    ::Scene* initial = scenes->CreateInitialScene();
    const InstanceID initialHandle = initial->GetHandle();
    ::Scene* first = Load(files, "Assets/First.velto", 0, kLoadSceneFirstScene);
    ASSERT_NE(first, nullptr);

    EXPECT_EQ(scenes->GetSceneCount(), 1u);
    EXPECT_EQ(scenes->GetSceneAt(0), first);
    EXPECT_EQ(scenes->GetSceneByHandle(initialHandle), nullptr) << "the initial scene is dropped";
    EXPECT_EQ(first->GetLoadingState(), kSceneLoaded);
    EXPECT_EQ(scenes->GetActiveScene(), first);
    EXPECT_EQ(first->GetName(), EngineString("First"));
    EXPECT_EQ(RootNames(*first), std::vector<std::string>{"Hero"});
    Transform* root = first->GetFirstRoot();
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->GetChildCount(), 1u);
    EXPECT_STREQ(root->GetChild(0)->GetGameObject().GetName(), "HeroChild");
    EXPECT_FALSE(root->IsPersistent()) << "scene objects are run-time objects";

    EXPECT_TRUE(LevelsLoaded().empty()) << "no OnLevelWasLoaded for the first scene";
    EXPECT_EQ(physics->awakeModes, std::vector<int32_t>{0});
    auto* navMesh = static_cast<TestNavMeshSettings*>(first->GetLevelManager(kNavMeshSettingsSlot));
    ASSERT_NE(navMesh, nullptr);
    EXPECT_EQ(navMesh->name, "") << "the level's own manager, not a default one";
    EXPECT_EQ(GetManagerFromTable(kNavMeshSettingsSlot), navMesh);
    EXPECT_EQ(CountLive(TestPhysicsManager::s_Type), 1u) << "a global manager in a level file is not loaded";
    EXPECT_TRUE(IsLive(IDOf(files.shared, 3))) << "the preloaded texture";
    EXPECT_EQ(CountLive(loadingtest::TestTexture::s_Type), 2u) << "the preloaded texture and the level's own";
    EXPECT_EQ(hooks.calls, (std::vector<std::string>{"unload", "input", "after", "time"}));
    ASSERT_FALSE(bridge.calls.empty());
    EXPECT_EQ(bridge.calls.back(),
              "SceneManagement.SceneManager.Internal_SceneLoaded 6:" + std::to_string(first->GetHandle()) + " 8:2");
}

TEST_F(SceneLoadingTest, ASingleLoadKeepsWhatDontDestroyOnLoadReachesAndNothingElse)
{
    LoadFirst(WriteLevel("Hero"));
    GameObject* keeper = MakeRoot("Keeper", {"TestRenderer"});
    auto* material = Make<TestMaterial>();
    static_cast<TestRenderer*>(keeper->GetComponentAtIndex(1))->material.SetInstanceID(material->GetInstanceID());
    ASSERT_TRUE(scenes->DontDestroyOnLoad(keeper));
    GameObject* doomed = MakeRoot("Doomed");
    const InstanceID doomedID = doomed->GetInstanceID();
    const InstanceID oldHero = scenes->GetActiveScene()->GetFirstRoot()->GetGameObject().GetInstanceID();
    console->text.clear();
    hooks.calls.clear();

    ::Scene* second = Load(WriteLevel("Villain"), "Assets/Second.velto", 1, kLoadSceneSingle);
    EXPECT_EQ(CountOf(console->text, "UnloadTime: "), 1u);
    EXPECT_EQ(CountOf(console->text, "unused Assets to reduce memory usage"), 1u) << "the collection queued behind";
    EXPECT_FALSE(IsLive(doomedID));
    EXPECT_FALSE(IsLive(oldHero));
    ASSERT_TRUE(IsLive(keeper->GetInstanceID()));
    EXPECT_TRUE(IsLive(material->GetInstanceID()));
    EXPECT_FALSE(keeper->IsMarkedToKeep());
    EXPECT_FALSE(material->IsMarkedToKeep());
    EXPECT_EQ(RootNames(scenes->GetDontDestroyOnLoadScene()), std::vector<std::string>{"Keeper"});
    EXPECT_EQ(scenes->GetSceneCount(), 1u);
    EXPECT_EQ(scenes->GetActiveScene(), second);
    EXPECT_EQ(RootNames(*second), std::vector<std::string>{"Villain"});
    EXPECT_EQ(LevelsLoaded(), std::vector<int32_t>{1});
}

TEST_F(SceneLoadingTest, AnAdditiveSceneStaysInactiveWithItsManagersOutOfTheTable)
{
    ::Scene* first = LoadFirst(WriteLevel("Hero"));
    Object* firstManager = first->GetLevelManager(kNavMeshSettingsSlot);
    ::Scene* extra = Load(WriteLevel("Extra"), "Assets/Extra.velto", 1, kLoadSceneAdditive);
    EXPECT_EQ(extra->GetLoadingState(), kSceneLoaded);
    EXPECT_EQ(scenes->GetActiveScene(), first);
    EXPECT_EQ(GetManagerFromTable(kNavMeshSettingsSlot), firstManager);
    EXPECT_NE(extra->GetLevelManager(kNavMeshSettingsSlot), firstManager);
    EXPECT_EQ(RootNames(*extra), std::vector<std::string>{"Extra"}) << "roots join the scene being integrated";
    EXPECT_EQ(RootNames(*first), std::vector<std::string>{"Hero"});
    EXPECT_TRUE(LevelsLoaded().empty());
    EXPECT_EQ(CountLoadedScenes(*scenes), 2u);
}

TEST_F(SceneLoadingTest, HeldActivationWaitsAtNineTenthsUntilAllowedOrForced)
{
    LoadFirst(WriteLevel("Hero"));
    const LevelFiles files = WriteLevel("Later");
    for (bool forceWithSyncLoad : {false, true})
    {
        ::Scene* scene = nullptr;
        SceneLoadOperation* operation =
            scenes->LoadSceneAsync(EngineString("Assets/Later.velto"), files.level, files.shared, GUID(), 1,
                                   kLoadSceneAdditive, false, &scene);
        ASSERT_NE(operation, nullptr);
        operation->SetAllowSceneActivation(false);
        for (int i = 0; i < 400 && operation->GetState() != PreloadOperation::kPerformed; ++i)
        {
            GetPreloadManager().UpdatePreloading();
            SleepSeconds(0.005);
        }
        for (int i = 0; i < 5; ++i)
            GetPreloadManager().UpdatePreloading();
        EXPECT_FLOAT_EQ(operation->GetProgress(), 0.9f);
        EXPECT_EQ(scene->GetLoadingState(), kSceneLoading);
        EXPECT_FALSE(operation->IsDone());
        if (forceWithSyncLoad)
        {
            Load(WriteLevel("Forcing"), "Assets/Forcing.velto", 2, kLoadSceneAdditive);
        }
        else
        {
            operation->SetAllowSceneActivation(true);
            for (int i = 0; i < 10 && !operation->IsDone(); ++i)
                GetPreloadManager().UpdatePreloading();
        }
        EXPECT_TRUE(operation->IsDone()) << "forced " << forceWithSyncLoad;
        EXPECT_EQ(scene->GetLoadingState(), kSceneLoaded);
        EXPECT_FLOAT_EQ(operation->GetProgress(), 1.0f);
        operation->Release();
    }
}

TEST_F(SceneLoadingTest, AMissingLevelFileGivesALoadedSceneWithDefaultManagers)
{
    LoadFirst(WriteLevel("Hero"));
    CoreLogCapture capture;
    const std::string missing = scratch.Join("nothing.level");
    LevelFiles files{EngineString(missing.c_str()), EngineString()};
    ::Scene* scene = Load(files, "Assets/Empty.velto", 3, kLoadSceneAdditive);
    EXPECT_TRUE(capture.Contains("Unknown error occurred while loading '" + missing + "'."));
    EXPECT_EQ(scene->GetLoadingState(), kSceneLoaded);
    EXPECT_EQ(scene->GetRootCount(), 0u);
    auto* navMesh = static_cast<TestNavMeshSettings*>(scene->GetLevelManager(kNavMeshSettingsSlot));
    ASSERT_NE(navMesh, nullptr);
    EXPECT_EQ(navMesh->name, "NavMeshSettings");
}

namespace
{
// Build settings whose level files are the test's files.
class ScratchBuildSettings : public loadingtest::FakeBuildSettings
{
public:
    EngineString GetLevelNameAt(int32_t index) const override
    {
        return index >= 0 && index < GetSceneCount() ? EngineString(levels[index].c_str()) : EngineString();
    }
    std::vector<std::string> levels;
};
} // namespace

TEST_F(SceneLoadingTest, RequestsThatNameNoSceneLogOneErrorAndMakeNoRecord)
{
    ScratchBuildSettings settings;
    settings.scenes = {"Assets/First.velto", "Assets/Second.velto"};
    settings.levels = {"level0", "level1"};
    scenes->CreateInitialScene();
    struct Case
    {
        const char* name;
        int32_t index;
        std::string message;
    };
    const std::string notAdded = "\nTo add a scene to the build settings use the menu File->Build Settings...";
    const Case cases[] = {
        {"", -1, "Cannot load scene: Invalid scene name (empty string) and invalid build index -1"},
        {"", -5, "Cannot load scene: Invalid scene name (empty string) and invalid build index -5"},
        {"", 2,
         "Scene with build index: 2 couldn't be loaded because it has not been added to the build settings." +
             notAdded},
        {"Nowhere", -1,
         "Scene 'Nowhere' couldn't be loaded because it has not been added to the build settings or the AssetBundle "
         "has not been loaded." +
             notAdded},
    };
    for (const Case& c : cases)
    {
        CoreLogCapture capture;
        EXPECT_EQ(LoadSceneAsyncNameIndex(*scenes, EngineString(c.name), c.index, false, false), nullptr);
        EXPECT_EQ(capture.Count(c.message), 1u) << c.message;
        EXPECT_EQ(scenes->GetSceneCount(), 1u);
        SceneLoadInfo info;
        EXPECT_FALSE(GetSceneLoadInfo(EngineString(c.name), c.index, info));
    }

    SceneLoadInfo info;
    ASSERT_TRUE(GetSceneLoadInfo(EngineString("Second"), -1, info));
    EXPECT_EQ(info.path, EngineString("Assets/Second.velto"));
    EXPECT_EQ(info.levelPath, EngineString("level1"));
    EXPECT_EQ(info.sharedAssetsPath, EngineString("sharedassets1.assets"));
    EXPECT_EQ(info.buildIndex, 1);
    ASSERT_TRUE(GetSceneLoadInfo(EngineString(), 0, info));
    EXPECT_EQ(info.path, EngineString("Assets/First.velto"));
    EXPECT_FALSE(IsSceneInLoadedAssetBundle(EngineString("Second")));
}

TEST_F(SceneLoadingTest, AScriptRequestQueuesALoadingSceneAndTheTimingCallbacksHearOfIt)
{
    ScratchBuildSettings settings;
    const LevelFiles files = WriteLevel("Hero");
    settings.scenes = {"Assets/First.velto"};
    settings.levels = {files.level.c_str()};
    scenes->CreateInitialScene();
    static std::vector<std::pair<int32_t, std::string>> s_Timings;
    s_Timings.clear();
    auto recordTimes = [](const SceneLoadTimes* times, const char* name)
    {
        s_Timings.emplace_back(times->buildIndex, name);
        EXPECT_GE(times->totalMs, 0.0f);
    };
    GetSceneLoadTimingCallbacks().Register(+recordTimes);
    SceneLoadOperation* operation = LoadSceneAsyncNameIndex(*scenes, EngineString("First"), -1, false, true);
    ASSERT_NE(operation, nullptr);
    EXPECT_TRUE(operation->MustCompleteImmediately());
    EXPECT_EQ(operation->GetScene()->GetLoadingState(), kSceneLoading);
    EXPECT_EQ(scenes->GetSceneCount(), 2u);
    EXPECT_EQ(scenes->GetLoadingSceneCount(), 1u);
    // Completing at once: the next update finishes every queued operation.
    GetPreloadManager().UpdatePreloading();
    GetSceneLoadTimingCallbacks().Unregister(+recordTimes);
    EXPECT_TRUE(operation->IsDone());
    EXPECT_EQ(scenes->GetLoadingSceneCount(), 0u);
    EXPECT_EQ(s_Timings, (std::vector<std::pair<int32_t, std::string>>{{0, "First"}}));
    EXPECT_EQ(LevelsLoaded(), std::vector<int32_t>{0});
    operation->Release();
}
