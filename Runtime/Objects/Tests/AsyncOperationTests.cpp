#include "Runtime/Objects/AsyncOperation.h"

#include "Runtime/Core/Memory/LabelledAllocation.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Tests/Support/CountingAllocator.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace objecttest;

namespace
{
class TestOperation : public AsyncOperation
{
public:
    TestOperation(MemoryLabel label, int* destructions) : AsyncOperation(label), m_Destructions(destructions) {}
    ~TestOperation() override { ++*m_Destructions; }
    bool IsDone() const override { return false; }
    float GetProgress() const override { return 0.5f; }

private:
    int* m_Destructions;
};

// What the callback and the cleanup saw, in order.
struct Record
{
    std::vector<Object*> callbacks;
    int cleanups = 0;
    AsyncOperation* operation = nullptr;
    Object* reinstallFor = nullptr;
    bool invokeAgain = false;
    // What the callback answers; 0 says it disposed of the user data itself.
    int32_t result = 1;
};

int32_t RecordCallback(Object* object, void* userData)
{
    Record& record = *static_cast<Record*>(userData);
    record.callbacks.push_back(object);
    if (record.reinstallFor != nullptr)
    {
        Object* target = record.reinstallFor;
        record.reinstallFor = nullptr;
        record.operation->SetCoroutineCallback(RecordCallback, target, userData, nullptr);
    }
    if (record.invokeAgain)
    {
        record.invokeAgain = false;
        record.operation->InvokeCoroutineCallback();
    }
    return record.result;
}

void RecordCleanup(void* userData)
{
    ++static_cast<Record*>(userData)->cleanups;
}

class AsyncOperationTest : public ObjectSystemTest
{
protected:
    void TearDown() override
    {
        operation.Release();
        ObjectSystemTest::TearDown();
    }

    int destructions = 0;
    // The fixture holds the one reference and drops it at the end.
    TestOperation& operation = *VELTO_NEW(TestOperation, kLabelDefault)(kLabelDefault, &destructions);
    Record record;
};

TEST_F(AsyncOperationTest, CallbackRunsOnceForALiveTargetAndCleanupAlways)
{
    record.operation = &operation;
    Object* target = ProduceComponent();
    operation.SetCoroutineCallback(RecordCallback, target, &record, RecordCleanup);
    EXPECT_TRUE(operation.HasCoroutineCallback());
    operation.InvokeCoroutineCallback();
    operation.InvokeCoroutineCallback();
    EXPECT_EQ(record.callbacks, std::vector<Object*>{target});
    EXPECT_EQ(record.cleanups, 1);
    EXPECT_FALSE(operation.HasCoroutineCallback());

    // A destroyed target gets no call; the cleanup still runs once.
    Record second;
    Object* doomed = ProduceComponent();
    operation.SetCoroutineCallback(RecordCallback, doomed, &second, RecordCleanup);
    DeleteObjectIgnoringStore(doomed);
    operation.InvokeCoroutineCallback();
    EXPECT_TRUE(second.callbacks.empty());
    EXPECT_EQ(second.cleanups, 1);

    // No target at all: nothing to resume.
    Record third;
    operation.SetCoroutineCallback(RecordCallback, nullptr, &third, RecordCleanup);
    operation.InvokeCoroutineCallback();
    EXPECT_TRUE(third.callbacks.empty());
    EXPECT_EQ(third.cleanups, 1);
    EXPECT_EQ(destructions, 0);
}

TEST_F(AsyncOperationTest, CallbackAnsweringZeroKeepsTheCleanupFromRunning)
{
    record.result = 0;
    operation.SetCoroutineCallback(RecordCallback, ProduceComponent(), &record, RecordCleanup);
    operation.InvokeCoroutineCallback();
    EXPECT_EQ(record.callbacks.size(), 1u);
    EXPECT_EQ(record.cleanups, 0);
    EXPECT_FALSE(operation.HasCoroutineCallback());
}

TEST_F(AsyncOperationTest, CallbackMaySetANewOneOrInvokeAgain)
{
    record.operation = &operation;
    Object* first = ProduceComponent();
    Object* second = ProduceComponent();
    record.reinstallFor = second;
    record.invokeAgain = true;
    operation.SetCoroutineCallback(RecordCallback, first, &record, RecordCleanup);
    // The nested invoke inside the first call runs the callback the first call installed, once.
    operation.InvokeCoroutineCallback();
    EXPECT_EQ(record.callbacks, (std::vector<Object*>{first, second}));
    EXPECT_EQ(record.cleanups, 1);
    EXPECT_FALSE(operation.HasCoroutineCallback());
}

TEST_F(AsyncOperationTest, CancelRunsTheCleanupWithoutTheCallback)
{
    operation.CancelCoroutineCallback();
    EXPECT_EQ(record.cleanups, 0);

    operation.SetCoroutineCallback(RecordCallback, ProduceComponent(), &record, RecordCleanup);
    operation.CancelCoroutineCallback();
    operation.InvokeCoroutineCallback();
    EXPECT_TRUE(record.callbacks.empty());
    EXPECT_EQ(record.cleanups, 1);

    // Overwriting drops the old callback without its cleanup; four nulls clear the slot.
    Record other;
    operation.SetCoroutineCallback(RecordCallback, ProduceComponent(), &record, RecordCleanup);
    operation.SetCoroutineCallback(RecordCallback, ProduceComponent(), &other, RecordCleanup);
    operation.SetCoroutineCallback(nullptr, nullptr, nullptr, nullptr);
    operation.InvokeCoroutineCallback();
    operation.CancelCoroutineCallback();
    EXPECT_EQ(record.cleanups, 1);
    EXPECT_EQ(other.cleanups, 0);
}

TEST_F(AsyncOperationTest, BaseAnswersAndIgnoredSetters)
{
    EXPECT_EQ(operation.GetPriority(), 0);
    operation.SetPriority(7);
    EXPECT_EQ(operation.GetPriority(), 0);
    EXPECT_TRUE(operation.GetAllowSceneActivation());
    operation.SetAllowSceneActivation(false);
    EXPECT_TRUE(operation.GetAllowSceneActivation());
    EXPECT_EQ(operation.GetReferenceCount(), 1);
    EXPECT_EQ(operation.GetMemoryLabel(), kLabelDefault);
}

TEST(AsyncOperationReleaseTest, LastReleaseOnAnyThreadFreesWithTheConstructionLabel)
{
    CountingAllocator allocator;
    int destructions = 0;
    TestOperation* operation = VELTO_NEW(TestOperation, allocator.Label())(allocator.Label(), &destructions);
    ASSERT_NE(operation, nullptr);

    constexpr int kThreads = 4;
    constexpr int kRounds = 1000;
    for (int i = 0; i < kThreads; ++i)
        operation->Retain();
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back(
            [operation]
            {
                for (int round = 0; round < kRounds; ++round)
                {
                    operation->Retain();
                    operation->Release();
                }
                operation->Release();
            });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(operation->GetReferenceCount(), 1);
    EXPECT_EQ(allocator.frees, 0u);

    std::thread last([operation] { operation->Release(); });
    last.join();
    EXPECT_EQ(destructions, 1);
    EXPECT_EQ(allocator.frees, 1u);
    EXPECT_EQ(allocator.LiveBlocks(), 0u);
}
} // namespace
