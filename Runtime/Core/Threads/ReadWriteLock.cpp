#include "Runtime/Core/Threads/ReadWriteLock.h"

#include "Runtime/Core/Logging/CoreLogSink.h"
#include "Runtime/Core/Logging/LogMessage.h"

#include <cstdlib>

namespace
{
[[noreturn]] void StatusFault(const char* what)
{
    CoreLogReportFormat(kLogModeError, __FILE__, __LINE__, "ReadWriteLock: %s\n", what);
    std::abort();
}

// A lock whose hand-over failed can no longer tell who holds it: going on would let a thread in
// beside a writer, or leave one asleep for ever.
void WaitOrEnd(Semaphore& semaphore)
{
    if (!semaphore.Wait())
        std::abort();
}

void PostOrEnd(Semaphore& semaphore)
{
    if (!semaphore.Post())
        std::abort();
}
} // namespace

void ReadWriteLock::ReadLockSlow()
{
    uint32_t old = m_Status.load(std::memory_order_relaxed);
    uint32_t next;
    do
    {
        if (Writers(old) > 0)
        {
            if (WaitingReaders(old) >= kFieldMax)
                StatusFault("too many waiting readers");
            next = old + kWaitingReaderUnit;
        }
        else
        {
            if (Readers(old) >= kFieldMax)
                StatusFault("too many readers");
            next = old + kReaderUnit;
        }
    } while (!m_Status.compare_exchange_weak(old, next, std::memory_order_seq_cst));
    // The writer that lets this reader in counts it among the readers before it posts.
    if (Writers(old) > 0)
        WaitOrEnd(m_ReaderSemaphore);
}

void ReadWriteLock::ReadUnlockSlow()
{
    uint32_t old = m_Status.load(std::memory_order_relaxed);
    do
    {
        if (Readers(old) == 0)
            StatusFault("read unlock without a reader");
    } while (!m_Status.compare_exchange_weak(old, old - kReaderUnit, std::memory_order_seq_cst));
    if (Readers(old) == 1 && Writers(old) > 0)
        PostOrEnd(m_WriterSemaphore);
}

void ReadWriteLock::WriteLockSlow()
{
    uint32_t old = m_Status.load(std::memory_order_relaxed);
    do
    {
        if (Writers(old) >= kWriterMax)
            StatusFault("too many writers");
    } while (!m_Status.compare_exchange_weak(old, old + kWriterUnit, std::memory_order_seq_cst));
    if (Readers(old) > 0 || Writers(old) > 0)
        WaitOrEnd(m_WriterSemaphore);
}

void ReadWriteLock::WriteUnlockSlow()
{
    uint32_t old = m_Status.load(std::memory_order_relaxed);
    uint32_t next;
    do
    {
        if (Writers(old) == 0)
            StatusFault("write unlock without a writer");
        next = old - kWriterUnit;
        uint32_t waiting = WaitingReaders(next);
        if (waiting > 0)
            next = (next & ~(kReaderMask | kWaitingReaderMask)) | waiting;
    } while (!m_Status.compare_exchange_weak(old, next, std::memory_order_seq_cst));

    uint32_t admitted = Readers(next);
    if (admitted > 0)
    {
        for (uint32_t i = 0; i < admitted; ++i)
            PostOrEnd(m_ReaderSemaphore);
    }
    else if (Writers(next) > 0)
        PostOrEnd(m_WriterSemaphore);
}
