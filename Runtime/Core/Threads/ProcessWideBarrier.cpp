#include "Runtime/Core/Threads/ProcessWideBarrier.h"

#include "Runtime/Core/Logging/CoreLogSink.h"
#include "Runtime/Core/Logging/LogMessage.h"

#include <atomic>
#include <cerrno>
#include <linux/membarrier.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace
{
long Membarrier(int command)
{
    return syscall(__NR_membarrier, command, 0);
}

bool Register()
{
    const long supported = Membarrier(MEMBARRIER_CMD_QUERY);
    if (supported < 0 || (supported & MEMBARRIER_CMD_PRIVATE_EXPEDITED) == 0 ||
        (supported & MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED) == 0)
        return false;
    return Membarrier(MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED) == 0;
}
} // namespace

bool IsProcessWideBarrierAvailable()
{
    static const bool available = Register();
    return available;
}

bool ProcessWideBarrier()
{
    if (Membarrier(MEMBARRIER_CMD_PRIVATE_EXPEDITED) == 0)
        return true;
    CoreLogReportFormat(kLogModeError, __FILE__, __LINE__, "Process-wide memory barrier failed (error %d)", errno);
    return false;
}
