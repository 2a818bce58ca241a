#include "Runtime/Serialization/Streams/FileBlockSource.h"

#include "Runtime/Core/Logging/CoreLogSink.h"
#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Core/Memory/LabelledAllocation.h"
#include "Runtime/Files/FileEntry.h"
#include "Runtime/Files/FileUtilities.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace
{
// Prefetches measured before their cost is weighed against reads on demand.
constexpr uint32_t kAheadSamplesFirst = 8;
// One block in this many goes the way not chosen; each probe that leaves the choice as it was doubles
// the distance to the next, up to kProbeEveryMost: a probe of the dearer way costs time of its own.
constexpr uint32_t kProbeEvery = 256;
constexpr uint32_t kProbeEveryMost = 16384;
// One read on demand in this many is timed: the clock is not free beside a block from the page cache.
constexpr uint32_t kTimeOnDemandEvery = 32;

int64_t NowNanos()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
} // namespace

int64_t FileBlockSource::RecentCosts::Typical() const
{
    if (samples < 3)
        return samples == 1 ? recent[0] : std::min(recent[0], recent[1]);
    return std::max(std::min(recent[0], recent[1]), std::min(std::max(recent[0], recent[1]), recent[2]));
}

bool FileBlockSource::ReadingAheadPays()
{
    if (m_AheadCost.samples < kAheadSamplesFirst)
        return true;
    // Then a read on demand, the first that is measured.
    if (m_OnDemandCost.samples == 0)
        return false;
    bool pays = m_AheadCost.Typical() <= m_OnDemandCost.Typical();
    if (pays != m_AheadPaid)
    {
        // The choice changed: probe often again while the costs settle.
        m_AheadPaid = pays;
        m_ProbeInterval = kProbeEvery;
    }
    if (++m_BlocksSinceProbe >= m_ProbeInterval)
    {
        m_BlocksSinceProbe = 0;
        m_ProbeInterval = std::min(2 * m_ProbeInterval, kProbeEveryMost);
        return !pays;
    }
    return pays;
}

FileBlockSource::FileBlockSource(MemoryLabel label, const char* path, uint32_t blockSize, bool prefetch)
    : m_Label(label), m_BlockSize(blockSize), m_Path(GetAbsolutePath(EngineString(path))), m_Prefetch(prefetch)
{
    // The path never changes, so each request gets it once.
    m_Requests[0].path = m_Path;
    m_Requests[1].path = m_Path;
    m_DirectRequest.path = m_Path;
    FileEntry entry(m_Path.c_str());
    uint64_t size = entry.Size();
    if (size > UINT32_MAX)
        CoreLogReportFormat(kLogModeError, __FILE__, __LINE__,
                            "The file '%s' is too large (%llu bytes); files of 4 GiB or more cannot be read",
                            m_Path.c_str(), static_cast<unsigned long long>(size));
    else
        m_FileSize = uint32_t(size);
    for (Slot& slot : m_Slots)
        slot.buffer = static_cast<uint8_t*>(MallocWithLabel(blockSize, 16, label, 0, __FILE__, __LINE__));
}

FileBlockSource::~FileBlockSource()
{
    // The background reader must not write into freed buffers; a prefetch it has not started is dropped.
    for (int i = 0; i < 2; ++i)
    {
        if (!TakeBackQueued(m_Requests[i]))
            m_Requests[i].WaitUntilDone();
        FreeWithLabel(m_Slots[i].buffer, m_Label);
        m_Slots[i].buffer = nullptr;
    }
    CloseCachedFile(m_Path);
}

bool FileBlockSource::ReadBlock(uint32_t blockIndex, int slot, bool synchronous)
{
    uint64_t offset = uint64_t(blockIndex) * m_BlockSize;
    if (offset >= m_FileSize)
        return false;
    FileReadRequest& request = m_Requests[slot];
    request.size = uint32_t(m_FileSize - offset < m_BlockSize ? m_FileSize - offset : m_BlockSize);
    request.buffer = m_Slots[slot].buffer;
    request.offset = offset;
    m_Slots[slot].blockIndex = int32_t(blockIndex);
    ++m_BlockReads;
    if (synchronous)
    {
        ReadSync(request);
        return request.state.load() == kFileReadDone;
    }
    QueueRead(request);
    return true;
}

void FileBlockSource::Discard(int slot)
{
    // A slot that failed keeps no older bytes and is read again when next asked for.
    std::memset(m_Slots[slot].buffer, 0, m_BlockSize);
    m_Slots[slot].blockIndex = -1;
    m_Slots[slot].lockCount = 0;
}

void FileBlockSource::LockCacheBlock(uint32_t blockIndex, uint8_t** begin, uint8_t** end)
{
    int chosen = -1;
    bool readNow = false;
    if (m_Slots[0].blockIndex == int32_t(blockIndex))
        chosen = 0;
    else if (m_Slots[1].blockIndex == int32_t(blockIndex))
        chosen = 1;
    else
    {
        if (!IsSlotInFlight(1))
            chosen = 1;
        else
        {
            chosen = 0;
            // Its block is about to be replaced: a prefetch not started yet is dropped.
            if (!TakeBackQueued(m_Requests[0]))
                m_Requests[0].WaitUntilDone();
        }
        if (uint64_t(blockIndex) * m_BlockSize >= m_FileSize)
        {
            *begin = *end = m_Slots[chosen].buffer;
            return;
        }
        // The first read of the source opens the file: it says nothing of what a block costs.
        bool timed = m_Prefetch && m_BlockReads != 0 &&
                     (m_OnDemandCost.samples == 0 || ++m_OnDemandUntimed >= kTimeOnDemandEvery);
        int64_t start = timed ? NowNanos() : 0;
        ReadBlock(blockIndex, chosen, true);
        if (timed)
        {
            m_OnDemandCost.Add(NowNanos() - start);
            m_OnDemandUntimed = 0;
        }
        readNow = true;
    }
    FileReadRequest& request = m_Requests[chosen];
    // A prefetch the background reader has not started yet is read here at once: waiting for a thread
    // that still has to wake up would make prefetching slower than reading on demand.
    if (!readNow)
    {
        int64_t start = NowNanos();
        if (TakeBackQueued(request))
            ReadSync(request);
        else
            request.WaitUntilDone();
        if (m_Slots[chosen].prefetched)
            m_AheadCost.Add(m_Slots[chosen].queueNanos + (NowNanos() - start));
    }
    m_Slots[chosen].prefetched = false;
    // A failed prefetch gets one synchronous attempt of its own.
    if (request.state.load() != kFileReadDone && (readNow || !ReadBlock(blockIndex, chosen, true)))
    {
        Discard(chosen);
        *begin = *end = m_Slots[chosen].buffer;
        return;
    }
    Slot& slot = m_Slots[chosen];
    slot.lockCount = 1;
    *begin = slot.buffer;
    *end = slot.buffer + request.size;

    int other = 1 - chosen;
    if (m_Prefetch && !IsSlotInFlight(other) && m_Slots[other].blockIndex != int32_t(blockIndex + 1) &&
        ReadingAheadPays())
    {
        int64_t start = NowNanos();
        m_Slots[other].prefetched = ReadBlock(blockIndex + 1, other, false);
        m_Slots[other].queueNanos = NowNanos() - start;
    }
}

void FileBlockSource::UnlockCacheBlock(uint32_t blockIndex)
{
    for (Slot& slot : m_Slots)
    {
        if (slot.blockIndex == int32_t(blockIndex) && slot.lockCount == 1)
        {
            slot.lockCount = 0;
            return;
        }
    }
}

bool FileBlockSource::DirectRead(void* destination, uint32_t position, uint32_t size)
{
    uint8_t* out = static_cast<uint8_t*>(destination);
    uint32_t available = size;
    if (uint64_t(position) + size > m_FileSize)
    {
        CoreLogReport("m_FileSize - position < size", kLogModeFatalError, __FILE__, __LINE__);
        available = position < m_FileSize ? m_FileSize - position : 0;
    }
    bool complete = available == size;
    if (available != 0)
    {
        m_DirectRequest.buffer = out;
        m_DirectRequest.size = available;
        m_DirectRequest.offset = position;
        ReadSync(m_DirectRequest);
        if (m_DirectRequest.state.load() != kFileReadDone)
        {
            std::memset(out, 0, available);
            complete = false;
        }
    }
    std::memset(out + available, 0, size - available);
    return complete;
}
