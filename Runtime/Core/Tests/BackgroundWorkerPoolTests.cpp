#include "Runtime/Core/Jobs/BackgroundWorkerPool.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Threads/SleepSeconds.h"

#include <gtest/gtest.h>

#include <atomic>

namespace
{
class BackgroundWorkerPoolTest : public testing::Test
{
protected:
    void SetUp() override
    {
        CreateJobSystem("Test Job System", "Worker Thread", 2);
        CreateBackgroundWorkerPool();
    }
    void TearDown() override { CleanupJobSystems(); }
};

std::atomic<int> s_CallbackRuns{0};
std::atomic<int> s_SecondRuns{0};

void CountCallback(void*)
{
    s_CallbackRuns.fetch_add(1);
}

void SecondCallback(void*)
{
    s_SecondRuns.fetch_add(1);
}

void PostingCallback(void*)
{
    s_CallbackRuns.fetch_add(1);
    GetBackgroundWorkerPool()->PostToMainThread(&SecondCallback, nullptr);
}

void PostFromBackground(void*)
{
    GetBackgroundWorkerPool()->PostToMainThread(&CountCallback, nullptr);
}

void SlowCount(void* user)
{
    SleepSeconds(0.005);
    static_cast<std::atomic<int>*>(user)->fetch_add(1);
}
} // namespace

TEST_F(BackgroundWorkerPoolTest, ACallbackPostedFromABackgroundJobRunsOnceAtTheNextPass)
{
    BackgroundWorkerPool* pool = GetBackgroundWorkerPool();
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(pool->GetPool()->GetWorkerCount(), BackgroundWorkerPool::kWorkerCount);
    s_CallbackRuns = 0;
    JobTicket ticket = pool->SubmitJobAfter(&PostFromBackground, nullptr);
    WaitForJobTicket(ticket);
    EXPECT_EQ(s_CallbackRuns.load(), 0);
    pool->RunMainThreadCallbacks();
    EXPECT_EQ(s_CallbackRuns.load(), 1);
    pool->RunMainThreadCallbacks();
    EXPECT_EQ(s_CallbackRuns.load(), 1);
}

TEST_F(BackgroundWorkerPoolTest, ACallbackPostedByACallbackRunsInTheSamePass)
{
    s_CallbackRuns = 0;
    s_SecondRuns = 0;
    GetBackgroundWorkerPool()->PostToMainThread(&PostingCallback, nullptr);
    GetBackgroundWorkerPool()->RunMainThreadCallbacks();
    EXPECT_EQ(s_CallbackRuns.load(), 1);
    EXPECT_EQ(s_SecondRuns.load(), 1);
}

TEST(BackgroundWorkerPool, DestructionRunsEveryQueuedJobButNoQueuedCallback)
{
    CreateJobSystem("Test Job System", "Worker Thread", 2);
    CreateBackgroundWorkerPool();
    s_CallbackRuns = 0;
    std::atomic<int> done{0};
    for (int i = 0; i < 40; ++i)
        GetBackgroundWorkerPool()->SubmitJobAfter(&SlowCount, &done);
    GetBackgroundWorkerPool()->PostToMainThread(&CountCallback, nullptr);
    CleanupJobSystems();
    EXPECT_EQ(done.load(), 40);
    EXPECT_EQ(s_CallbackRuns.load(), 0);
    EXPECT_EQ(GetBackgroundWorkerPool(), nullptr);
    EXPECT_FALSE(IsJobSystemCreated());
}
