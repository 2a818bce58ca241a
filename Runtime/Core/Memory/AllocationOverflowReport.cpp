#include "Runtime/Core/Memory/AllocationOverflowReport.h"

#include "Runtime/Core/Logging/CoreLogSink.h"
#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Core/Memory/LabelledAllocation.h"

void ReportAllocationOverflow(uint32_t options, const char* file, int32_t line)
{
    bool quiet = (options & kAllocateOptionCallerHandlesFailure) != 0;
    CoreLogReport("Overflow in memory allocator.", quiet ? kLogModeWarning : kLogModeSevereError, file, line);
}
