#include "Runtime/Files/AsyncReadManager.h"

#include "Runtime/Core/Memory/LabelledAllocation.h"

#include <sched.h>

#include <algorithm>

namespace
{
constexpr uint32_t kInitialQueueCapacity = 16;
// How long the reader looks for new work before it sleeps, in pause instructions (some tens of
// microseconds): a source that prefetches queues its next block about that soon after taking the last.
constexpr uint32_t kIdleSpinRounds = 2000;
// How long a waiter polls a request the reader is reading at that moment before it sleeps, in rounds of
// pause instructions with a yield every kYieldEvery rounds: on a loaded machine a sleeping waiter can be
// woken a scheduler slice after the read ended, and the yields let a reader on the same core finish it.
constexpr uint32_t kReadingPollRounds = 4096;
constexpr uint32_t kYieldEvery = 32;
// A yield is a system call that costs about as much as a cached block read: the first rounds only pause,
// long enough for a read of some tens of KiB from the page cache.
constexpr uint32_t kPauseOnlyRounds = 256;
// How long the reader lets a new request lie before it takes the queue, in pause instructions (tens of
// nanoseconds): longer delays the hand-off more than it spares the waiters that read their own.
constexpr uint32_t kTakeDelayRounds = 2;
// The reader looks at the queue's length once every so many pauses while it looks for work, when it
// reads the requests itself.
constexpr uint32_t kPausesPerLook = 4;
// Every look at the queue's line takes it from the submitter's processor, and the submitter's next change
// of it waits to get it back. While waiters read their own requests the reader's looks only cost them, so
// it looks ever less often, down to once in this many pauses (a few microseconds, less than a sleeping
// reader takes to wake), until it finds a request nobody has taken.
constexpr uint32_t kMaxPausesPerLook = 256;
// When the queue lock is taken just as the reader goes for it while waiters read their own requests, a
// waiter is most likely taking its own: the reader lets it be so many pauses before it looks again, rather
// than pull the lock's line away while the waiter holds it. Otherwise the holder is a submitter about to
// let go, and the reader tries again after one pause.
constexpr uint32_t kBusyLockPauses = 8;
// How long a thread tries for the queue mutex before it sleeps on it, in pause instructions (about a
// microsecond).
constexpr uint32_t kLockSpinRounds = 64;
AsyncReadManager* g_AsyncReadManager = nullptr;
} // namespace

AsyncReadManager::AsyncReadManager(MemoryLabel label) : m_Queue(label), m_Cache(label)
{
    m_Queue.reserve(kInitialQueueCapacity);
    m_Thread.SetName("AsyncReadManager");
    m_Thread.Start(&ReaderThread, this);
}

AsyncReadManager::~AsyncReadManager()
{
    m_Thread.RequestStop();
    m_WakeUp.Post();
    m_Thread.Join();
    m_QueueMutex.Lock();
    // A waiter reading its own request still needs the cache and this lock; no new one starts (the stop).
    while (m_WaiterReads != 0)
    {
        m_QueueMutex.Unlock();
        sched_yield();
        m_QueueMutex.Lock();
    }
    // Nobody will read these any more: fail them so that their waiters return.
    for (FileReadRequest* request : m_Queue)
        Complete(*request, kFileReadFailed);
    m_Queue.clear();
    m_QueueMutex.Unlock();
}

void* AsyncReadManager::ReaderThread(void* userData)
{
    static_cast<AsyncReadManager*>(userData)->RunReader();
    return nullptr;
}

void AsyncReadManager::WaitForWork(uint32_t& pausesPerLook)
{
    // Waking a sleeping thread costs more than a block read from the page cache: the reader looks for work
    // a moment before it sleeps, and a request queued meanwhile is taken without any system call.
    uint32_t queuedCount = m_QueuedCount.load(std::memory_order_relaxed);
    for (uint32_t round = 0; round < kIdleSpinRounds; round += pausesPerLook)
    {
        if (m_QueueLength.load(std::memory_order_relaxed) != 0)
            return;
        // The stop is looked at only here, off the path of every look.
        if (m_QueuedCount.load(std::memory_order_relaxed) != queuedCount && !m_Thread.IsQuitRequested())
        {
            queuedCount = m_QueuedCount.load(std::memory_order_relaxed);
            round = 0;
            // The count moves after the length: a request queued between the two looks is there now. Else
            // it was queued and taken out again, by its waiter.
            if (m_QueueLength.load(std::memory_order_relaxed) != 0)
                return;
            pausesPerLook = std::min(pausesPerLook * 2, kMaxPausesPerLook);
        }
        for (uint32_t pause = 0; pause < pausesPerLook; ++pause)
            __builtin_ia32_pause();
    }
    // The flag is raised before the last look and a submitter looks at it after queueing, with a full fence
    // on both sides: either the look here finds the request or the submitter sees the flag and posts.
    m_ReaderSleeping.store(true, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_seq_cst);
    if (m_QueueLength.load(std::memory_order_relaxed) == 0 && !m_Thread.IsQuitRequested())
        m_WakeUp.Wait();
    m_ReaderSleeping.store(false, std::memory_order_relaxed);
}

bool AsyncReadManager::LockQueueWithWork(uint32_t pausesPerLook)
{
    uint32_t busyPauses = pausesPerLook > kPausesPerLook ? kBusyLockPauses : 1;
    // A waiter that reads its own request takes it out of the queue just after queueing it: the reader
    // gives it that moment and never sleeps on the lock, which would cost both a system call.
    for (uint32_t round = 0; round < kTakeDelayRounds; ++round)
        __builtin_ia32_pause();
    while (m_QueueLength.load(std::memory_order_relaxed) != 0)
    {
        if (m_QueueMutex.TryLock())
            return true;
        for (uint32_t pause = 0; pause < busyPauses; ++pause)
            __builtin_ia32_pause();
    }
    return false;
}

void AsyncReadManager::RunReader()
{
    dynamic_array<FileReadRequest*> taken(kLabelFile);
    taken.reserve(kInitialQueueCapacity);
    uint32_t pausesPerLook = kPausesPerLook;
    while (!m_Thread.IsQuitRequested())
    {
        // A post that finds the reader awake is left over and only makes a later sleep look once more.
        WaitForWork(pausesPerLook);
        if (!LockQueueWithWork(pausesPerLook))
        {
            pausesPerLook = std::min(pausesPerLook * 2, kMaxPausesPerLook);
            continue;
        }
        // Requests nobody takes back are the reader's to read: it looks for them at once again.
        if (!m_Queue.empty())
            pausesPerLook = kPausesPerLook;
        for (FileReadRequest* request : m_Queue)
            taken.push_back(request);
        m_Queue.resize_uninitialized(0);
        m_QueueLength.store(0, std::memory_order_relaxed);
        // Set under the queue mutex, so that a waiter holding it knows whether the reader has requests in
        // hand that were queued before its own.
        m_Reading.store(taken.empty() ? nullptr : taken[0], std::memory_order_relaxed);
        m_QueueMutex.Unlock();

        for (uint32_t i = 0; i < taken.size(); ++i)
        {
            FileReadRequest& request = *taken[i];
            int32_t state = ReadUnlessCancelled(request);
            LockQueue();
            Complete(request, state);
            m_Reading.store(i + 1 < taken.size() ? taken[i + 1] : nullptr, std::memory_order_relaxed);
            m_QueueMutex.Unlock();
        }
        taken.resize_uninitialized(0);
    }
}

int32_t AsyncReadManager::ReadThroughCache(FileReadRequest& request)
{
    MutexLock lock(m_CacheMutex);
    File* file = m_Cache.Get(request.path);
    if (file == nullptr)
        return kFileReadFailed;
    uint64_t bytesRead = file->ReadAt(request.offset, request.buffer, request.size);
    return bytesRead == request.size ? kFileReadDone : kFileReadFailed;
}

int32_t AsyncReadManager::ReadUnlessCancelled(FileReadRequest& request)
{
    return request.cancelled.load() != 0 ? kFileReadFailed : ReadThroughCache(request);
}

// Call with the queue mutex held.
void AsyncReadManager::RemoveFromQueue(uint32_t index)
{
    // The rest keep their order.
    for (uint32_t j = index + 1; j < m_Queue.size(); ++j)
        m_Queue[j - 1] = m_Queue[j];
    m_Queue.pop_back();
    m_QueueLength.store(m_Queue.size(), std::memory_order_relaxed);
}

void AsyncReadManager::LockQueue()
{
    // The queue mutex is held for a few stores at a time: a thread that finds it taken spins a moment
    // rather than sleep in the kernel, which would cost it and the holder a system call each.
    for (uint32_t round = 0; round < kLockSpinRounds; ++round)
    {
        if (m_QueueMutex.TryLock())
            return;
        __builtin_ia32_pause();
    }
    m_QueueMutex.Lock();
}

// Call with the queue mutex held.
void AsyncReadManager::Complete(FileReadRequest& request, int32_t state)
{
    // Read the flag first: once the state is final, an owner that did not wait may destroy the request.
    bool waiting = request.waiting.load();
    request.state.store(state, std::memory_order_release);
    if (waiting)
        request.semaphore.Post();
}

void AsyncReadManager::QueueRead(FileReadRequest& request)
{
    LockQueue();
    request.state.store(kFileReadQueued, std::memory_order_release);
    m_Queue.push_back(&request);
    m_QueueLength.store(m_Queue.size(), std::memory_order_relaxed);
    m_QueuedCount.store(m_QueuedCount.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    m_QueueMutex.Unlock();
    // Pairs with the reader's fence between raising its sleeping flag and its last look at the queue.
    std::atomic_thread_fence(std::memory_order_seq_cst);
    // One submitter posts per sleep: the others would each make a system call for a thread already woken.
    if (m_ReaderSleeping.load(std::memory_order_relaxed) && m_ReaderSleeping.exchange(false))
        m_WakeUp.Post();
}

bool AsyncReadManager::TakeBackQueued(FileReadRequest& request)
{
    if (request.state.load() != kFileReadQueued)
        return false;
    LockQueue();
    bool found = false;
    for (uint32_t i = 0; i < m_Queue.size() && !found; ++i)
    {
        if (m_Queue[i] != &request)
            continue;
        RemoveFromQueue(i);
        request.state.store(kFileReadIdle);
        found = true;
    }
    m_QueueMutex.Unlock();
    return found;
}

bool AsyncReadManager::ReadOnWaitingThread(FileReadRequest& request)
{
    // Unlocked looks first: a reader that is busy or has taken the queue settles it without the lock.
    if (m_Reading.load(std::memory_order_relaxed) != nullptr || m_QueueLength.load(std::memory_order_relaxed) == 0)
        return false;
    // A reader taking the queue at this moment has it: the waiter does not queue up behind it for the lock.
    if (!m_QueueMutex.TryLock())
        return false;
    // Only the oldest outstanding request: reads keep the order they were queued in.
    bool first = m_Reading.load(std::memory_order_relaxed) == nullptr && !m_Queue.empty() && m_Queue[0] == &request &&
                 !m_Thread.IsQuitRequested();
    if (first)
    {
        ++m_WaiterReads;
        RemoveFromQueue(0);
    }
    m_QueueMutex.Unlock();
    if (!first)
        return false;
    // What the reader would do with it; the state stays queued until it ends, as it does on the reader.
    int32_t state = ReadUnlessCancelled(request);
    LockQueue();
    Complete(request, state);
    --m_WaiterReads;
    m_QueueMutex.Unlock();
    return true;
}

void AsyncReadManager::ReadSync(FileReadRequest& request)
{
    request.state.store(ReadThroughCache(request));
}

bool AsyncReadManager::ReadSyncIfCached(FileReadRequest& request)
{
    MutexLock lock(m_CacheMutex);
    File* file = m_Cache.Get(request.path);
    if (file == nullptr || !file->ReadAtIfCached(request.offset, request.buffer, request.size))
        return false;
    request.state.store(kFileReadDone);
    return true;
}

void AsyncReadManager::SetRequestState(FileReadRequest& request, int32_t state)
{
    LockQueue();
    Complete(request, state);
    m_QueueMutex.Unlock();
}

void AsyncReadManager::CloseCachedFile(const EngineString& path)
{
    MutexLock lock(m_CacheMutex);
    m_Cache.Close(path);
}

void AsyncReadManager::CloseAllCachedFiles()
{
    MutexLock lock(m_CacheMutex);
    m_Cache.CloseAll();
}

void FileReadRequest::WaitUntilDone(AsyncReadManager& manager)
{
    // The caller would only wait for the reader's hand-off: a request nobody has started is read here.
    if (manager.ReadOnWaitingThread(*this))
        return;
    // Polled while the reader reads this request, or reads nothing and is therefore about to take it (the
    // queue post has woken it): a request behind another read may wait behind others, and sleeps.
    for (uint32_t round = 1; round <= kReadingPollRounds && state.load() == kFileReadQueued; ++round)
    {
        const FileReadRequest* reading = manager.m_Reading.load(std::memory_order_relaxed);
        if (reading != this && reading != nullptr)
            break;
        if (round > kPauseOnlyRounds && round % kYieldEvery == 0)
            sched_yield();
        else
            __builtin_ia32_pause();
    }
    if (state.load() != kFileReadQueued)
        return;
    manager.LockQueue();
    if (state.load() != kFileReadQueued)
    {
        manager.m_QueueMutex.Unlock();
        return;
    }
    waiting.store(true);
    manager.m_QueueMutex.Unlock();
    semaphore.Wait();
    // The completer has posted and will not look at the flag again.
    waiting.store(false);
}

void FileReadRequest::WaitUntilDone()
{
    if (state.load() == kFileReadQueued && g_AsyncReadManager != nullptr)
        WaitUntilDone(*g_AsyncReadManager);
}

void CreateAsyncReadManager()
{
    if (g_AsyncReadManager == nullptr)
        g_AsyncReadManager = VELTO_NEW_ALIGNED(AsyncReadManager, kLabelFile, 16)(kLabelFile);
}

void DestroyAsyncReadManager()
{
    VELTO_DELETE(g_AsyncReadManager, kLabelFile);
    g_AsyncReadManager = nullptr;
}

AsyncReadManager* GetAsyncReadManager()
{
    return g_AsyncReadManager;
}

void QueueRead(FileReadRequest& request)
{
    if (g_AsyncReadManager != nullptr)
        g_AsyncReadManager->QueueRead(request);
    else
        request.state.store(kFileReadFailed);
}

bool TakeBackQueued(FileReadRequest& request)
{
    return g_AsyncReadManager != nullptr && g_AsyncReadManager->TakeBackQueued(request);
}

void ReadSync(FileReadRequest& request)
{
    if (g_AsyncReadManager != nullptr)
        g_AsyncReadManager->ReadSync(request);
    else
        request.state.store(kFileReadFailed);
}

bool ReadSyncIfCached(FileReadRequest& request)
{
    return g_AsyncReadManager != nullptr && g_AsyncReadManager->ReadSyncIfCached(request);
}

void CloseCachedFile(const EngineString& path)
{
    if (g_AsyncReadManager != nullptr)
        g_AsyncReadManager->CloseCachedFile(path);
}

void CloseAllCachedFiles()
{
    if (g_AsyncReadManager != nullptr)
        g_AsyncReadManager->CloseAllCachedFiles();
}
