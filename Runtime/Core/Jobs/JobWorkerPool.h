#pragma once

// A pool of worker threads that runs job sets. A set holds one job, a list of jobs or one function
// called for each index of a range, plus an optional completion function that runs once after them. A
// set may depend on another set; its jobs become runnable only once that set has completed. Runnable
// jobs sit on a last-in first-out ready stack; queued sets wait in a first-in first-out set queue and
// are started by the first thread that needs work or waits for them. An idle worker that is looking for
// work leaves a set queued since its last look to the submitter, which most often waits for it at once
// and so runs it without moving the set's memory between processors; a waiter takes its own set off the
// queue when it is the oldest. A JobTicket names a set and the generation it had when submitted, so it
// stays valid after the set has been recycled.
//
// Sets and job nodes are recycled through two free lists shared by every pool in the process. A pool
// shuts down only while no other pool schedules or runs jobs (the player stops the background pool
// first, then the engine's pool), and tickets of a pool are not used after its shutdown.

#include "Runtime/Core/Threads/LockFreeQueue.h"
#include "Runtime/Core/Threads/LockFreeStack.h"
#include "Runtime/Core/Threads/Semaphore.h"
#include "Runtime/Core/Threads/Thread.h"

#include <atomic>
#include <cstdint>

struct JobSet;
struct JobNode;

using JobFunction = void (*)(void* userData);
using IndexedJobFunction = void (*)(void* userData, uint32_t index);

// The set and, as a 32-bit word, the set's tag + 2 at submission. Both 0 means no work. The tag word of a
// set's ticket is never 0 (generations skip it), so 0 can mark a slot that holds something else.
struct JobTicket
{
    JobSet* set = nullptr;
    uint32_t tag = 0;

    // True for an empty ticket or a completed set; never blocks.
    bool IsCompleted() const;
    bool HoldsWork() const { return set != nullptr; }
    bool operator==(const JobTicket& other) const { return set == other.set && tag == other.tag; }
};
static_assert(sizeof(JobTicket) == 8);

inline void ResetJobTicket(JobTicket& ticket)
{
    ticket = JobTicket();
}

// Submission flags: bit 1 drops the pool's default dependency; the rest is the start mode.
constexpr uint32_t kJobFlagNoDefaultDependency = 2;
constexpr uint32_t kJobStartAtOnce = 1;
constexpr uint32_t kJobStartQueued = 0;

// Quit modes of RequestQuit.
constexpr int32_t kJobQuitAfterCurrentJob = 1;
constexpr int32_t kJobQuitWhenNoWorkLeft = 2;

struct JobListEntry
{
    JobFunction function;
    void* userData;
};

class JobWorkerPool
{
public:
    // Starts workerCount threads named threadName on the worker loop. firstProcessor >= 0 gives worker i
    // the mask 1 << ((firstProcessor + i) mod 32). A worker the system refuses is left out of the worker
    // count and the wake-up maximum; waiting threads still run the work. A stack size of 0 is the
    // system default.
    JobWorkerPool(int32_t workerCount, uint32_t tempAllocatorSize, int32_t firstProcessor, uint32_t flags,
                  const char* name, const char* threadName, uint32_t stackSize = 0);
    ~JobWorkerPool();
    JobWorkerPool(const JobWorkerPool&) = delete;
    JobWorkerPool& operator=(const JobWorkerPool&) = delete;

    // Only the first call acts: stores the mode, wakes every worker, joins them and frees the pool's
    // records and the unused records of the shared free lists. Mode 1 drops what is still queued; mode 2
    // lets the workers drain all queued work first.
    void RequestQuit(int32_t mode);
    void Shutdown() { RequestQuit(kJobQuitAfterCurrentJob); }
    void Destroy() { Shutdown(); }

    void SetPriority(int32_t priority);
    int32_t GetWorkerCount() const { return m_WorkerCount.load(); }
    const char* GetName() const { return m_Name; }
    const char* GetThreadName() const { return m_ThreadName; }
    // The pool's default dependency: a set that is never started, which counts as no dependency.
    JobTicket GetDefaultTicket() const { return JobTicket{m_Sentinel, m_SentinelTag}; }

    // Builds and schedules a set; mode 1 starts it at once, any other value queues it. A null dependency
    // set is no dependency. When the memory for the set cannot be had the work runs on the caller at
    // once (after its dependency) and the ticket is empty.
    JobTicket SubmitJob(JobFunction function, void* userData, JobSet* dependency, uint32_t dependencyTag,
                        uint32_t mode);
    JobTicket SubmitJobList(const JobListEntry* jobs, int32_t count, JobSet* dependency, uint32_t dependencyTag,
                            uint32_t mode);
    // count nodes called with (userData, 0..count-1); the completion, when not null, runs once after
    // them with userData. A count of 0 runs nothing and gives an empty ticket.
    JobTicket SubmitIndexedJobs(IndexedJobFunction function, void* userData, int32_t count, JobFunction completion,
                                JobSet* dependency, uint32_t dependencyTag, uint32_t mode);

    // A set built but not yet scheduled, without the queued flag: hand it to ScheduleSet. Null when the
    // memory cannot be had; the work has then already run on the caller.
    JobSet* CreateJobSet(JobFunction function, void* userData, JobSet* dependency, uint32_t dependencyTag);
    JobSet* CreateIndexedJobSet(IndexedJobFunction function, void* userData, int32_t count, JobFunction completion,
                                JobSet* dependency, uint32_t dependencyTag);
    // Starts (mode 1) or queues a built set and returns its ticket; empty for a null set or one without
    // jobs.
    JobTicket ScheduleSet(JobSet* set, uint32_t mode);

    // Sets built for a caller that queues them later, in order, with EnqueueSetChain. They carry the
    // queued flag; a given previous set's queue node is linked to the new set's node. Null as for
    // CreateJobSet (the previous set then stays the chain's last).
    JobSet* CreateChainedJobSet(JobFunction function, void* userData, JobSet* dependency, uint32_t dependencyTag,
                                JobSet* previous);
    JobSet* CreateChainedIndexedJobSet(IndexedJobFunction function, void* userData, int32_t count,
                                       JobFunction completion, JobSet* dependency, uint32_t dependencyTag,
                                       JobSet* previous);
    // Queues the chain first..last in order and wakes up to min(jobs, workers) workers.
    void EnqueueSetChain(JobSet* first, JobSet* last);
    // Queues the chain on the caller's queue and wakes nobody: the caller starts the sets with
    // ExecuteQueuedSet (queue), or a thread waiting on one of their tickets runs it.
    static void EnqueueSetChain(LockFreeQueue& queue, JobSet* first, JobSet* last);
    // Starts the oldest set of a caller's queue on this thread; false when the queue is empty.
    bool ExecuteQueuedSet(LockFreeQueue& queue);
    // The ticket of a set that is built but not yet started.
    static JobTicket TicketForPendingSet(JobSet* set);

    // Waits for the set of a ticket: starts it here when still pending, then runs ready jobs of any set
    // until it completes. Only the main thread blocks (on its own semaphore); other threads pause.
    void WaitForSet(JobSet* set, uint32_t ticketTag);
    // Runs one job on the caller: a ready one, else the first job of the oldest queued set.
    bool RunPendingJob();
    // How many times a waiting thread has blocked on its semaphore.
    uint32_t GetBlockingWaitCount() const { return m_BlockingWaits.load(); }

private:
    static void* WorkerLoop(void* pool);
    JobSet* AllocateSet(int32_t jobCount, JobSet* dependency, uint32_t dependencyTag);
    JobNode* AllocateNode();
    void FreeNode(JobNode* node);
    void ChainAfterDependency(JobSet* set, JobNode* first, JobNode* last);
    bool ExecuteJob(JobNode* node, uint32_t decrement);
    // As the public form; started is false when another thread had already started the set.
    bool ExecuteQueuedSet(LockFreeQueue& queue, bool& started);
    void WaitForDependency(JobSet* dependency, uint32_t dependencyTag);
    int32_t TryStartSet(JobSet* set, uint64_t pendingHead, uint32_t decrement);
    void WaitUntilComplete(JobSet* set, uint32_t ticketTag, bool mayBlock);
    void DropQueuedFlag(JobSet* set);
    bool AttachWakeUp(JobSet* set, uint32_t ticketTag, Semaphore* semaphore);
    void PushReady(JobNode* first, JobNode* last);
    JobNode* PopReady();
    void TakeWakeUp();
    void ReleaseWakeUps(int32_t count);
    // Wake-ups for jobs that just became runnable, and the chained wake-up of a worker that took work.
    void WakeForWork(int32_t jobs);
    void WakeAnotherForLeftWork();
    // The pool's own set queue with its hint word kept up to date.
    void EnqueueOnSetQueue(LockFreeQueueNode* first, LockFreeQueueNode* last, uint32_t sets);
    // Starts a set this thread has just dequeued from queue; started as for ExecuteQueuedSet. Answers 1
    // when it was a single job, now done, as TryStartSet does.
    int32_t StartDequeuedSet(LockFreeQueue& queue, LockFreeQueueNode* setNode, bool& started);
    // Whether the oldest set of the pool's queue is this one (a guess: another thread may take it).
    bool IsOldestQueuedSet(const JobSet* set) const;

    // Members are grouped by who writes them, one cache line per group, so that a worker looking for
    // work reads lines that only change when there is work for it. First what only start-up and
    // shutdown write.
    LockFreeStack* m_ReadyStack = nullptr;
    LockFreeQueue* m_SetQueue = nullptr;
    JobSet* m_Sentinel = nullptr;
    uint32_t m_SentinelTag = 0;
    std::atomic<int32_t> m_WorkerCount{0};
    Thread* m_Workers = nullptr;
    int32_t m_StartedWorkers = 0;
    std::atomic<int32_t> m_WakeUpMaximum{0};
    std::atomic<int32_t> m_QuitMode{0};
    std::atomic<bool> m_QuitRequested{false};
    const char* m_Name;
    const char* m_ThreadName;
    // The ready stack and the set queue the two pointers above point to, each on its own line.
    alignas(64) LockFreeStack m_ReadyStackHead;
    alignas(64) LockFreeQueue m_SetQueueRecord;
    // What idle workers read instead of the set queue itself: bits 0-19 the sets on the queue (never
    // fewer than it holds), bits 20-31 a count of dequeues, so that a worker can tell a set that has been
    // the oldest since its last look from a new one.
    alignas(64) std::atomic<uint32_t> m_SetQueueHint{0};
    // Written for every job scheduled and begun.
    alignas(64) std::atomic<int32_t> m_PendingJobs{0};
    // Idle workers looking for work before they block: written whenever one starts or stops looking,
    // which with short jobs is for nearly every job.
    alignas(64) std::atomic<int32_t> m_SpinningWorkers{0};
    // Written when workers block and wake, and when the main thread blocks.
    alignas(64) std::atomic<int32_t> m_WakeUpCount{0};
    std::atomic<int32_t> m_ActiveWorkers{0};
    std::atomic<uint32_t> m_BlockingWaits{0};
    Semaphore m_WakeUpSemaphore;
};

// Test seam: every set, set node and job node is allocated through this function (by default
// MallocWithLabel under the label Thread, to which the records are freed). Null restores the default;
// the previous function is returned. Set it only while no pool schedules.
using JobRecordAllocateFunction = void* (*)(size_t size, size_t alignment);
JobRecordAllocateFunction SetJobRecordAllocateFunction(JobRecordAllocateFunction function);

// The free lists of sets and job nodes that every pool shares. Creating is idempotent; destroying frees
// only the two heads (pool shutdowns free the records).
bool CreateJobFreeLists();
void DestroyJobFreeLists();
