// VeltoEngine.MonoBehaviour's bindings through scripts over frames that run the delayed calls as the
// player loop does: invokes and their refusals, coroutine starts and stops with the checks that come
// before the wrapper's, the GUI flag, the class name; and RuntimeUndo's entries, which do nothing.

#include "Runtime/Mono/ManagedClassAccess.h"
#include "Runtime/Mono/ManagedDomainCallbacks.h"
#include "Runtime/Mono/MonoAccess.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/Tests/Support/LogEntryRecorder.h"
#include "Runtime/Objects/GameObjects/BehaviourUpdateList.h"
#include "Runtime/Objects/GameObjects/DelayedCallManager.h"
#include "Runtime/Objects/GameObjects/Tests/SteppedGameClock.h"
#include "Runtime/Transform/Transform.h"
#include "artifacts/generated/common/runtime/Tests/Support/BindingWorldTest.h"

#include <cmath>
#include <limits>

using namespace bindingtest;

namespace
{
class MonoBehaviourBindings : public BindingWorldTest
{
protected:
    void SetUp() override
    {
        BindingWorldTest::SetUp();
        m_PreviousClock = InterfaceSlot<IGameTimeSource>::Get();
        InterfaceSlot<IGameTimeSource>::Set(&clock);
        Take();
    }
    void TearDown() override
    {
        BindingWorldTest::TearDown();
        InterfaceSlot<IGameTimeSource>::Set(m_PreviousClock);
    }

    static std::string Take() { return RunScript("ScriptTrace", "Take"); }

    // A script of InvokeTarget on a new game object.
    MonoBehaviour* MakeTarget(const char* name = "Hero")
    {
        MonoBehaviour* behaviour = AddScript(*MakeGameObject(name), "InvokeTarget");
        EXPECT_NE(behaviour, nullptr);
        return behaviour;
    }

    // One frame of one second: the fixed step, Update, the delayed calls after Update and after
    // LateUpdate; each part that made the scripts write appears as "part:words".
    std::string RunFrame()
    {
        std::string trace;
        auto note = [&trace](const char* part)
        {
            const std::string words = Take();
            if (!words.empty())
                trace += (trace.empty() ? "" : " | ") + std::string(part) + ":" + words;
        };
        ++clock.frameCount;
        clock.frameTime += 1.0;
        clock.inFixedStep = true;
        clock.fixedTime += 1.0;
        world.calls->Update(kRunFixedFrameRate);
        note("fixed");
        clock.inFixedStep = false;
        GetUpdateBehaviourList()->Tick();
        note("update");
        world.calls->Update(kRunDynamicFrameRate);
        note("afterupdate");
        world.calls->Update(kRunDynamicFrameRate);
        note("afterlate");
        return trace;
    }

    static int32_t CountCoroutines(MonoBehaviour& behaviour)
    {
        int32_t count = 0;
        CoroutineListNode& head = behaviour.GetActiveCoroutines();
        for (CoroutineListNode* node = head.next; node != &head; node = node->next)
            ++count;
        return count;
    }

    static std::string Invoke(MonoBehaviour* behaviour, const char* name, float delay)
    {
        return RunScript("MonoBehaviourCases", "Invoke", {WrapperOf(behaviour), CreateManagedString(name), &delay});
    }
    static std::string Pending(MonoBehaviour* behaviour, const char* name)
    {
        return RunScript("MonoBehaviourCases", "Pending", {WrapperOf(behaviour), CreateManagedString(name)});
    }
    static MonoObject* StartEnumerator(MonoBehaviour* behaviour, const char* name)
    {
        return RunScriptObject("MonoBehaviourCases", "StartEnumerator",
                               {WrapperOf(behaviour), CreateManagedString(name)});
    }

    SteppedGameClock clock;

private:
    IGameTimeSource* m_PreviousClock = nullptr;
};

const char* const kRateRefused = "VeltoEngine.VeltoException: Invoke repeat rate has to be larger than 0.00001F)";
} // namespace

TEST_F(MonoBehaviourBindings, RepeatRatesOfZeroOrAboveTheLimitQueueAndTheRestRaiseAndQueueNothing)
{
    MonoBehaviour* target = MakeTarget();
    EXPECT_EQ(RunScript("MonoBehaviourCases", "RepeatRates", {WrapperOf(target)}),
              std::string("0 ok true | 1E-05 ") + kRateRefused + " false | 5E-06 " + kRateRefused + " false | -1 " +
                  kRateRefused + " false | NaN " + kRateRefused + " false | 0.0001 ok true");

    // A rate of 0 is one single call, as Invoke queues.
    float delay = 1.0f;
    float rate = 0.0f;
    RunScript("MonoBehaviourCases", "InvokeRepeating", {WrapperOf(target), CreateManagedString("Ping"), &delay, &rate});
    EXPECT_EQ(RunFrame(), "fixed:Ping");
    EXPECT_EQ(Pending(target, "Ping"), "false false");
    EXPECT_EQ(RunFrame(), "");
}

TEST_F(MonoBehaviourBindings, ANullNameRaisesForMethodNameAndANaNDelayQueuesNothing)
{
    const std::string null = "System.ArgumentNullException: Value cannot be null. Parameter name: methodName";
    EXPECT_EQ(RunScript("MonoBehaviourCases", "NullNamesAndNaN", {WrapperOf(MakeTarget())}),
              null + " | " + null + " | " + null + " | " + null + " | true | false");
}

TEST_F(MonoBehaviourBindings, InvokesRunWhenDueFromThePassAfterUpdateAndFindStaticAndInheritedMethods)
{
    MonoBehaviour* target = MakeTarget();
    EXPECT_EQ(Invoke(target, "Ping", -1.0f), "true");
    EXPECT_EQ(RunFrame(), "fixed:Ping");

    RunScript("MonoBehaviourCases", "InvokeFromUpdate", {WrapperOf(target)});
    EXPECT_EQ(RunFrame(), "update:Update | afterupdate:Ping");

    for (const char* name : {"StaticPing", "BasePing", "PING"})
        EXPECT_EQ(Invoke(target, name, 0.5f), "true") << name;
    EXPECT_EQ(RunFrame(), "fixed:StaticPing BasePing");
}

TEST_F(MonoBehaviourBindings, ANameWithoutAParameterlessMethodStaysPendingUntilDueThenDoesNothingSilently)
{
    MonoBehaviour* target = MakeTarget();
    LogEntryRecorder log;
    for (const char* name : {"Missing", "WithParameter"})
        EXPECT_EQ(Invoke(target, name, 1.5f), "true") << name;
    EXPECT_EQ(RunFrame(), "");
    EXPECT_EQ(Pending(target, "Missing"), "true true");
    EXPECT_EQ(RunFrame(), "");
    EXPECT_EQ(Pending(target, "Missing"), "false false");
    EXPECT_TRUE(log.Entries().empty());
}

TEST_F(MonoBehaviourBindings, InvokesRunOnDisabledBehavioursAndInactiveGameObjects)
{
    MonoBehaviour* disabled = MakeTarget("Disabled");
    MonoBehaviour* inactive = MakeTarget("Inactive");
    Invoke(disabled, "Ping", 0.5f);
    Invoke(inactive, "StaticPing", 0.5f);
    disabled->SetEnabled(false);
    inactive->GetGameObject().SetActive(false);
    EXPECT_EQ(RunFrame(), "fixed:Ping StaticPing");
}

TEST_F(MonoBehaviourBindings, CancellingByNameRemovesExactlyThatNameAndCancellingAllLeavesCoroutines)
{
    MonoBehaviour* first = MakeTarget("First");
    MonoBehaviour* second = MakeTarget("Second");
    for (const char* name : {"Ping", "ping", "Other"})
        Invoke(first, name, 5.0f);
    Invoke(second, "Ping", 5.0f);
    ASSERT_NE(StartEnumerator(first, "Waits"), nullptr);
    EXPECT_EQ(Take(), "");

    RunScript("MonoBehaviourCases", "CancelInvoke", {WrapperOf(first), CreateManagedString("Ping")});
    EXPECT_EQ(Pending(first, "Ping"), "false true");
    EXPECT_EQ(Pending(first, "ping"), "true true");
    EXPECT_EQ(Pending(second, "Ping"), "true true");

    RunScript("MonoBehaviourCases", "CancelInvoke", {WrapperOf(first), nullptr});
    // Only the coroutine's wait is left: no invoke is pending.
    EXPECT_EQ(Pending(first, "ping"), "false false");
    EXPECT_EQ(Pending(second, "Ping"), "true true");
    EXPECT_EQ(CountCoroutines(*first), 1);
    // StopAllCoroutines keeps the other behaviour's invoke, and without coroutines does nothing.
    RunScript("MonoBehaviourCases", "StopAll", {WrapperOf(second)});
    EXPECT_EQ(Pending(second, "Ping"), "true true");
    EXPECT_EQ(RunFrame(), "afterupdate:Waited");
}

TEST_F(MonoBehaviourBindings, StartingNeedsAnActiveGameObjectAndAnswersARecordOnlyForAYieldingCoroutine)
{
    MonoBehaviour* target = MakeTarget();
    auto startByName = [&](const char* name, MonoObject* value) {
        return RunScript("MonoBehaviourCases", "StartByName", {WrapperOf(target), CreateManagedString(name), value});
    };
    LogEntryRecorder log;
    EXPECT_EQ(startByName("Yields", nullptr), "VeltoEngine.Coroutine");
    EXPECT_EQ(Take(), "Yields");
    EXPECT_EQ(startByName("EndsAtOnce", nullptr), "null");
    EXPECT_EQ(startByName("Plain", nullptr), "null");
    EXPECT_EQ(startByName("Counted", nullptr), "null");
    // A value given to a parameterless method is ignored.
    int32_t five = 5;
    EXPECT_EQ(startByName("Yields", BoxManagedValue(GetCorlibClasses().int32, &five)), "VeltoEngine.Coroutine");
    EXPECT_EQ(Take(), "EndsAtOnce Plain Counted Yields");
    EXPECT_TRUE(log.Entries().empty());
    EXPECT_EQ(StartEnumerator(target, "EndsAtOnce"), nullptr);
    EXPECT_NE(StartEnumerator(target, "Yields"), nullptr);
    Take();

    // A null value for a method that takes one: the call has no argument to give.
    EXPECT_EQ(startByName("WithValue", nullptr), "null");
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "Failed to call function WithValue of class InvokeTarget\nCalling function "
                                        "WithValue with no parameters but the function requires 1.");
    EXPECT_EQ(Take(), "");

    // Disabled but active starts; inactive refuses with both names.
    target->SetEnabled(false);
    EXPECT_EQ(startByName("Yields", nullptr), "VeltoEngine.Coroutine");
    target->GetGameObject().SetActive(false);
    EXPECT_EQ(startByName("Yields", nullptr), "null");
    ASSERT_EQ(log.Entries().size(), 2u);
    EXPECT_EQ(log.Entries()[1].message,
              "Coroutine 'Yields' couldn't be started because the the game object 'Hero' is inactive!");
    EXPECT_EQ(log.Entries()[1].mode & 1, 1);
}

TEST_F(MonoBehaviourBindings, StopsByNameAndRecordLeaveWhatTheyDoNotReach)
{
    MonoBehaviour* target = MakeTarget();
    MonoObject* waiting = StartEnumerator(target, "Waits");
    ASSERT_NE(waiting, nullptr);
    ASSERT_EQ(
        RunScript("MonoBehaviourCases", "StartByName", {WrapperOf(target), CreateManagedString("Yields"), nullptr}),
        "VeltoEngine.Coroutine");
    Take();
    EXPECT_EQ(CountCoroutines(*target), 2);
    // A null name is the empty one.
    EXPECT_EQ(RunScript("MonoBehaviourCases", "StopByName", {WrapperOf(target), nullptr}), "ok");
    EXPECT_EQ(CountCoroutines(*target), 2);
    // Coroutines started from an enumerator have no name.
    EXPECT_EQ(RunScript("MonoBehaviourCases", "StopByName", {WrapperOf(target), CreateManagedString("Waits")}), "ok");
    EXPECT_EQ(RunScript("MonoBehaviourCases", "StopByName", {WrapperOf(target), CreateManagedString("Yields")}), "ok");
    EXPECT_EQ(CountCoroutines(*target), 1);

    MonoObject* finished = StartEnumerator(target, "Yields");
    ASSERT_NE(finished, nullptr);
    Take();
    EXPECT_EQ(RunFrame(), "afterupdate:Resumed Waited");
    EXPECT_EQ(CountCoroutines(*target), 0);
    EXPECT_EQ(RunScript("MonoBehaviourCases", "StopRecord", {WrapperOf(target), finished}), "ok");
    EXPECT_EQ(RunScript("MonoBehaviourCases", "StopRecord", {WrapperOf(target), waiting}), "ok");
}

TEST_F(MonoBehaviourBindings, ChecksBeforeTheWrapperComeFirstAndTheClassCheckRefusesOtherObjects)
{
    MonoBehaviour* target = MakeTarget();
    MonoObject* gone = WrapperOf(target);
    DestroyObjectImmediate(&target->GetGameObject());
    const std::string nullValue = "System.NullReferenceException: (null)";
    const std::string nullWrapper = "System.NullReferenceException: ";
    EXPECT_EQ(RunScript("MonoBehaviourCases", "CheckOrder", {gone}),
              nullValue + " | " + nullValue + " | " + nullValue + " | " + nullValue + " | " + nullWrapper + " | " +
                  nullWrapper + " | " + nullWrapper + " | " + nullWrapper + " | " + nullWrapper + " | " + nullWrapper +
                  " | " + nullWrapper + " | " + nullWrapper + " | " + nullWrapper);

    // A script object whose engine object is a behaviour of another class.
    MonoBehaviour* owner = MakeTarget("Owner");
    MonoObject* routine = StartEnumerator(owner, "Waits");
    ASSERT_NE(routine, nullptr);
    GameObject* other = MakeGameObject("Other");
    CountingBehaviour* counting = AddComponent<CountingBehaviour>(*other);
    MonoObject* impostor = CreateManagedObject(ScriptClass("InvokeTarget"));
    SetManagedObjectNativePointer(impostor, counting);
    const std::string started = "System.ArgumentException: Coroutines can only be started from a MonoBehaviour";
    const std::string stopped = "System.ArgumentException: Coroutines can only be stopped on a MonoBehaviour";
    EXPECT_EQ(RunScript("MonoBehaviourCases", "ClassChecks", {impostor, routine}),
              started + " | " + started + " | " + stopped + " | " + stopped);
    SetManagedObjectNativePointer(impostor, nullptr);
}

TEST_F(MonoBehaviourBindings, TheGUIFlagStartsSetAndStoresOneForAnyNonZeroByte)
{
    MonoBehaviour* target = MakeTarget();
    EXPECT_EQ(RunScript("MonoBehaviourCases", "GUILayout", {WrapperOf(target)}), "true 1 false");
    EXPECT_FALSE(target->GetUseGUILayout());
}

TEST_F(MonoBehaviourBindings, TheScriptClassNameIsEmptyWithoutScriptOrClass)
{
    EXPECT_EQ(RunScript("MonoBehaviourCases", "GetScriptClassName", {WrapperOf(MakeTarget())}), "'InvokeTarget'");
    GameObject* bare = MakeGameObject("Bare");
    MonoBehaviour* unbound = AddComponent<MonoBehaviour>(*bare);
    MonoObject* wrapper = CreateManagedObject(ScriptClass("InvokeTarget"));
    SetManagedObjectNativePointer(wrapper, unbound);
    EXPECT_EQ(RunScript("MonoBehaviourCases", "GetScriptClassName", {wrapper}), "''");
    SetManagedObjectNativePointer(wrapper, nullptr);
}

TEST_F(MonoBehaviourBindings, TheConstructorAndTheUndoEntriesDoNothingWhateverTheyAreGiven)
{
    GameObject* child = MakeGameObject("Child");
    GameObject* parent = MakeGameObject("Parent");
    EXPECT_EQ(
        RunScript("MonoBehaviourCases", "NoOps", {WrapperOf(child->GetTransform()), WrapperOf(parent->GetTransform())}),
        "null");
    EXPECT_EQ(parent->GetTransform()->GetChildCount(), 0u);
}

TEST_F(MonoBehaviourBindings, StoppingAnotherBehavioursCoroutineDetachesItAndItsWaitEndsWithAnError)
{
    MonoBehaviour* owner = MakeTarget("Owner");
    MonoBehaviour* stranger = MakeTarget("Stranger");
    MonoObject* routine = StartEnumerator(owner, "Waits");
    ASSERT_NE(routine, nullptr);
    LogEntryRecorder log;
    EXPECT_EQ(RunScript("MonoBehaviourCases", "StopRecord", {WrapperOf(stranger), routine}), "ok");
    EXPECT_EQ(CountCoroutines(*owner), 0);
    EXPECT_EQ(RunFrame(), "");
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "Coroutine continue failure");
}
