#pragma once

// The general-purpose heap: requests are served from pools (fixed-size system buffers, each managed
// by a TLSF heap) on a small and a large list, the pool that last succeeded standing first; requests
// too large for a pool come straight from system memory with the padded block header. A pool is
// made on demand. When its last block is freed it is kept, empty, until another pool empties or the
// heap is destroyed: a heap that serves one block at a time would otherwise give a pool back to the
// system and ask for a new one on every use (slow, and it exhausts the address space where the
// system never reuses a released range). The kept pool counts as reserved memory, serves either
// list, and holds no blocks for Contains or TryDeallocate. Small freed blocks wait in their pool for
// the next request of their size (see the .cpp); the counts treat them as free.
//
// With locking on, every operation holds the recursive mutex, so any thread may use the heap. With it
// off the heap belongs to the main thread: allocation and free take no lock, list changes do, and
// Contains and GetPtrSize lock when called from another thread.

#include "Runtime/Core/Memory/MemoryAllocator.h"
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

private:
    // Links of the circular pool lists; each list has a sentinel of this type.
    struct PoolLink
    {
        PoolLink* next;
        PoolLink* prev;
    };
    struct PoolRecord;
    struct LargeAllocationRecord;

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
    bool CacheBlock(PoolRecord* pool, void* p, size_t blockSize);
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
