#include "Runtime/Core/Memory/LabelledAllocation.h"

#include "Runtime/Core/Logging/CoreLogSink.h"
#include "Runtime/Core/Memory/AllocationManager.h"
#include "Runtime/Core/Memory/MemoryAllocator.h"
#include "Runtime/Core/Memory/OutOfMemoryReport.h"
#include "Runtime/Core/Text/FormatString.h"

#include <cstring>

namespace
{
constexpr uint32_t kOverflowErrorMode = 0x11;
constexpr uint32_t kReportMode = 0x8011;
constexpr size_t kReportBufferSize = 32768;
constexpr size_t kReportStackBufferSize = 512;
constexpr size_t kReportLineSize = 256;

const char kOutOfMemoryHeadline[] = "Could not allocate memory: System out of memory!\n";

void PrintAndLog(const char* text)
{
    CoreLogConsole(text);
    CoreLogReport(text, kReportMode);
}
} // namespace

void* MallocWithLabel(size_t size, size_t alignment, MemoryLabel label, uint32_t options, const char* file,
                      int32_t line)
{
    return GetAllocationManager().Allocate(size, alignment, label, options, file, line);
}

void* CallocWithLabel(size_t count, size_t size, size_t alignment, MemoryLabel label, uint32_t options,
                      const char* file, int32_t line)
{
    size_t total;
    if (__builtin_mul_overflow(count, size, &total))
    {
        // A wrapped product would hand out a block shorter than the caller will fill.
        bool quiet = (options & kAllocateOptionCallerHandlesFailure) != 0;
        CoreLogReport("Overflow in memory allocator.", quiet ? 0x200u : kOverflowErrorMode, __FILE__, __LINE__);
        return nullptr;
    }
    void* p = GetAllocationManager().Allocate(total, alignment, label, options, file, line);
    if (p != nullptr)
        std::memset(p, 0, total);
    return p;
}

void* ReallocWithLabel(void* p, size_t size, size_t alignment, MemoryLabel label, uint32_t options, const char* file,
                       int32_t line)
{
    return GetAllocationManager().Reallocate(p, size, alignment, label, options, file, line);
}

void FreeWithLabel(void* p, MemoryLabel label)
{
    if (p != nullptr)
        GetAllocationManager().Deallocate(p, label);
}

void* NewWithLabel(size_t size, MemoryLabel label, size_t alignment, const char* file, int32_t line)
{
    return MallocWithLabel(size, alignment, label, 0, file, line);
}

void* NewWithLabel(size_t size, MemoryLabel label, size_t alignment, int32_t, const char* file, int32_t line)
{
    return MallocWithLabel(size, alignment, label, 0, file, line);
}

void* NewWithLabel(size_t size, MemoryLabel label, size_t alignment, int32_t, int32_t, const char* file, int32_t line)
{
    return MallocWithLabel(size, alignment, label, 0, file, line);
}

void DeleteWithLabel(void* p, MemoryLabel label, int32_t)
{
    FreeWithLabel(p, label);
}

void WriteOutOfMemoryReport(char* heapBuffer, size_t heapBufferSize, size_t size, size_t alignment, MemoryLabel label,
                            int32_t line, const char* file)
{
    char stackBuffer[kReportStackBufferSize];
    char* buffer = heapBuffer ? heapBuffer : stackBuffer;
    size_t capacity = heapBuffer ? heapBufferSize : sizeof(stackBuffer);

    int length =
        FormatBuffer(buffer, capacity,
                     "%sTrying to allocate: %zuB with %zu alignment. MemoryLabel: %s\n"
                     "Allocation happend at: Line:%d in %s\n",
                     kOutOfMemoryHeadline, size, alignment, GetMemoryLabelName(label), int(line), file ? file : "");
    if (length < 0 || size_t(length) >= capacity)
    {
        PrintAndLog(kOutOfMemoryHeadline);
        return;
    }
    if (heapBuffer == nullptr)
    {
        PrintAndLog(buffer);
        return;
    }

    size_t used = size_t(length);
    const char kOverviewTitle[] = "Memory overview\n\n";
    if (capacity - used > 16)
        used += size_t(FormatBuffer(buffer + used, capacity - used, "%s", kOverviewTitle));
    used = std::min(used, capacity - 1);

    AllocationManager& manager = GetAllocationManager();
    for (int i = 0; i < manager.GetAllocatorCount(); ++i)
    {
        MemoryAllocator* allocator = manager.GetAllocatorAt(i);
        char lineBuffer[kReportLineSize];
        int lineLength =
            FormatBuffer(lineBuffer, sizeof(lineBuffer), "[ %s ] used: %zuB | peak: %zuB | reserved: %zuB \n",
                         allocator->GetName(), allocator->GetAllocatedMemorySize(),
                         allocator->GetPeakAllocatedMemorySize(), allocator->GetReservedMemorySize());
        if (lineLength < 0 || size_t(lineLength) >= sizeof(lineBuffer))
            continue;
        if (size_t(lineLength) >= capacity - used)
            break;
        std::memcpy(buffer + used, lineBuffer, size_t(lineLength) + 1);
        used += size_t(lineLength);
    }
    PrintAndLog(buffer);
}

void ReportOutOfMemory(size_t size, size_t alignment, MemoryLabel label, int32_t line, const char* file)
{
    char* buffer = static_cast<char*>(
        MallocWithLabel(kReportBufferSize, 16, kLabelTempAlloc, kAllocateOptionCallerHandlesFailure, "", __LINE__));
    WriteOutOfMemoryReport(buffer, buffer ? kReportBufferSize : 0, size, alignment, label, line, file);
    FreeWithLabel(buffer, kLabelTempAlloc);
}

// Labelled new-expressions.

void* operator new(size_t size, MemoryLabel label, size_t alignment, const char* file, int32_t line) noexcept
{
    return NewWithLabel(size, label, alignment, file, line);
}

void* operator new[](size_t size, MemoryLabel label, size_t alignment, const char* file, int32_t line) noexcept
{
    return NewWithLabel(size, label, alignment, file, line);
}

void operator delete(void* p, MemoryLabel label, size_t, const char*, int32_t) noexcept
{
    FreeWithLabel(p, label);
}

void operator delete[](void* p, MemoryLabel label, size_t, const char*, int32_t) noexcept
{
    FreeWithLabel(p, label);
}

// The program's own operator new and delete: everything allocates under "NewDelete", and a failure
// returns null after the out-of-memory report instead of throwing.

void* operator new(size_t size)
{
    return MallocWithLabel(size == 0 ? 4 : size, 16, kLabelNewDelete, 0, "Overloaded New", 0);
}

void* operator new[](size_t size)
{
    return MallocWithLabel(size == 0 ? 4 : size, 16, kLabelNewDelete, 0, "Overloaded New[]", 0);
}

void* operator new(size_t size, const std::nothrow_t&) noexcept
{
    return MallocWithLabel(size, 16, kLabelNewDelete, 0, "Overloaded New", 0);
}

void* operator new[](size_t size, const std::nothrow_t&) noexcept
{
    return MallocWithLabel(size, 16, kLabelNewDelete, 0, "Overloaded New[]", 0);
}

void* operator new(size_t size, std::align_val_t alignment)
{
    return MallocWithLabel(size == 0 ? 4 : size, size_t(alignment), kLabelNewDelete, 0, "Overloaded New", 0);
}

void* operator new[](size_t size, std::align_val_t alignment)
{
    return MallocWithLabel(size == 0 ? 4 : size, size_t(alignment), kLabelNewDelete, 0, "Overloaded New[]", 0);
}

void* operator new(size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return MallocWithLabel(size, size_t(alignment), kLabelNewDelete, 0, "Overloaded New", 0);
}

void* operator new[](size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return MallocWithLabel(size, size_t(alignment), kLabelNewDelete, 0, "Overloaded New[]", 0);
}

void operator delete(void* p) noexcept
{
    FreeWithLabel(p, kLabelNewDelete);
}

void operator delete[](void* p) noexcept
{
    FreeWithLabel(p, kLabelNewDelete);
}

void operator delete(void* p, size_t) noexcept
{
    FreeWithLabel(p, kLabelNewDelete);
}

void operator delete[](void* p, size_t) noexcept
{
    FreeWithLabel(p, kLabelNewDelete);
}

void operator delete(void* p, const std::nothrow_t&) noexcept
{
    FreeWithLabel(p, kLabelNewDelete);
}

void operator delete[](void* p, const std::nothrow_t&) noexcept
{
    FreeWithLabel(p, kLabelNewDelete);
}

void operator delete(void* p, std::align_val_t) noexcept
{
    FreeWithLabel(p, kLabelNewDelete);
}

void operator delete[](void* p, std::align_val_t) noexcept
{
    FreeWithLabel(p, kLabelNewDelete);
}

void operator delete(void* p, size_t, std::align_val_t) noexcept
{
    FreeWithLabel(p, kLabelNewDelete);
}

void operator delete[](void* p, size_t, std::align_val_t) noexcept
{
    FreeWithLabel(p, kLabelNewDelete);
}

void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept
{
    FreeWithLabel(p, kLabelNewDelete);
}

void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept
{
    FreeWithLabel(p, kLabelNewDelete);
}
