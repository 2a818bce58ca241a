// The record operations on records built by hand: no enumerator, no runtime call.
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/Tests/Behaviours/ScriptWorld.h"
#include "Runtime/Mono/Tests/Support/LogEntryRecorder.h"
#include "Runtime/Objects/AsyncOperation.h"

#include <gtest/gtest.h>
#include <vector>

namespace
{
// A record that the managed side still refers to, so that it outlives its clean-up and can be read.
Coroutine* KeptRecord(int32_t references)
{
    auto* record = new Coroutine();
    record->m_RefCount = references;
    record->m_HasManagedWrapper = 1;
    return record;
}

void Free(Coroutine* record)
{
    record->m_RefCount = 0;
    Coroutine::ReleaseCoroutine(record);
}

class CountingOperation : public AsyncOperation
{
public:
    explicit CountingOperation(int32_t* destructions) : AsyncOperation(kLabelDefault), m_Destructions(destructions) {}
    ~CountingOperation() override { ++*m_Destructions; }
    bool IsDone() const override { return false; }
    float GetProgress() const override { return 0.0f; }

private:
    int32_t* m_Destructions;
};

int32_t g_OperationCallbacks = 0;
int32_t CountOperationCallback(Object*, void*)
{
    ++g_OperationCallbacks;
    return 1;
}
void CountOperationCleanup(void*)
{
    ++g_OperationCallbacks;
}
} // namespace

TEST(CoroutineRecord, ReleaseOfTheLastReferenceFreesOrKeepsAFinishedRecord)
{
    auto* alone = new Coroutine();
    alone->m_RefCount = 1;
    EXPECT_EQ(Coroutine::Release(alone), 0);

    Coroutine* kept = KeptRecord(2);
    EXPECT_EQ(Coroutine::Release(kept), 1);
    EXPECT_FALSE(kept->m_Finished);
    CoroutineListNode head;
    head.MakeEmptyHead();
    kept->InsertAfter(head);
    EXPECT_EQ(Coroutine::Release(kept), 1);
    EXPECT_TRUE(kept->m_Finished);
    EXPECT_FALSE(kept->IsInList());
    EXPECT_TRUE(head.IsEmptyHead());
    EXPECT_EQ(kept->m_Waiter, nullptr);
    EXPECT_EQ(kept->m_Awaited, nullptr);
    EXPECT_EQ(kept->m_PendingOperation, nullptr);
    Free(kept);
}

TEST(CoroutineRecord, CleaningUpAWaitedForRecordDropsTheWaitersCountAndAWaiterOnlyTheOtherLink)
{
    // The waiter holds two references (its link and another holder): it keeps one and stays.
    for (int32_t waiterReferences : {2, 1})
    {
        Coroutine* awaited = KeptRecord(1);
        Coroutine* waiter = KeptRecord(waiterReferences);
        awaited->m_Waiter = waiter;
        waiter->m_Awaited = awaited;
        Coroutine::CleanUp(awaited);
        EXPECT_EQ(waiter->m_Awaited, nullptr);
        EXPECT_EQ(waiter->m_RefCount, waiterReferences - 1);
        EXPECT_EQ(waiter->m_Finished, waiterReferences == 1) << waiterReferences;
        EXPECT_EQ(awaited->m_Waiter, nullptr);
        Free(awaited);
        Free(waiter);
    }

    Coroutine* awaited = KeptRecord(3);
    Coroutine* waiter = KeptRecord(1);
    awaited->m_Waiter = waiter;
    waiter->m_Awaited = awaited;
    Coroutine::CleanUp(waiter);
    EXPECT_EQ(awaited->m_Waiter, nullptr);
    EXPECT_EQ(awaited->m_RefCount, 3);
    EXPECT_FALSE(awaited->m_Finished);
    Free(awaited);
    Free(waiter);
}

TEST(CoroutineRecord, LongWaiterChainsAreCleanedUpWaiterFirstWithoutRecursion)
{
    // Each record waits for the one before it and is held only by that link.
    constexpr int32_t kLength = 100000;
    std::vector<Coroutine*> chain;
    chain.reserve(kLength);
    for (int32_t i = 0; i < kLength; ++i)
    {
        Coroutine* record = KeptRecord(1);
        if (!chain.empty())
        {
            chain.back()->m_Waiter = record;
            record->m_Awaited = chain.back();
        }
        chain.push_back(record);
    }
    CoroutineListNode head;
    head.MakeEmptyHead();
    for (Coroutine* record : chain)
        record->InsertAfter(head);
    EXPECT_EQ(Coroutine::CleanUp(chain.front()), 1);
    EXPECT_TRUE(head.IsEmptyHead());
    for (Coroutine* record : chain)
    {
        EXPECT_TRUE(record->m_Finished);
        EXPECT_EQ(record->m_Waiter, nullptr);
        EXPECT_EQ(record->m_Awaited, nullptr);
        EXPECT_FALSE(record->IsInList());
        Free(record);
    }
}

TEST(CoroutineRecord, PendingOperationLosesItsCompletionEntryAndDiesWithItsLastReference)
{
    int32_t destructions = 0;
    auto* operation = VELTO_NEW(CountingOperation, kLabelDefault)(&destructions);
    Coroutine* record = KeptRecord(1);
    g_OperationCallbacks = 0;
    operation->SetCoroutineCallback(CountOperationCallback, nullptr, record, CountOperationCleanup);
    operation->Retain();
    record->m_PendingOperation = operation;

    Coroutine::CleanUp(record);
    EXPECT_EQ(record->m_PendingOperation, nullptr);
    EXPECT_FALSE(operation->HasCoroutineCallback());
    EXPECT_EQ(operation->GetReferenceCount(), 1);
    operation->InvokeCoroutineCallback();
    EXPECT_EQ(g_OperationCallbacks, 0);
    EXPECT_EQ(destructions, 0);
    operation->Release();
    EXPECT_EQ(destructions, 1);
    Free(record);

    // The record's count was the operation's last: it goes with the clean-up.
    auto* last = VELTO_NEW(CountingOperation, kLabelDefault)(&destructions);
    Coroutine* holder = KeptRecord(1);
    holder->m_PendingOperation = last;
    Coroutine::Release(holder);
    EXPECT_EQ(destructions, 2);
    Free(holder);
}

TEST(CoroutineRecord, ManagedReleaseClearsTheFlagWhileRunningAndFreesACleanedRecord)
{
    LogEntryRecorder log;
    Coroutine* running = KeptRecord(1);
    Coroutine::ReleaseCoroutine(running);
    EXPECT_EQ(running->m_HasManagedWrapper, 0u);
    // The flag is clear now: the last reference frees it.
    EXPECT_EQ(Coroutine::Release(running), 0);

    // A cleaned-up record that something left in a list is reported and freed all the same.
    CoroutineListNode head;
    head.MakeEmptyHead();
    Coroutine* stray = KeptRecord(0);
    stray->InsertAfter(head);
    Coroutine::ReleaseCoroutine(stray);
    ASSERT_FALSE(log.Entries().empty());
    EXPECT_EQ(log.Entries().back().message, "coroutine->IsInList()");
    EXPECT_TRUE(head.IsEmptyHead());
}

TEST(CoroutineRecord, PredicatesMatchTheRecordAndTheOneNestedDirectlyBelow)
{
    Coroutine* outer = KeptRecord(1);
    Coroutine* nested = KeptRecord(1);
    Coroutine* deeper = KeptRecord(1);
    nested->m_Waiter = outer;
    deeper->m_Waiter = nested;
    outer->m_IsNested = nested->m_IsNested = deeper->m_IsNested = true;
    EXPECT_TRUE(Coroutine::MatchByCoroutine(outer, outer));
    EXPECT_TRUE(Coroutine::MatchByCoroutine(nested, outer));
    EXPECT_FALSE(Coroutine::MatchByCoroutine(deeper, outer));
    nested->m_IsNested = false;
    EXPECT_FALSE(Coroutine::MatchByCoroutine(nested, outer));
    // Without a routine nothing matches by name; an empty handle nothing by enumerator.
    EXPECT_FALSE(Coroutine::MatchByName(nested, const_cast<char*>("Loop")));
    void* none = nullptr;
    EXPECT_FALSE(Coroutine::MatchByEnumerator(nested, &none));
    for (Coroutine* record : {outer, nested, deeper})
    {
        record->m_Waiter = nullptr;
        Free(record);
    }
}

using scriptworld::ScriptWorld;

TEST_F(ScriptWorld, DeeplyNestedStepsContinueThroughTheNextFrameBeyondTheBound)
{
    GameObject* hero = MakeGameObject();
    MonoBehaviour* host = AddScript(*hero, "Host");
    constexpr int32_t kDepth = kMaxNestedCoroutineSteps * 2;
    int32_t one = 1;
    void* stepArguments[] = {CreateManagedString("z"), &one};
    MonoObject* routine = Routine("Steps", stepArguments);
    for (int32_t i = 0; i < kDepth; ++i)
    {
        void* arguments[] = {routine};
        routine = Routine("Outer", arguments);
    }
    host->StartCoroutineFromEnumerator(routine);
    std::string trace = Take();
    for (int32_t frame = 0; frame < 8 && CountCoroutines(*host) > 0; ++frame)
        trace += " " + RunFrame();
    EXPECT_EQ(CountCoroutines(*host), 0);
    size_t ends = 0;
    for (size_t at = trace.find("outer-end"); at != std::string::npos; at = trace.find("outer-end", at + 1))
        ++ends;
    EXPECT_EQ(ends, size_t(kDepth));
    EXPECT_NE(trace.find("z-done"), std::string::npos);
}
