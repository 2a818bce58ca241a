// The scene bindings over the world's scene manager (its empty first scene active) and build settings of
// three scenes: handles that name no scene, the "DontDestroyOnLoad" scene, created scenes, lookups,
// loads that resolve nothing, unloads, merges, moves, root lists and the build-index conversions.

#include "Runtime/Core/Registries/InterfaceSlot.h"
#include "Runtime/Core/Text/StringUtility.h"
#include "Runtime/Loading/IBuildSettings.h"
#include "Runtime/Loading/SceneManager.h"
#include "Runtime/Mono/MonoAccess.h"
#include "Runtime/Mono/Tests/Support/LogEntryRecorder.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Transform/Transform.h"
#include "artifacts/generated/common/runtime/Tests/Support/BindingWorldTest.h"

#include <string>
#include <vector>

using namespace bindingtest;

namespace
{
constexpr const char* kZeroGUID = "00000000000000000000000000000000";

// Three build scenes; names and paths match as the player's build settings match them.
class ThreeSceneBuildSettings : public IBuildSettings
{
public:
    int32_t GetSceneCount() const override { return int32_t(m_Paths.size()); }
    EngineString GetScenePathAt(int32_t index) const override
    {
        return uint32_t(index) < m_Paths.size() ? EngineString(m_Paths[index].c_str()) : EngineString();
    }
    EngineString GetLevelNameAt(int32_t index) const override
    {
        return uint32_t(index) < m_Paths.size() ? EngineString(("level" + std::to_string(index)).c_str())
                                                : EngineString();
    }
    int32_t FindSceneIndex(const EngineString& nameOrPath) const override
    {
        const std::string text = nameOrPath.c_str();
        for (size_t i = 0; i < m_Paths.size(); ++i)
        {
            const std::string& path = m_Paths[i];
            const std::string file = path.substr(path.rfind('/') + 1);
            const std::string name = file.substr(0, file.rfind('.'));
            if (CompareCaseInsensitive(text.c_str(),
                                       text.find('/') == std::string::npos ? name.c_str() : path.c_str()) == 0)
                return int32_t(i);
        }
        return -1;
    }
    EngineString FindScenePath(const EngineString& nameOrPath) const override
    {
        std::string path = nameOrPath.c_str();
        if (CompareCaseInsensitiveN(path.c_str(), "Assets/", 7) != 0)
            path = "Assets/" + path;
        if (path.size() < 6 || CompareCaseInsensitive(path.c_str() + path.size() - 6, ".velto") != 0)
            path += ".velto";
        return EngineString(path.c_str());
    }
    const RuntimeClassHashes& runtimeClassHashes() const override { return m_ClassHashes; }
    const ScriptHashes& scriptHashes() const override { return m_ScriptHashes; }

private:
    std::vector<std::string> m_Paths = {"Assets/Scenes/Main.velto", "Assets/Scenes/Second.velto",
                                        "Assets/Levels/Third.velto"};
    RuntimeClassHashes m_ClassHashes;
    ScriptHashes m_ScriptHashes;
};

class SceneBindings : public BindingWorldTest
{
protected:
    void SetUp() override
    {
        BindingWorldTest::SetUp();
        InterfaceSlot<IBuildSettings>::Set(&m_Settings);
    }
    void TearDown() override
    {
        InterfaceSlot<IBuildSettings>::Set(nullptr);
        BindingWorldTest::TearDown();
    }

    static std::string Run(const char* method, std::initializer_list<void*> arguments = {})
    {
        return RunScript("SceneBindingCases", method, arguments);
    }
    static std::string Describe(int32_t handle) { return Run("Describe", {&handle}); }
    static MonoString* Text(const char* text) { return text != nullptr ? CreateManagedString(text) : nullptr; }
    static std::string Handle(const ::Scene* scene) { return std::to_string(scene->GetHandle()); }
    static SceneManager& Manager() { return *GetSceneManager(); }
    static ::Scene* First() { return Manager().GetSceneAt(0); }
    static Transform& TransformOf(GameObject& gameObject)
    {
        return *static_cast<Transform*>(gameObject.GetTransform());
    }

private:
    ThreeSceneBuildSettings m_Settings;
};
} // namespace

TEST_F(SceneBindings, AHandleThatNamesNoSceneAnswersAsNoScene)
{
    ::Scene* created = Manager().CreateScene();
    int32_t gone = created->GetHandle();
    ASSERT_TRUE(Manager().UnloadScene(created));
    const std::string none = std::string("False null null ") + kZeroGUID + " False 0 -1 0 False";
    for (int32_t handle : {0, gone, -7})
    {
        EXPECT_EQ(Describe(handle), none) << handle;
        EXPECT_EQ(Run("Rename", {&handle, Text("x")}), "null") << handle;
    }
    // The first scene: loaded, no path and no name; the dirty flag stays false.
    EXPECT_EQ(Describe(First()->GetHandle()), std::string("True '' '' ") + kZeroGUID + " True 2 -1 0 False");
}

TEST_F(SceneBindings, TheDontDestroyOnLoadSceneResolvesButIsNeitherCountedNorFound)
{
    int32_t handle = Manager().GetDontDestroyOnLoadScene().GetHandle();
    EXPECT_EQ(Describe(handle),
              std::string("True 'DontDestroyOnLoad' 'DontDestroyOnLoad' ") + kZeroGUID + " True 2 -1 0 False");
    EXPECT_EQ(Run("Rename", {&handle, Text("Other")}),
              "InvalidOperationException: Setting a name on a saved scene is not allowed (the filename is used as "
              "name). Scene: 'DontDestroyOnLoad'");
    EXPECT_EQ(Run("Count"), "1 3");
    int32_t one = 1;
    EXPECT_EQ(Run("At", {&one}), "IndexOutOfRangeException: Scene index \"1\" is out of range.");
    EXPECT_EQ(Run("ByName", {Text("dontdestroyonload")}), "0");
    EXPECT_EQ(Run("ByPath", {Text("DontDestroyOnLoad")}), "0");
    LogEntryRecorder log;
    EXPECT_EQ(Run("Unload", {&handle}), "False");
    EXPECT_TRUE(log.Entries().empty());
}

TEST_F(SceneBindings, ACreatedSceneIsLoadedLastWithoutPathAndTakesItsName)
{
    const std::string handle = Run("Create", {Text("Extra")});
    int32_t value = std::stoi(handle);
    EXPECT_EQ(Describe(value), std::string("True '' 'Extra' ") + kZeroGUID + " True 2 -1 0 False");
    int32_t last = 1;
    EXPECT_EQ(Run("At", {&last}), handle);
    EXPECT_EQ(Run("Rename", {&value, Text("Renamed")}), "'Renamed'");
    EXPECT_EQ(Run("ByName", {Text("RENAMED")}), handle);

    EXPECT_EQ(Run("Create", {Text("rEnAmEd")}), "ArgumentException: Scene with name \"rEnAmEd\" already exists");
    EXPECT_EQ(Run("Create", {Text("")}), "ArgumentException: The input scene name cannot be empty");
    EXPECT_EQ(Run("Create", {nullptr}), "ArgumentNullException The input scene name cannot be null");
    EXPECT_EQ(Run("Count"), "2 3");

    // A name without "/" is matched against the part after a scene name's last "/".
    const std::string nested = Run("Create", {Text("Caves/Deep")});
    EXPECT_EQ(Run("ByName", {Text("DEEP")}), nested);
    EXPECT_EQ(Run("ByName", {Text("caves/deep")}), nested);
    EXPECT_EQ(Run("ByName", {Text("Other/Deep")}), "0");
    EXPECT_EQ(Run("Create", {Text("deep")}), "ArgumentException: Scene with name \"deep\" already exists");
}

TEST_F(SceneBindings, LookupsByPathCountCaseByNameAndBuildIndexNot)
{
    ::Scene* scene = Manager().CreateLoadingSceneRecord(EngineString("Assets/Scenes/Second.velto"),
                                                        EngineString("sharedassets1.assets"), 1);
    EXPECT_EQ(Run("ByPath", {Text("Assets/Scenes/Second.velto")}), Handle(scene));
    EXPECT_EQ(Run("ByPath", {Text("assets/scenes/second.velto")}), "0");
    EXPECT_EQ(Run("ByName", {Text("SECOND")}), Handle(scene));
    int32_t loaded = 1;
    int32_t notLoaded = 2;
    int32_t negative = -1;
    int32_t beyond = 3;
    EXPECT_EQ(Run("ByBuildIndex", {&loaded}), Handle(scene));
    EXPECT_EQ(Run("ByBuildIndex", {&notLoaded}), "0");
    const std::string invalid = "ArgumentException: GetSceneByBuildIndex: Invalid build index: %d\nTo add a scene to "
                                "the build settings use the menu File->Build Settings...";
    EXPECT_EQ(Run("ByBuildIndex", {&negative}),
              invalid.substr(0, invalid.find('%')) + "-1" + invalid.substr(invalid.find('%') + 2));
    EXPECT_EQ(Run("ByBuildIndex", {&beyond}),
              invalid.substr(0, invalid.find('%')) + "3" + invalid.substr(invalid.find('%') + 2));
    scene->Release();
}

TEST_F(SceneBindings, LoadsThatResolveNoSceneLogTheirErrorAndGiveNull)
{
    struct Case
    {
        const char* name;
        int32_t index;
        const char* message;
    };
    const std::string settingsHint = "\nTo add a scene to the build settings use the menu File->Build Settings...";
    for (const Case& c :
         {Case{"", 3,
               "Scene with build index: 3 couldn't be loaded because it has not been added to the build "
               "settings."},
          Case{"Nowhere", -1,
               "Scene 'Nowhere' couldn't be loaded because it has not been added to the build "
               "settings or the AssetBundle has not been loaded."},
          Case{"", -1, "Cannot load scene: Invalid scene name (empty string) and invalid build index -1"}})
    {
        LogEntryRecorder log;
        int32_t index = c.index;
        EXPECT_EQ(Run("Load", {Text(c.name), &index}), "null") << c.message;
        ASSERT_EQ(log.Entries().size(), 1u) << c.message;
        const std::string expected = std::string(c.message) + (c.index == -1 && *c.name == 0 ? "" : settingsHint);
        EXPECT_EQ(log.Entries()[0].message, expected);
        EXPECT_EQ(log.Entries()[0].kind, LogKind::Error);
    }
    EXPECT_EQ(Run("Count"), "1 3");
}

TEST_F(SceneBindings, TheOnlyLoadedSceneIsNotUnloadedAndTheWarningNamesIt)
{
    int32_t first = First()->GetHandle();
    const std::string warning = "Unloading the last loaded scene (build index: -1), is not supported. Please use "
                                "SceneManager.LoadScene()/EditorSceneManager.OpenScene() to switch to another scene.";
    {
        LogEntryRecorder log;
        EXPECT_EQ(Run("UnloadAsync", {&first}), "null");
        ASSERT_EQ(log.Entries().size(), 1u);
        EXPECT_EQ(log.Entries()[0].message, warning);
        EXPECT_EQ(log.Entries()[0].kind, LogKind::Warning);
    }
    ManagedBool now = 1;
    int32_t byName = -1;
    LogEntryRecorder log;
    EXPECT_EQ(Run("UnloadByNameIndex", {Text(""), &byName, &now}), "null False");
    EXPECT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(Run("Count"), "1 3");
    int32_t none = 0;
    EXPECT_EQ(Run("UnloadAsync", {&none}), "ArgumentException: Scene to unload is invalid");
}

TEST_F(SceneBindings, UnloadingByNameOrIndexAndTheCallbackGuardOfTheImmediateOne)
{
    ::Scene* second = Manager().CreateLoadingSceneRecord(EngineString("Assets/Scenes/Second.velto"),
                                                         EngineString("sharedassets1.assets"), 1);
    second->SetLoadingState(kSceneLoaded);
    ::Scene* third = Manager().CreateLoadingSceneRecord(EngineString("Assets/Levels/Third.velto"),
                                                        EngineString("sharedassets2.assets"), 2);
    third->SetLoadingState(kSceneLoaded);
    ManagedBool now = 1;
    ManagedBool later = 0;
    int32_t byName = -1;
    int32_t index = 2;
    // The immediate unload refuses inside physics callbacks, before it looks anything up.
    const uint32_t saved = SetDisallowedOperationFlags(kDisallowImmediateDestruction);
    EXPECT_EQ(Run("UnloadByNameIndex", {Text("Nowhere"), &byName, &now}),
              "InvalidOperationException: Scene cannot be unloaded synchronous during physics callbacks, use "
              "UnloadSceneAsync(...)");
    int32_t thirdHandle = third->GetHandle();
    EXPECT_EQ(Run("Unload", {&thirdHandle}), "True");
    SetDisallowedOperationFlags(saved);
    EXPECT_EQ(Run("Count"), "2 3");

    // With a build index the name is ignored; with -1 a name holding "/" is completed to a path.
    EXPECT_EQ(Run("UnloadByNameIndex", {Text("Second"), &index, &now}),
              "ArgumentException: Scene to unload is invalid");
    EXPECT_EQ(Run("UnloadByNameIndex", {Text("scenes/second"), &byName, &now}),
              "ArgumentException: Scene to unload is invalid");
    EXPECT_EQ(Run("UnloadByNameIndex", {Text("Scenes/Second"), &byName, &later}), "AsyncOperation True");
    EXPECT_EQ(second->GetLoadingState(), kSceneUnloading);
    second->Release();
}

TEST_F(SceneBindings, MergingChecksTheDestinationFirstAndMergesRootsOnce)
{
    int32_t first = First()->GetHandle();
    int32_t none = 0;
    ::Scene* loading = Manager().CreateLoadingSceneRecord(EngineString("Assets/Scenes/Main.velto"),
                                                          EngineString("sharedassets0.assets"), 0);
    int32_t loadingHandle = loading->GetHandle();
    EXPECT_EQ(Run("Merge", {&none, &none}), "ArgumentException: DestinationScene is invalid");
    EXPECT_EQ(Run("Merge", {&none, &loadingHandle}), "ArgumentException: Destination scene is not loaded");
    EXPECT_EQ(Run("Merge", {&none, &first}), "ArgumentException: Source scene is invalid");
    EXPECT_EQ(Run("Merge", {&loadingHandle, &first}), "ArgumentException: Source scene is not loaded");

    MakeGameObject("A");
    EXPECT_EQ(Run("Merge", {&first, &first}), "merged");
    EXPECT_EQ(First()->GetRootCount(), 1u);
    EXPECT_EQ(Run("Count"), "2 3");

    int32_t created = std::stoi(Run("Create", {Text("Target")}));
    EXPECT_EQ(Run("Merge", {&first, &created}), "merged");
    EXPECT_EQ(Run("Roots", {&created}), "A");
    EXPECT_EQ(Describe(first).substr(0, 5), "False");
    loading->Release();
}

TEST_F(SceneBindings, MovingARootChecksTheSceneFirstAcceptsALoadingSceneAndRefusesChildren)
{
    int32_t first = First()->GetHandle();
    int32_t none = 0;
    EXPECT_EQ(Run("Move", {nullptr, &none}), "ArgumentException: Destination scene is not valid");
    EXPECT_EQ(Run("Move", {nullptr, &first}), "NullReferenceException: ");

    GameObject* a = MakeGameObject("A");
    GameObject* b = MakeGameObject("B");
    GameObject* child = MakeGameObject("Child");
    TransformOf(*child).SetParent(&TransformOf(*b));
    EXPECT_EQ(Run("Move", {WrapperOf(child), &first}), "ArgumentException: Gameobject is not a root in a scene");
    EXPECT_EQ(Run("Roots", {&first}), "A,B");
    EXPECT_EQ(Run("Move", {WrapperOf(a), &first}), "moved");
    EXPECT_EQ(Run("Roots", {&first}), "B,A");

    ::Scene* loading = Manager().CreateLoadingSceneRecord(EngineString("Assets/Scenes/Main.velto"),
                                                          EngineString("sharedassets0.assets"), 0);
    loading->SetLoadingState(kSceneLoading);
    int32_t loadingHandle = loading->GetHandle();
    EXPECT_EQ(Run("Move", {WrapperOf(b), &loadingHandle}), "moved");
    EXPECT_EQ(loading->GetRootCount(), 1u);
    loading->SetLoadingState(kSceneNotLoaded);
    EXPECT_EQ(Run("Move", {WrapperOf(a), &loadingHandle}), "ArgumentException: Destination scene is not loaded");
    Manager().RemoveSceneRoot(TransformOf(*b));
    loading->Release();
}

TEST_F(SceneBindings, RootListsAreFilledWithCountAndVersionAndAShortArrayIsReplaced)
{
    int32_t first = First()->GetHandle();
    MonoObject* list = RunScriptObject("SceneBindingCases", "EmptyGameObjectList");
    ASSERT_NE(list, nullptr);
    // No roots yet: the version still goes up.
    EXPECT_EQ(Run("FillTwice", {&first, list}), " 0 1; 0 2;");
    MakeGameObject("A");
    MakeGameObject("B");
    EXPECT_EQ(Run("FillTwice", {&first, list}), "A,B 2 3;A,B 2 4;");
    // A handle that names no scene leaves the list as it was.
    int32_t none = 0;
    EXPECT_EQ(Run("FillTwice", {&none, list}), "A,B 2 4;A,B 2 4;");
}

TEST_F(SceneBindings, BuildIndicesTurnIntoPathsAndBack)
{
    for (int32_t index : {3, -2, -1, 100})
        EXPECT_EQ(Run("PathOf", {&index}), "''") << index;
    int32_t second = 1;
    EXPECT_EQ(Run("PathOf", {&second}), "'Assets/Scenes/Second.velto'");
    EXPECT_EQ(Run("IndexOf", {Text("third")}), "2");
    EXPECT_EQ(Run("IndexOf", {Text("Assets/Levels/Third.velto")}), "2");
    EXPECT_EQ(Run("IndexOf", {Text("Elsewhere")}), "-1");
    EXPECT_EQ(Run("IndexOf", {nullptr}), "-1");
}
