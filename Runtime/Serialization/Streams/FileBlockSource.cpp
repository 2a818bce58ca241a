#include "Runtime/Serialization/Streams/FileBlockSource.h"

#include "Runtime/Core/Logging/CoreLogSink.h"
#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Core/Memory/LabelledAllocation.h"
#include "Runtime/Files/FileEntry.h"
#include "Runtime/Files/FileUtilities.h"

#include <cstring>

namespace
{
// Plain reads ahead between two looks whether the file's bytes are in memory. A look costs more than a
// plain read (the kernel takes it through a slower call): one in 32 keeps that small, and a file that
// leaves the page cache is noticed within 32 blocks.
constexpr uint32_t kAheadReadsPerLook = 31;
} // namespace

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
    // The background reader must not write into freed buffers. A prefetch still queued is taken back; one
    // the reader has taken is cancelled, so that it fails unread unless its read has begun.
    for (int i = 0; i < 2; ++i)
    {
        m_Requests[i].cancelled.store(1);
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
    // A block the file's back end holds in memory is read here at once: the hand-over to the background
    // reader and the wait for it would cost this thread more than the copy. Only a block that has to
    // come from the device is queued, to be read while this thread works on the current one.
    if (!ReadSyncIfCached(request))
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

inline void FileBlockSource::ReadAhead(uint32_t blockIndex, int slot)
{
    // Bytes the last look found in memory are read on plainly until the next look: a read that asks
    // whether they still are is dearer than a plain one.
    if (m_AheadCached && m_AheadReadsUntilLook != 0)
    {
        if (ReadBlock(blockIndex, slot, true))
            --m_AheadReadsUntilLook;
        return;
    }
    if (!ReadBlock(blockIndex, slot, false))
        return;
    // Once the device is needed, every block ahead looks again.
    m_AheadCached = !IsSlotInFlight(slot);
    m_AheadReadsUntilLook = kAheadReadsPerLook;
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
        ReadBlock(blockIndex, chosen, true);
        readNow = true;
    }
    FileReadRequest& request = m_Requests[chosen];
    // A prefetch the background reader has not started yet is read here at once: waiting for a thread
    // that still has to wake up would make prefetching slower than reading on demand. (A block read ahead
    // from the page cache is done already, and costs no call here.)
    if (!readNow && IsSlotInFlight(chosen))
    {
        if (TakeBackQueued(request))
            ReadSync(request);
        else
            request.WaitUntilDone();
    }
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
    if (m_Prefetch && !IsSlotInFlight(other) && m_Slots[other].blockIndex != int32_t(blockIndex + 1))
        ReadAhead(blockIndex + 1, other);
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
