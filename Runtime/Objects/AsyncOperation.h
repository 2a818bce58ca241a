#pragma once

// The base of every piece of work a script can start, poll and wait for without blocking a frame
// (preload operations, web requests, ...). It is shared between its owner, its managed wrapper and a
// waiting coroutine, so it is reference counted; the last Release, on any thread, destroys it and
// frees it with the label it was made with. One coroutine callback slot resumes the waiting coroutine
// once when the owner reports completion; the slot is used on the main thread only.

#include "Runtime/Core/Memory/MemoryLabel.h"
#include "Runtime/Objects/InstanceID.h"

#include <atomic>
#include <cstdint>

class Object;

class AsyncOperation
{
public:
    // Returns 0 when it has disposed of the user data itself, so that the cleanup must not run.
    using CoroutineCallback = int32_t (*)(Object* object, void* userData);
    using CoroutineCleanup = void (*)(void* userData);

    // The derived object must have been allocated with this label (alignment of its own choosing).
    explicit AsyncOperation(MemoryLabel label);
    AsyncOperation(const AsyncOperation&) = delete;
    AsyncOperation& operator=(const AsyncOperation&) = delete;

    virtual ~AsyncOperation();
    virtual bool IsDone() const = 0;
    virtual float GetProgress() const = 0;
    virtual int32_t GetPriority() const { return 0; }
    virtual void SetPriority(int32_t) {}
    virtual bool GetAllowSceneActivation() const { return true; }
    virtual void SetAllowSceneActivation(bool) {}

    void Retain() { m_ReferenceCount.fetch_add(1, std::memory_order_relaxed); }
    void Release()
    {
        // Release ordering publishes this holder's writes; the destroying thread acquires all of them.
        if (m_ReferenceCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
            DestroyAndFree();
    }

    // Stores the callback for the object (its instance id, 0 for null), overwriting a previous one
    // without its cleanup. All four null drops the callback of a coroutine being cleaned up.
    void SetCoroutineCallback(CoroutineCallback callback, Object* object, void* userData, CoroutineCleanup cleanup);
    // On completion: calls the callback while its object exists, then the cleanup unless the callback
    // returned 0, at most once.
    void InvokeCoroutineCallback();
    // For an operation that will never complete: runs the cleanup without the callback.
    void CancelCoroutineCallback();
    bool HasCoroutineCallback() const { return m_CoroutineCallback != nullptr; }

    MemoryLabel GetMemoryLabel() const { return m_Label; }
    int32_t GetReferenceCount() const { return m_ReferenceCount.load(std::memory_order_relaxed); }

private:
    void DestroyAndFree();

    MemoryLabel m_Label;
    std::atomic<int32_t> m_ReferenceCount{1};
    CoroutineCallback m_CoroutineCallback = nullptr;
    CoroutineCleanup m_CoroutineCleanup = nullptr;
    void* m_CoroutineUserData = nullptr;
    InstanceID m_CoroutineTarget = 0;
};
