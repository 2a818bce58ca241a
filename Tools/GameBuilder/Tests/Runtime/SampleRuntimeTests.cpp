// The built sample over the real managed runtime, in the player's start-up order: the runtime from the
// data folder with the engine's internal calls, the first settings pass, the second (which loads the
// script assemblies and the global assets), then scene 0 through the scene loader. One runtime per
// process: everything runs once, and the tests look at what it left.
#include "Runtime/Core/Logging/ConsoleStream.h"
#include "Runtime/Core/Paths/PathUtilities.h"
#include "Runtime/Core/Registries/RuntimeInitializeAndCleanup.h"
#include "Runtime/Files/FilesSetup.h"
#include "Runtime/Files/PlayerFolderSources.h"
#include "Runtime/Files/StandardFolders.h"
#include "Runtime/Loading/Scene.h"
#include "Runtime/Loading/SceneLoading.h"
#include "Runtime/Loading/SceneManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoFunctionTable.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/GameObjects/ManagerTable.h"
#include "Runtime/Platform/Linux/ScriptingRuntimePaths.h"
#include "Runtime/Player/DataFolder.h"
#include "Runtime/Player/EngineInitialization.h"
#include "Runtime/Player/PlayerGraphicsEntryPoints.h"
#include "Runtime/Player/StaticRegistration.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/Support/CoreLogCapture.h"
#include "Tests/Support/TestFiles.h"
#include "Tools/GameBuilder/BuilderFiles.h"
#include "Tools/GameBuilder/Tests/Support/GameBuilderTestSupport.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
std::string* g_Console = nullptr;

bool RecordConsole(LogKind, const char* format, va_list args)
{
    char buffer[4096];
    std::vsnprintf(buffer, sizeof buffer, format, args);
    if (g_Console != nullptr)
        *g_Console += buffer;
    return false;
}

struct SampleRun
{
    ScratchDirectory scratch;
    std::string buildOutput;
    bool built = false;
    bool runtimeStarted = false;
    bool firstStage = false;
    std::string firstStageConsole;
    std::string secondPassError = "not run";
    std::string secondPassConsole;
    std::vector<CapturedLogLine> secondPassLog;
    std::string sceneConsole;
    std::vector<CapturedLogLine> sceneLog;

    SampleRun()
    {
        built = gamebuildertest::RunGameBuilder(
                    {gamebuildertest::SampleFolder() + "/sample.json", scratch.Join("game")}, buildOutput) == 0;
        if (!built)
            return;
        WriteWholeFile(scratch.Join("game/Game"), "");

        // As main starts.
        ExecuteRuntimeInitializations();
        SetupPlayerLibraries();
        SetPlayerGraphicsEntryPoints(PlayerGraphicsEntryPoints());
        CreateVirtualFileSystem();
        SetApplicationPath(EngineString(scratch.Join("game/Game").c_str()));
        SetDataFolderSource(&FindPlayerDataFolder);

        if (VELTO_EMULATED)
            setenv("MONO_DEBUG", VELTO_MONO_DEBUG, 0);
        SetScriptingRuntimeVersion(1);
        EngineString library, runtimeFolder;
        GetScriptingRuntimePathsForVersion(1, library, runtimeFolder);
        MonoPathList folders;
        folders.emplace_back(AppendPathName(GetDataFolder(), EngineString("Managed")));
        static const char* const kArguments[] = {"Game", nullptr};
        runtimeStarted = InitializeMono(folders, AppendPathName(runtimeFolder, EngineString("etc")), library, 1,
                                        kArguments, nullptr);
        if (!runtimeStarted)
            return;

        SetConsoleHook(&RecordConsole);
        g_Console = &firstStageConsole;
        firstStage = PlayerInitEngineNoGraphics(GetDataFolder());
        if (firstStage)
        {
            CoreLogCapture log;
            g_Console = &secondPassConsole;
            secondPassError = LoadRemainingGlobalGameManagers(EngineString("globalgamemanagers"),
                                                              EngineString("globalgamemanagers.assets"), ~0u)
                                  .c_str();
            secondPassLog = log.Lines();
            log.Clear();
            g_Console = &sceneConsole;
            CreateSceneManager();
            PlayerLoadFirstScene(false);
            sceneLog = log.Lines();
        }
        g_Console = nullptr;
        SetConsoleHook(nullptr);
    }
};

SampleRun& Sample()
{
    static SampleRun* run = new SampleRun;
    return *run;
}

std::string Joined(const std::vector<CapturedLogLine>& lines)
{
    std::string text;
    for (const CapturedLogLine& line : lines)
        text += line.text + "\n";
    return text;
}

class SampleRuntimeTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Sample().built) << Sample().buildOutput;
        ASSERT_TRUE(Sample().runtimeStarted);
        ASSERT_TRUE(Sample().firstStage) << Sample().firstStageConsole;
    }

    static GameObject* FindGameObject(const char* name)
    {
        dynamic_array<Object*> objects(kLabelTempAlloc);
        Object::FindObjectsOfType(GameObject::s_Type, objects, false);
        for (Object* object : objects)
        {
            if (std::string(object->GetName()) == name && !object->IsPersistent())
                return static_cast<GameObject*>(object);
        }
        for (Object* object : objects)
        {
            if (std::string(object->GetName()) == name)
                return static_cast<GameObject*>(object);
        }
        return nullptr;
    }
};
} // namespace

TEST_F(SampleRuntimeTest, TheAssembliesLoadEngineFirstWithoutAMissingTypeOrMethod)
{
    EXPECT_EQ(Sample().firstStageConsole.find("Begin MonoManager ReloadAssembly"), std::string::npos)
        << "the first pass leaves the script manager alone";
    EXPECT_EQ(Sample().secondPassError, "");
    const std::string& console = Sample().secondPassConsole;
    const size_t begin = console.find("Begin MonoManager ReloadAssembly\n");
    const size_t engine = console.find("Loading " + Sample().scratch.Join("game/Game_Data/Managed/VeltoEngine.dll") +
                                       " into Velto Child Domain\n");
    const size_t game = console.find("Loading " + Sample().scratch.Join("game/Game_Data/Managed/Assembly-Game.dll") +
                                     " into Velto Child Domain\n");
    const size_t completed = console.find("- Completed reload, in ");
    ASSERT_NE(begin, std::string::npos) << console;
    ASSERT_NE(engine, std::string::npos) << console;
    ASSERT_NE(game, std::string::npos) << console;
    ASSERT_NE(completed, std::string::npos) << console;
    EXPECT_LT(begin, engine);
    EXPECT_LT(engine, game);
    EXPECT_LT(game, completed);
    // One line each: the engine-slot name at index 1 is never loaded.
    size_t loads = 0;
    for (size_t at = console.find("Loading "); at != std::string::npos; at = console.find("Loading ", at + 1))
        ++loads;
    EXPECT_EQ(loads, 2u) << console;
    EXPECT_EQ(console.find("VeltoEditor.dll"), std::string::npos) << console;
    const std::string log = Joined(Sample().secondPassLog);
    EXPECT_EQ(log.find("Unable to find type"), std::string::npos) << log;
    EXPECT_EQ(log.find("Unable to find method"), std::string::npos) << log;
}

TEST_F(SampleRuntimeTest, TheSecondPassFillsTheScriptManagerAndItsScriptFindsItsClass)
{
    auto* scripts = static_cast<MonoManager*>(GetManagerFromTable(kMonoManagerSlot));
    ASSERT_NE(scripts, nullptr);
    ASSERT_EQ(scripts->GetScripts().size(), 1u);
    auto* script = dynamic_cast<MonoScript*>(InstanceIdToObjectWithLoad(scripts->GetScripts()[0].GetInstanceID()));
    ASSERT_NE(script, nullptr);
    EXPECT_EQ(std::string(script->GetScriptClassName().c_str()), "SampleBehaviour");
    EXPECT_EQ(std::string(script->GetAssemblyName().c_str()), "Assembly-Game.dll");
    EXPECT_NE(script->GetManagedClass(), nullptr);
    for (int32_t slot : {kTagManagerSlot, kTimeManagerSlot, kDelayedCallManagerSlot, kResourceManagerSlot})
        EXPECT_NE(GetManagerFromTable(slot), nullptr) << slot;
}

TEST_F(SampleRuntimeTest, SceneZeroLoadsIntoTheDescribedHierarchyWithTheBehaviourBound)
{
    GameObject* root = FindGameObject("Root");
    GameObject* player = FindGameObject("Player");
    ASSERT_NE(root, nullptr) << Sample().sceneConsole << Joined(Sample().sceneLog);
    ASSERT_NE(player, nullptr);
    EXPECT_TRUE(root->IsActive());
    EXPECT_TRUE(player->IsActive());
    auto* rootTransform = static_cast<Transform*>(root->GetTransform());
    auto* playerTransform = static_cast<Transform*>(player->GetTransform());
    ASSERT_NE(rootTransform, nullptr);
    ASSERT_NE(playerTransform, nullptr);
    EXPECT_EQ(rootTransform->GetParent(), nullptr);
    EXPECT_EQ(playerTransform->GetParent(), rootTransform);
    EXPECT_EQ(playerTransform->GetLocalPosition(), Vector3f(1.0f, 2.0f, 3.0f));

    auto* behaviour = dynamic_cast<MonoBehaviour*>(player->GetComponentAtIndex(1));
    ASSERT_NE(behaviour, nullptr);
    auto* script = dynamic_cast<MonoScript*>(InstanceIdToObjectWithLoad(behaviour->GetScriptID()));
    ASSERT_NE(script, nullptr);
    EXPECT_EQ(std::string(script->GetScriptClassName().c_str()), "SampleBehaviour");
    EXPECT_NE(behaviour->GetInstance(), nullptr) << "bound to a managed instance of its class";
    const std::string log = Joined(Sample().sceneLog);
    EXPECT_EQ(log.find("Unable to find"), std::string::npos) << log;
    // Its Awake ran during the load and logged through the engine assembly's Debug.Log.
    EXPECT_NE(log.find("Awake Player"), std::string::npos) << log << Sample().sceneConsole;
    // The second scene stays unloaded.
    EXPECT_EQ(player->GetComponentCount(), 2u);
}
