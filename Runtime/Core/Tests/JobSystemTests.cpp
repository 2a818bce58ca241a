#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Jobs/JobWorkerPoolInternal.h"
#include "Runtime/Core/Memory/LabelledAllocation.h"
#include "Runtime/Core/Threads/ProcessorCount.h"
#include "Runtime/Core/Threads/SleepSeconds.h"
#include "Tests/Support/CoreLogCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace
{
class JobSystemTest : public testing::Test
{
protected:
    void SetUp() override { CreateJobSystem("Test Job System", "Worker Thread", 3); }
    void TearDown() override { DestroyJobSystem(); }
};

// A pool without workers: nothing runs unless the test runs it.
class IdlePoolTest : public testing::Test
{
protected:
    JobWorkerPool pool{0, 65536, -1, 0, "Idle", "Idle Worker"};
};

void SpinBriefly()
{
    for (int i = 0; i < 20; ++i)
        SleepSeconds(0.001);
}

struct Recorder
{
    std::atomic<int> order{0};
    std::atomic<int> a{-1};
    std::atomic<int> b{-1};
};

void RecordA(void* user)
{
    Recorder* r = static_cast<Recorder*>(user);
    r->a = r->order.fetch_add(1);
}

void RecordB(void* user)
{
    Recorder* r = static_cast<Recorder*>(user);
    r->b = r->order.fetch_add(1);
}

void SlowIncrement(void* user)
{
    SpinBriefly();
    static_cast<std::atomic<int>*>(user)->fetch_add(1);
}

void Increment(void* user)
{
    static_cast<std::atomic<int>*>(user)->fetch_add(1);
}

struct IndexedRecord
{
    std::atomic<int> calls[3] = {};
    std::atomic<int> completions{0};
    std::atomic<int> callsSeenByCompletion{-1};
    std::atomic<bool> completionReturned{false};
};

void RecordIndex(void* user, uint32_t index)
{
    static_cast<IndexedRecord*>(user)->calls[index].fetch_add(1);
}

void RecordCompletion(void* user)
{
    IndexedRecord* record = static_cast<IndexedRecord*>(user);
    record->callsSeenByCompletion = record->calls[0] + record->calls[1] + record->calls[2];
    record->completions.fetch_add(1);
    SpinBriefly();
    record->completionReturned = true;
}

int32_t OneProcessor()
{
    return 1;
}

int32_t ManyProcessors()
{
    return 300;
}

struct WaitOnOther
{
    JobTicket other;
    std::atomic<bool> done{false};
};

void WaitForOtherTicket(void* user)
{
    WaitOnOther* wait = static_cast<WaitOnOther*>(user);
    WaitForJobTicket(wait->other);
    wait->done = true;
}

std::atomic<bool> s_Release{false};
std::atomic<bool> s_Started{false};

void SpinUntilReleased(void*)
{
    s_Started = true;
    while (!s_Release.load())
        SleepSeconds(0.0005);
}

// A thread that waits for a set nobody has started rightly runs it itself: wait until a worker owns it.
void WaitUntilAWorkerStartedTheSlowJob()
{
    while (!s_Started.load())
        SleepSeconds(0.001);
}
} // namespace

TEST_F(JobSystemTest, ASubmissionWaitsForTheWorkItsTicketStillHolds)
{
    std::atomic<int> done{0};
    JobTicket ticket;
    SubmitJob(ticket, &SlowIncrement, &done);
    SubmitJob(ticket, &Increment, &done);
    EXPECT_GE(done.load(), 1);
    WaitForJobTicket(ticket);
    EXPECT_EQ(done.load(), 2);
    EXPECT_FALSE(ticket.HoldsWork());
}

// Workers take submitted work without anyone waiting for it: a worker that stops looking for work just as
// a submitter leaves the work to it must find it, and a worker that takes work wakes the next for the rest.
TEST_F(JobSystemTest, WorkNobodyWaitsForIsRunByTheWorkers)
{
    std::atomic<int> counter{0};
    int submitted = 0;
    for (int round = 0; round < 200; ++round)
    {
        // Pauses of varying length let the spinning worker give up at different moments.
        if (round % 4 == 0)
            SleepSeconds(0.0001 * (round % 7));
        const int jobs = round % 3 == 0 ? 6 : 1;
        for (int j = 0; j < jobs; ++j)
        {
            JobTicket ticket;
            SubmitJob(ticket, &Increment, &counter, j % 2 == 0 ? kJobStartAtOnce : kJobStartQueued);
            ++submitted;
        }
    }
    for (int i = 0; i < 5000 && counter.load() != submitted; ++i)
        SleepSeconds(0.001);
    EXPECT_EQ(counter.load(), submitted);
}

TEST_F(JobSystemTest, EmptySubmissions)
{
    std::atomic<int> done{0};
    JobTicket ticket;
    SubmitJob(ticket, &SlowIncrement, &done);
    const JobTicket held = ticket;
    SubmitJobList(ticket, nullptr, 0);
    EXPECT_EQ(ticket, held);

    IndexedRecord record;
    SubmitIndexedJobs(ticket, &RecordIndex, &record, 0, &RecordCompletion);
    EXPECT_EQ(done.load(), 1);
    EXPECT_FALSE(ticket.HoldsWork());
    EXPECT_EQ(record.completions.load(), 0);
}

TEST_F(JobSystemTest, IndexedJobsRunOnceEachThenTheCompletionThenTheTicketCompletes)
{
    for (uint32_t mode : {kJobStartQueued, kJobStartAtOnce})
    {
        IndexedRecord record;
        JobTicket ticket;
        SubmitIndexedJobs(ticket, &RecordIndex, &record, 3, &RecordCompletion, mode);
        WaitForJobTicketKeep(ticket);
        EXPECT_TRUE(record.completionReturned.load());
        EXPECT_TRUE(ticket.IsCompleted());
        for (auto& calls : record.calls)
            EXPECT_EQ(calls.load(), 1);
        EXPECT_EQ(record.completions.load(), 1);
        EXPECT_EQ(record.callsSeenByCompletion.load(), 3);
    }
}

TEST_F(JobSystemTest, JobListsCallEveryEntry)
{
    std::atomic<int> done{0};
    std::vector<JobListEntry> entries(10, JobListEntry{&Increment, &done});
    JobTicket ticket;
    SubmitJobList(ticket, entries.data(), int32_t(entries.size()));
    WaitForJobTicket(ticket);
    EXPECT_EQ(done.load(), 10);
}

TEST_F(IdlePoolTest, ASetAfterACompletedDependencyIsReadyAtOnce)
{
    Recorder recorder;
    JobTicket a = pool.SubmitJob(&RecordA, &recorder, nullptr, 0, kJobStartAtOnce);
    pool.WaitForSet(a.set, a.tag);
    pool.SubmitJob(&RecordB, &recorder, a.set, a.tag, kJobStartAtOnce);
    EXPECT_TRUE(pool.RunPendingJob());
    EXPECT_EQ(recorder.b.load(), 1);
    EXPECT_FALSE(pool.RunPendingJob());
}

TEST_F(IdlePoolTest, ASetAfterAQueuedDependencyStartsTheDependencyFirst)
{
    Recorder recorder;
    JobTicket a = pool.SubmitJob(&RecordA, &recorder, nullptr, 0, kJobStartQueued);
    JobTicket b = pool.SubmitJob(&RecordB, &recorder, a.set, a.tag, kJobStartAtOnce);
    EXPECT_TRUE(pool.RunPendingJob());
    EXPECT_EQ(recorder.a.load(), 0);
    EXPECT_FALSE(b.IsCompleted());
    EXPECT_TRUE(pool.RunPendingJob());
    EXPECT_EQ(recorder.b.load(), 1);
    EXPECT_TRUE(b.IsCompleted());
    // The queue entry of the started dependency is only dropped.
    EXPECT_TRUE(pool.RunPendingJob());
    EXPECT_FALSE(pool.RunPendingJob());
}

TEST_F(IdlePoolTest, WaitingOnAQueuedChainRunsItOnTheWaiter)
{
    Recorder recorder;
    JobTicket a = pool.SubmitJob(&RecordA, &recorder, nullptr, 0, kJobStartQueued);
    JobTicket b = pool.SubmitJob(&RecordB, &recorder, a.set, a.tag, kJobStartQueued);
    pool.WaitForSet(b.set, b.tag);
    EXPECT_EQ(recorder.a.load(), 0);
    EXPECT_EQ(recorder.b.load(), 1);
    EXPECT_TRUE(a.IsCompleted());
    while (pool.RunPendingJob())
    {
    }
}

// A waiter takes the set it waits for off the queue when it is the oldest, so nothing of it is left
// for another thread to pick up; a set further back is started in place and its entry stays queued.
TEST_F(IdlePoolTest, AWaiterTakesItsSetOffTheQueueWhenItIsTheOldest)
{
    std::atomic<int> counter{0};
    const JobTicket first = pool.SubmitJob(&Increment, &counter, nullptr, 0, kJobStartQueued);
    const JobTicket second = pool.SubmitJob(&Increment, &counter, nullptr, 0, kJobStartQueued);
    pool.WaitForSet(second.set, second.tag);
    EXPECT_EQ(counter.load(), 1);
    EXPECT_FALSE(first.IsCompleted());
    pool.WaitForSet(first.set, first.tag);
    EXPECT_EQ(counter.load(), 2);
    // Only the entry of the set started in place is left: dropping it runs nothing.
    EXPECT_TRUE(pool.RunPendingJob());
    EXPECT_EQ(counter.load(), 2);
    EXPECT_FALSE(pool.RunPendingJob());

    const JobTicket alone = pool.SubmitJob(&Increment, &counter, nullptr, 0, kJobStartQueued);
    pool.WaitForSet(alone.set, alone.tag);
    EXPECT_EQ(counter.load(), 3);
    EXPECT_FALSE(pool.RunPendingJob());
}

TEST_F(IdlePoolTest, ATicketOfARecycledSetReadsCompleted)
{
    std::atomic<int> done{0};
    JobTicket old = pool.SubmitJob(&Increment, &done, nullptr, 0, kJobStartQueued);
    EXPECT_FALSE(old.IsCompleted());
    pool.WaitForSet(old.set, old.tag);
    while (pool.RunPendingJob())
    {
    }
    JobTicket reused = pool.SubmitJob(&Increment, &done, nullptr, 0, kJobStartQueued);
    ASSERT_EQ(reused.set, old.set);
    EXPECT_NE(reused.tag, old.tag);
    EXPECT_TRUE(old.IsCompleted());
    EXPECT_FALSE(reused.IsCompleted());
    pool.WaitForSet(reused.set, reused.tag);
    while (pool.RunPendingJob())
    {
    }
    EXPECT_EQ(done.load(), 2);
}

namespace
{
// Grants this many more record allocations, then refuses; -1 grants all.
std::atomic<int> s_RecordsGranted{-1};

void* GrantSomeRecords(size_t size, size_t alignment)
{
    if (s_RecordsGranted.load() == 0)
        return nullptr;
    if (s_RecordsGranted.load() > 0)
        s_RecordsGranted.fetch_sub(1);
    return MallocWithLabel(size, alignment, kLabelThread, 0, __FILE__, __LINE__);
}

class ScopedRecordGrant
{
public:
    explicit ScopedRecordGrant(int granted) : m_Previous(SetJobRecordAllocateFunction(&GrantSomeRecords))
    {
        s_RecordsGranted = granted;
    }
    ~ScopedRecordGrant() { SetJobRecordAllocateFunction(m_Previous); }

private:
    JobRecordAllocateFunction m_Previous;
};
} // namespace

TEST_F(IdlePoolTest, WithoutMemoryForItsRecordsASubmissionRunsOnTheCallerAfterItsDependency)
{
    Recorder recorder;
    JobTicket dependency = pool.SubmitJob(&RecordA, &recorder, nullptr, 0, kJobStartQueued);
    CoreLogCapture capture;
    {
        ScopedRecordGrant refuseAll(0);
        JobTicket b = pool.SubmitJob(&RecordB, &recorder, dependency.set, dependency.tag, kJobStartAtOnce);
        EXPECT_EQ(b.set, nullptr);
        EXPECT_EQ(recorder.a.load(), 0);
        EXPECT_EQ(recorder.b.load(), 1);
        EXPECT_TRUE(capture.Contains("Job system: out of memory for a job set"));
    }
    // The set runs out of job nodes part way: what it took goes back and the work still runs once. The
    // dependency ran and was recycled on this thread, which reuses its set and its job node: one more
    // node is granted, the third is refused.
    IndexedRecord record;
    {
        ScopedRecordGrant grantOne(1);
        JobTicket indexed =
            pool.SubmitIndexedJobs(&RecordIndex, &record, 3, &RecordCompletion, nullptr, 0, kJobStartQueued);
        EXPECT_EQ(indexed.set, nullptr);
        EXPECT_EQ(record.completions.load(), 1);
        EXPECT_EQ(record.callsSeenByCompletion.load(), 3);
    }
    EXPECT_EQ(capture.Count("Job system: out of memory for a job set"), 2u);
    while (pool.RunPendingJob())
    {
    }
    // The records handed back serve the next submission.
    {
        ScopedRecordGrant grantOne(1);
        std::atomic<int> done{0};
        JobTicket again =
            pool.SubmitIndexedJobs([](void* user, uint32_t) { static_cast<std::atomic<int>*>(user)->fetch_add(1); },
                                   &done, 2, nullptr, nullptr, 0, kJobStartQueued);
        ASSERT_NE(again.set, nullptr);
        EXPECT_EQ(done.load(), 0);
        pool.WaitForSet(again.set, again.tag);
        EXPECT_EQ(done.load(), 2);
    }
    while (pool.RunPendingJob())
    {
    }
}

// Threads keep the records they free for their own next submissions; what a thread keeps must neither
// be lost when it ends nor outlive the pools' shutdown.
TEST_F(IdlePoolTest, RecordsAThreadFreedServeOtherThreadsOnceItHasEnded)
{
    std::thread(
        [this]
        {
            Recorder first;
            JobTicket ticket = pool.SubmitJob(&RecordA, &first, nullptr, 0, kJobStartAtOnce);
            ASSERT_NE(ticket.set, nullptr);
            pool.WaitForSet(ticket.set, ticket.tag);
            EXPECT_EQ(first.a.load(), 0);
        })
        .join();
    ScopedRecordGrant refuseAll(0);
    Recorder recorder;
    JobTicket ticket = pool.SubmitJob(&RecordA, &recorder, nullptr, 0, kJobStartAtOnce);
    ASSERT_NE(ticket.set, nullptr);
    EXPECT_EQ(recorder.a.load(), -1);
    pool.WaitForSet(ticket.set, ticket.tag);
    EXPECT_EQ(recorder.a.load(), 0);
}

TEST(JobWorkerPoolRecords, AShutdownFreesTheRecordsThreadsKeptForReuse)
{
    {
        JobWorkerPool pool{0, 65536, -1, 0, "Idle", "Idle Worker"};
        Recorder recorder;
        JobTicket ticket = pool.SubmitJob(&RecordA, &recorder, nullptr, 0, kJobStartAtOnce);
        ASSERT_NE(ticket.set, nullptr);
        pool.WaitForSet(ticket.set, ticket.tag);
    }
    // Nothing kept past the shutdown: without new memory the next pool's submission runs on the caller.
    CoreLogCapture capture;
    ScopedRecordGrant refuseAll(0);
    JobWorkerPool pool{0, 65536, -1, 0, "Idle", "Idle Worker"};
    Recorder recorder;
    JobTicket ticket = pool.SubmitJob(&RecordA, &recorder, nullptr, 0, kJobStartAtOnce);
    EXPECT_EQ(ticket.set, nullptr);
    EXPECT_EQ(recorder.a.load(), 0);
    EXPECT_TRUE(capture.Contains("Job system: out of memory for a job set"));
}

TEST_F(IdlePoolTest, BuiltSetsAreScheduledLaterAndTellTheirJobCounts)
{
    IndexedRecord record;
    JobSet* set = pool.CreateIndexedJobSet(&RecordIndex, &record, 3, nullptr, nullptr, 0);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(GetSetJobCount(set), 3);
    EXPECT_EQ(CountSetChainJobs(set), 3);
    EXPECT_NE(GetSetFirstJob(set), GetSetLastJob(set));
    SetSetCompletion(set, &RecordCompletion, &record);
    EXPECT_EQ(GetSetJobCount(set), 3);
    EXPECT_EQ(CountSetChainJobs(set), 4);

    Recorder recorder;
    JobTicket first = pool.ScheduleSet(pool.CreateJobSet(&RecordA, &recorder, nullptr, 0), kJobStartQueued);
    SetSetDependency(set, first.set, first.tag);
    JobTicket indexed = pool.ScheduleSet(set, kJobStartAtOnce);
    EXPECT_FALSE(indexed.IsCompleted());
    pool.WaitForSet(indexed.set, indexed.tag);
    EXPECT_EQ(recorder.a.load(), 0);
    EXPECT_EQ(record.callsSeenByCompletion.load(), 3);
    EXPECT_EQ(record.completions.load(), 1);
    EXPECT_TRUE(record.completionReturned.load());
    EXPECT_EQ(pool.ScheduleSet(nullptr, kJobStartAtOnce).set, nullptr);
    while (pool.RunPendingJob())
    {
    }
}

TEST_F(IdlePoolTest, AChainOnTheCallersQueueWaitsThereUntilTheCallerStartsIt)
{
    Recorder recorder;
    JobSet* a = pool.CreateChainedJobSet(&RecordA, &recorder, nullptr, 0, nullptr);
    JobSet* b = pool.CreateChainedJobSet(&RecordB, &recorder, nullptr, 0, a);
    EXPECT_EQ(CountChainedSets(a), 2);
    EXPECT_EQ(CountChainedSets(b), 1);
    const JobTicket ticketB = JobWorkerPool::TicketForPendingSet(b);

    LockFreeQueue* queue = CreateLockFreeQueue(kLabelThread);
    ASSERT_NE(queue, nullptr);
    JobWorkerPool::EnqueueSetChain(*queue, a, b);
    EXPECT_FALSE(pool.RunPendingJob());
    EXPECT_TRUE(pool.ExecuteQueuedSet(*queue));
    EXPECT_EQ(recorder.a.load(), 0);
    EXPECT_TRUE(pool.ExecuteQueuedSet(*queue));
    EXPECT_EQ(recorder.b.load(), 1);
    EXPECT_TRUE(ticketB.IsCompleted());
    EXPECT_FALSE(pool.ExecuteQueuedSet(*queue));
    DestroyLockFreeQueue(queue, kLabelThread);
}

TEST(JobWorkerCount, IsTheProcessorCountLessOneWithinOneTo128)
{
    const ProcessorCountProvider previous = SetProcessorCountProvider(&OneProcessor);
    EXPECT_EQ(GetProcessorCount(), 1);
    EXPECT_EQ(ComputeJobWorkerCount(-1), 1);
    CreateJobSystem("Test Job System", "Worker Thread", -1);
    EXPECT_EQ(GetJobWorkerCount(), 1);
    DestroyJobSystem();
    EXPECT_FALSE(IsJobSystemCreated());

    SetProcessorCountProvider(&ManyProcessors);
    EXPECT_EQ(ComputeJobWorkerCount(-1), 128);
    SetProcessorCountProvider(previous);
    EXPECT_EQ(ComputeJobWorkerCount(0), 1);
    EXPECT_EQ(ComputeJobWorkerCount(500), 128);
    EXPECT_GE(GetProcessorCount(), 1);
}

TEST(JobWorkerPoolStart, WorkersTheSystemRefusesAreLeftOutAndWaitersRunTheWork)
{
    CoreLogCapture capture;
    // No 32-bit process can map a 3 GiB stack.
    JobWorkerPool pool(2, 65536, -1, 0, "Refused", "Refused Worker", 0xC0000000u);
    EXPECT_EQ(pool.GetWorkerCount(), 0);
    EXPECT_TRUE(capture.Contains("Failed to start thread 'Refused Worker'"));
    IndexedRecord record;
    JobTicket ticket = pool.SubmitIndexedJobs(&RecordIndex, &record, 3, &RecordCompletion, nullptr, 0, 0);
    pool.WaitForSet(ticket.set, ticket.tag);
    EXPECT_EQ(record.completions.load(), 1);
    EXPECT_EQ(record.callsSeenByCompletion.load(), 3);
}

TEST_F(JobSystemTest, TheMainThreadBlocksWhileWorkersFinishAndAWaitingWorkerKeepsHelping)
{
    JobWorkerPool* pool = GetJobWorkerPool();
    s_Release = false;
    s_Started = false;
    JobTicket slow;
    SubmitJob(slow, &SpinUntilReleased, nullptr);
    WaitUntilAWorkerStartedTheSlowJob();
    WaitOnOther waiter;
    waiter.other = slow;
    JobTicket waiting;
    SubmitJob(waiting, &WaitForOtherTicket, &waiter);
    SpinBriefly();
    const uint32_t blocksBefore = pool->GetBlockingWaitCount();
    s_Release = true;
    while (!waiter.done.load())
        SleepSeconds(0.001);
    // The worker that waited paused and helped instead of blocking.
    EXPECT_EQ(pool->GetBlockingWaitCount(), blocksBefore);
    WaitForJobTicket(waiting);

    s_Release = false;
    s_Started = false;
    SubmitJob(slow, &SpinUntilReleased, nullptr);
    WaitUntilAWorkerStartedTheSlowJob();
    // Released once the main thread has blocked, not after a fixed time that a loaded machine may not give
    // it; a main thread that never blocks is released after the deadline and fails below.
    std::thread releaser(
        [pool, blocksBefore]
        {
            for (int i = 0; i < 10000 && pool->GetBlockingWaitCount() == blocksBefore; ++i)
                SleepSeconds(0.001);
            s_Release = true;
        });
    WaitForJobTicket(slow);
    releaser.join();
    EXPECT_GT(pool->GetBlockingWaitCount(), blocksBefore);
}

namespace
{
struct StressState
{
    std::atomic<int> runs{0};
};

void StressJob(void* user)
{
    static_cast<StressState*>(user)->runs.fetch_add(1);
}

void StressIndexed(void* user, uint32_t)
{
    static_cast<StressState*>(user)->runs.fetch_add(1);
}

void NestedSubmitter(void* user)
{
    JobTicket inner;
    SubmitIndexedJobs(inner, &StressIndexed, user, 4, nullptr);
    WaitForJobTicket(inner);
}
} // namespace

TEST_F(JobSystemTest, ManyThreadsSubmitChainAndWaitWithEveryJobRunOnce)
{
    constexpr int kThreads = 3;
    constexpr int kRounds = 150;
    StressState state;
    auto submitter = [&](int seed)
    {
        JobTicket previous;
        for (int round = 0; round < kRounds; ++round)
        {
            JobTicket ticket;
            const uint32_t mode = (round + seed) % 2 == 0 ? kJobStartAtOnce : kJobStartQueued;
            if (round % 3 == 0)
                SubmitJobAfter(ticket, &StressJob, &state, previous, mode);
            else if (round % 3 == 1)
                SubmitIndexedJobsAfter(ticket, &StressIndexed, &state, 5, previous, nullptr, mode);
            else
                SubmitJob(ticket, &NestedSubmitter, &state, mode);
            WaitForJobTicket(previous);
            previous = ticket;
        }
        WaitForJobTicket(previous);
    };
    std::vector<std::thread> threads;
    for (int t = 1; t < kThreads; ++t)
        threads.emplace_back(submitter, t);
    submitter(0);
    for (std::thread& thread : threads)
        thread.join();
    // Per thread, rounds cycle through 1, 5 and 4 runs.
    EXPECT_EQ(state.runs.load(), kThreads * (kRounds / 3) * (1 + 5 + 4));
}

namespace
{
// Every way a thread meets the workers: submit and wait at once (a spinning worker leaves such sets to
// their waiters), leave a set for the workers alone, wait after a sleep longer or shorter than the
// workers look for work before they block, and split work over indices.
void SubmitWaitSleepAndLeaveWork(StressState& state, std::atomic<int>& leftRuns, int seed, int rounds)
{
    // Around the time an idle worker spins before it blocks, so that work arrives as it gives up.
    static constexpr double kSleeps[] = {0.0, 0.00002, 0.00004, 0.00006};
    for (int round = 0; round < rounds; ++round)
    {
        const int step = (round + seed) % 6;
        JobTicket ticket;
        if (step == 0 || step == 1)
        {
            SubmitJob(ticket, &StressJob, &state, step == 0 ? kJobStartQueued : kJobStartAtOnce);
            WaitForJobTicket(ticket);
        }
        else if (step == 2)
        {
            SleepSeconds(kSleeps[(round / 6 + seed + 2) % 4]);
            SubmitJob(ticket, &Increment, &leftRuns, kJobStartQueued);
        }
        else if (step == 3)
        {
            SleepSeconds(kSleeps[(round / 6 + seed) % 4]);
            SubmitJob(ticket, &StressJob, &state, kJobStartQueued);
            WaitForJobTicket(ticket);
        }
        else if (step == 4)
        {
            SubmitIndexedJobs(ticket, &StressIndexed, &state, 3, nullptr);
            WaitForJobTicket(ticket);
        }
        else
            SleepSeconds(kSleeps[(round / 6 + seed + 1) % 4]);
    }
}
} // namespace

// Waits that return and work left behind that still runs, whatever moment workers stop spinning and
// block at: a lost wake-up hangs a waiter or strands a set in the queue.
TEST_F(JobSystemTest, SubmitWaitAndSleepRacesLoseNoWakeUp)
{
    constexpr int kThreads = 3;
    constexpr int kRounds = 3000;
    StressState state;
    std::atomic<int> leftRuns{0};
    std::vector<std::thread> threads;
    for (int t = 1; t < kThreads; ++t)
        threads.emplace_back([&, t] { SubmitWaitSleepAndLeaveWork(state, leftRuns, t, kRounds); });
    SubmitWaitSleepAndLeaveWork(state, leftRuns, 0, kRounds);
    for (std::thread& thread : threads)
        thread.join();
    // Per thread and six rounds: four waited jobs (one of them indexed over 3) and one left behind.
    constexpr int kCycles = kRounds / 6;
    EXPECT_EQ(state.runs.load(), kThreads * kCycles * (1 + 1 + 1 + 3));
    // Nobody waits for these: the workers must find them, with the submitters gone quiet.
    for (int i = 0; i < 10000 && leftRuns.load() != kThreads * kCycles; ++i)
        SleepSeconds(0.001);
    EXPECT_EQ(leftRuns.load(), kThreads * kCycles);
}
