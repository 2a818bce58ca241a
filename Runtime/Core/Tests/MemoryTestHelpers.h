#pragma once

// Helpers shared by the memory tests: running code on a second thread, optionally with its own
// temporary stack, as threads started by the engine have.

#include "Runtime/Core/Memory/AllocationManager.h"

#include <thread>
#include <utility>

// Runs fn on a new thread and waits for it. With a temporary allocator size the thread gets its stack
// at the start and loses it at the end, as engine threads do.
template <typename Function>
void RunOnWorker(Function&& fn, size_t tempAllocatorSize = 0)
{
    std::thread worker(
        [&]
        {
            if (tempAllocatorSize != 0)
                GetAllocationManager().ThreadInitialize(tempAllocatorSize);
            fn();
            if (tempAllocatorSize != 0)
                GetAllocationManager().ThreadCleanup();
        });
    worker.join();
}
