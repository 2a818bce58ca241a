#include "Runtime/Core/Jobs/JobWorkerPool.h"

#include "Runtime/Core/Jobs/JobWaitSemaphore.h"
#include "Runtime/Core/Jobs/JobWorkerPoolInternal.h"
#include "Runtime/Core/Logging/CoreLogSink.h"
#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Core/Memory/LabelledAllocation.h"
#include "Runtime/Core/Threads/SleepSeconds.h"
#include "Runtime/Core/Threads/ThreadIdentity.h"

#include <climits>
#include <new>

// Bits 0-30 of a set's count are its unfinished job nodes plus 1 while a completion is due; bit 31 is a
// reference held by the set queue or a batch.
constexpr uint32_t kQueuedFlag = 0x80000000u;
constexpr uint32_t kCountMask = 0x7fffffffu;
constexpr uint32_t kIndexedCall = 1u << 30;
constexpr uint32_t kIndexMask = kIndexedCall - 1;
constexpr uint32_t kLastGenerationTag = 0xFFFFFFFEu;
// Checks an idle worker or a waiting main thread makes before it blocks on its semaphore.
constexpr int32_t kIdleChecksBeforeBlocking = 2000;
// Idle workers that make those checks at one time; the others block at once. One is enough to take new
// work without a wake-up (it wakes the next, see WakeForWork); more would take processors from the
// threads with work and snatch small jobs from a thread about to wait for them and run them itself.
constexpr int32_t kMaxSpinningWorkers = 1;
// Pauses between a spinning worker's looks at the set queue's hint (it checks the ready stack after each
// pause). A look transfers the hint's line from the core that queues or takes sets; a few per
// microsecond are enough for work that waits for a worker.
constexpr int32_t kPausesBetweenQueueLooks = 32;
// The set queue's hint: sets held in the low bits, dequeues counted (wrapping) in the high ones.
constexpr uint32_t kHintSetBits = 20;
constexpr uint32_t kHintSetMask = (1u << kHintSetBits) - 1;
constexpr uint32_t kHintDequeue = 1u << kHintSetBits;

// Tags of a set taken from the free list with tag t: t pending (head = its own job chain), t + 1 started
// (head = waiting list of other sets' chains and wake-up nodes), t + 2 completed (head null).
struct alignas(16) JobSet
{
    TaggedHeadWord head{0};
    std::atomic<uint32_t> count{0};
    JobNode* lastJob = nullptr;
    JobFunction completion = nullptr;
    void* completionUserData = nullptr;
    LockFreeQueueNode* setNode = nullptr;
    // Read by the threads that run, start or chain the set; those reach it through a locked exchange of a
    // container head or the set's own head, or through the set queue's acquiring link load, each of which
    // orders what the submitter wrote here.
    JobSet* dependency = nullptr;
    uint32_t dependencyTag = 0;
    int32_t jobCount = 0;
    // The default dependency of a pool: never started, and counted as no dependency. Atomic because a
    // waiter with a stale ticket, or a set whose dependency has completed, reads it while another thread
    // may be recycling the same record (which writes false over false).
    std::atomic<bool> sentinel{false};
};

struct alignas(16) JobNode
{
    LockFreeLink link;
    void* function;
    void* userData;
    uint32_t indexWord;
    JobSet* set;
};
static_assert(sizeof(JobNode) == 32);

namespace
{
LockFreeStack* s_JobNodeFreeList = nullptr;
LockFreeStack* s_SetFreeList = nullptr;

void* AllocateRecordWithLabel(size_t size, size_t alignment)
{
    return MallocWithLabel(size, alignment, kLabelThread, 0, __FILE__, __LINE__);
}

JobRecordAllocateFunction s_AllocateRecord = &AllocateRecordWithLabel;

void ReportNoJobRecords()
{
    CoreLogReport("Job system: out of memory for a job set; its work runs on the calling thread", kLogModeError,
                  __FILE__, __LINE__);
}

void PostSemaphoreJob(void* semaphore)
{
    static_cast<Semaphore*>(semaphore)->Post();
}

void* const kWakeUpMarker = reinterpret_cast<void*>(&PostSemaphoreJob);

void Pause()
{
    __builtin_ia32_pause();
}

bool IsRealDependency(const JobSet* set)
{
    return set != nullptr && !set->sentinel.load(std::memory_order_relaxed);
}

bool IsSetComplete(const JobSet* set, uint32_t ticketTag)
{
    const uint32_t tag = TaggedHeadTag(set->head.load());
    return tag != ticketTag - 2 && tag != ticketTag - 1;
}

JobNode* NodeOf(LockFreeLink* link)
{
    return reinterpret_cast<JobNode*>(link);
}

JobNode* NextNode(const JobNode* node)
{
    return NodeOf(LoadLink(&node->link));
}

// Each thread keeps a few freed job nodes and set records of its own before the shared free lists: a
// thread that submits and waits reuses what it just freed without touching lines other threads write.
// The caches are emptied into the shared lists when their thread ends and when a pool shuts down
// (while, by the pools' rule, no thread schedules or runs jobs), so shutdown still frees every record.
constexpr int32_t kCachedRecordsPerKind = 16;

struct JobRecordCache
{
    LockFreeLink* nodes;
    LockFreeLink* sets;
    int32_t nodeCount;
    int32_t setCount;
    bool registered;
    JobRecordCache* next;
    JobRecordCache* previous;
};

constinit thread_local JobRecordCache t_RecordCache{};
JobRecordCache* s_RecordCaches = nullptr;
std::atomic_flag s_RecordCachesLock = ATOMIC_FLAG_INIT;

class RecordCachesLock
{
public:
    RecordCachesLock()
    {
        while (s_RecordCachesLock.test_and_set(std::memory_order_acquire))
            __builtin_ia32_pause();
    }
    ~RecordCachesLock() { s_RecordCachesLock.clear(std::memory_order_release); }
    RecordCachesLock(const RecordCachesLock&) = delete;
    RecordCachesLock& operator=(const RecordCachesLock&) = delete;
};

// Called with the registry lock held.
void EmptyRecordCache(JobRecordCache& cache)
{
    for (LockFreeLink* link = cache.nodes; link != nullptr;)
    {
        LockFreeLink* next = LoadLink(link);
        s_JobNodeFreeList->Push(link);
        link = next;
    }
    for (LockFreeLink* link = cache.sets; link != nullptr;)
    {
        LockFreeLink* next = LoadLink(link);
        s_SetFreeList->Push(link);
        link = next;
    }
    cache.nodes = nullptr;
    cache.sets = nullptr;
    cache.nodeCount = 0;
    cache.setCount = 0;
}

// Empties and unregisters the thread's cache when the thread ends.
struct RecordCacheRelease
{
    ~RecordCacheRelease()
    {
        JobRecordCache& cache = t_RecordCache;
        if (!cache.registered)
            return;
        RecordCachesLock lock;
        // Past the last pool's shutdown the caches are empty and the shared lists may be gone.
        if (cache.nodeCount + cache.setCount > 0 && s_JobNodeFreeList != nullptr && s_SetFreeList != nullptr)
            EmptyRecordCache(cache);
        (cache.previous != nullptr ? cache.previous->next : s_RecordCaches) = cache.next;
        if (cache.next != nullptr)
            cache.next->previous = cache.previous;
        cache.registered = false;
    }
};
thread_local RecordCacheRelease t_RecordCacheRelease;

JobRecordCache& RegisteredRecordCache()
{
    JobRecordCache& cache = t_RecordCache;
    if (!cache.registered) [[unlikely]]
    {
        // Touching the release object arranges its destructor for this thread.
        static_cast<void>(&t_RecordCacheRelease);
        RecordCachesLock lock;
        cache.next = s_RecordCaches;
        cache.previous = nullptr;
        if (s_RecordCaches != nullptr)
            s_RecordCaches->previous = &cache;
        s_RecordCaches = &cache;
        cache.registered = true;
    }
    return cache;
}

void EmptyEveryRecordCache()
{
    RecordCachesLock lock;
    for (JobRecordCache* cache = s_RecordCaches; cache != nullptr; cache = cache->next)
        EmptyRecordCache(*cache);
}

LockFreeLink* TakeCachedRecord(LockFreeLink*& list, int32_t& count, LockFreeStack* shared)
{
    if (LockFreeLink* link = list)
    {
        list = LoadLink(link);
        --count;
        return link;
    }
    return shared->Pop();
}

void CacheRecord(LockFreeLink* link, LockFreeLink*& list, int32_t& count, LockFreeStack* shared)
{
    if (count >= kCachedRecordsPerKind)
    {
        shared->Push(link);
        return;
    }
    StoreLink(link, list);
    list = link;
    ++count;
}

LockFreeLink* TakeSetRecord()
{
    JobRecordCache& cache = RegisteredRecordCache();
    return TakeCachedRecord(cache.sets, cache.setCount, s_SetFreeList);
}

void RecycleSet(JobSet* set)
{
    JobRecordCache& cache = RegisteredRecordCache();
    CacheRecord(&set->setNode->link, cache.sets, cache.setCount, s_SetFreeList);
}

// Appends first..last to the waiting list of a started set, retrying only while its tag is unchanged.
bool AppendToWaitingList(JobSet* set, uint32_t startedTag, JobNode* first, JobNode* last)
{
    uint64_t head = set->head.load();
    while (TaggedHeadTag(head) == startedTag)
    {
        StoreLink(&last->link, TaggedHeadPointer<LockFreeLink>(head));
        if (set->head.compare_exchange_weak(head, PackTaggedHead(first, startedTag)))
            return true;
    }
    return false;
}
} // namespace

bool JobTicket::IsCompleted() const
{
    return set == nullptr || IsSetComplete(set, tag);
}

JobRecordAllocateFunction SetJobRecordAllocateFunction(JobRecordAllocateFunction function)
{
    const JobRecordAllocateFunction previous = s_AllocateRecord;
    s_AllocateRecord = function != nullptr ? function : &AllocateRecordWithLabel;
    return previous;
}

bool CreateJobFreeLists()
{
    if (s_JobNodeFreeList == nullptr)
        s_JobNodeFreeList = CreateLockFreeStack();
    if (s_SetFreeList == nullptr)
        s_SetFreeList = CreateLockFreeStack();
    return s_JobNodeFreeList != nullptr && s_SetFreeList != nullptr;
}

void DestroyJobFreeLists()
{
    DestroyLockFreeStack(s_JobNodeFreeList);
    DestroyLockFreeStack(s_SetFreeList);
    s_JobNodeFreeList = nullptr;
    s_SetFreeList = nullptr;
}

JobWorkerPool::JobWorkerPool(int32_t workerCount, uint32_t tempAllocatorSize, int32_t firstProcessor,
                             uint32_t /*flags*/, const char* name, const char* threadName, uint32_t stackSize)
    : m_Name(name), m_ThreadName(threadName)
{
    CreateJobFreeLists();
    m_ReadyStackHead.Initialize();
    m_ReadyStack = &m_ReadyStackHead;
    m_SetQueue = m_SetQueueRecord.Initialize(kLabelThread) ? &m_SetQueueRecord : nullptr;
    m_Sentinel = AllocateSet(0, nullptr, 0);
    // Without a sentinel the default dependency is simply none.
    if (m_Sentinel != nullptr)
    {
        m_Sentinel->sentinel.store(true, std::memory_order_relaxed);
        m_SentinelTag = TaggedHeadTag(m_Sentinel->head.load()) + 2;
    }

    if (workerCount < 0)
        workerCount = 0;
    m_WorkerCount.store(workerCount);
    m_WakeUpMaximum.store(workerCount);
    m_Workers = static_cast<Thread*>(MallocWithLabel(sizeof(Thread) * size_t(workerCount > 0 ? workerCount : 1), 16,
                                                     kLabelThread, 0, __FILE__, __LINE__));
    for (int32_t i = 0; i < workerCount; ++i)
    {
        Thread* worker = new (&m_Workers[m_StartedWorkers]) Thread();
        worker->SetName(threadName);
        worker->SetTempAllocatorSize(tempAllocatorSize);
        const int32_t mask = firstProcessor >= 0 ? int32_t(1u << ((firstProcessor + i) % 32)) : -1;
        if (worker->Start(&JobWorkerPool::WorkerLoop, this, stackSize, mask))
        {
            ++m_StartedWorkers;
            continue;
        }
        worker->~Thread();
        m_WorkerCount.fetch_sub(1);
        m_WakeUpMaximum.fetch_sub(1);
    }
}

JobWorkerPool::~JobWorkerPool()
{
    Shutdown();
}

void JobWorkerPool::RequestQuit(int32_t mode)
{
    bool expected = false;
    if (!m_QuitRequested.compare_exchange_strong(expected, true))
        return;
    m_QuitMode.store(mode);
    ReleaseWakeUps(m_WorkerCount.load());
    for (int32_t i = 0; i < m_StartedWorkers; ++i)
    {
        m_Workers[i].Join(true);
        m_Workers[i].~Thread();
    }
    FreeWithLabel(m_Workers, kLabelThread);
    m_Workers = nullptr;
    m_StartedWorkers = 0;

    if (m_Sentinel != nullptr)
    {
        m_Sentinel->sentinel.store(false, std::memory_order_relaxed);
        RecycleSet(m_Sentinel);
        m_Sentinel = nullptr;
    }
    EmptyEveryRecordCache();
    for (LockFreeLink* link = s_SetFreeList->PopAll(); link != nullptr;)
    {
        LockFreeQueueNode* setNode = reinterpret_cast<LockFreeQueueNode*>(link);
        link = LoadLink(link);
        JobSet* set = static_cast<JobSet*>(setNode->payload[0]);
        VELTO_DELETE(set, kLabelThread);
        FreeWithLabel(setNode, kLabelThread);
    }
    for (LockFreeLink* link = s_JobNodeFreeList->PopAll(); link != nullptr;)
    {
        LockFreeLink* next = LoadLink(link);
        FreeWithLabel(link, kLabelThread);
        link = next;
    }
    if (m_SetQueue != nullptr)
        m_SetQueue->Destroy();
    m_ReadyStack->Destroy();
    m_SetQueue = nullptr;
    m_ReadyStack = nullptr;
}

void JobWorkerPool::SetPriority(int32_t priority)
{
    for (int32_t i = 0; i < m_StartedWorkers; ++i)
        m_Workers[i].SetPriority(priority);
}

JobNode* JobWorkerPool::AllocateNode()
{
    JobRecordCache& cache = RegisteredRecordCache();
    if (LockFreeLink* link = TakeCachedRecord(cache.nodes, cache.nodeCount, s_JobNodeFreeList))
        return NodeOf(link);
    return static_cast<JobNode*>(s_AllocateRecord(sizeof(JobNode), alignof(JobNode)));
}

void JobWorkerPool::FreeNode(JobNode* node)
{
    JobRecordCache& cache = RegisteredRecordCache();
    CacheRecord(&node->link, cache.nodes, cache.nodeCount, s_JobNodeFreeList);
}

JobSet* JobWorkerPool::AllocateSet(int32_t jobCount, JobSet* dependency, uint32_t dependencyTag)
{
    LockFreeQueueNode* setNode = reinterpret_cast<LockFreeQueueNode*>(TakeSetRecord());
    JobSet* set;
    if (setNode != nullptr)
        set = static_cast<JobSet*>(setNode->payload[0]);
    else
    {
        setNode =
            static_cast<LockFreeQueueNode*>(s_AllocateRecord(sizeof(LockFreeQueueNode), alignof(LockFreeQueueNode)));
        void* memory = setNode != nullptr ? s_AllocateRecord(sizeof(JobSet), alignof(JobSet)) : nullptr;
        if (memory == nullptr)
        {
            FreeWithLabel(setNode, kLabelThread);
            ReportNoJobRecords();
            return nullptr;
        }
        set = new (memory) JobSet();
        setNode->payload[1] = nullptr;
        setNode->payload[2] = nullptr;
    }
    setNode->payload[0] = set;
    set->setNode = setNode;
    StoreLink(&setNode->link, nullptr);

    JobNode* first = nullptr;
    JobNode* last = nullptr;
    for (int32_t i = 0; i < jobCount; ++i)
    {
        JobNode* node = AllocateNode();
        if (node == nullptr)
        {
            // Hand back what was taken; the set's tag is untouched, so it goes back idle.
            if (first != nullptr)
                s_JobNodeFreeList->PushList(&first->link, &last->link);
            RecycleSet(set);
            ReportNoJobRecords();
            return nullptr;
        }
        node->set = set;
        node->indexWord = 0;
        StoreLink(&node->link, nullptr);
        if (last != nullptr)
            StoreLink(&last->link, &node->link);
        else
            first = node;
        last = node;
    }
    set->lastJob = last;
    set->count.store(uint32_t(jobCount));
    set->jobCount = jobCount;
    set->completion = nullptr;
    set->completionUserData = nullptr;
    set->dependency = dependency;
    set->dependencyTag = dependencyTag;
    set->sentinel.store(false, std::memory_order_relaxed);
    // Tickets (tag + 2) never carry the tag word 0, which marks a slot that holds a ticket list.
    uint32_t tag = TaggedHeadTag(set->head.load());
    if (tag == kLastGenerationTag)
        tag = 0;
    if (jobCount > 0 || tag != TaggedHeadTag(set->head.load()))
        set->head.store(PackTaggedHead(first, tag));
    return set;
}

JobTicket JobWorkerPool::TicketForPendingSet(JobSet* set)
{
    return JobTicket{set, TaggedHeadTag(set->head.load()) + 2};
}

JobNode* GetSetFirstJob(const JobSet* set)
{
    return TaggedHeadPointer<JobNode>(set->head.load());
}

JobNode* GetSetLastJob(const JobSet* set)
{
    return set->lastJob;
}

int32_t GetSetJobCount(const JobSet* set)
{
    const int32_t count = int32_t(set->count.load() & kCountMask);
    return set->completion != nullptr ? count - 1 : count;
}

int32_t CountSetChainJobs(const JobSet* set)
{
    int32_t count = set->completion != nullptr ? 1 : 0;
    for (const JobNode* node = GetSetFirstJob(set); node != nullptr; node = NextNode(node))
    {
        ++count;
        if (node == set->lastJob)
            break;
    }
    return count;
}

int32_t CountChainedSets(const JobSet* first)
{
    int32_t count = 0;
    for (const LockFreeLink* link = first != nullptr ? &first->setNode->link : nullptr; link != nullptr;
         link = LoadLink(link))
        ++count;
    return count;
}

void SetSetCompletion(JobSet* set, JobFunction completion, void* userData)
{
    // The count holds 1 for a completion that is still due.
    if (set->completion == nullptr && completion != nullptr)
        set->count.fetch_add(1);
    else if (set->completion != nullptr && completion == nullptr)
        set->count.fetch_sub(1);
    set->completion = completion;
    set->completionUserData = userData;
}

void SetSetDependency(JobSet* set, JobSet* dependency, uint32_t dependencyTag)
{
    set->dependency = dependency;
    set->dependencyTag = dependencyTag;
}

void JobWorkerPool::WaitForDependency(JobSet* dependency, uint32_t dependencyTag)
{
    if (IsRealDependency(dependency))
        WaitForSet(dependency, dependencyTag);
}

void JobWorkerPool::PushReady(JobNode* first, JobNode* last)
{
    m_ReadyStack->PushList(&first->link, &last->link);
}

JobNode* JobWorkerPool::PopReady()
{
    return NodeOf(m_ReadyStack->Pop());
}

JobTicket JobWorkerPool::ScheduleSet(JobSet* set, uint32_t mode)
{
    if (set == nullptr)
        return JobTicket();
    const int32_t jobs = set->jobCount;
    if (jobs == 0)
    {
        RecycleSet(set);
        return JobTicket();
    }
    const uint64_t head = set->head.load();
    JobNode* first = TaggedHeadPointer<JobNode>(head);
    const uint32_t tag = TaggedHeadTag(head);
    const JobTicket ticket{set, tag + 2};
    m_PendingJobs.fetch_add(jobs);
    if (mode == kJobStartAtOnce)
    {
        set->head.store(PackTaggedHead(nullptr, tag + 1));
        if (IsRealDependency(set->dependency))
            ChainAfterDependency(set, first, set->lastJob);
        else
            PushReady(first, set->lastJob);
    }
    else
    {
        set->count.fetch_or(kQueuedFlag);
        EnqueueOnSetQueue(set->setNode, set->setNode, 1);
    }
    WakeForWork(jobs);
    return ticket;
}

JobSet* JobWorkerPool::CreateJobSet(JobFunction function, void* userData, JobSet* dependency, uint32_t dependencyTag)
{
    JobSet* set = AllocateSet(1, dependency, dependencyTag);
    if (set == nullptr)
    {
        WaitForDependency(dependency, dependencyTag);
        function(userData);
        return nullptr;
    }
    JobNode* node = TaggedHeadPointer<JobNode>(set->head.load());
    node->function = reinterpret_cast<void*>(function);
    node->userData = userData;
    return set;
}

JobTicket JobWorkerPool::SubmitJob(JobFunction function, void* userData, JobSet* dependency, uint32_t dependencyTag,
                                   uint32_t mode)
{
    return ScheduleSet(CreateJobSet(function, userData, dependency, dependencyTag), mode);
}

JobTicket JobWorkerPool::SubmitJobList(const JobListEntry* jobs, int32_t count, JobSet* dependency,
                                       uint32_t dependencyTag, uint32_t mode)
{
    if (count <= 0)
        return JobTicket();
    JobSet* set = AllocateSet(count, dependency, dependencyTag);
    if (set == nullptr)
    {
        WaitForDependency(dependency, dependencyTag);
        for (int32_t i = 0; i < count; ++i)
            jobs[i].function(jobs[i].userData);
        return JobTicket();
    }
    JobNode* node = TaggedHeadPointer<JobNode>(set->head.load());
    for (int32_t i = 0; i < count; ++i, node = NextNode(node))
    {
        node->function = reinterpret_cast<void*>(jobs[i].function);
        node->userData = jobs[i].userData;
    }
    return ScheduleSet(set, mode);
}

namespace
{
void FillIndexedSet(JobSet* set, IndexedJobFunction function, void* userData, int32_t count, JobFunction completion)
{
    JobNode* node = TaggedHeadPointer<JobNode>(set->head.load());
    for (int32_t i = 0; i < count; ++i, node = NextNode(node))
    {
        node->function = reinterpret_cast<void*>(function);
        node->userData = userData;
        node->indexWord = (uint32_t(i) & kIndexMask) | kIndexedCall;
    }
    set->completionUserData = userData;
    if (completion != nullptr)
    {
        set->completion = completion;
        set->count.fetch_add(1);
    }
}
} // namespace

JobSet* JobWorkerPool::CreateIndexedJobSet(IndexedJobFunction function, void* userData, int32_t count,
                                           JobFunction completion, JobSet* dependency, uint32_t dependencyTag)
{
    if (count <= 0)
        return nullptr;
    JobSet* set = AllocateSet(count, dependency, dependencyTag);
    if (set == nullptr)
    {
        WaitForDependency(dependency, dependencyTag);
        for (int32_t i = 0; i < count; ++i)
            function(userData, uint32_t(i));
        if (completion != nullptr)
            completion(userData);
        return nullptr;
    }
    FillIndexedSet(set, function, userData, count, completion);
    return set;
}

JobTicket JobWorkerPool::SubmitIndexedJobs(IndexedJobFunction function, void* userData, int32_t count,
                                           JobFunction completion, JobSet* dependency, uint32_t dependencyTag,
                                           uint32_t mode)
{
    return ScheduleSet(CreateIndexedJobSet(function, userData, count, completion, dependency, dependencyTag), mode);
}

JobSet* JobWorkerPool::CreateChainedJobSet(JobFunction function, void* userData, JobSet* dependency,
                                           uint32_t dependencyTag, JobSet* previous)
{
    JobSet* set = CreateJobSet(function, userData, dependency, dependencyTag);
    if (set == nullptr)
        return nullptr;
    set->count.fetch_or(kQueuedFlag);
    m_PendingJobs.fetch_add(1);
    if (previous != nullptr)
        StoreLink(&previous->setNode->link, &set->setNode->link);
    return set;
}

JobSet* JobWorkerPool::CreateChainedIndexedJobSet(IndexedJobFunction function, void* userData, int32_t count,
                                                  JobFunction completion, JobSet* dependency, uint32_t dependencyTag,
                                                  JobSet* previous)
{
    JobSet* set = CreateIndexedJobSet(function, userData, count, completion, dependency, dependencyTag);
    if (set == nullptr)
        return nullptr;
    set->count.fetch_or(kQueuedFlag);
    m_PendingJobs.fetch_add(count);
    if (previous != nullptr)
        StoreLink(&previous->setNode->link, &set->setNode->link);
    return set;
}

void JobWorkerPool::EnqueueSetChain(JobSet* first, JobSet* last)
{
    int32_t jobs = 0;
    uint32_t sets = 0;
    for (LockFreeQueueNode* node = first->setNode;;)
    {
        const JobSet* set = static_cast<const JobSet*>(node->payload[0]);
        jobs += set->jobCount;
        ++sets;
        if (set == last)
            break;
        node = reinterpret_cast<LockFreeQueueNode*>(LoadLink(&node->link));
    }
    EnqueueOnSetQueue(first->setNode, last->setNode, sets);
    WakeForWork(jobs);
}

void JobWorkerPool::EnqueueOnSetQueue(LockFreeQueueNode* first, LockFreeQueueNode* last, uint32_t sets)
{
    // Counted before the sets become visible and uncounted after a dequeue, so the hint never reads
    // fewer sets than the queue holds.
    m_SetQueueHint.fetch_add(sets);
    m_SetQueue->EnqueueList(first, last);
}

bool JobWorkerPool::IsOldestQueuedSet(const JobSet* set) const
{
    // The node after the dummy may be taken and recycled meanwhile (nodes stay readable while the pool
    // runs); a wrong answer only makes the caller start another queued set, which any thread may do.
    const LockFreeQueueNode* dummy = m_SetQueue->PeekDummy();
    const LockFreeQueueNode* oldest = reinterpret_cast<const LockFreeQueueNode*>(LoadLink(&dummy->link));
    return oldest != nullptr && __atomic_load_n(&oldest->payload[0], __ATOMIC_RELAXED) == set;
}

void JobWorkerPool::EnqueueSetChain(LockFreeQueue& queue, JobSet* first, JobSet* last)
{
    queue.EnqueueList(first->setNode, last->setNode);
}

void JobWorkerPool::ChainAfterDependency(JobSet* set, JobNode* first, JobNode* last)
{
    JobSet* dependency = set->dependency;
    uint32_t ticketTag = set->dependencyTag;
    for (;;)
    {
        uint64_t head = dependency->head.load();
        const uint32_t tag = TaggedHeadTag(head);
        if (tag == ticketTag - 2)
        {
            // Still pending: claim it so its jobs run first, with ours on its waiting list.
            JobNode* chain = TaggedHeadPointer<JobNode>(head);
            if (!dependency->head.compare_exchange_strong(head, PackTaggedHead(nullptr, ticketTag - 1)))
            {
                if (AppendToWaitingList(dependency, ticketTag - 1, first, last))
                    return;
                break;
            }
            AppendToWaitingList(dependency, ticketTag - 1, first, last);
            if (!IsRealDependency(dependency->dependency))
            {
                PushReady(chain, dependency->lastJob);
                return;
            }
            first = chain;
            last = dependency->lastJob;
            ticketTag = dependency->dependencyTag;
            dependency = dependency->dependency;
        }
        else if (tag == ticketTag - 1)
        {
            if (AppendToWaitingList(dependency, ticketTag - 1, first, last))
                return;
            break;
        }
        else
            break;
    }
    PushReady(first, last);
}

bool JobWorkerPool::ExecuteJob(JobNode* node, uint32_t decrement)
{
    JobSet* set = node->set;
    m_PendingJobs.fetch_sub(1);
    if (IsRealDependency(set->dependency))
        WaitUntilComplete(set->dependency, set->dependencyTag, false);

    // Stable until the last job of the set has finished, which this one is part of.
    const uint32_t completionTag = TaggedHeadTag(set->head.load()) + 1;
    if ((node->indexWord & kIndexedCall) != 0)
        reinterpret_cast<IndexedJobFunction>(node->function)(node->userData, node->indexWord & kIndexMask);
    else
        reinterpret_cast<JobFunction>(node->function)(node->userData);

    uint32_t remaining = set->count.fetch_sub(decrement) - decrement;
    if ((remaining & kCountMask) == 1 && set->completion != nullptr)
    {
        set->completion(set->completionUserData);
        remaining = set->count.fetch_sub(1) - 1;
    }
    if ((remaining & kCountMask) != 0)
    {
        FreeNode(node);
        return false;
    }

    const uint64_t waiting = set->head.exchange(PackTaggedHead(nullptr, completionTag));
    JobNode* chainFirst = nullptr;
    JobNode* chainLast = nullptr;
    int32_t chainLength = 0;
    JobNode* wakeFirst = nullptr;
    JobNode* wakeLast = nullptr;
    for (JobNode* waiter = TaggedHeadPointer<JobNode>(waiting); waiter != nullptr;)
    {
        JobNode* next = NextNode(waiter);
        if (waiter->function == kWakeUpMarker)
        {
            PostSemaphoreJob(waiter->userData);
            StoreLink(&waiter->link, wakeFirst != nullptr ? &wakeFirst->link : nullptr);
            if (wakeLast == nullptr)
                wakeLast = waiter;
            wakeFirst = waiter;
        }
        else
        {
            StoreLink(&waiter->link, chainFirst != nullptr ? &chainFirst->link : nullptr);
            if (chainLast == nullptr)
                chainLast = waiter;
            chainFirst = waiter;
            ++chainLength;
        }
        waiter = next;
    }
    if (chainFirst != nullptr)
    {
        PushReady(chainFirst, chainLast);
        WakeForWork(chainLength);
    }
    if (wakeFirst != nullptr)
        s_JobNodeFreeList->PushList(&wakeFirst->link, &wakeLast->link);
    if (remaining == 0)
        RecycleSet(set);
    FreeNode(node);
    return true;
}

void JobWorkerPool::DropQueuedFlag(JobSet* set)
{
    if (set->count.fetch_sub(kQueuedFlag) != kQueuedFlag)
        return;
    // The last job has finished; wait until its thread has published the completion.
    while ((TaggedHeadTag(set->head.load()) & 1) != 0)
        Pause();
    RecycleSet(set);
}

int32_t JobWorkerPool::TryStartSet(JobSet* set, uint64_t pendingHead, uint32_t decrement)
{
    JobNode* chain = TaggedHeadPointer<JobNode>(pendingHead);
    const uint32_t tag = TaggedHeadTag(pendingHead);
    const bool dropsQueuedFlag = (decrement & kQueuedFlag) != 0;
    if (chain == nullptr || !set->head.compare_exchange_strong(pendingHead, PackTaggedHead(nullptr, tag + 1)))
    {
        if (dropsQueuedFlag)
            DropQueuedFlag(set);
        return 0;
    }
    if (IsRealDependency(set->dependency))
    {
        ChainAfterDependency(set, chain, set->lastJob);
        if (dropsQueuedFlag)
            DropQueuedFlag(set);
        return -1;
    }
    JobNode* second = NextNode(chain);
    if (second != nullptr)
    {
        PushReady(second, set->lastJob);
        WakeAnotherForLeftWork();
    }
    ExecuteJob(chain, decrement);
    return second == nullptr ? 1 : -1;
}

bool JobWorkerPool::ExecuteQueuedSet(LockFreeQueue& queue)
{
    bool started = false;
    return ExecuteQueuedSet(queue, started);
}

bool JobWorkerPool::ExecuteQueuedSet(LockFreeQueue& queue, bool& started)
{
    LockFreeQueueNode* setNode = queue.Dequeue();
    if (setNode == nullptr)
        return false;
    StartDequeuedSet(queue, setNode, started);
    return true;
}

int32_t JobWorkerPool::StartDequeuedSet(LockFreeQueue& queue, LockFreeQueueNode* setNode, bool& started)
{
    // One set less, one dequeue more (the count is at least 1 here, so nothing borrows).
    if (&queue == m_SetQueue)
        m_SetQueueHint.fetch_add(kHintDequeue - 1);
    JobSet* set = static_cast<JobSet*>(setNode->payload[0]);
    set->setNode = setNode;
    const uint64_t head = set->head.load();
    if (TaggedHeadPointer(head) == nullptr || (TaggedHeadTag(head) & 1) != 0)
    {
        DropQueuedFlag(set);
        return 0;
    }
    const int32_t result = TryStartSet(set, head, kQueuedFlag | 1);
    started = result != 0;
    return result;
}

bool JobWorkerPool::AttachWakeUp(JobSet* set, uint32_t ticketTag, Semaphore* semaphore)
{
    // Without a node the waiter keeps helping and pausing instead of blocking.
    JobNode* node = AllocateNode();
    if (node == nullptr)
        return false;
    node->function = kWakeUpMarker;
    node->userData = semaphore;
    node->indexWord = 0;
    node->set = nullptr;
    if (AppendToWaitingList(set, ticketTag - 1, node, node))
        return true;
    FreeNode(node);
    return false;
}

void JobWorkerPool::WaitForSet(JobSet* set, uint32_t ticketTag)
{
    WaitUntilComplete(set, ticketTag, true);
}

void JobWorkerPool::WaitUntilComplete(JobSet* set, uint32_t ticketTag, bool mayBlock)
{
    if (!IsRealDependency(set))
        return;
    if (TaggedHeadTag(set->head.load()) == ticketTag - 2)
    {
        // The oldest queued set is taken off the queue here, so that its queue reference is dropped on
        // this thread too and no worker touches the set's lines later (the common case: submit, then wait).
        // Another thread may have taken it first: the set then dequeued here is simply run here too.
        if (IsOldestQueuedSet(set))
        {
            if (LockFreeQueueNode* setNode = m_SetQueue->Dequeue())
            {
                bool started = false;
                const bool ours = setNode->payload[0] == set;
                if (StartDequeuedSet(*m_SetQueue, setNode, started) == 1 && ours)
                    return;
            }
        }
        const uint64_t head = set->head.load();
        if (TaggedHeadTag(head) == ticketTag - 2 && TryStartSet(set, head, 1) == 1)
            return;
    }
    // Only the main thread blocks; with no worker to finish the set it keeps helping instead.
    const bool blocks = mayBlock && IsMainThread() && m_WorkerCount.load() > 0;
    int32_t idleChecks = 0;
    while (!IsSetComplete(set, ticketTag))
    {
        if (JobNode* node = PopReady())
        {
            const JobSet* nodeSet = node->set;
            if (ExecuteJob(node, 1) && nodeSet == set)
                return;
            continue;
        }
        if (blocks && ++idleChecks >= kIdleChecksBeforeBlocking)
        {
            idleChecks = 0;
            Semaphore* semaphore = GetJobWaitSemaphore();
            if (semaphore != nullptr && AttachWakeUp(set, ticketTag, semaphore))
            {
                m_BlockingWaits.fetch_add(1);
                semaphore->Wait();
            }
        }
        else
            Pause();
    }
}

bool JobWorkerPool::RunPendingJob()
{
    if (JobNode* node = PopReady())
    {
        ExecuteJob(node, 1);
        return true;
    }
    return ExecuteQueuedSet(*m_SetQueue);
}

void* JobWorkerPool::WorkerLoop(void* argument)
{
    JobWorkerPool* pool = static_cast<JobWorkerPool*>(argument);
    pool->m_ActiveWorkers.fetch_add(1);
    // Pauses spent looking for work since work was last seen.
    int32_t idleChecks = 0;
    bool spinning = false;
    // Whether this worker ran a job since it last blocked.
    bool ranWork = false;
    // The set queue's hint at this worker's last look, and whether to look in the queue itself whatever
    // the hint says.
    uint32_t lastHint = 0;
    bool lookInQueue = true;
    auto stopSpinning = [&]
    {
        idleChecks = 0;
        if (spinning)
            pool->m_SpinningWorkers.fetch_sub(1);
        spinning = false;
    };
    for (;;)
    {
        const int32_t quit = pool->m_QuitMode.load();
        if (quit == kJobQuitAfterCurrentJob)
            break;
        if (JobNode* node = pool->PopReady())
        {
            stopSpinning();
            pool->WakeAnotherForLeftWork();
            pool->ExecuteJob(node, 1);
            ranWork = true;
            continue;
        }
        // A spinning worker leaves a newly queued set to its submitter until its next look: the submitter
        // most likely waits for it next and then runs it on its own core, where the set's lines already
        // are. A set that was queued at the last look and is still the oldest (no dequeue since) has
        // waited long enough; a worker that was woken or has just run work takes sets at once.
        const uint32_t hint = pool->m_SetQueueHint.load();
        const bool waited = (lastHint & kHintSetMask) != 0 && (hint >> kHintSetBits) == (lastHint >> kHintSetBits);
        lastHint = hint;
        const bool queued = (hint & kHintSetMask) != 0;
        if (lookInQueue || quit == kJobQuitWhenNoWorkLeft || (queued && (!spinning || waited)))
        {
            lookInQueue = false;
            bool started = false;
            if (pool->ExecuteQueuedSet(*pool->m_SetQueue, started))
            {
                // A set its waiter had already started was no work: a spinning worker stays counted, so
                // that the next submitter need not wake another.
                if (started || !spinning)
                    stopSpinning();
                else
                    idleChecks = 0;
                ranWork = ranWork || started;
                continue;
            }
        }
        else if (queued)
        {
            // Work keeps coming in: keep looking, so that its submitters need no wake-up (which on a busy
            // machine also waits for a processor to run the woken worker).
            idleChecks = 0;
        }
        if (quit == kJobQuitWhenNoWorkLeft)
            break;
        if (pool->m_PendingJobs.load() >= pool->m_ActiveWorkers.load())
        {
            SleepSeconds(0);
            continue;
        }
        // Work often follows work closely: look again for a moment before paying for a sleep and a
        // wake-up, when not too many others already do.
        if (idleChecks == 0 && !spinning)
        {
            // Counted only when it will spin: a submitter leaves the new work to the counted ones. A worker
            // that has just run work looks again whatever the others do: work that came in a burst is likely
            // to come again, and waking each worker for it again costs more than the look.
            const int32_t maximum = ranWork ? pool->m_WorkerCount.load() : kMaxSpinningWorkers;
            int32_t spinners = pool->m_SpinningWorkers.load();
            while (spinners < maximum && !pool->m_SpinningWorkers.compare_exchange_weak(spinners, spinners + 1))
            {
            }
            spinning = spinners < maximum;
        }
        if (spinning && idleChecks < kIdleChecksBeforeBlocking)
        {
            // Between looks at the queue only the ready stack's head and the job counts are read: the
            // first stays in this core's cache until a thread pushes or pops jobs, and the counts end the
            // pauses as soon as the yield rule above applies, so that a busy machine gets the processor
            // back at once.
            for (int32_t i = 0; i < kPausesBetweenQueueLooks; ++i)
            {
                Pause();
                ++idleChecks;
                if (!pool->m_ReadyStack->IsEmpty() || pool->m_PendingJobs.load(std::memory_order_relaxed) >=
                                                          pool->m_ActiveWorkers.load(std::memory_order_relaxed))
                    break;
            }
            continue;
        }
        const bool wasSpinning = spinning;
        stopSpinning();
        // A submitter that saw this worker spinning woke nobody for its work: look once more after
        // leaving the count (both sides order their store before the other's load).
        if (wasSpinning && (!pool->m_ReadyStack->IsEmpty() || !pool->m_SetQueue->IsEmpty()))
        {
            lookInQueue = true;
            continue;
        }
        ranWork = false;
        pool->m_ActiveWorkers.fetch_sub(1);
        pool->TakeWakeUp();
        pool->m_ActiveWorkers.fetch_add(1);
        lookInQueue = true;
    }
    stopSpinning();
    pool->m_ActiveWorkers.fetch_sub(1);
    return nullptr;
}

void JobWorkerPool::WakeForWork(int32_t jobs)
{
    // Idle workers still looking for work take it without a wake-up; beyond them one worker is woken,
    // and it wakes the next while work is left (WakeAnotherForLeftWork), so the submitter pays for at
    // most one wake-up and none are spent on work that is already gone.
    std::atomic_thread_fence(std::memory_order_seq_cst);
    const int32_t workers = m_WorkerCount.load();
    if ((jobs < workers ? jobs : workers) > m_SpinningWorkers.load())
        ReleaseWakeUps(1);
}

void JobWorkerPool::WakeAnotherForLeftWork()
{
    std::atomic_thread_fence(std::memory_order_seq_cst);
    if (m_SpinningWorkers.load() == 0 && !m_ReadyStack->IsEmpty())
        ReleaseWakeUps(1);
}

void JobWorkerPool::TakeWakeUp()
{
    int32_t count = m_WakeUpCount.load();
    for (;;)
    {
        if (count == INT32_MIN + 1)
            return;
        if (m_WakeUpCount.compare_exchange_weak(count, count - 1))
            break;
    }
    if (count - 1 < 0)
        m_WakeUpSemaphore.Wait();
}

void JobWorkerPool::ReleaseWakeUps(int32_t count)
{
    if (count <= 0)
        return;
    std::atomic_thread_fence(std::memory_order_seq_cst);
    int32_t current = m_WakeUpCount.load();
    int32_t released;
    for (;;)
    {
        // Compared unsigned: a release while the sum is still negative wakes every blocked worker.
        const uint32_t sum = uint32_t(current) + uint32_t(count);
        const uint32_t maximum = uint32_t(m_WakeUpMaximum.load());
        released = int32_t(sum < maximum ? sum : maximum);
        if (released == current)
            return;
        if (m_WakeUpCount.compare_exchange_weak(current, released))
            break;
    }
    for (int32_t value = current; value < released && value < 0; ++value)
        m_WakeUpSemaphore.Post();
}
