#pragma once

// The queue of asynchronous operations and the "VeltoPreload" thread that performs them one at a time,
// by priority; the main thread integrates the performed operations strictly in the order the thread
// took them, within a per-frame budget set by the background loading priority. The thread starts at the
// first integration step that finds work and ends at Stop, after which the manager can start again.

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Threads/Semaphore.h"
#include "Runtime/Core/Threads/Thread.h"

#include <cstdint>

class PreloadOperation;

class PreloadManager
{
public:
    enum StepFlags : uint32_t
    {
        // Never start the thread; force activation.
        kStepStopping = 1,
        // A wait for every operation; force activation.
        kStepWaitingForAll = 2,
    };

    PreloadManager();
    ~PreloadManager();
    PreloadManager(const PreloadManager&) = delete;
    PreloadManager& operator=(const PreloadManager&) = delete;

    // Any thread. The queue holds a reference until the operation integrates or Stop drops it.
    void AddToQueue(PreloadOperation* operation);
    // Main thread, once per frame.
    void UpdatePreloading();
    // True when one operation was integrated.
    bool UpdatePreloadingSingleStep(uint32_t flags, int32_t budgetMs);
    // Main thread; returns when both queues are empty.
    void WaitForAllOperations();
    bool IsLoadingAnything();
    // The loading thread's priority: 0, 1, 2 and 4 have a meaning; nothing checks the range.
    int32_t GetBackgroundLoadingPriority() const { return m_Thread.GetPriority(); }
    void SetBackgroundLoadingPriority(int32_t priority) { m_Thread.SetPriority(priority); }
    // The running operation finishes and every performed one integrates; queued ones are dropped
    // without their completion callbacks.
    void Stop();

    bool IsLoadingThreadRunning() const { return m_Thread.IsRunning(); }
    // Held, it keeps the loading thread between operations.
    Mutex& GetPauseLock() { return m_PauseLock; }
    // How long Stop waits for a performed operation that does not get ready (10 s).
    void SetStopIntegrationTimeout(int32_t milliseconds) { m_StopIntegrationTimeoutMs = milliseconds; }

    // The per-frame budget of UpdatePreloading for a background loading priority.
    static int32_t IntegrationBudgetForPriority(int32_t priority);

private:
    static void* LoadingThreadEntry(void* manager);
    void LoadingThreadLoop();
    PreloadOperation* PopNextOperation();
    void RunOneOperation();
    bool HasQueuedOperations();
    bool IsNextIntegrationPerformed();
    void DropOperation(PreloadOperation* operation);

    Thread m_Thread;
    Semaphore m_WorkSemaphore;
    Semaphore m_IntegratedSemaphore;
    // Posted by the loading thread as each operation is performed, so that a waiting main thread need
    // not sleep out its whole poll.
    Semaphore m_PerformedSemaphore;
    Mutex m_QueueLock;
    Mutex m_PauseLock;
    dynamic_array<PreloadOperation*> m_LoadQueue;
    dynamic_array<PreloadOperation*> m_IntegrationQueue;
    void* m_ManagedDomain = nullptr;
    // The operation being integrated, while its integration runs; main thread only.
    PreloadOperation* m_Integrating = nullptr;
    int32_t m_StopIntegrationTimeoutMs = 10000;
};

// Made on first use.
PreloadManager& GetPreloadManager();
// Stop on the manager when it exists (the player's quit).
void StopPreloading();
// At shutdown: Stop, then the manager is gone.
void DestroyPreloadManager();
