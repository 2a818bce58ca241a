#pragma once

// Benchmarks measure allocations the way the player makes them: from the named allocators and the
// main thread's temporary stack, not from the fallback heap that serves the process before start-up.
// Call at the start of a benchmark; later calls do nothing.

#include "Runtime/Core/Memory/AllocationManager.h"
#include "Runtime/Core/Threads/ThreadIdentity.h"
#include "Tests/Support/CLibraryAllocator.h"

inline void SetUpPlayerMemoryForBenchmarks()
{
    [[maybe_unused]] static const bool done = []
    {
        RecordMainThreadId();
        InitializeMainThreadMemory();
        return true;
    }();
}

// The reference containers' allocator (see CLibraryAllocator.h), under the name these benchmarks use.
template <typename T>
using MallocAllocator = CLibraryAllocator<T>;
