#pragma once

// The general-purpose heap: requests are served from pools (fixed-size system buffers, each managed
// by a TLSF heap) on a small and a large list, the pool that last succeeded standing first; requests
// too large for a pool come straight from system memory with the padded block header. A pool is
// made on demand. When its last block is freed it is kept, empty, until another pool empties or the
// heap is destroyed: a heap that serves one block at a time would otherwise give a pool back to the
// system and ask for a new one on every use (slow, and it exhausts the address space where the
// system never reuses a released range). The kept pool counts as reserved memory, serves either
// list, and holds no blocks for Contains or TryDeallocate. Small freed blocks wait in their pool for
// the next request of their size (see PoolRecord); the counts treat them as free.
//
// With locking on, every operation holds the recursive mutex, so any thread may use the heap. With it
// off the heap belongs to the main thread: allocation and free take no lock, list changes do, and
// Contains and GetPtrSize lock when called from another thread.

#include "Runtime/Core/Memory/MemoryAllocator.h"
#include "Runtime/Core/Memory/MemoryPoisoning.h"
#include "Runtime/Core/Memory/TLSFHeap.h"
#include "Runtime/Core/Threads/Mutex.h"

#include <cstdint>

class DynamicHeapAllocator : public MemoryAllocator
{
public:
    DynamicHeapAllocator(size_t blockSize, size_t smallAllocationThreshold, bool useLocking, const char* name);
    // Releases every pool; large blocks still alive stay allocated.
    ~DynamicHeapAllocator() override;

    void* Allocate(size_t size, int alignment) override;
    void* Reallocate(void* p, size_t size, int alignment) override;
    void Deallocate(void* p) override;
    bool TryDeallocate(void* p) override;
    bool Contains(const void* p) const override;
    size_t GetPtrSize(const void* p) const override;
    bool CheckIntegrity() override;

    size_t GetBlockSize() const { return m_BlockSize; }
    bool UsesLocking() const { return m_UseLocking; }
    // The lock named in the class comment; exposed so callers and tests can observe who holds it.
    Mutex& GetMutex() const { return m_Mutex; }

    // Attempts of a large allocation before it gives up.
    static constexpr int kLargeAllocationAttempts = 5;

    // The common cases inline, for the routed pairs' main members: a request of up to
    // kLargestWaitingSize bytes at alignment 16 or less served by a block waiting in the first pool of
    // its list, and a free whose block may wait. The caller has checked the request, and the heap once
    // (no locking and a block size above kLargestWaitingSize: CanServeWaitingFastPath). Null and false
    // leave the request to Allocate and TryDeallocate, which do the same work first.
    static constexpr size_t kLargestWaitingSize = 1024;
    bool CanServeWaitingFastPath() const { return !m_UseLocking && m_BlockSize > kLargestWaitingSize; }
    [[gnu::always_inline]] void* TakeWaitingBlock(size_t size);
    [[gnu::always_inline]] bool GiveWaitingBlock(void* p);

private:
    // Freed blocks of up to 1,024 bytes at 16-byte alignment wait in their pool, one stack per 16 bytes
    // of size, for the next request of their size: a free and an allocation of the same size then cost
    // a push and a pop instead of a TLSF free (with its merges) and memalign (with its alignment gap). To
    // the heap they are free (the byte counts, the live-block count and the sanitizer's poisoning say
    // so); to TLSF they stay used until handed back. They go back before the pool could be released,
    // before a request the pool's TLSF heap refused is given up on, and (one neighbour) before a block
    // grows in place.
    static constexpr uint32_t kCacheClassCount = 64;
    static constexpr uint32_t kCacheClassBytes = 16;
    static constexpr uint32_t kCacheDepth = 8;
    static constexpr uint32_t kCacheAlignment = 16;
    // The share of a pool its waiting blocks may take.
    static constexpr uint32_t kCacheBudgetShift = 4;
    static_assert(kCacheClassCount * kCacheClassBytes == kLargestWaitingSize);

    // Links of the circular pool lists; each list has a sentinel of this type.
    struct PoolLink
    {
        PoolLink* next;
        PoolLink* prev;
    };
    struct PoolRecord : PoolLink
    {
        tlsf_t heap;
        uint8_t* buffer;
        size_t bufferSize;
        uint32_t liveBlocks;
        uint32_t cachedBlocks;
        size_t cachedBytes;
        uint8_t cacheCount[kCacheClassCount];
        void* cache[kCacheClassCount][kCacheDepth];

        bool Holds(const void* p) const
        {
            const uint8_t* address = static_cast<const uint8_t*>(p);
            return address >= buffer && address < buffer + bufferSize;
        }
    };
    struct LargeAllocationRecord;

    // The stack a freed block of usable size s may wait on (kCacheClassCount for none): every request of
    // that class fits it.
    static uint32_t BlockCacheClass(const void* p, size_t s)
    {
        uint32_t c = uint32_t(s / kCacheClassBytes) - 1;
        return (reinterpret_cast<uintptr_t>(p) & (kCacheAlignment - 1)) == 0 && c < kCacheClassCount ? c
                                                                                                     : kCacheClassCount;
    }
    [[gnu::always_inline]] bool CacheBlock(PoolRecord* pool, void* p, size_t blockSize);
    [[gnu::always_inline]] void* TakeWaiting(PoolRecord* pool, uint32_t cacheClass);

    void* AllocateLarge(size_t size, size_t alignment);
    void* AllocateFromNewPool(PoolLink* list, size_t size, size_t rounded, size_t alignment);
    void* PooledSuccess(PoolRecord* pool, void* p);
    PoolRecord* FindPool(const void* p) const;
    LargeAllocationRecord* FindLarge(const void* p) const;
    void LinkFront(PoolLink* list, PoolRecord* pool);
    void Unlink(PoolRecord* pool);
    void ReleasePool(PoolRecord* pool);
    void PoolEmptied(PoolRecord* pool);
    void* AllocateFromEmptyPool(PoolLink* list, size_t rounded, size_t alignment);
    void* TryPool(PoolRecord* pool, size_t alignment, size_t rounded);
    void FlushCache(PoolRecord* pool);
    void ReleaseCachedSuccessor(PoolRecord* pool, void* p);
    bool LocksFromThisThread() const;

    size_t m_BlockSize;
    size_t m_SmallAllocationThreshold;
    bool m_UseLocking;
    mutable Mutex m_Mutex;
    PoolLink m_SmallPools;
    PoolLink m_LargePools;
    LargeAllocationRecord* m_LargeAllocations = nullptr;
    // The one pool kept without blocks, on either list; null when none.
    PoolRecord* m_EmptyPool = nullptr;
};

inline DynamicHeapAllocator::PoolRecord* DynamicHeapAllocator::FindPool(const void* p) const
{
    for (PoolLink* link = m_SmallPools.next; link != &m_SmallPools; link = link->next)
        if (static_cast<PoolRecord*>(link)->Holds(p))
            return static_cast<PoolRecord*>(link);
    for (PoolLink* link = m_LargePools.next; link != &m_LargePools; link = link->next)
        if (static_cast<PoolRecord*>(link)->Holds(p))
            return static_cast<PoolRecord*>(link);
    return nullptr;
}

inline void* DynamicHeapAllocator::PooledSuccess(PoolRecord* pool, void* p)
{
    if (pool == m_EmptyPool) [[unlikely]]
    {
        // Under the list lock: Contains reads it from other threads.
        MutexLock listLock(m_Mutex);
        m_EmptyPool = nullptr;
    }
    ++pool->liveBlocks;
    m_TotalAllocatedBytes += tlsf_block_size(p);
    if (m_TotalAllocatedBytes > m_PeakAllocatedBytes)
        m_PeakAllocatedBytes = m_TotalAllocatedBytes;
    ++m_NumAllocations;
    return p;
}

inline bool DynamicHeapAllocator::CacheBlock(PoolRecord* pool, void* p, size_t blockSize)
{
    // The counts are read once and kept in registers.
    uint32_t c = BlockCacheClass(p, blockSize);
    if (c >= kCacheClassCount)
        return false;
    uint32_t depth = pool->cacheCount[c];
    size_t cachedBytes = pool->cachedBytes + blockSize;
    if (depth == kCacheDepth || cachedBytes > (pool->bufferSize >> kCacheBudgetShift))
        return false;
    pool->cache[c][depth] = p;
    pool->cacheCount[c] = uint8_t(depth + 1);
    ++pool->cachedBlocks;
    pool->cachedBytes = cachedBytes;
    VELTO_POISON_MEMORY(p, blockSize);
    return true;
}

inline void* DynamicHeapAllocator::TakeWaiting(PoolRecord* pool, uint32_t cacheClass)
{
    // A pool holding waiting blocks is never the kept empty pool (emptying flushes them, and no block
    // waits in it), so the pooled success needs no list lock here.
    void* p = pool->cache[cacheClass][--pool->cacheCount[cacheClass]];
    if (p == nullptr)
        __builtin_unreachable();
    size_t blockSize = tlsf_block_size(p);
    --pool->cachedBlocks;
    pool->cachedBytes -= blockSize;
    VELTO_UNPOISON_MEMORY(p, blockSize);
    ++pool->liveBlocks;
    size_t total = m_TotalAllocatedBytes + blockSize;
    m_TotalAllocatedBytes = total;
    m_PeakAllocatedBytes = total > m_PeakAllocatedBytes ? total : m_PeakAllocatedBytes;
    ++m_NumAllocations;
    return p;
}

inline void* DynamicHeapAllocator::TakeWaitingBlock(size_t size)
{
    // At alignment 16 a request of up to 1,024 bytes rounds to the next multiple of 16 (finer than its
    // TLSF list), the class's upper bound.
    uint32_t c = uint32_t(size - 1) / kCacheClassBytes;
    size_t rounded = size_t(c + 1) * kCacheClassBytes;
    PoolLink* list = rounded < m_SmallAllocationThreshold ? &m_SmallPools : &m_LargePools;
    PoolRecord* first = static_cast<PoolRecord*>(list->next);
    // An empty list's sentinel is no pool: test the link before the record's fields.
    if (list->next == list || first->cacheCount[c] == 0)
        return nullptr;
    return TakeWaiting(first, c);
}

inline bool DynamicHeapAllocator::GiveWaitingBlock(void* p)
{
    PoolRecord* pool = FindPool(p);
    // The pool's last block goes the whole way: the pool is kept or released then.
    if (pool == nullptr || pool == m_EmptyPool || pool->liveBlocks == 1)
        return false;
    // A pool held it, so it is no null pointer (told to the compiler, which drops the size's null test).
    if (p == nullptr)
        __builtin_unreachable();
    size_t blockSize = tlsf_block_size(p);
    if (!CacheBlock(pool, p, blockSize))
        return false;
    --pool->liveBlocks;
    m_TotalAllocatedBytes -= blockSize;
    --m_NumAllocations;
    return true;
}
