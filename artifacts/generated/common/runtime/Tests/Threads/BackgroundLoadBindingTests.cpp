// The scene and resource bindings whose work runs on the preload thread, which joins the runtime:
// skipped under user-mode emulation, where the runtime cannot collect with a second thread.

#include "Runtime/Core/Registries/InterfaceSlot.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Loading/IBuildSettings.h"
#include "Runtime/Loading/LoadObjectsOperation.h"
#include "Runtime/Loading/PreloadManager.h"
#include "Runtime/Loading/ResourceManager.h"
#include "Runtime/Loading/SceneManager.h"
#include "Runtime/Mono/MonoAccess.h"
#include "Runtime/Mono/Tests/Support/MonoTestSupport.h"
#include "Runtime/Objects/GameObjects/ManagerTable.h"
#include "Tests/Support/TestFiles.h"
#include "artifacts/generated/common/runtime/Tests/Support/BindingWorldTest.h"
#include "artifacts/generated/common/runtime/Tests/Support/BuiltGameFiles.h"

using namespace bindingtest;

namespace
{
class BackgroundLoadBindings : public BindingWorldTest
{
protected:
    void SetUp() override
    {
        if (RunningUnderEmulation())
            GTEST_SKIP() << "collections with a second thread in the runtime fail under user-mode emulation";
        BindingWorldTest::SetUp();
    }
    // A skipped test never started the world, so there is nothing to stop.
    void TearDown() override
    {
        if (!IsSkipped())
            BindingWorldTest::TearDown();
    }
};
} // namespace

TEST_F(BackgroundLoadBindings, UnloadUnusedAssetsReportsProgressOnlyOnceTheScanRanAndTwoCallsRunInTurn)
{
    MonoObject* first = RunScriptObject("ResourcesCases", "UnloadUnused");
    MonoObject* second = RunScriptObject("ResourcesCases", "UnloadUnused");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // The scan runs on the main thread, which has not integrated anything yet.
    EXPECT_EQ(RunScript("ResourcesCases", "State", {first}), "False 0");
    EXPECT_EQ(RunScript("ResourcesCases", "State", {second}), "False 0");
    GetPreloadManager().WaitForAllOperations();
    EXPECT_EQ(RunScript("ResourcesCases", "State", {first}), "True 1");
    EXPECT_EQ(RunScript("ResourcesCases", "State", {second}), "True 1");
}

TEST_F(BackgroundLoadBindings, ARequestForTheEmptyPathQueuesEveryEntryOnce)
{
    ResourceManager* table = Produce<ResourceManager>();
    SetManagerInTable(kResourceManagerSlot, table);
    GameObject* a = MakeGameObject("A");
    GameObject* b = MakeGameObject("B");
    table->AddResource(EngineString("one"), a->GetInstanceID());
    table->AddResource(EngineString("two"), b->GetInstanceID());
    table->AddResource(EngineString("three"), a->GetInstanceID());
    for (MonoString* path : {CreateManagedString(""), static_cast<MonoString*>(nullptr)})
    {
        MonoObject* request = nullptr;
        {
            // The loading thread empties the list once it has loaded it: hold it back while the list is read.
            MutexLock paused(GetPreloadManager().GetPauseLock());
            request = RunScriptObject("ResourcesCases", "Request", {path});
            ASSERT_NE(request, nullptr);
            auto* operation = static_cast<ResourceRequestOperation*>(GetManagedObjectNativePointer(request));
            ASSERT_NE(operation, nullptr);
            EXPECT_EQ(operation->GetInstanceIDs().size(), 2u);
        }
        GetPreloadManager().WaitForAllOperations();
        EXPECT_EQ(RunScript("ResourcesCases", "State", {request}), "True 1");
    }
}

TEST_F(BackgroundLoadBindings, ASceneLoadJoinsTheListAtOnceWhileItsOperationIsQueued)
{
    class OneScene : public IBuildSettings
    {
    public:
        int32_t GetSceneCount() const override { return 1; }
        EngineString GetScenePathAt(int32_t index) const override
        {
            return index == 0 ? EngineString("Assets/Scenes/Main.velto") : EngineString();
        }
        EngineString GetLevelNameAt(int32_t index) const override
        {
            return index == 0 ? EngineString("level0") : EngineString();
        }
        int32_t FindSceneIndex(const EngineString& nameOrPath) const override { return nameOrPath == "Main" ? 0 : -1; }
        EngineString FindScenePath(const EngineString& nameOrPath) const override { return nameOrPath; }
        const RuntimeClassHashes& runtimeClassHashes() const override { return m_ClassHashes; }
        const ScriptHashes& scriptHashes() const override { return m_ScriptHashes; }

    private:
        RuntimeClassHashes m_ClassHashes;
        ScriptHashes m_ScriptHashes;
    } settings;
    InterfaceSlot<IBuildSettings>::Set(&settings);
    MonoObject* operation = RunScriptObject("SceneBindingCases", "LoadOperation", {CreateManagedString("Main")});
    ASSERT_NE(operation, nullptr);
    EXPECT_NE(GetManagedObjectNativePointer(operation), nullptr);
    ASSERT_EQ(GetSceneManager()->GetSceneCount(), 2u);
    ::Scene* loading = GetSceneManager()->GetSceneAt(1);
    EXPECT_EQ(loading->GetLoadingState(), kSceneLoading);
    EXPECT_EQ(loading->GetBuildIndex(), 0);
    EXPECT_STREQ(loading->GetPath().c_str(), "Assets/Scenes/Main.velto");
    GetPreloadManager().WaitForAllOperations();
    InterfaceSlot<IBuildSettings>::Set(nullptr);
}

TEST_F(BackgroundLoadBindings, ABuildSceneLoadsFromItsLevelFileJoiningTheListAtOnceAndLoadedAfterIntegration)
{
    ScratchDirectory scratch;
    std::string output;
    const std::string data = BuildGameFiles(scratch.Path(), R"({
        "executable": "Game",
        "scenes": [{"path": "Assets/Scenes/Main.velto", "objects": [{"name": "Root"}]},
                   {"path": "Assets/Scenes/Second.velto", "objects": [{"name": "A"}, {"name": "B", "parent": "A"}, {"name": "C"}]},
                   {"path": "Assets/Levels/Third.velto"}]
    })",
                                            output);
    ASSERT_FALSE(data.empty()) << output;
    UseGameFiles(data);
    DescribedBuildScenes settings(
        {"Assets/Scenes/Main.velto", "Assets/Scenes/Second.velto", "Assets/Levels/Third.velto"});
    auto run = [](const char* method, std::initializer_list<void*> arguments)
    { return RunScript("SceneBindingCases", method, arguments); };
    EXPECT_EQ(run("Count", {}), "1 3");

    MonoObject* operation = RunScriptObject("SceneBindingCases", "LoadOperation", {CreateManagedString("second")});
    ASSERT_NE(operation, nullptr);
    EXPECT_NE(GetManagedObjectNativePointer(operation), nullptr) << "the wrapper holds the engine's operation";
    // In the list at once, loading.
    EXPECT_EQ(run("Count", {}), "2 3");
    int32_t handle = GetSceneManager()->GetSceneAt(1)->GetHandle();
    const std::string zero = "00000000000000000000000000000000";
    EXPECT_EQ(run("Describe", {&handle}), "True 'Assets/Scenes/Second.velto' 'Second' " + zero + " False 1 1 0 False");
    EXPECT_EQ(run("ByName", {CreateManagedString("SECOND")}), std::to_string(handle));

    GetPreloadManager().WaitForAllOperations();
    EXPECT_EQ(RunScript("ResourcesCases", "State", {operation}), "True 1");
    EXPECT_EQ(run("Describe", {&handle}), "True 'Assets/Scenes/Second.velto' 'Second' " + zero + " True 2 1 2 False");
    EXPECT_EQ(run("Roots", {&handle}), "A,C");
    EXPECT_EQ(run("Count", {}), "2 3");
}
