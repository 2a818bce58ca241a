#include "Runtime/Core/Memory/OutOfMemoryReport.h"

#include "Runtime/Core/Logging/CoreLogSink.h"
#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Core/Memory/AllocationManager.h"
#include "Runtime/Core/Memory/LabelledAllocation.h"
#include "Runtime/Core/Memory/MemoryAllocator.h"
#include "Runtime/Core/Text/FormatString.h"

#include <algorithm>
#include <cstring>

namespace
{
constexpr size_t kReportBufferSize = 32768;
constexpr size_t kReportStackBufferSize = 512;
constexpr size_t kReportLineSize = 256;

const char kOutOfMemoryHeadline[] = "Could not allocate memory: System out of memory!\n";

void PrintAndLog(const char* text)
{
    CoreLogConsole(text);
    CoreLogReport(text, kLogModeFatalError);
}
} // namespace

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
