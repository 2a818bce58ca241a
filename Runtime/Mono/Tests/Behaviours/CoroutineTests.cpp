#include "Runtime/Mono/Tests/Behaviours/ScriptWorld.h"
#include "Runtime/Mono/Tests/Support/LogEntryRecorder.h"
#include "Runtime/Objects/AsyncOperation.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>

using scriptworld::ScriptWorld;

namespace
{
class TestOperation : public AsyncOperation
{
public:
    TestOperation(int32_t* destructions) : AsyncOperation(kLabelDefault), m_Destructions(destructions) {}
    ~TestOperation() override { ++*m_Destructions; }
    bool IsDone() const override { return done; }
    float GetProgress() const override { return done ? 1.0f : 0.0f; }
    bool done = false;

private:
    int32_t* m_Destructions;
};

TestOperation* NewOperation(int32_t* destructions)
{
    return VELTO_NEW(TestOperation, kLabelDefault)(destructions);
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

Coroutine* RecordOf(MonoObject* managedCoroutine)
{
    Coroutine* record = nullptr;
    std::memcpy(&record, reinterpret_cast<uint8_t*>(managedCoroutine) + kManagedObjectFieldOffset, sizeof(record));
    return record;
}

class Coroutines : public ScriptWorld
{
protected:
    void SetUp() override
    {
        ScriptWorld::SetUp();
        hero = MakeGameObject();
        host = AddScript(*hero, "Host");
        Take();
    }
    MonoObject* Start(MonoObject* enumerator) { return host->StartCoroutineFromEnumerator(enumerator); }
    MonoObject* YieldOnce(MonoObject* value)
    {
        void* arguments[] = {value};
        return Routine("YieldOnce", arguments);
    }
    MonoObject* Steps(const char* name, int32_t count)
    {
        void* arguments[] = {CreateManagedString(name), &count};
        return Routine("Steps", arguments);
    }
    MonoObject* ManagedOperation(AsyncOperation* operation)
    {
        MonoObject* managed = CreateManagedObject(GetCachedManagedClasses()->asyncOperation);
        std::memcpy(reinterpret_cast<uint8_t*>(managed) + kManagedObjectFieldOffset, &operation, sizeof(operation));
        return managed;
    }

    GameObject* hero = nullptr;
    MonoBehaviour* host = nullptr;
};
} // namespace

TEST_F(Coroutines, NullOtherValuesAndNonPositiveSecondsContinueAfterTheNextFramesUpdate)
{
    const CorlibClasses& corlib = GetCorlibClasses();
    int32_t five = 5;
    struct Case
    {
        const char* name;
        MonoObject* enumerator;
    } cases[] = {
        {"null", YieldOnce(nullptr)},
        {"boxed int", YieldOnce(BoxManagedValue(corlib.int32, &five))},
        {"string", YieldOnce(reinterpret_cast<MonoObject*>(CreateManagedString("text")))},
    };
    for (const Case& c : cases)
    {
        EXPECT_NE(Start(c.enumerator), nullptr) << c.name;
        EXPECT_EQ(Take(), "begin") << c.name;
        EXPECT_EQ(RunFrame(), "afterupdate:end") << c.name;
        EXPECT_EQ(CountCoroutines(*host), 0) << c.name;
    }
    for (float seconds : {0.0f, -2.0f})
    {
        void* arguments[] = {&seconds};
        Start(Routine("WaitSeconds", arguments));
        Take();
        EXPECT_EQ(RunFrame(), "afterupdate:end") << seconds;
    }
}

TEST_F(Coroutines, WaitForSecondsContinuesAtTheFirstFrameWhoseTimeHasReachedTheWait)
{
    float seconds = 1.5f;
    void* arguments[] = {&seconds};
    Start(Routine("WaitSeconds", arguments));
    Take();
    EXPECT_EQ(RunFrame(), "");
    EXPECT_EQ(RunFrame(), "afterupdate:end");
}

TEST_F(Coroutines, EndOfFrameAndFixedUpdateWaits)
{
    int32_t endOfFrame = 0;
    int32_t fixedUpdate = 1;
    void* endArguments[] = {&endOfFrame};
    void* fixedArguments[] = {&fixedUpdate};
    // Yielded before the end-of-frame pass: the same frame's pass.
    Start(Routine("YieldKind", endArguments));
    Take();
    EXPECT_EQ(m_Calls->GetQueue().size(), 1u);
    m_Calls->Update(kEndOfFrame);
    EXPECT_EQ(Take(), "end");

    // Yielded from a frame's Update: after the physics of the next fixed step; a frame without a fixed
    // step does not continue it.
    Start(Routine("YieldKind", fixedArguments));
    Take();
    EXPECT_EQ(RunFrame(0), "");
    EXPECT_EQ(RunFrame(1), "fixed:end");
}

TEST_F(Coroutines, NestedEnumeratorContinuesTheOuterNextFrameOrWhenItEnds)
{
    void* doneArguments[] = {Routine("Empty")};
    Start(Routine("Outer", doneArguments));
    EXPECT_EQ(Take(), "outer empty");
    EXPECT_EQ(RunFrame(), "afterupdate:outer-end");

    void* runningArguments[] = {Steps("n", 2)};
    Start(Routine("Outer", runningArguments));
    EXPECT_EQ(Take(), "outer n0");
    EXPECT_EQ(CountCoroutines(*host), 2);
    EXPECT_EQ(RunFrame(), "afterupdate:n1");
    EXPECT_EQ(RunFrame(), "afterupdate:n-done outer-end");
    EXPECT_EQ(CountCoroutines(*host), 0);
}

TEST_F(Coroutines, FinishedCoroutineContinuesInTheSameStepAndARunningOneAcceptsOneWaiter)
{
    LogEntryRecorder log;
    MonoObject* longRunning = Start(Steps("a", 2));
    ASSERT_NE(longRunning, nullptr);
    Take();
    MonoObject* firstWaiter = Start(YieldOnce(longRunning));
    EXPECT_NE(firstWaiter, nullptr);
    EXPECT_EQ(Start(YieldOnce(longRunning)), nullptr);
    EXPECT_TRUE(Logged(log, "Another coroutine is already waiting for this coroutine!\nCurrently only one coroutine "
                            "can wait for another coroutine!"));
    EXPECT_EQ(Take(), "begin begin");
    EXPECT_EQ(RunFrame(), "afterupdate:a1");
    // The awaited coroutine ends and runs its waiter inside its own step.
    EXPECT_EQ(RunFrame(), "afterupdate:a-done end");

    // Its record outlives it for the managed object, finished: yielding it again continues at once.
    Coroutine* finished = RecordOf(longRunning);
    EXPECT_TRUE(finished->m_Finished);
    EXPECT_EQ(Start(YieldOnce(longRunning)), nullptr);
    EXPECT_EQ(Take(), "begin end");
    Coroutine::ReleaseCoroutine(finished);
    Coroutine::ReleaseCoroutine(RecordOf(firstWaiter));
}

TEST_F(Coroutines, AsynchronousOperationsResumeOnCompletionOrNextFrameWhenDoneOrTaken)
{
    LogEntryRecorder log;
    int32_t destructions = 0;
    TestOperation* operation = NewOperation(&destructions);
    MonoObject* managed = ManagedOperation(operation);
    Start(YieldOnce(managed));
    Take();
    EXPECT_TRUE(operation->HasCoroutineCallback());
    EXPECT_EQ(operation->GetReferenceCount(), 2);

    // A second coroutine yielding the same operation is told and continues next frame.
    Start(YieldOnce(managed));
    EXPECT_EQ(Take(), "begin");
    EXPECT_TRUE(Logged(log, "This asynchronous operation is already being yielded from another coroutine. An "
                            "asynchronous operation can only be yielded once."));
    EXPECT_EQ(RunFrame(), "afterupdate:end");

    operation->done = true;
    operation->InvokeCoroutineCallback();
    EXPECT_EQ(Take(), "end");
    EXPECT_EQ(CountCoroutines(*host), 0);
    // The finished coroutine gave its count back.
    EXPECT_EQ(operation->GetReferenceCount(), 1);

    // A done operation continues next frame, not at once.
    Start(YieldOnce(managed));
    EXPECT_EQ(Take(), "begin");
    EXPECT_EQ(RunFrame(), "afterupdate:end");
    operation->Release();
    EXPECT_EQ(destructions, 1);
}

TEST_F(Coroutines, StructEnumeratorSeesOneState)
{
    EXPECT_NE(Start(Routine("StructRoutine")), nullptr);
    EXPECT_EQ(Take(), "move1 current1");
    EXPECT_EQ(RunFrame(), "afterupdate:move2 current2");
    EXPECT_EQ(RunFrame(), "afterupdate:move3");
}

TEST_F(Coroutines, NaNSecondsNeverContinueAndHoldNothingElseUp)
{
    LogEntryRecorder log;
    float seconds = NAN;
    void* arguments[] = {&seconds};
    EXPECT_NE(Start(Routine("WaitSeconds", arguments)), nullptr);
    EXPECT_TRUE(Logged(log, "float.NaN has been passed into WaitForSeconds which will result in an infinite wait "
                            "time."));
    Start(Steps("s", 1));
    Take();
    EXPECT_EQ(RunFrame(), "afterupdate:s-done");
    for (int32_t frame = 0; frame < 3; ++frame)
        EXPECT_EQ(RunFrame(), "");
    // Still stoppable.
    EXPECT_EQ(CountCoroutines(*host), 1);
    host->StopAllCoroutines();
    EXPECT_EQ(CountCoroutines(*host), 0);
    EXPECT_TRUE(m_Calls->GetQueue().empty());
}

TEST_F(Coroutines, StartingFailsForOneStepEnumeratorsInactiveObjectsAndNonEnumerators)
{
    LogEntryRecorder log;
    EXPECT_EQ(Start(Routine("Empty")), nullptr);
    EXPECT_EQ(CountCoroutines(*host), 0);

    // An object that is no enumerator.
    Coroutine* record = nullptr;
    EXPECT_FALSE(StartCoroutineManaged(host, reinterpret_cast<MonoObject*>(CreateManagedString("x")),
                                       ManagedMethodRef(), &record));
    EXPECT_TRUE(Logged(log, "Coroutine couldn't be started!"));

    // The first step throws: false, no record, the exception logged against the behaviour.
    int32_t step = 0;
    void* arguments[] = {&step};
    EXPECT_FALSE(StartCoroutineManaged(host, Routine("ThrowsAt", arguments), ManagedMethodRef(), &record));
    EXPECT_EQ(record, nullptr);
    EXPECT_EQ(log.Entries().back().instanceID, host->GetInstanceID());

    hero->SetActive(false);
    EXPECT_EQ(Start(Steps("x", 1)), nullptr);
    EXPECT_TRUE(Logged(log, "Coroutine couldn't be started because the the game object 'Hero' is inactive!"));
    EXPECT_EQ(host->StartCoroutineByName("Loop", nullptr), nullptr);
    EXPECT_TRUE(Logged(log, "Coroutine 'Loop' couldn't be started because the the game object 'Hero' is inactive!"));
}

TEST_F(Coroutines, ByNameANonEnumeratorMethodRunsOnceSilentlyAndAMissingOneIsReported)
{
    LogEntryRecorder log;
    EXPECT_EQ(host->StartCoroutineByName("Plain", nullptr), nullptr);
    EXPECT_EQ(Take(), "plain");
    EXPECT_TRUE(log.Entries().empty());
    EXPECT_EQ(host->StartCoroutineByName("Missing", nullptr), nullptr);
    EXPECT_TRUE(Logged(log, "Coroutine 'Missing' couldn't be started!"));
}

TEST_F(Coroutines, StopByNameStopsEveryQueuedOneButOnlyTheOldestWaiterPerCall)
{
    ASSERT_NE(host->StartCoroutineByName("Loop", nullptr), nullptr);
    ASSERT_NE(host->StartCoroutineByName("Loop", nullptr), nullptr);
    EXPECT_EQ(Take(), "loop loop");
    host->StopCoroutineByName("Loop");
    EXPECT_EQ(CountCoroutines(*host), 0);
    EXPECT_EQ(RunFrame(), "");

    MonoObject* first = Start(Steps("p", 5));
    MonoObject* second = Start(Steps("q", 5));
    Coroutine* older = host->StartCoroutineByName("WaitOn", first);
    Coroutine* newer = host->StartCoroutineByName("WaitOn", second);
    ASSERT_NE(older, nullptr);
    ASSERT_NE(newer, nullptr);
    EXPECT_EQ(RecordOf(first)->m_Waiter, older);
    host->StopCoroutineByName("WaitOn");
    EXPECT_EQ(RecordOf(first)->m_Waiter, nullptr);
    EXPECT_EQ(RecordOf(second)->m_Waiter, newer);
    host->StopCoroutineByName("WaitOn");
    EXPECT_EQ(RecordOf(second)->m_Waiter, nullptr);
    EXPECT_EQ(CountCoroutines(*host), 2);
    Take();
    host->StopAllCoroutines();
    Coroutine::ReleaseCoroutine(RecordOf(first));
    Coroutine::ReleaseCoroutine(RecordOf(second));
}

TEST_F(Coroutines, StopByEnumeratorAndRecordReachTheCoroutineNestedDirectlyBelow)
{
    MonoObject* inner = Steps("i", 5);
    void* arguments[] = {inner};
    MonoObject* outerEnumerator = Routine("Outer", arguments);
    MonoObject* outer = Start(outerEnumerator);
    Take();
    EXPECT_EQ(CountCoroutines(*host), 2);
    host->StopCoroutineByEnumerator(outerEnumerator);
    EXPECT_EQ(CountCoroutines(*host), 0);
    EXPECT_EQ(RunFrame(), "");
    Coroutine::ReleaseCoroutine(RecordOf(outer));

    void* again[] = {Steps("j", 5)};
    MonoObject* second = Start(Routine("Outer", again));
    Take();
    host->StopCoroutineRecord(RecordOf(second));
    EXPECT_EQ(CountCoroutines(*host), 0);
    EXPECT_EQ(RunFrame(), "");
    Coroutine::ReleaseCoroutine(RecordOf(second));
}

TEST_F(Coroutines, StoppingItselfUnlinksAtOnceAndStopAllWithNoneLeavesQueuedCallsAlone)
{
    void* arguments[] = {host->GetInstance(), CreateManagedString("StopsItselfByName")};
    MonoObject* self = Routine("StopsItselfByName", arguments);
    // Started by name so that its routine carries the name: the test's wrapper method stands in.
    Coroutine* record = nullptr;
    ASSERT_TRUE(
        StartCoroutineManaged(host, self, FindMethodInClass(ScriptClass("Host"), "StopsItselfByName"), &record));
    EXPECT_EQ(Take(), "before after");
    EXPECT_EQ(CountCoroutines(*host), 0);
    EXPECT_EQ(RunFrame(), "");

    int32_t cleanups = 0;
    DelayedCallManager::QueueDelayedCall(
        &Coroutine::ContinueCallback, host->GetInstanceID(), 5.0f, &cleanups, 0.0f,
        [](void* data) { ++*static_cast<int32_t*>(data); }, kRunDynamicFrameRate);
    host->StopAllCoroutines();
    EXPECT_EQ(m_Calls->GetQueue().size(), 1u);
    m_Calls->CancelDelayedCalls(host->GetInstanceID(), &Coroutine::ContinueCallback, nullptr, nullptr);
    EXPECT_EQ(cleanups, 1);
}

TEST_F(Coroutines, ContinuationOfAStoppedCoroutineIsAFailure)
{
    LogEntryRecorder log;
    MonoObject* running = Start(Steps("c", 3));
    Coroutine* record = RecordOf(running);
    EXPECT_EQ(Coroutine::ContinueCallback(hero, record), 1);
    EXPECT_TRUE(Logged(log, "Coroutine continue failure"));
    host->StopAllCoroutines();
    Coroutine::ReleaseCoroutine(record);
}

TEST_F(Coroutines, InvokeMoveNextIsFalseForFalseAndForAThrowLoggedWithTheBehaviour)
{
    LogEntryRecorder log;
    struct Case
    {
        MonoObject* enumerator;
        bool threw;
    } cases[] = {{Routine("Empty"), false}, {nullptr, true}};
    int32_t step = 0;
    void* arguments[] = {&step};
    cases[1].enumerator = Routine("ThrowsAt", arguments);
    for (const Case& c : cases)
    {
        Coroutine record;
        record.m_Enumerator.AcquireStrongCached(c.enumerator);
        record.m_Owner = host;
        MonoObject* exception = nullptr;
        EXPECT_FALSE(Coroutine::InvokeMoveNext(&record, &exception));
        EXPECT_EQ(exception != nullptr, c.threw);
        if (c.threw)
            EXPECT_EQ(log.Entries().back().instanceID, host->GetInstanceID());
        record.m_Enumerator.Release();
    }
}

TEST_F(Coroutines, MessageMethodReturningAnEnumeratorStartsACoroutineStoppableByName)
{
    MonoBehaviour* receiver = AddScript(*hero, "Receiver");
    Take();
    EXPECT_NE(receiver->InvokeMethodOrCoroutine(FindMethodInClass(ScriptClass("Receiver"), "OnTestRoutine"), nullptr),
              nullptr);
    EXPECT_EQ(Take(), "routine");
    EXPECT_EQ(RunFrame(), "afterupdate:routine-step");
    receiver->StopCoroutineByName("OnTestRoutine");
    EXPECT_EQ(RunFrame(), "");
    EXPECT_EQ(CountCoroutines(*receiver), 0);
}

TEST_F(Coroutines, DeletingABehaviourWithRunningCoroutinesLeavesNothingThatNamesIt)
{
    MonoBehaviour* other = AddScript(*hero, "Host");
    void* arguments[] = {Steps("d", 5)};
    MonoObject* outer = other->StartCoroutineFromEnumerator(Routine("Outer", arguments));
    Take();
    EXPECT_EQ(CountCoroutines(*other), 2);
    // Taken off its game object without a deactivation, then deleted.
    hero->RemoveComponentAtIndex(uint32_t(hero->GetComponentIndex(other)));
    DeleteObjectIgnoringStore(other);
    EXPECT_TRUE(m_Calls->GetQueue().empty());
    EXPECT_TRUE(RecordOf(outer)->m_Finished);
    EXPECT_FALSE(RecordOf(outer)->IsInList());
    EXPECT_EQ(RunFrame(), "");
    Coroutine::ReleaseCoroutine(RecordOf(outer));
}
