#include "Runtime/Core/Memory/DynamicHeapAllocator.h"

#include "Runtime/Core/Logging/CoreLogSink.h"
#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Core/Memory/MemoryPoisoning.h"
#include "Runtime/Core/Memory/PaddedBlockHeader.h"
#include "Runtime/Core/Memory/SystemMemory.h"
#include "Runtime/Core/Memory/TLSFHeap.h"
#include "Runtime/Core/Threads/SleepSeconds.h"
#include "Runtime/Core/Threads/ThreadIdentity.h"

#include <algorithm>
#include <new>

namespace
{

bool IsPowerOfTwo(size_t value)
{
    return value != 0 && (value & (value - 1)) == 0;
}

// The request rounded to the alignment and then to the precision of its TLSF list, so that a block
// of the list found fits it exactly; false when that no longer fits in 32 bits.
bool RoundRequest(size_t size, size_t alignment, size_t* rounded)
{
    size_t m = (size + alignment - 1) & ~(alignment - 1);
    if (m < size)
        return false;
    if (m > 32)
    {
        size_t precision = size_t(1) << (31 - __builtin_clz(m) - 5);
        size_t up = (m + precision - 1) & ~(precision - 1);
        if (up < m)
            return false;
        m = up;
    }
    *rounded = m;
    return true;
}

void ReportSizeOverflow()
{
    CoreLogReport("Size overflow in allocator.", kLogModeSevereError, __FILE__, __LINE__);
}

} // namespace

struct DynamicHeapAllocator::LargeAllocationRecord
{
    LargeAllocationRecord* next;
    void* raw;
    void* pointer;
    size_t totalSize;
    size_t size;
};

DynamicHeapAllocator::DynamicHeapAllocator(size_t blockSize, size_t smallAllocationThreshold, bool useLocking,
                                           const char* name)
    : MemoryAllocator(name), m_BlockSize(blockSize), m_SmallAllocationThreshold(smallAllocationThreshold),
      m_UseLocking(useLocking)
{
    m_SmallPools.next = m_SmallPools.prev = &m_SmallPools;
    m_LargePools.next = m_LargePools.prev = &m_LargePools;
}

DynamicHeapAllocator::~DynamicHeapAllocator()
{
    MutexLock lock(m_Mutex);
    for (PoolLink* list : {&m_SmallPools, &m_LargePools})
    {
        while (list->next != list)
        {
            PoolRecord* pool = static_cast<PoolRecord*>(list->next);
            Unlink(pool);
            tlsf_destroy(pool->heap);
            SystemMemoryRelease(pool->buffer);
            SystemMemoryRelease(pool);
        }
    }
}

void* DynamicHeapAllocator::Allocate(size_t size, int alignment)
{
    MutexLock lock(m_UseLocking ? &m_Mutex : nullptr);
    size_t align = alignment > 0 ? size_t(alignment) : 1;
    if (!IsPowerOfTwo(align))
        return nullptr;
    size_t rounded;
    if (!RoundRequest(size, align, &rounded))
    {
        ReportSizeOverflow();
        return nullptr;
    }

    PoolLink* list = rounded < m_SmallAllocationThreshold ? &m_SmallPools : &m_LargePools;
    if (size >= m_BlockSize)
        return AllocateLarge(size, align);

    if (list->next != list)
    {
        PoolRecord* first = static_cast<PoolRecord*>(list->next);
        uint32_t c = uint32_t(rounded - 1) / kCacheClassBytes;
        if (align <= kCacheAlignment && c < kCacheClassCount && first->cacheCount[c] != 0)
            return TakeWaiting(first, c);
        if (void* p = TryPool(first, align, rounded))
            return PooledSuccess(first, p);
    }
    if (size >= m_BlockSize / 4)
        return AllocateLarge(size, align);

    if (list->next != list)
    {
        for (PoolLink* link = list->next->next; link != list; link = link->next)
        {
            PoolRecord* pool = static_cast<PoolRecord*>(link);
            if (void* p = TryPool(pool, align, rounded))
            {
                // The pool that served stands first for the next request.
                {
                    MutexLock listLock(m_Mutex);
                    Unlink(pool);
                    LinkFront(list, pool);
                }
                return PooledSuccess(pool, p);
            }
        }
    }

    if (void* p = AllocateFromEmptyPool(list, rounded, align))
        return p;
    if (void* p = AllocateFromNewPool(list, size, rounded, align))
        return p;
    return AllocateLarge(size, align);
}

void* DynamicHeapAllocator::TryPool(PoolRecord* pool, size_t alignment, size_t rounded)
{
    if (void* p = tlsf_memalign(pool->heap, alignment, rounded))
        return p;
    // Blocks waiting for their size may be what the request lacks: no pool or large block is made for
    // it while they are kept from TLSF.
    if (pool->cachedBlocks == 0)
        return nullptr;
    FlushCache(pool);
    return tlsf_memalign(pool->heap, alignment, rounded);
}

void DynamicHeapAllocator::FlushCache(PoolRecord* pool)
{
    for (uint32_t c = 0; c < kCacheClassCount && pool->cachedBlocks != 0; ++c)
    {
        while (pool->cacheCount[c] != 0)
        {
            tlsf_free(pool->heap, pool->cache[c][--pool->cacheCount[c]]);
            --pool->cachedBlocks;
        }
    }
    pool->cachedBytes = 0;
}

void DynamicHeapAllocator::ReleaseCachedSuccessor(PoolRecord* pool, void* p)
{
    // The successor's size word lies just past p's usable bytes, inside the pool (the last block is
    // followed by the sentinel, whose size is 0).
    uint8_t* next = static_cast<uint8_t*>(p) + tlsf_block_size(p) + sizeof(uint32_t);
    if (!pool->Holds(next - sizeof(uint32_t)))
        return;
    size_t nextSize = tlsf_block_size(next);
    uint32_t c = BlockCacheClass(next, nextSize);
    if (c >= kCacheClassCount)
        return;
    for (uint32_t i = 0; i < pool->cacheCount[c]; ++i)
    {
        if (pool->cache[c][i] == next)
        {
            pool->cache[c][i] = pool->cache[c][--pool->cacheCount[c]];
            --pool->cachedBlocks;
            pool->cachedBytes -= nextSize;
            tlsf_free(pool->heap, next);
            return;
        }
    }
}

void* DynamicHeapAllocator::AllocateFromEmptyPool(PoolLink* list, size_t rounded, size_t alignment)
{
    // A kept pool on this list has already been tried above; one on the other list moves over.
    PoolRecord* pool = m_EmptyPool;
    if (!pool)
        return nullptr;
    void* p = tlsf_memalign(pool->heap, alignment, rounded);
    if (!p)
        return nullptr;
    {
        MutexLock listLock(m_Mutex);
        Unlink(pool);
        LinkFront(list, pool);
    }
    return PooledSuccess(pool, p);
}

void* DynamicHeapAllocator::AllocateFromNewPool(PoolLink* list, size_t size, size_t rounded, size_t alignment)
{
    uint8_t* buffer = nullptr;
    size_t poolSize = m_BlockSize;
    // A smaller pool while the system is short of memory, never one of twice the request or less.
    for (; poolSize > 2 * uint64_t(size); poolSize /= 2)
    {
        buffer = static_cast<uint8_t*>(SystemMemoryAllocate(poolSize));
        if (buffer)
            break;
    }
    if (!buffer)
        return nullptr;
    if (poolSize < tlsf_overhead() + kTLSFMinimumBlockSize)
    {
        SystemMemoryRelease(buffer);
        return nullptr;
    }
    void* recordMemory = SystemMemoryAllocateZeroed(1, sizeof(PoolRecord));
    PoolRecord* pool = recordMemory ? new (recordMemory) PoolRecord() : nullptr;
    tlsf_t heap = pool ? tlsf_create(buffer, poolSize) : nullptr;
    if (!heap)
    {
        SystemMemoryRelease(pool);
        SystemMemoryRelease(buffer);
        return nullptr;
    }
    pool->heap = heap;
    pool->buffer = buffer;
    pool->bufferSize = poolSize;
    m_TotalReservedBytes += poolSize;
    {
        MutexLock listLock(m_Mutex);
        LinkFront(list, pool);
    }
    if (void* p = tlsf_memalign(heap, alignment, rounded))
        return PooledSuccess(pool, p);
    // A new pool that cannot serve the request is not kept.
    ReleasePool(pool);
    return nullptr;
}

void* DynamicHeapAllocator::AllocateLarge(size_t size, size_t alignment)
{
    size_t totalSize;
    if (!PaddedBlockHeader::RawSize(size, alignment, &totalSize))
    {
        ReportSizeOverflow();
        return nullptr;
    }
    void* raw = nullptr;
    for (int attempt = 1; !raw; ++attempt)
    {
        raw = SystemMemoryAllocate(totalSize);
        if (raw)
            break;
        if (attempt == kLargeAllocationAttempts)
        {
            CoreLogConsoleFormat(
                "DynamicHeapAllocator out of memory - Could not get memory for large allocation %llu!\n",
                static_cast<unsigned long long>(size));
            return nullptr;
        }
        CoreLogConsoleFormat(
            "DynamicHeapAllocator allocation probe %d failed - Could not get memory for large allocation %llu.\n",
            attempt, static_cast<unsigned long long>(size));
        SleepSeconds(attempt * 0.05);
    }
    void* recordMemory = SystemMemoryAllocate(sizeof(LargeAllocationRecord));
    if (!recordMemory)
    {
        SystemMemoryRelease(raw);
        return nullptr;
    }
    LargeAllocationRecord* record = new (recordMemory) LargeAllocationRecord();
    void* p = PaddedBlockHeader::Layout(raw, size, alignment);
    record->raw = raw;
    record->pointer = p;
    record->totalSize = totalSize;
    record->size = size;
    m_TotalReservedBytes += size;
    {
        MutexLock listLock(m_Mutex);
        record->next = m_LargeAllocations;
        m_LargeAllocations = record;
    }
    m_TotalAllocatedBytes += size;
    m_BookKeepingMemoryUsage += totalSize - size;
    m_PeakAllocatedBytes = std::max(m_PeakAllocatedBytes, m_TotalAllocatedBytes);
    ++m_NumAllocations;
    return p;
}

void DynamicHeapAllocator::Deallocate(void* p)
{
    DynamicHeapAllocator::TryDeallocate(p);
}

bool DynamicHeapAllocator::TryDeallocate(void* p)
{
    if (!p)
        return true;
    MutexLock lock(m_UseLocking ? &m_Mutex : nullptr);
    if (PoolRecord* pool = FindPool(p))
    {
        // The kept empty pool holds no block to free.
        if (pool == m_EmptyPool)
            return false;
        size_t blockSize = tlsf_block_size(p);
        m_TotalAllocatedBytes -= blockSize;
        --m_NumAllocations;
        if (--pool->liveBlocks == 0)
        {
            FlushCache(pool);
            tlsf_free(pool->heap, p);
            PoolEmptied(pool);
        }
        else if (!CacheBlock(pool, p, blockSize))
        {
            tlsf_free(pool->heap, p);
        }
        return true;
    }

    LargeAllocationRecord* record = nullptr;
    {
        MutexLock listLock(m_Mutex);
        for (LargeAllocationRecord** link = &m_LargeAllocations; *link; link = &(*link)->next)
        {
            if ((*link)->pointer == p)
            {
                record = *link;
                *link = record->next;
                break;
            }
        }
    }
    if (!record)
        return false;
    m_TotalAllocatedBytes -= record->size;
    m_TotalReservedBytes -= record->size;
    m_BookKeepingMemoryUsage -= record->totalSize - record->size;
    --m_NumAllocations;
    SystemMemoryRelease(record->raw);
    SystemMemoryRelease(record);
    return true;
}

void* DynamicHeapAllocator::Reallocate(void* p, size_t size, int alignment)
{
    if (!p)
        return Allocate(size, alignment);
    if (size == 0)
    {
        Deallocate(p);
        return nullptr;
    }
    MutexLock lock(m_UseLocking ? &m_Mutex : nullptr);
    size_t align = alignment > 0 ? size_t(alignment) : 1;
    if (!IsPowerOfTwo(align))
        return nullptr;
    uint64_t rounded = (uint64_t(size) + align - 1) & ~uint64_t(align - 1);
    if (rounded > UINT32_MAX)
    {
        ReportSizeOverflow();
        return nullptr;
    }

    size_t oldSize;
    PoolRecord* pool = FindPool(p);
    if (pool && pool != m_EmptyPool)
    {
        // A waiting successor would keep the block from growing in place.
        if (pool->cachedBlocks != 0)
            ReleaseCachedSuccessor(pool, p);
        oldSize = tlsf_block_size(p);
        if (void* q = tlsf_aligned_realloc(pool->heap, p, align, size_t(rounded)))
        {
            m_TotalAllocatedBytes += tlsf_block_size(q);
            m_PeakAllocatedBytes = std::max(m_PeakAllocatedBytes, m_TotalAllocatedBytes);
            m_TotalAllocatedBytes -= oldSize;
            return q;
        }
    }
    else if (FindLarge(p))
    {
        oldSize = PaddedBlockHeader::GetSize(p);
    }
    else
    {
        CoreLogReportFormat(kLogModeSevereError, __FILE__, __LINE__,
                            "%s: reallocating %p, which is not one of its blocks.", GetName(), p);
        return nullptr;
    }

    return MoveToNewBlock(*this, p, oldSize, size, alignment);
}

bool DynamicHeapAllocator::Contains(const void* p) const
{
    MutexLock lock(LocksFromThisThread() ? &m_Mutex : nullptr);
    const PoolRecord* pool = FindPool(p);
    return (pool && pool != m_EmptyPool) || FindLarge(p);
}

size_t DynamicHeapAllocator::GetPtrSize(const void* p) const
{
    MutexLock lock(LocksFromThisThread() ? &m_Mutex : nullptr);
    if (FindPool(p))
        return tlsf_block_size(p);
    return PaddedBlockHeader::GetSize(p);
}

bool DynamicHeapAllocator::CheckIntegrity()
{
    return true;
}

DynamicHeapAllocator::LargeAllocationRecord* DynamicHeapAllocator::FindLarge(const void* p) const
{
    for (LargeAllocationRecord* record = m_LargeAllocations; record; record = record->next)
        if (record->pointer == p)
            return record;
    return nullptr;
}

void DynamicHeapAllocator::LinkFront(PoolLink* list, PoolRecord* pool)
{
    pool->prev = list;
    pool->next = list->next;
    list->next->prev = pool;
    list->next = pool;
}

void DynamicHeapAllocator::Unlink(PoolRecord* pool)
{
    pool->prev->next = pool->next;
    pool->next->prev = pool->prev;
    pool->next = pool->prev = nullptr;
}

void DynamicHeapAllocator::ReleasePool(PoolRecord* pool)
{
    {
        MutexLock listLock(m_Mutex);
        Unlink(pool);
    }
    tlsf_destroy(pool->heap);
    SystemMemoryRelease(pool->buffer);
    m_TotalReservedBytes -= pool->bufferSize;
    SystemMemoryRelease(pool);
}

void DynamicHeapAllocator::PoolEmptied(PoolRecord* pool)
{
    // The newest empty pool is kept: it is the one most likely still in the caches.
    MutexLock listLock(m_Mutex);
    if (m_EmptyPool)
        ReleasePool(m_EmptyPool);
    m_EmptyPool = pool;
}

bool DynamicHeapAllocator::LocksFromThisThread() const
{
    return m_UseLocking || !IsMainThread();
}
