#pragma once

// The one process-wide allocator of "TempAlloc": it finds the calling thread's TempStackAllocator
// through thread-local storage and forwards to it. A thread without a stack gets null (the manager
// then serves the request elsewhere). Live stacks are listed in a table for the byte-count sums.

#include "Runtime/Core/Memory/MemoryAllocator.h"

class TempStackAllocator;

class ThreadLocalAllocator final : public MemoryAllocator
{
public:
    // A second instance is reported and still built; it sees the same per-thread stacks.
    explicit ThreadLocalAllocator(const char* name);
    ~ThreadLocalAllocator() override;

    void* Allocate(size_t size, int alignment) override;
    void* Reallocate(void* p, size_t size, int alignment) override;
    void Deallocate(void* p) override;
    bool TryDeallocate(void* p) override;
    bool Contains(const void* p) const override;
    size_t GetPtrSize(const void* p) const override;
    bool IsAssignedToThread() const override;

    size_t GetAllocatedMemorySize() const override;
    size_t GetReservedMemorySize() const override;
    size_t GetBookKeepingMemorySize() const override;

    // Binds a TempStackAllocator to the calling thread and lists it.
    void ThreadInitialize(MemoryAllocator* allocator) override;
    // Unbinds, unlists, destroys the calling thread's stack and frees it under "Manager".
    void ThreadCleanup() override;
    void FrameMaintenance(bool cleanup) override;

    // The calling thread's stack, or null.
    TempStackAllocator* GetThreadAllocator() const { return t_ThreadStack; }
    static TempStackAllocator* GetCurrentThreadStack() { return t_ThreadStack; }

    // Whether p lies in the block of any listed stack, another thread's included.
    bool AnyStackHolds(const void* p) const;

    static constexpr int kMaxThreads = 128;

private:
    // The link between a thread and its stack, shared by every instance (a second instance sees the
    // same stacks).
    static constinit thread_local TempStackAllocator* t_ThreadStack;

    size_t SumOverStacks(size_t (MemoryAllocator::*bytes)() const) const;
    void ReplaceTableEntry(TempStackAllocator* from, TempStackAllocator* to);

    TempStackAllocator* m_Stacks[kMaxThreads] = {};
};
