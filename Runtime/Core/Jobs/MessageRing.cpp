#include "Runtime/Core/Jobs/MessageRing.h"

#include "Runtime/Core/Logging/CoreLogSink.h"
#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Core/Memory/LabelledAllocation.h"
#include "Runtime/Core/Threads/SleepSeconds.h"

#include <cstring>
#include <sched.h>

namespace
{
constexpr uint32_t kMinimumSize = 8;
constexpr uint32_t kMaximumSize = 0x40000000;
constexpr double kCommitWaitSeconds = 0.000001;
// A predecessor is usually mid-copy on another processor: spinning, then yielding, spares the wait
// the timer's slack that a sleep costs every later producer.
constexpr int kCommitSpinsBeforeYield = 1000;
constexpr int kCommitYieldsBeforeSleep = 1000;
} // namespace

bool MessageRing::Init(uint32_t size)
{
    Destroy();
    if (size > kMaximumSize)
    {
        CoreLogReportFormat(kLogModeError, __FILE__, __LINE__, "MessageRing: %u bytes is beyond the largest ring",
                            unsigned(size));
        return false;
    }
    // Positions wrap with size - 1 as a mask.
    uint32_t rounded = kMinimumSize;
    while (rounded < size)
        rounded *= 2;
    m_Buffer = static_cast<uint8_t*>(MallocWithLabel(rounded, 16, kLabelThread, 0, __FILE__, __LINE__));
    if (m_Buffer == nullptr)
        return false;
    m_Size = rounded;
    m_BufferEnd = m_Buffer + rounded;
    m_ReadPosition.store(0, std::memory_order_relaxed);
    m_CommittedPosition.store(0, std::memory_order_relaxed);
    m_ReservedPosition.store(0, std::memory_order_relaxed);
    return true;
}

void MessageRing::Destroy()
{
    if (m_Buffer != nullptr)
        FreeWithLabel(m_Buffer, kLabelThread);
    m_Buffer = nullptr;
    m_BufferEnd = nullptr;
    m_Size = 0;
}

uint32_t* MessageRing::Reserve(uint32_t n)
{
    // A message as large as the ring could never be told apart from an empty one.
    if (n >= m_Size || MessageBytes(n) >= m_Size)
        return nullptr;
    uint32_t mask = m_Size - 1;
    uint32_t reserved = m_ReservedPosition.load(std::memory_order_relaxed);
    for (;;)
    {
        uint32_t read = m_ReadPosition.load(std::memory_order_acquire);
        uint32_t end = reserved + MessageBytes(n);
        if (read > reserved && end >= read)
            return nullptr;
        if ((end & mask) != end && reserved >= read && (end & mask) >= read)
            return nullptr;
        if (m_ReservedPosition.compare_exchange_weak(reserved, end & mask, std::memory_order_acq_rel,
                                                     std::memory_order_relaxed))
            break;
    }
    uint32_t* header = reinterpret_cast<uint32_t*>(m_Buffer + reserved);
    *header = n;
    return header;
}

void MessageRing::Write(uint32_t* header, const void* data, uint32_t offset, uint32_t length)
{
    uint32_t position = (uint32_t(reinterpret_cast<uint8_t*>(header) - m_Buffer) + 4 + offset) & (m_Size - 1);
    uint32_t first = m_Size - position < length ? m_Size - position : length;
    std::memcpy(m_Buffer + position, data, first);
    if (length > first)
        std::memcpy(m_Buffer, static_cast<const uint8_t*>(data) + first, length - first);
}

void MessageRing::Commit(uint32_t* header, const void* data, uint32_t offset, uint32_t length)
{
    if (length > 0 && data != nullptr)
        Write(header, data, offset, length);
    uint32_t position = uint32_t(reinterpret_cast<uint8_t*>(header) - m_Buffer);
    uint32_t next = (position + MessageBytes(*header)) & (m_Size - 1);
    int spins = 0;
    for (;;)
    {
        uint32_t committed = m_CommittedPosition.load(std::memory_order_acquire);
        if (committed != position)
        {
            if (spins < kCommitSpinsBeforeYield)
                __builtin_ia32_pause();
            else if (spins < kCommitSpinsBeforeYield + kCommitYieldsBeforeSleep)
                sched_yield();
            else
                SleepSeconds(kCommitWaitSeconds);
            ++spins;
            continue;
        }
        if (m_CommittedPosition.compare_exchange_weak(committed, next, std::memory_order_release,
                                                      std::memory_order_relaxed))
            return;
    }
}

uint32_t MessageRing::PeekSize() const
{
    uint32_t read = m_ReadPosition.load(std::memory_order_relaxed);
    if (read == m_CommittedPosition.load(std::memory_order_acquire))
        return 0;
    return *reinterpret_cast<const uint32_t*>(m_Buffer + read);
}

void MessageRing::CopyOut(uint32_t position, void* destination, uint32_t length) const
{
    uint32_t first = m_Size - position < length ? m_Size - position : length;
    std::memcpy(destination, m_Buffer + position, first);
    if (length > first)
        std::memcpy(static_cast<uint8_t*>(destination) + first, m_Buffer, length - first);
}

bool MessageRing::Read(void* destination)
{
    uint32_t read = m_ReadPosition.load(std::memory_order_relaxed);
    if (read == m_CommittedPosition.load(std::memory_order_acquire))
        return false;
    uint32_t n = *reinterpret_cast<const uint32_t*>(m_Buffer + read);
    uint32_t padded = (n + 3) & ~3u;
    CopyOut((read + 4) & (m_Size - 1), destination, padded);
    m_ReadPosition.store((read + 4 + padded) & (m_Size - 1), std::memory_order_release);
    return true;
}
