#pragma once

// Two heaps under one name: the main member serves the main thread without locking, the thread member
// (which locks) every other thread. A main-member block freed on another thread is not touched there:
// it is queued and freed by the main thread at its next allocation through the pair or at the frame
// maintenance.

#include "Runtime/Core/Memory/DynamicHeapAllocator.h"
#include "Runtime/Core/Memory/MemoryAllocator.h"

#include <atomic>

class Mutex;

class ThreadRoutedAllocator : public MemoryAllocator
{
public:
    // The members stay owned by the caller. The thread member's Reallocate grows the free queue.
    ThreadRoutedAllocator(const char* name, DynamicHeapAllocator* mainMember, DynamicHeapAllocator* threadMember);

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

private:
    struct FreeQueue;

    DynamicHeapAllocator* CallerMember() const;
    DynamicHeapAllocator* OtherMember() const;
    FreeQueue* GetOrCreateQueue();
    void Flush(FreeQueue* queue);
    size_t ReadQueue(size_t FreeQueue::*field) const;

    DynamicHeapAllocator* m_Main;
    DynamicHeapAllocator* m_Thread;
    std::atomic<FreeQueue*> m_Queue{nullptr};
};
