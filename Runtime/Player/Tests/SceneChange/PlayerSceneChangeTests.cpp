// A replacing scene load through the player's own scene-change hooks: the unload's time line, the
// after-load clean-up, and what DontDestroyOnLoad keeps.

#include "Runtime/Core/Registries/EngineCallbacks.h"
#include "Runtime/Loading/Tests/SceneTestSupport.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Player/PlayerMainLoop.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace scenetest;

namespace
{
int32_t s_Cleanups = 0;
void CountCleanup()
{
    ++s_Cleanups;
}

class PlayerSceneChangeTest : public SceneTest
{
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        InstallPlayerMainLoopServices();
        InterfaceSlot<IScriptBridge>::Set(&m_Bridge);
        s_Cleanups = 0;
        GetEngineCallbacks().afterSceneLoadCleanup.Register(&CountCleanup);
        m_Console = std::make_unique<ConsoleCapture>();
    }
    void TearDown() override
    {
        m_Console.reset();
        GetEngineCallbacks().afterSceneLoadCleanup.Unregister(&CountCleanup);
        InterfaceSlot<IScriptBridge>::Set(nullptr);
        RemovePlayerMainLoopServices();
        SceneTest::TearDown();
    }

    // A level with the root "<name>" and its child "<name>Child", and a shared file with an empty
    // preload table.
    ::Scene* LoadLevel(const std::string& name, int32_t buildIndex, LoadSceneMode mode)
    {
        AssetFileWriter level;
        const int32_t gameObjectType = level.AddType(kGameObjectTypeID);
        const int32_t transformType = level.AddType(kTransformTypeID);
        level.AddObject(1, gameObjectType, GameObjectBytes(name, {2}));
        level.AddObject(2, transformType, TransformBytes(1, {4}, 0));
        level.AddObject(3, gameObjectType, GameObjectBytes(name + "Child", {4}));
        level.AddObject(4, transformType, TransformBytes(3, {}, 2));
        AssetFileWriter shared;
        shared.AddObject(1, shared.AddType(loadingtest::kPreloadDataTypeID),
                         StoredBytes().String("").Int(0).Int(0).bytes);
        const std::string path = "Assets/" + name + ".velto";
        return scenes->LoadScene(EngineString(path.c_str()), Write(name + ".level", level),
                                 Write(name + ".assets", shared), GUID(), buildIndex, mode);
    }

    NotificationBridge m_Bridge;
    std::unique_ptr<ConsoleCapture> m_Console;
};

TEST_F(PlayerSceneChangeTest, TheFirstSceneUnloadsNothingAndStillReportsItsUnloadTimeOnce)
{
    scenes->CreateInitialScene();
    ::Scene* first = LoadLevel("Hero", 0, kLoadSceneFirstScene);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(CountOf(m_Console->text, "UnloadTime: "), 1u);
    EXPECT_EQ(CountOf(m_Console->text, " ms\n"), 1u);
    EXPECT_EQ(s_Cleanups, 1) << "the player's clean-up after the load was integrated";
    EXPECT_EQ(RootNames(*first), std::vector<std::string>{"Hero"});
}

TEST_F(PlayerSceneChangeTest, AReplacingLoadDestroysTheOldScenesButNotWhatDontDestroyOnLoadKeeps)
{
    scenes->CreateInitialScene();
    ::Scene* first = LoadLevel("Hero", 0, kLoadSceneFirstScene);
    ASSERT_NE(first, nullptr);
    const InstanceID oldRoot = first->GetFirstRoot()->GetGameObject().GetInstanceID();
    const InstanceID oldChild = first->GetFirstRoot()->GetChild(0)->GetGameObject().GetInstanceID();
    GameObject* keeper = MakeRoot("Keeper");
    GameObject* keeperChild = MakeChild(*keeper, "KeeperChild");
    ASSERT_TRUE(scenes->DontDestroyOnLoad(keeper));
    const InstanceID doomed = MakeRoot("Doomed")->GetInstanceID();
    const InstanceID doomedChild = MakeChild(*MakeRoot("DoomedParent"), "DoomedChild")->GetInstanceID();
    m_Console->text.clear();
    s_Cleanups = 0;

    ::Scene* second = LoadLevel("Villain", 1, kLoadSceneSingle);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(CountOf(m_Console->text, "UnloadTime: "), 1u);
    EXPECT_EQ(s_Cleanups, 1);
    for (InstanceID gone : {oldRoot, oldChild, doomed, doomedChild})
        EXPECT_FALSE(IsLive(gone)) << gone;
    ASSERT_TRUE(IsLive(keeper->GetInstanceID()));
    ASSERT_TRUE(IsLive(keeperChild->GetInstanceID())) << "the kept root's hierarchy survives the second pass";
    EXPECT_EQ(RootNames(scenes->GetDontDestroyOnLoadScene()), std::vector<std::string>{"Keeper"});
    EXPECT_EQ(scenes->GetSceneCount(), 1u);
    EXPECT_EQ(RootNames(*second), std::vector<std::string>{"Villain"});
}
} // namespace
