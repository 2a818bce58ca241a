#include "Runtime/Files/BlockQueueStore.h"

#include "Runtime/Core/Logging/CoreLogSink.h"
#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Core/Memory/LabelledAllocation.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace
{
// A semaphore whose wait fails can no longer hand bytes over: carrying on would spin on it or read
// blocks that were never published. The semaphore has reported the system's reason.
void WaitOrEnd(Semaphore& semaphore)
{
    if (semaphore.Wait())
        return;
    CoreLogReportFormat(kLogModeError, __FILE__, __LINE__, "BlockQueueStore: waiting on a semaphore failed\n");
    std::abort();
}

void Recreate(Semaphore& semaphore)
{
    semaphore.~Semaphore();
    new (&semaphore) Semaphore();
}
} // namespace

BlockQueueStore::BlockQueueStore(MemoryLabel label)
    : DataStore(label), m_BlockLabel(label), m_Queue(label), m_FreeList(label)
{
    m_Queue.reserve(4);
    m_FreeList.reserve(4);
}

BlockQueueStore::~BlockQueueStore()
{
    m_WriterNoWait = true;
    m_WriterShutDown = true;
    m_SpaceSemaphore.Post();
    m_ReaderNoWait = true;
    m_ReaderShutDown = true;
    m_DataSemaphore.Post();
    FreeWithLabel(m_CurrentBlock, m_BlockLabel);
    for (uint32_t i = m_QueueHead; i < m_Queue.size(); ++i)
        FreeWithLabel(m_Queue[i], m_BlockLabel);
    for (uint8_t* block : m_FreeList)
        FreeWithLabel(block, m_BlockLabel);
}

void BlockQueueStore::RaiseBlockLimit(uint32_t limit)
{
    MutexLock lock(&m_FreeListMutex);
    m_BlockLimit = std::max(m_BlockLimit, limit);
}

void BlockQueueStore::SetBlockSize(uint32_t size)
{
    MutexLock lock(&m_FreeListMutex);
    if (m_AllocatedBlocks == 0 && size > 0)
        m_BlockSize = size;
}

uint32_t BlockQueueStore::GetBlockSize()
{
    MutexLock lock(&m_FreeListMutex);
    return m_BlockSize;
}

uint32_t BlockQueueStore::GetBlockLimit()
{
    MutexLock lock(&m_FreeListMutex);
    return m_BlockLimit;
}

uint32_t BlockQueueStore::GetAllocatedBlockCount()
{
    MutexLock lock(&m_FreeListMutex);
    return m_AllocatedBlocks;
}

uint8_t* BlockQueueStore::TakeFreeBlock()
{
    m_FreeListMutex.Lock();
    for (;;)
    {
        if (!m_FreeList.empty())
        {
            uint8_t* block = m_FreeList.back();
            m_FreeList.pop_back();
            m_FreeListMutex.Unlock();
            return block;
        }
        if (m_Unlimited || m_AllocatedBlocks < m_BlockLimit)
        {
            ++m_AllocatedBlocks;
            uint32_t size = m_BlockSize;
            m_FreeListMutex.Unlock();
            return static_cast<uint8_t*>(MallocWithLabel(size, 16, m_BlockLabel));
        }
        if (m_WriterNoWait)
        {
            m_FreeListMutex.Unlock();
            return nullptr;
        }
        // Announced before the free list is looked at again, so a release after that look posts.
        m_WriterWaiting.store(1);
        bool empty = m_FreeList.empty();
        m_FreeListMutex.Unlock();
        if (empty && !m_WriterNoWait)
            WaitOrEnd(m_SpaceSemaphore);
        m_WriterWaiting.store(0);
        m_FreeListMutex.Lock();
    }
}

void BlockQueueStore::Publish()
{
    {
        MutexLock lock(&m_QueueMutex);
        m_Queue.push_back(m_CurrentBlock);
        m_PublishedEnd.fetch_add(m_Fill);
    }
    m_CurrentBlock = nullptr;
    m_Fill = 0;
    WakeReader();
}

void BlockQueueStore::WakeReader()
{
    if (!m_ReaderNoWait && m_ReaderWaiting.load() != 0)
        m_DataSemaphore.Post();
}

void BlockQueueStore::WakeWriter()
{
    if (!m_WriterNoWait && m_WriterWaiting.load() != 0)
        m_SpaceSemaphore.Post();
}

uint64_t BlockQueueStore::WriteAt(uint64_t, uint64_t size, const void* source)
{
    if (m_InputEnded)
        return 0;
    const uint8_t* bytes = static_cast<const uint8_t*>(source);
    uint32_t blockSize = m_BlockSize; // fixed once a block exists
    uint64_t written = 0;
    while (written < size)
    {
        if (m_CurrentBlock == nullptr)
        {
            m_CurrentBlock = TakeFreeBlock();
            m_Fill = 0;
            if (m_CurrentBlock == nullptr)
                return written;
            blockSize = m_BlockSize;
        }
        uint32_t n = uint32_t(std::min<uint64_t>(blockSize - m_Fill, size - written));
        std::memcpy(m_CurrentBlock + m_Fill, bytes + written, n);
        m_Fill += n;
        written += n;
        if (m_Fill == blockSize)
            Publish();
    }
    return written;
}

void BlockQueueStore::EndInput()
{
    if (m_CurrentBlock != nullptr && m_Fill > 0)
        Publish();
    {
        // Under the queue mutex, so a reader that saw no block also sees the end on its next look.
        MutexLock lock(&m_QueueMutex);
        m_InputEnded = true;
    }
    WakeReader();
}

void BlockQueueStore::ReaderWaitStep(bool& announced)
{
    // The first time the wait is only announced and the caller looks once more: a publish after
    // that look sees the announcement and posts.
    if (!announced)
    {
        m_ReaderWaiting.store(1);
        announced = true;
        return;
    }
    WaitOrEnd(m_DataSemaphore);
    announced = false;
    m_ReaderWaiting.store(0);
}

uint64_t BlockQueueStore::ReadAt(uint64_t position, uint64_t size, void* destination)
{
    uint8_t* out = static_cast<uint8_t*>(destination);
    uint64_t read = 0;
    uint64_t blockSize = m_BlockSize;
    bool announced = false;
    while (read < size)
    {
        const uint8_t* block = nullptr;
        uint64_t wanted = 0;
        uint64_t within = 0;
        bool ended = false;
        bool released = false;
        {
            MutexLock lock(&m_QueueMutex);
            uint64_t base = m_BasePosition.load(std::memory_order_relaxed);
            released = position + read < base;
            if (!released)
            {
                uint64_t offset = position + read - base;
                uint64_t queued = m_PublishedEnd.load(std::memory_order_relaxed) - base;
                uint64_t index = offset / blockSize;
                within = offset % blockSize;
                if (index < QueuedCount())
                    block = m_Queue[m_QueueHead + uint32_t(index)];
                wanted = offset < queued ? std::min(size - read, queued - offset) : 0;
                ended = m_InputEnded;
            }
        }
        if (released)
            break; // those bytes were given back
        if (wanted > 0 && block != nullptr)
        {
            uint64_t n = std::min(wanted, blockSize - within);
            std::memcpy(out + read, block + within, size_t(n));
            read += n;
            continue;
        }
        // After the end no byte can come: what exists is the answer.
        if (m_ReaderNoWait || ended)
            break;
        ReaderWaitStep(announced);
    }
    if (announced)
        m_ReaderWaiting.store(0);
    return read;
}

void BlockQueueStore::ReleaseBefore(uint64_t position)
{
    uint64_t blockSize = m_BlockSize;
    if (position < m_BasePosition.load() + blockSize)
        return;
    uint8_t* released[64];
    bool any = false;
    for (;;)
    {
        uint32_t count = 0;
        {
            MutexLock lock(&m_QueueMutex);
            while (count < 64 && QueuedCount() > 0 &&
                   position >= m_BasePosition.load(std::memory_order_relaxed) + blockSize)
            {
                released[count++] = m_Queue[m_QueueHead++];
                m_BasePosition.fetch_add(blockSize, std::memory_order_relaxed);
            }
            // Compact the consumed front once it is the larger part.
            if (m_QueueHead > 0 && m_QueueHead * 2 >= m_Queue.size())
            {
                uint32_t remaining = QueuedCount();
                std::memmove(m_Queue.data(), m_Queue.data() + m_QueueHead, remaining * sizeof(uint8_t*));
                m_Queue.resize_uninitialized(remaining);
                m_QueueHead = 0;
            }
        }
        if (count == 0)
            break;
        any = true;
        {
            MutexLock lock(&m_FreeListMutex);
            for (uint32_t i = 0; i < count; ++i)
                m_FreeList.push_back(released[i]);
        }
        if (count < 64)
            break;
    }
    if (any)
        WakeWriter();
}

void BlockQueueStore::SetBlocking(bool blocking)
{
    if (!blocking)
    {
        m_WriterNoWait = true;
        m_SpaceSemaphore.Post();
        m_ReaderNoWait = true;
        m_DataSemaphore.Post();
        return;
    }
    Recreate(m_SpaceSemaphore);
    m_WriterNoWait = m_WriterShutDown.load();
    Recreate(m_DataSemaphore);
    m_ReaderNoWait = m_ReaderShutDown.load();
}

void BlockQueueStore::WaitForMoreThan(uint64_t knownSize)
{
    bool announced = false;
    while (m_PublishedEnd.load() == knownSize && !m_InputEnded && !m_ReaderNoWait)
        ReaderWaitStep(announced);
    if (announced)
        m_ReaderWaiting.store(0);
}
