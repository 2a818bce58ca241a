#include "Runtime/Core/Memory/LabelledAllocation.h"
#include "Runtime/Loading/PreloadManager.h"
#include "Runtime/Loading/PreloadOperation.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Tests/Support/CoreLogCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{
// What happened, in order, across both threads.
struct EventLog
{
    std::mutex mutex;
    std::vector<std::string> events;
    void Add(const std::string& event)
    {
        std::lock_guard<std::mutex> lock(mutex);
        events.push_back(event);
    }
    std::vector<std::string> Get()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return events;
    }
};

class TestOperation : public PreloadOperation
{
public:
    TestOperation(EventLog& log, std::string name, int32_t priority)
        : PreloadOperation(kLabelDefault), m_Log(log), m_Name(std::move(name))
    {
        SetPriority(priority);
    }

    void Perform() override
    {
        performStarted = true;
        while (holdPerform)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        m_Log.Add("perform " + m_Name);
    }
    bool IntegrateTimeSliced(int32_t budgetMs) override
    {
        budgets.push_back(budgetMs);
        return ready;
    }
    void IntegrateOnMainThread() override
    {
        m_Log.Add("integrate " + m_Name);
        if (onIntegrate)
            onIntegrate();
    }
    bool GetAllowSceneActivation() const override { return allowActivation; }
    bool MustCompleteImmediately() override { return mustComplete; }
    bool AllowLoadAhead() override { return loadAhead; }
    EngineString GetDebugName() override { return EngineString(m_Name.c_str()); }

    std::atomic<bool> performStarted{false};
    std::atomic<bool> holdPerform{false};
    std::atomic<bool> ready{true};
    bool allowActivation = true;
    bool mustComplete = false;
    bool loadAhead = true;
    std::vector<int32_t> budgets;
    std::function<void()> onIntegrate;

private:
    EventLog& m_Log;
    std::string m_Name;
};

template <class Predicate>
bool WaitUntil(Predicate predicate, int32_t milliseconds = 20000)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!predicate())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

struct CallbackRecord
{
    int calls = 0;
    int cleanups = 0;
};

int32_t CountCall(Object*, void* userData)
{
    ++static_cast<CallbackRecord*>(userData)->calls;
    return 1;
}

void CountCleanup(void* userData)
{
    ++static_cast<CallbackRecord*>(userData)->cleanups;
}

class PreloadManagerTest : public objecttest::ObjectSystemTest
{
protected:
    void TearDown() override
    {
        manager.Stop();
        for (TestOperation* operation : operations)
            operation->Release();
        ObjectSystemTest::TearDown();
    }

    TestOperation* Make(const std::string& name, int32_t priority = 0)
    {
        TestOperation* operation = VELTO_NEW(TestOperation, kLabelDefault)(log, name, priority);
        operations.push_back(operation);
        return operation;
    }
    void UpdateUntil(const std::function<bool()>& done)
    {
        ASSERT_TRUE(WaitUntil(
            [&]
            {
                manager.UpdatePreloading();
                return done();
            }));
    }

    EventLog log;
    PreloadManager manager;
    std::vector<TestOperation*> operations;
};

TEST_F(PreloadManagerTest, TheHighestPriorityRunsFirstAndTiesGoToTheEarliest)
{
    TestOperation* low = Make("low", 0);
    TestOperation* first = Make("first", 5);
    TestOperation* second = Make("second", 5);
    manager.AddToQueue(low);
    manager.AddToQueue(first);
    manager.AddToQueue(second);
    EXPECT_EQ(low->GetReferenceCount(), 2);
    manager.WaitForAllOperations();
    std::vector<std::string> expected = {"perform first",    "integrate first", "perform second",
                                         "integrate second", "perform low",     "integrate low"};
    std::vector<std::string> events = log.Get();
    // Integration follows the taking order; performs may run ahead of integrations.
    std::vector<std::string> performs, integrations;
    for (const std::string& event : events)
        (event.rfind("perform", 0) == 0 ? performs : integrations).push_back(event);
    EXPECT_EQ(performs, (std::vector<std::string>{"perform first", "perform second", "perform low"}));
    EXPECT_EQ(integrations, (std::vector<std::string>{"integrate first", "integrate second", "integrate low"}));
    EXPECT_TRUE(low->IsDone() && first->IsDone() && second->IsDone());
    EXPECT_EQ(low->GetReferenceCount(), 1);
}

TEST_F(PreloadManagerTest, AnOperationThatDoesNotLoadAheadHoldsTheThreadUntilItIntegrates)
{
    TestOperation* holding = Make("holding");
    holding->loadAhead = false;
    holding->ready = false;
    TestOperation* next = Make("next");
    manager.AddToQueue(holding);
    manager.AddToQueue(next);
    UpdateUntil([&] { return holding->GetState() == PreloadOperation::kPerformed; });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(next->performStarted);
    holding->ready = true;
    UpdateUntil([&] { return next->IsDone(); });
    std::vector<std::string> events = log.Get();
    EXPECT_EQ(events,
              (std::vector<std::string>{"perform holding", "integrate holding", "perform next", "integrate next"}));
}

TEST_F(PreloadManagerTest, AnOperationNotAllowedToActivateHoldsLaterOnesUntilAWaitForcesThem)
{
    TestOperation* held = Make("held");
    held->allowActivation = false;
    TestOperation* later = Make("later");
    manager.AddToQueue(held);
    manager.AddToQueue(later);
    UpdateUntil([&] { return later->GetState() == PreloadOperation::kPerformed; });
    for (int i = 0; i < 5; ++i)
        manager.UpdatePreloading();
    EXPECT_EQ(held->GetState(), PreloadOperation::kPerformed);
    EXPECT_FALSE(later->IsDone());
    EXPECT_TRUE(manager.IsLoadingAnything());
    manager.WaitForAllOperations();
    EXPECT_TRUE(held->IsDone());
    EXPECT_TRUE(later->IsDone());
    EXPECT_FALSE(manager.IsLoadingAnything());
}

TEST_F(PreloadManagerTest, IsLoadingAnythingFromTheQueueingUntilTheLastIntegration)
{
    EXPECT_FALSE(manager.IsLoadingAnything());
    TestOperation* first = Make("first");
    TestOperation* last = Make("last");
    last->ready = false;
    manager.AddToQueue(first);
    EXPECT_TRUE(manager.IsLoadingAnything());
    manager.AddToQueue(last);
    UpdateUntil([&] { return first->IsDone() && last->GetState() == PreloadOperation::kPerformed; });
    EXPECT_TRUE(manager.IsLoadingAnything());
    last->ready = true;
    UpdateUntil([&] { return last->IsDone(); });
    EXPECT_FALSE(manager.IsLoadingAnything());
}

TEST_F(PreloadManagerTest, TheFirstBudgetOfAFrameFollowsTheBackgroundLoadingPriority)
{
    struct Case
    {
        int32_t priority;
        int32_t budget;
    };
    const Case cases[] = {{0, 2}, {1, 4}, {2, 10}, {4, 50}, {3, 4}, {-1, 4}};
    EXPECT_EQ(manager.GetBackgroundLoadingPriority(), 1);
    for (const Case& test : cases)
    {
        manager.SetBackgroundLoadingPriority(test.priority);
        // Read back as set: no range check.
        EXPECT_EQ(manager.GetBackgroundLoadingPriority(), test.priority);
        EXPECT_EQ(PreloadManager::IntegrationBudgetForPriority(test.priority), test.budget);
        TestOperation* operation = Make("op");
        manager.AddToQueue(operation);
        UpdateUntil([&] { return operation->IsDone(); });
        ASSERT_FALSE(operation->budgets.empty());
        EXPECT_EQ(operation->budgets.front(), test.budget) << test.priority;
    }
}

TEST_F(PreloadManagerTest, AnOperationThatMustCompleteImmediatelyEmptiesBothQueuesInOneUpdate)
{
    TestOperation* first = Make("first");
    TestOperation* urgent = Make("urgent");
    urgent->mustComplete = true;
    manager.AddToQueue(first);
    manager.AddToQueue(urgent);
    manager.UpdatePreloading();
    EXPECT_TRUE(first->IsDone());
    EXPECT_TRUE(urgent->IsDone());
    EXPECT_FALSE(manager.IsLoadingAnything());
}

TEST_F(PreloadManagerTest, StopIntegratesTheRunningOperationAndDropsTheQueuedOnes)
{
    Object* owner = ProduceComponent();
    TestOperation* running = Make("running");
    running->holdPerform = true;
    TestOperation* queued = Make("queued");
    CallbackRecord runningRecord, queuedRecord;
    running->SetCoroutineCallback(CountCall, owner, &runningRecord, CountCleanup);
    queued->SetCoroutineCallback(CountCall, owner, &queuedRecord, CountCleanup);

    manager.AddToQueue(running);
    manager.UpdatePreloadingSingleStep(0, 4);
    ASSERT_TRUE(WaitUntil([&] { return running->performStarted.load(); }));
    manager.AddToQueue(queued);
    std::thread release(
        [&]
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            running->holdPerform = false;
        });
    manager.Stop();
    release.join();

    EXPECT_TRUE(running->IsDone());
    EXPECT_EQ(runningRecord.calls, 1);
    EXPECT_EQ(runningRecord.cleanups, 1);
    EXPECT_EQ(queued->GetState(), PreloadOperation::kQueued);
    EXPECT_FALSE(queued->performStarted);
    EXPECT_EQ(queuedRecord.calls, 0);
    EXPECT_EQ(queuedRecord.cleanups, 1);
    EXPECT_EQ(queued->GetReferenceCount(), 1);
    EXPECT_FALSE(manager.IsLoadingAnything());
    EXPECT_FALSE(manager.IsLoadingThreadRunning());

    // The next step starts a new thread.
    TestOperation* after = Make("after");
    manager.AddToQueue(after);
    UpdateUntil([&] { return after->IsDone(); });
}

TEST_F(PreloadManagerTest, StopGivesUpAPerformedOperationThatNeverGetsReady)
{
    CoreLogCapture capture;
    TestOperation* stuck = Make("stuck operation");
    stuck->ready = false;
    stuck->loadAhead = false;
    CallbackRecord record;
    stuck->SetCoroutineCallback(CountCall, ProduceComponent(), &record, CountCleanup);
    manager.AddToQueue(stuck);
    UpdateUntil([&] { return stuck->GetState() == PreloadOperation::kPerformed; });
    manager.SetStopIntegrationTimeout(100);
    manager.Stop();
    EXPECT_FALSE(stuck->IsDone());
    EXPECT_EQ(record.calls, 0);
    EXPECT_EQ(record.cleanups, 1);
    EXPECT_EQ(stuck->GetReferenceCount(), 1);
    EXPECT_TRUE(capture.Contains("stuck operation"));
    EXPECT_FALSE(manager.IsLoadingThreadRunning());
}

TEST_F(PreloadManagerTest, AWaitDuringTheIntegrationOfAHoldingOperationReturnsWithAnError)
{
    CoreLogCapture capture;
    TestOperation* holding = Make("holding");
    holding->loadAhead = false;
    TestOperation* next = Make("next");
    holding->onIntegrate = [&] { manager.WaitForAllOperations(); };
    manager.AddToQueue(holding);
    manager.AddToQueue(next);
    UpdateUntil([&] { return next->IsDone(); });
    EXPECT_TRUE(capture.Contains("WaitForAllOperations called while the operation 'holding' integrates"));
}

TEST_F(PreloadManagerTest, ThePauseLockKeepsTheThreadBetweenOperations)
{
    TestOperation* operation = Make("paused");
    manager.GetPauseLock().Lock();
    manager.AddToQueue(operation);
    manager.UpdatePreloadingSingleStep(0, 4);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(operation->performStarted);
    manager.GetPauseLock().Unlock();
    UpdateUntil([&] { return operation->IsDone(); });
}
} // namespace
