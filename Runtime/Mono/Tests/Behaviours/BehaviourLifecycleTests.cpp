#include "Runtime/Mono/MonoScriptBridge.h"
#include "Runtime/Mono/Tests/Behaviours/ScriptWorld.h"
#include "Runtime/Mono/Tests/Support/LogEntryRecorder.h"
#include "Runtime/Mono/Tests/Support/MonoTestSupport.h"

#include <gtest/gtest.h>

using scriptworld::ScriptWorld;

namespace
{
int32_t CountInLists()
{
    return int32_t(GetUpdateBehaviourList()->CountLinkedNodes() + GetFixedUpdateBehaviourList()->CountLinkedNodes() +
                   GetLateUpdateBehaviourList()->CountLinkedNodes());
}

bool Logged(const LogEntryRecorder& log, const std::string& text)
{
    for (const RecordedLogEntry& entry : log.Entries())
    {
        if (entry.message == text)
            return true;
    }
    return false;
}
} // namespace

TEST_F(ScriptWorld, EnabledOnActiveObjectAwakesEnablesThenStartsBeforeItsFirstUpdate)
{
    GameObject* hero = MakeGameObject();
    MonoBehaviour* behaviour = AddScript(*hero, "FullLifecycle");
    EXPECT_EQ(Take(), "Awake OnEnable");
    EXPECT_TRUE(behaviour->DidAwake());
    EXPECT_FALSE(behaviour->DidStart());
    // An Update before the delayed start starts the script and updates it in one call; the delayed start
    // then finds it started.
    GetUpdateBehaviourList()->Tick();
    EXPECT_EQ(Take(), "Start Update");
    EXPECT_EQ(RunFrame(), "update:Update");

    behaviour->SetEnabled(false);
    EXPECT_EQ(Take(), "OnDisable");
    behaviour->SetEnabled(true);
    EXPECT_EQ(Take(), "OnEnable");

    DestroyObjectImmediate(hero);
    EXPECT_EQ(Take(), "OnDisable OnDestroy");
}

TEST_F(ScriptWorld, MainRunsBeforeStartInTheFirstUpdate)
{
    AddScript(*MakeGameObject(), "MainAndStart");
    GetUpdateBehaviourList()->Tick();
    EXPECT_EQ(Take(), "Main Start Update");
    EXPECT_EQ(RunFrame(), "update:Update");
}

TEST_F(ScriptWorld, StartOnlyScriptJoinsNoListAndStartsOnceAtTheFirstPassOfAnyStartMask)
{
    for (uint32_t mask : {kRunStartupFrame, kRunFixedFrameRate, kRunDynamicFrameRate})
    {
        MonoBehaviour* behaviour = AddScript(*MakeGameObject(), "StartOnly");
        EXPECT_EQ(CountInLists(), 0);
        EXPECT_EQ(Take(), "");
        m_Calls->Update(kEndOfFrame);
        EXPECT_EQ(Take(), "") << mask;
        m_Calls->Update(mask);
        EXPECT_EQ(Take(), "Start") << mask;
        EXPECT_TRUE(behaviour->DidStart());
        EXPECT_EQ(RunFrame(), "") << mask;
    }
}

TEST_F(ScriptWorld, DisabledBeforeStartAndEnabledAgainStartsOnce)
{
    MonoBehaviour* behaviour = AddScript(*MakeGameObject(), "StartOnly");
    behaviour->SetEnabled(false);
    EXPECT_FALSE(
        m_Calls->HasDelayedCall(behaviour->GetInstanceID(), &MonoBehaviour::DelayedStartCall, nullptr, nullptr));
    EXPECT_EQ(RunFrame(), "");
    behaviour->SetEnabled(true);
    EXPECT_EQ(RunFrame(), "early:Start");
    behaviour->SetEnabled(false);
    behaviour->SetEnabled(true);
    EXPECT_EQ(RunFrame(), "");
}

TEST_F(ScriptWorld, DisablingItselfInAwakeLeavesAtOnceWithoutOnEnable)
{
    MonoBehaviour* behaviour = AddScript(*MakeGameObject(), "DisablesInAwake");
    EXPECT_EQ(Take(), "Awake OnDisable AfterDisable");
    EXPECT_FALSE(behaviour->GetEnabled());
    EXPECT_EQ(CountInLists(), 0);
}

TEST_F(ScriptWorld, ThrowingAwakeDisablesTheBehaviour)
{
    LogEntryRecorder log;
    MonoBehaviour* behaviour = AddScript(*MakeGameObject(), "ThrowsInAwake");
    EXPECT_EQ(Take(), "Awake OnDisable");
    EXPECT_FALSE(behaviour->GetEnabled());
    ASSERT_FALSE(log.Entries().empty());
    EXPECT_EQ(log.Entries().back().instanceID, behaviour->GetInstanceID());
    EXPECT_NE(log.Entries().back().message.find("awake failed"), std::string::npos);
}

TEST_F(ScriptWorld, DestroyingFromOnDestroyIsRefusedAndOnDestroyRunsOnce)
{
    LogEntryRecorder log;
    DestroyObjectImmediate(MakeGameObject());
    GameObject* hero = MakeGameObject();
    AddScript(*hero, "DestroysInOnDestroy");
    DestroyObjectImmediate(hero);
    EXPECT_EQ(Take(), "OnDestroy");

    // A second notice while the first is under way is the behaviour's own refusal.
    GameObject* other = MakeGameObject();
    MonoBehaviour* behaviour = AddScript(*other, "DestroysInOnDestroy");
    // The object model asks the bridge before it destroys a script behaviour again.
    MonoScriptBridge bridge;
    EXPECT_FALSE(bridge.IsBehaviourBeingDestroyed(behaviour));
    behaviour->OnBeforeDestroy();
    EXPECT_TRUE(bridge.IsBehaviourBeingDestroyed(behaviour));
    behaviour->OnBeforeDestroy();
    EXPECT_TRUE(Logged(log, "DestroyImmediate should not be called on the same game object when destroying a "
                            "MonoBehaviour"));
    EXPECT_EQ(Take(), "OnDestroy");
}

TEST_F(ScriptWorld, OnGUIWithoutTheGUIModuleIsReportedAndNeverCalled)
{
    ConsoleCapture console;
    MonoBehaviour* behaviour = AddScript(*MakeGameObject(), "HasGUI");
    EXPECT_NE(console.Text().find("OnGUI function detected on MonoBehaviour, but not called, because IMGUI module is "
                                  "stripped.\n"),
              std::string::npos);
    EXPECT_EQ(behaviour->DoGUI(0, 0, 0), 0);
    EXPECT_EQ(Take(), "");
}

TEST_F(ScriptWorld, InactiveObjectGetsNothingUntilActivatedAndDeactivationStopsCoroutines)
{
    GameObject* hero = MakeGameObject("Hero", false);
    MonoBehaviour* behaviour = AddScript(*hero, "CoroutineStart");
    EXPECT_EQ(Take(), "");
    hero->SetActive(true);
    EXPECT_EQ(RunFrame(), "early:Start");
    EXPECT_EQ(CountCoroutines(*behaviour), 1);
    hero->SetActive(false);
    EXPECT_EQ(CountCoroutines(*behaviour), 0);
    EXPECT_EQ(RunFrame(), "");
}
