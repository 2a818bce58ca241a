#include "Runtime/Core/Threads/Semaphore.h"

#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Core/Text/FormatString.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>

namespace
{
constexpr int32_t kOpenLine = 40;
constexpr int32_t kDestroyLine = 46;
constexpr int32_t kWaitLine = 56;
constexpr int32_t kPostLine = 62;
} // namespace

void ReportSemaphoreFailure(const char* verb, int errorNumber, int32_t line)
{
    EngineString text = FormatString("Failed to %s a semaphore (%s)\n", verb, std::strerror(errorNumber));
    LogMessage(text.c_str(), 0, "", line, kLogModeError);
}

void Semaphore::Open()
{
    if (sem_init(&m_Semaphore, 0, 0) != 0)
        ReportSemaphoreFailure("open", errno, kOpenLine);
}

void Semaphore::Destroy()
{
    if (sem_destroy(&m_Semaphore) != 0)
        ReportSemaphoreFailure("destroy", errno, kDestroyLine);
}

bool Semaphore::Wait()
{
    bool waited = true;
    while (sem_wait(&m_Semaphore) != 0)
    {
        if (errno != EINTR)
        {
            ReportSemaphoreFailure("wait on", errno, kWaitLine);
            waited = false;
            break;
        }
    }
    std::atomic_thread_fence(std::memory_order_seq_cst);
    return waited;
}

bool Semaphore::TryWait()
{
    // EAGAIN (nothing posted) and EINTR both answer false: the caller tries again or waits.
    if (sem_trywait(&m_Semaphore) != 0)
        return false;
    std::atomic_thread_fence(std::memory_order_seq_cst);
    return true;
}

bool Semaphore::TimedWait(double seconds)
{
    timespec deadline;
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    const int64_t nanoseconds = int64_t(deadline.tv_nsec) + int64_t(seconds > 0.0 ? seconds * 1e9 : 0.0);
    deadline.tv_sec += time_t(nanoseconds / 1000000000);
    deadline.tv_nsec = long(nanoseconds % 1000000000);
    while (sem_clockwait(&m_Semaphore, CLOCK_MONOTONIC, &deadline) != 0)
    {
        if (errno != EINTR)
            return false;
    }
    std::atomic_thread_fence(std::memory_order_seq_cst);
    return true;
}

bool Semaphore::Post()
{
    std::atomic_thread_fence(std::memory_order_seq_cst);
    if (sem_post(&m_Semaphore) != 0)
    {
        ReportSemaphoreFailure("post to", errno, kPostLine);
        return false;
    }
    return true;
}

void SemaphorePair::WaitN(int32_t n)
{
    if (n <= 0)
        return;
    for (int32_t i = 0; i < n; ++i)
        m_WaitOn->Wait();
    std::atomic_thread_fence(std::memory_order_seq_cst);
}

void SemaphorePair::PostN(int32_t n)
{
    if (n <= 0)
        return;
    std::atomic_thread_fence(std::memory_order_seq_cst);
    for (int32_t i = 0; i < n; ++i)
        m_PostTo->Post();
}
