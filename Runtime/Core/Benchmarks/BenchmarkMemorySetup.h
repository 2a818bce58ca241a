#pragma once

// Benchmarks measure allocations the way the player makes them: from the named allocators and the
// main thread's temporary stack, not from the fallback heap that serves the process before start-up.
// Call at the start of a benchmark; later calls do nothing.

#include "Runtime/Core/Memory/AllocationManager.h"
#include "Runtime/Core/Threads/ThreadIdentity.h"

#include <cstdlib>
#include <new>

inline void SetUpPlayerMemoryForBenchmarks()
{
    [[maybe_unused]] static const bool done = []
    {
        RecordMainThreadId();
        InitializeMainThreadMemory();
        return true;
    }();
}

// A standard-library allocator over the C library's malloc, so that a reference container never runs
// through the program's replaced operator new.
template <typename T>
struct MallocAllocator
{
    using value_type = T;
    MallocAllocator() = default;
    template <typename U>
    MallocAllocator(const MallocAllocator<U>&)
    {
    }
    T* allocate(size_t n)
    {
        if (void* p = std::malloc(n * sizeof(T)))
            return static_cast<T*>(p);
        throw std::bad_alloc();
    }
    void deallocate(T* p, size_t) { std::free(p); }
    template <typename U>
    bool operator==(const MallocAllocator<U>&) const
    {
        return true;
    }
};
