#include "Runtime/Core/Memory/SystemMemory.h"

#include "Runtime/Core/Memory/AllocationOverflowReport.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <malloc.h>

namespace
{
// An error report, with the log mode bits the logging layer routes it by.

std::atomic<void* (*)(size_t)> g_Allocate{nullptr};
std::atomic<void* (*)(void*, size_t)> g_Resize{nullptr};
std::atomic<void (*)(void*)> g_Release{nullptr};
} // namespace

void* SystemMemoryAllocate(size_t size)
{
    if (auto hook = g_Allocate.load(std::memory_order_acquire))
        return hook(size);
    return memalign(16, size);
}

void* SystemMemoryResize(void* p, size_t size)
{
    if (auto hook = g_Resize.load(std::memory_order_acquire))
        return hook(p, size);
    return std::realloc(p, size);
}

void SystemMemoryRelease(void* p)
{
    if (!p)
        return;
    if (auto hook = g_Release.load(std::memory_order_acquire))
    {
        hook(p);
        return;
    }
    std::free(p);
}

void* SystemMemoryAllocateZeroed(size_t count, size_t size)
{
    uint64_t total = uint64_t(count) * uint64_t(size);
    if (count != 0 && total > UINT32_MAX)
    {
        ReportAllocationOverflow(0, __FILE__, __LINE__);
        return nullptr;
    }
    void* p = SystemMemoryAllocate(size_t(total));
    if (p)
        std::memset(p, 0, size_t(total));
    return p;
}

SystemMemoryHooks SetSystemMemoryHooks(const SystemMemoryHooks& hooks)
{
    SystemMemoryHooks previous;
    previous.allocate = g_Allocate.exchange(hooks.allocate, std::memory_order_acq_rel);
    previous.resize = g_Resize.exchange(hooks.resize, std::memory_order_acq_rel);
    previous.release = g_Release.exchange(hooks.release, std::memory_order_acq_rel);
    return previous;
}
