#include "Runtime/Core/Jobs/JobRanges.h"
#include "Runtime/Core/Jobs/JobSubmitBatch.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Threads/SleepSeconds.h"
#include "Tests/Support/CoreLogCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

namespace
{
class JobBatchTest : public testing::Test
{
protected:
    void SetUp() override { CreateJobSystem("Test Job System", "Worker Thread", 3); }
    void TearDown() override { DestroyJobSystem(); }
};

void Increment(void* user)
{
    static_cast<std::atomic<int>*>(user)->fetch_add(1);
}

void SlowIncrement(void* user)
{
    for (int i = 0; i < 10; ++i)
        SleepSeconds(0.001);
    Increment(user);
}

void IncrementIndexed(void* user, uint32_t)
{
    Increment(user);
}

struct Counters
{
    std::atomic<int> a{0}, b{0}, c{0};
    std::atomic<int> seenByCombined{-1};
};

void CheckAllDone(void* user)
{
    Counters* counters = static_cast<Counters*>(user);
    counters->seenByCombined = counters->a + counters->b + counters->c;
}

void ExpectRange(const JobRange& range, int32_t start, int32_t count, int32_t total)
{
    EXPECT_EQ(range.start, start);
    EXPECT_EQ(range.count, count);
    EXPECT_EQ(range.total, total);
}
} // namespace

TEST_F(JobBatchTest, ABatchFlushesOnReachingItsMaximumOrOnFlush)
{
    std::atomic<int> done{0};
    JobTicket first, second;
    {
        JobSubmitBatch batch(0, 2);
        batch.SubmitJobAfter(first, &Increment, &done);
        EXPECT_EQ(batch.GetCount(), 1);
        batch.SubmitJobAfter(second, &Increment, &done);
        EXPECT_EQ(batch.GetCount(), 0);
        EXPECT_EQ(batch.GetLastSet(), nullptr);
    }
    WaitForJobTicket(first);
    WaitForJobTicket(second);
    EXPECT_EQ(done.load(), 2);

    JobSubmitBatch never(0, -1);
    JobTicket tickets[3];
    for (JobTicket& ticket : tickets)
        never.SubmitIndexedJobsAfter(ticket, &IncrementIndexed, &done, 2, nullptr);
    EXPECT_EQ(never.GetCount(), 6);
    // Not yet queued: waiting runs the set on this thread.
    WaitForJobTicket(tickets[1]);
    never.Flush();
    EXPECT_EQ(never.GetCount(), 0);
    WaitForJobTicket(tickets[0]);
    WaitForJobTicket(tickets[2]);
    EXPECT_EQ(done.load(), 8);
}

TEST_F(JobBatchTest, CombiningEqualTicketsGivesThatTicketAndDistinctOnesWaitForAll)
{
    Counters counters;
    JobTicket a;
    SubmitJob(a, &SlowIncrement, &counters.a);
    JobSubmitBatch batch;
    const JobTicket same[3] = {a, a, a};
    JobTicket combined;
    CombineJobDependencies(combined, batch, same, 3);
    EXPECT_EQ(combined, a);
    EXPECT_EQ(batch.GetCount(), 0);
    WaitForJobTicket(a);

    JobTicket tickets[3];
    SubmitJob(tickets[0], &SlowIncrement, &counters.a);
    SubmitJob(tickets[1], &SlowIncrement, &counters.b);
    SubmitJob(tickets[2], &SlowIncrement, &counters.c);
    combined = JobTicket();
    CombineJobDependencies(combined, batch, tickets, 3);
    batch.Flush();
    JobTicket after;
    SubmitJobAfter(after, &CheckAllDone, &counters, combined);
    WaitForJobTicket(after);
    EXPECT_EQ(counters.seenByCombined.load(), 4);
    WaitForJobTicket(combined);
}

TEST_F(JobBatchTest, TicketListsWaitForEveryEntryAndStayWithinTheirCapacity)
{
    std::atomic<int> done{0};
    JobTicket slot;
    BeginTicketList(slot, 2);
    AddIndexedJobsToTicketList(slot, &IncrementIndexed, &done, 3, JobTicket(), nullptr);
    AddIndexedJobsToTicketList(slot, &IncrementIndexed, &done, 4, JobTicket(), nullptr);
    {
        CoreLogCapture capture;
        AddIndexedJobsToTicketList(slot, &IncrementIndexed, &done, 5, JobTicket(), nullptr);
        EXPECT_TRUE(capture.Contains("Ticket list is full (capacity 2)"));
    }
    EXPECT_GE(done.load(), 5);
    SubmitTicketList(slot);
    ASSERT_TRUE(slot.HoldsWork());
    WaitForJobTicket(slot);
    EXPECT_EQ(done.load(), 12);

    BeginTicketList(slot, 4);
    SubmitTicketList(slot);
    EXPECT_FALSE(slot.HoldsWork());
    EXPECT_TRUE(slot.IsCompleted());
}

TEST_F(JobBatchTest, JobCountsFollowTheWorkers)
{
    EXPECT_EQ(GetJobWorkerCount(), 3);
    JobRange ranges[kMaxJobRanges];
    ASSERT_EQ(SplitIntoJobRanges(ranges, 1000, 1), 8);
    for (int i = 0; i < 8; ++i)
        ExpectRange(ranges[i], i * 125, 125, 8);
    ASSERT_EQ(SplitIntoJobRanges(ranges, 5, 10), 1);
    ExpectRange(ranges[0], 0, 5, 1);
    EXPECT_EQ(ComputeJobCount(1000, 1), 8);
    EXPECT_EQ(ComputeJobCount(0, 1), 0);
    EXPECT_EQ(ComputeWorkerJobCount(1000, 1), 3);
    EXPECT_EQ(ComputeWorkerJobCount(0, 1), 1);
    EXPECT_EQ(ComputeJobCountForWorkers(100000, 1, 20), 16);
    EXPECT_EQ(ComputeJobCountForWorkers(100, 0, 0), 1);
}

TEST(JobBatchWithoutPool, JobsRunOnTheCallerWhenNoEnginePoolExists)
{
    ASSERT_EQ(GetJobWorkerPool(), nullptr);
    std::atomic<int> single{0}, indexed{0};
    JobSubmitBatch batch;
    JobTicket first, second;
    batch.SubmitJobAfter(first, &Increment, &single);
    batch.SubmitIndexedJobsAfter(second, &IncrementIndexed, &indexed, 4, &Increment, first);
    // Everything has already run (four indices, then the completion on the same counter).
    EXPECT_EQ(single, 1);
    EXPECT_EQ(indexed, 5);
    batch.Flush();
    WaitForJobTicket(first);
    WaitForJobTicket(second);
    EXPECT_EQ(single, 1);
    EXPECT_EQ(indexed, 5);
}

TEST(JobRanges, FixedSplitsAndTheirDegenerateInputs)
{
    JobRange ranges[kMaxJobRanges];
    ASSERT_EQ(SplitIntoFixedRanges(ranges, 10, 4), 4);
    ExpectRange(ranges[0], 0, 3, 4);
    ExpectRange(ranges[1], 3, 3, 4);
    ExpectRange(ranges[2], 6, 3, 4);
    ExpectRange(ranges[3], 9, 1, 4);
    ASSERT_EQ(SplitIntoFixedRanges(ranges, 10, 6), 5);
    ExpectRange(ranges[4], 8, 2, 5);

    EXPECT_EQ(SplitIntoFixedRanges(ranges, 0, 4), 0);
    EXPECT_EQ(SplitIntoJobRanges(ranges, 0, 1), 0);
    ASSERT_EQ(SplitIntoFixedRanges(ranges, 7, 0), 1);
    ExpectRange(ranges[0], 0, 7, 1);
    // Without workers everything is one job.
    ASSERT_EQ(SplitIntoJobRanges(ranges, 7, 0), 1);
    EXPECT_EQ(ComputeJobCount(50, 0), 1);
    EXPECT_EQ(ComputeWorkerJobCount(50, 1), 0);
}

TEST(JobRanges, ItemCountsNearTheTopOfTheIntegerRangeRoundUpWithoutOverflow)
{
    constexpr int32_t kMax = INT32_MAX;
    EXPECT_EQ(ComputeJobCountForWorkers(kMax, 2, 3), 8);
    EXPECT_EQ(ComputeJobCountForWorkers(kMax, kMax - 1, 3), 2);
    EXPECT_EQ(ComputeJobCountForWorkers(kMax, kMax, 3), 1);
    EXPECT_EQ(ComputeJobCountForWorkers(kMax - 1, 1, kMax), 16);

    JobRange ranges[kMaxJobRanges];
    ASSERT_EQ(SplitIntoFixedRanges(ranges, kMax, 3), 3);
    ExpectRange(ranges[0], 0, 715827883, 3);
    ExpectRange(ranges[1], 715827883, 715827883, 3);
    ExpectRange(ranges[2], 1431655766, 715827881, 3);
    ASSERT_EQ(SplitIntoFixedRanges(ranges, kMax, 2), 2);
    ExpectRange(ranges[1], 1073741824, 1073741823, 2);
}

TEST(JobRanges, BlockRangesPackListsIntoBlocks)
{
    BlockRangeEntry blocks[8] = {};
    BlockRangeState state;
    state.blocks = blocks;
    state.blockCapacity = 4;
    dynamic_array<JobRange> ranges;
    dynamic_array<int32_t> owners;
    BlockRangeResult first = AppendBlockRanges(state, 6, ranges, owners);
    BlockRangeResult second = AppendBlockRanges(state, 3, ranges, owners);
    EXPECT_EQ(first.firstRange, 0);
    EXPECT_EQ(first.rangeCount, 2);
    EXPECT_EQ(second.firstRange, 2);
    EXPECT_EQ(second.rangeCount, 2);
    ASSERT_EQ(ranges.size(), 4u);
    const int32_t expected[4][2] = {{0, 4}, {4, 2}, {0, 2}, {2, 1}};
    const int32_t expectedOwners[4] = {0, 0, 1, 1};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(ranges[i].start, expected[i][0]);
        EXPECT_EQ(ranges[i].count, expected[i][1]);
        EXPECT_EQ(owners[i], expectedOwners[i]);
    }
    EXPECT_EQ(state.blockIndex, 2);
    const int32_t expectedBlocks[3][2] = {{0, 1}, {1, 2}, {3, 1}};
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(blocks[i].firstRange, expectedBlocks[i][0]);
        EXPECT_EQ(blocks[i].rangeCount, expectedBlocks[i][1]);
    }

    EXPECT_EQ(GetBlockRangeEnd(blocks, 3), 4);
    EXPECT_EQ(TakeLastBlockRange(blocks, 3, 0), 3);
    EXPECT_EQ(TakeLastBlockRange(blocks, 3, 0), 2);
    EXPECT_EQ(TakeLastBlockRange(blocks, 3, 0), 1);
    EXPECT_EQ(TakeLastBlockRange(blocks, 3, 0), -1);
    EXPECT_EQ(GetBlockRangeEnd(blocks, 3), 1);
    EXPECT_EQ(GetBlockRangeEnd(blocks, 0), 0);

    CoreLogCapture capture;
    BlockRangeState empty;
    empty.blocks = blocks;
    EXPECT_EQ(AppendBlockRanges(empty, 5, ranges, owners).rangeCount, 0);
    EXPECT_TRUE(capture.Contains("block capacity"));
}
