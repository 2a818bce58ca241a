#pragma once

// The base of every asynchronous load and unload: performed once on the preload thread, then integrated
// on the main thread, where time-sliced work may run while Perform is still going. The state is the
// hand-over between the two threads: each side publishes its change with a full barrier.

#include "Runtime/Core/Text/EngineString.h"
#include "Runtime/Objects/AsyncOperation.h"

#include <atomic>
#include <cstdint>

class PreloadOperation : public AsyncOperation
{
public:
    enum State : int32_t
    {
        kQueued = 0,
        // Perform has returned on the loading thread.
        kPerformed = 1,
        // Integrated on the main thread.
        kDone = 2,
    };

    explicit PreloadOperation(MemoryLabel label);
    ~PreloadOperation() override;

    bool IsDone() const override { return GetState() == kDone; }
    float GetProgress() const override { return m_Progress.load(std::memory_order_relaxed); }
    int32_t GetPriority() const override { return m_Priority; }
    void SetPriority(int32_t priority) override { m_Priority = priority; }

    // Times in milliseconds, after integration.
    virtual void ReportLoadTimes(float performMs, float integrationMs, float timeSlicedMs, float totalMs) {}
    // Loading thread.
    virtual void Perform() = 0;
    // Main thread, on every step while this operation heads the integration queue; true when ready.
    virtual bool IntegrateTimeSliced(int32_t budgetMs) { return true; }
    // Main thread, once.
    virtual void IntegrateOnMainThread() {}
    virtual bool MustCompleteImmediately() { return false; }
    // False keeps the loading thread waiting after Perform until this operation has integrated.
    virtual bool AllowLoadAhead() { return true; }
    virtual EngineString GetDebugName() { return EngineString(); }

    State GetState() const { return State(m_State.load(std::memory_order_seq_cst)); }
    void SetState(State state)
    {
        // The full barrier publishes everything written before the change of state.
        std::atomic_thread_fence(std::memory_order_seq_cst);
        m_State.store(state, std::memory_order_seq_cst);
    }
    void SetProgress(float progress) { m_Progress.store(progress, std::memory_order_relaxed); }
    // Where the object store writes progress during a batch load.
    std::atomic<float>* GetProgressAddress() { return &m_Progress; }

    int64_t GetPerformStartTime() const { return m_PerformStartTime; }
    int64_t GetPerformTime() const { return m_PerformTime; }
    int64_t GetTimeSlicedTime() const { return m_TimeSlicedTime; }

private:
    friend class PreloadManager;

    std::atomic<int32_t> m_State{kQueued};
    // Nanoseconds on the loading clock.
    int64_t m_PerformStartTime = 0;
    int64_t m_TimeSlicedTime = 0;
    int64_t m_PerformTime = 0;
    int32_t m_Priority = 0;
    // Written by the loading thread, read by scripts on the main thread.
    std::atomic<float> m_Progress{0.0f};
};
