#pragma once

// Reads byte ranges of files on the "AsyncReadManager" thread, or synchronously on the caller's
// thread, through one cache of ten open files. A caller fills a request, queues it, and polls its state
// or waits for it. A request must not be queued again or destroyed while its state is queued.
//
// Lock order: the cache mutex is never held while the queue mutex is taken, nor the other way round.

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Text/EngineString.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Threads/Semaphore.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Files/OpenFileCache.h"

#include <atomic>
#include <cstdint>

enum FileReadState : int32_t
{
    kFileReadDone = 0,
    kFileReadQueued = 1,
    kFileReadFailed = 2,
    kFileReadIdle = 3,
};

class AsyncReadManager;

struct FileReadRequest
{
    EngineString path;
    void* buffer = nullptr;
    uint32_t size = 0;
    uint64_t offset = 0;
    // Read unlocked by waiters; changed under the manager's queue mutex.
    std::atomic<int32_t> state{kFileReadIdle};
    // Non-zero when the reader takes the request: it fails without a read.
    std::atomic<uint32_t> cancelled{0};
    void* userData = nullptr;
    // Set while a thread waits; changed under the queue mutex.
    std::atomic<bool> waiting{false};
    Semaphore semaphore;

    FileReadRequest() = default;
    FileReadRequest(const FileReadRequest&) = delete;
    FileReadRequest& operator=(const FileReadRequest&) = delete;

    // Returns once the state is no longer queued; at once for an idle, done or failed request. A request
    // the reader has not taken, with nothing queued before it, is read on the calling thread meanwhile.
    void WaitUntilDone(AsyncReadManager& manager);
    void WaitUntilDone();
};

class AsyncReadManager
{
public:
    // Starts the reader thread.
    explicit AsyncReadManager(MemoryLabel label = kLabelFile);
    // Stops and joins the thread and lets waiters finish reading their own requests; requests still queued
    // then fail.
    ~AsyncReadManager();
    AsyncReadManager(const AsyncReadManager&) = delete;
    AsyncReadManager& operator=(const AsyncReadManager&) = delete;

    void QueueRead(FileReadRequest& request);
    // Takes a queued request back before the reader thread has started on it: true (the request idle
    // again, to be read or queued anew) when it was still waiting in the queue, false when the reader
    // already has it or it was never queued.
    bool TakeBackQueued(FileReadRequest& request);
    // Serves the request on the calling thread; its state is done or failed on return.
    void ReadSync(FileReadRequest& request);
    // Serves the request on the calling thread only when its file's back end has the bytes in memory:
    // true with the state done; false, the state unchanged, when it would have to wait for a device.
    bool ReadSyncIfCached(FileReadRequest& request);
    void SetRequestState(FileReadRequest& request, int32_t state);
    // Forget the cached file opened with exactly this path text (call before deleting, moving or
    // replacing it).
    void CloseCachedFile(const EngineString& path);
    void CloseAllCachedFiles();

    // Test access to the cache; lock with the cache mutex while reading it from another thread.
    const OpenFileCache& GetCache() const { return m_Cache; }
    Mutex& GetCacheMutex() { return m_CacheMutex; }
    bool IsStopRequested() const { return m_Thread.IsQuitRequested(); }

private:
    friend struct FileReadRequest;
    static constexpr uint32_t kFalseSharingBytes = 128;
    static void* ReaderThread(void* userData);
    void RunReader();
    // Returns when the queue may hold work (or a stop is asked for); sleeps only after a look for it. Looks
    // once in the given number of pauses, which grows while waiters take the requests themselves.
    void WaitForWork(uint32_t& pausesPerLook);
    // Locks the queue once no waiter is taking it and it still holds work; false, unlocked, when it is empty.
    // Backs off longer from a held lock while the reader looks seldom (waiters read their own requests).
    bool LockQueueWithWork(uint32_t pausesPerLook);
    // The read itself, under the cache mutex; the resulting state.
    int32_t ReadThroughCache(FileReadRequest& request);
    // The read the reader or a waiter makes of a request it took: a cancelled one fails unread.
    int32_t ReadUnlessCancelled(FileReadRequest& request);
    void RemoveFromQueue(uint32_t index);
    // Takes the queue mutex, trying a moment before it sleeps on it.
    void LockQueue();
    void Complete(FileReadRequest& request, int32_t state);
    // Reads a waited-for request on the waiting thread when it is still first in the queue and the reader
    // holds nothing queued before it; false (nothing done) otherwise.
    bool ReadOnWaitingThread(FileReadRequest& request);

    // Submitters and the reader share the queue's line; what a waiter polls and what only a sleeping reader
    // writes sit on lines of their own, so that polling does not slow the locks down. Two lines apart, as
    // processors fetch lines in pairs. (Padding rather than alignment: the manager is allocated at 16 bytes.)
    Mutex m_QueueMutex;
    dynamic_array<FileReadRequest*> m_Queue;
    // Waiters reading their own requests at this moment; changed under the queue mutex.
    uint32_t m_WaiterReads = 0;
    char m_PadQueue[kFalseSharingBytes];
    // The queue's length, for the reader's look for work before it sleeps; changed under the queue mutex.
    std::atomic<uint32_t> m_QueueLength{0};
    // Requests ever queued, changed under the queue mutex: while it moves the reader stays awake, even when
    // waiters read their requests themselves before it sees the length change.
    std::atomic<uint32_t> m_QueuedCount{0};
    char m_PadLength[kFalseSharingBytes];
    // The request the reader thread is reading at this moment, for waiters that poll it; else null. Null
    // under the queue mutex only when the reader holds no taken request.
    std::atomic<FileReadRequest*> m_Reading{nullptr};
    char m_PadReading[kFalseSharingBytes];
    // Set while the reader sleeps or is about to: a submitter posts the wake-up only then.
    std::atomic<bool> m_ReaderSleeping{false};
    Semaphore m_WakeUp;
    char m_PadWakeUp[kFalseSharingBytes];
    Thread m_Thread;
    // The reader reads the stop request each time the queued count moves, and every read through the cache
    // writes its file's position: on one line, each would slow the other.
    char m_PadThread[kFalseSharingBytes];
    OpenFileCache m_Cache;
    Mutex m_CacheMutex;
};

void CreateAsyncReadManager();
void DestroyAsyncReadManager();
AsyncReadManager* GetAsyncReadManager();

// The same operations through the process-wide manager.
void QueueRead(FileReadRequest& request);
bool TakeBackQueued(FileReadRequest& request);
void ReadSync(FileReadRequest& request);
bool ReadSyncIfCached(FileReadRequest& request);
void CloseCachedFile(const EngineString& path);
void CloseAllCachedFiles();
