#pragma once

// Two heaps under one name: the main member serves the main thread without locking, the thread member
// (which locks) every other thread. A main-member block freed on another thread is not touched there:
// it is queued and freed by the main thread at its next allocation through the pair or at the frame
// maintenance.

#include "Runtime/Core/Memory/DynamicHeapAllocator.h"
#include "Runtime/Core/Memory/MemoryAllocator.h"

#include <atomic>
#include <cstdint>

class Mutex;

class ThreadRoutedAllocator : public MemoryAllocator
{
public:
    // The members stay owned by the caller. The thread member's Reallocate grows the free queue.
    ThreadRoutedAllocator(const char* name, DynamicHeapAllocator* mainMember, DynamicHeapAllocator* threadMember);

    // Inline: the manager calls these two without the allocator table.
    void* Allocate(size_t size, int alignment) override;
    void* Reallocate(void* p, size_t size, int alignment) override;
    void Deallocate(void* p) override;
    bool TryDeallocate(void* p) override;
    bool Contains(const void* p) const override;
    size_t GetPtrSize(const void* p) const override;
    bool CheckIntegrity() override;

    size_t GetAllocatedMemorySize() const override;
    size_t GetReservedMemorySize() const override;
    size_t GetBookKeepingMemorySize() const override;

    // On the main thread: flushes the queue and releases it.
    void ThreadCleanup() override;
    // Flushes the queue; with cleanup also releases its array and the queue itself.
    void FrameMaintenance(bool cleanup) override;

    DynamicHeapAllocator* GetMainMember() const { return m_Main; }
    DynamicHeapAllocator* GetThreadMember() const { return m_Thread; }
    // Blocks waiting for the main thread, and the room of the queue's array.
    size_t GetQueuedFreeCount() const;
    size_t GetQueuedFreeCapacity() const;

    static constexpr size_t kMinimumQueueCapacity = 128;

    // The labelled entry points' common case, for a caller that knows it runs on the main thread and a
    // pair whose main member CanServeWaitingFastPath: with nothing queued, a block waiting in the main
    // member (size 1 to 1,024 at alignment 16 or less), or a free that may wait there. Null and false
    // leave the request to Allocate and TryDeallocate, which do everything else.
    [[gnu::always_inline]] void* TakeWaitingOnMainThread(size_t size)
    {
        if (m_Pending.load(std::memory_order_acquire))
            return nullptr;
        return m_Main->TakeWaitingBlock(size);
    }
    [[gnu::always_inline]] bool GiveWaitingOnMainThread(void* p) { return m_Main->GiveWaitingBlock(p); }

private:
    struct FreeQueue;

    // Whether the caller is the main thread, learnt once per thread: the main thread is recorded before
    // the memory manager makes its pairs and does not change afterwards.
    static bool CallerIsMainThread()
    {
        int8_t known = t_CallerIsMainThread;
        if (known < 0) [[unlikely]]
            known = LearnCallerIsMainThread();
        return known != 0;
    }
    static int8_t LearnCallerIsMainThread();
    static constinit thread_local int8_t t_CallerIsMainThread;

    void FlushPending();
    bool TryDeallocateOffMainThread(void* p);
    DynamicHeapAllocator* CallerMember() const;
    DynamicHeapAllocator* OtherMember() const;
    FreeQueue* GetOrCreateQueue();
    void Flush(FreeQueue* queue);
    size_t ReadQueue(size_t FreeQueue::*field) const;

    DynamicHeapAllocator* m_Main;
    DynamicHeapAllocator* m_Thread;
    std::atomic<FreeQueue*> m_Queue{nullptr};
    // Raised with every queued pointer, lowered by every flush; read without the lock as a hint.
    std::atomic<bool> m_Pending{false};
};

// The members are called directly, not through the allocator table.
inline void* ThreadRoutedAllocator::Allocate(size_t size, int alignment)
{
    if (!CallerIsMainThread())
        return m_Thread->DynamicHeapAllocator::Allocate(size, alignment);
    if (m_Pending.load(std::memory_order_acquire)) [[unlikely]]
        FlushPending();
    // The main heap takes a waiting block first. Its shortcut has been tried already when the request
    // comes from the labelled entry points, so it is not repeated here.
    return m_Main->DynamicHeapAllocator::Allocate(size, alignment);
}

inline bool ThreadRoutedAllocator::TryDeallocate(void* p)
{
    if (CallerIsMainThread())
        return m_Main->DynamicHeapAllocator::TryDeallocate(p) || m_Thread->DynamicHeapAllocator::TryDeallocate(p);
    return TryDeallocateOffMainThread(p);
}
