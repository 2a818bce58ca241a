#pragma once

// Sixteen low-priority workers for work that may block for a long time (web requests, file and
// network waits), kept off the engine's job workers, and a queue of callbacks that such work posts back
// to the main thread, run once per frame by the player loop. Created right after the engine's job
// system and destroyed right before it. Its jobs' tickets are waited on with WaitForJobTicket.

#include "Runtime/Core/Jobs/JobWorkerPool.h"

class BackgroundWorkerPool
{
public:
    using MainThreadCallback = void (*)(void* userData);
    static constexpr int32_t kWorkerCount = 16;
    static constexpr uint32_t kWorkerTempAllocatorSize = 32768;

    // Queues the job on the background workers; an empty dependency ticket is no dependency.
    JobTicket SubmitJobAfter(JobFunction function, void* userData, const JobTicket& dependency = JobTicket());
    // Any thread; never blocks.
    void PostToMainThread(MainThreadCallback function, void* userData);
    // Main thread: runs every queued callback in posting order, including those posted meanwhile.
    void RunMainThreadCallbacks();

    JobWorkerPool* GetPool() const { return m_Pool; }

private:
    friend void CreateBackgroundWorkerPool();
    friend void DestroyBackgroundWorkerPool();

    JobWorkerPool* m_Pool = nullptr;
    LockFreeQueue* m_Callbacks = nullptr;
    LockFreeStack* m_FreeCallbackNodes = nullptr;
    MemoryLabel m_Label = kLabelThread;
};

void CreateBackgroundWorkerPool();
// Lets the workers finish every queued job, then frees everything; callbacks still queued never run.
void DestroyBackgroundWorkerPool();
// Null before creation and after destruction.
BackgroundWorkerPool* GetBackgroundWorkerPool();
