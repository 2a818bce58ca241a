#pragma once

// The abstract allocator every heap of the memory manager derives from. It carries the allocator's
// name and statistics; the allocation manager reaches each heap only through these operations, in
// this order (the slot order is part of the design: keep new operations at the end).

#include <atomic>
#include <cstddef>
#include <cstdint>

class MemoryAllocator
{
public:
    explicit MemoryAllocator(const char* name);
    virtual ~MemoryAllocator() {}

    virtual void* Allocate(size_t size, int alignment) = 0;
    virtual void* Reallocate(void* p, size_t size, int alignment) = 0;
    virtual void Deallocate(void* p) = 0;
    // Frees p when this allocator owns it; false leaves p untouched for another allocator.
    virtual bool TryDeallocate(void* p);
    virtual bool Contains(const void* p) const = 0;
    virtual size_t GetPtrSize(const void* p) const = 0;

    virtual bool IsAssignedToThread() const { return true; }
    virtual bool CheckIntegrity() { return true; }

    virtual size_t GetAllocatedMemorySize() const { return m_TotalAllocatedBytes; }
    virtual size_t GetReservedMemorySize() const { return m_TotalReservedBytes; }
    virtual size_t GetPeakAllocatedMemorySize() const { return m_PeakAllocatedBytes; }
    virtual size_t GetBookKeepingMemorySize() const { return m_BookKeepingMemoryUsage; }
    virtual uint32_t GetNumberOfAllocations() const { return m_NumAllocations; }

    // Two reserved hooks that no allocator overrides; they keep their places in the table.
    virtual void ReservedHook0() {}
    virtual void ReservedHook1() {}

    virtual void ThreadInitialize(MemoryAllocator* allocator) {}
    virtual void ThreadCleanup() {}
    virtual void FrameMaintenance(bool cleanup) {}

    // Two reserved constant queries (0 and 1) that no allocator overrides.
    virtual int ReservedQuery0() const { return 0; }
    virtual int ReservedQuery1() const { return 1; }

    const char* GetName() const { return m_Name; }
    int32_t GetAllocatorIdentifier() const { return m_AllocatorIdentifier; }

protected:
    // Statistics helpers for derived allocators; callers serialise them as the allocator requires.
    void RegisterAllocationStats(size_t size, size_t overhead);
    void RegisterDeallocationStats(size_t size, size_t overhead);
    // A reallocation that cannot stay in place: a new block from target (usually this allocator), the
    // smaller of the two sizes copied, p freed through this allocator. Null, keeping p, when target
    // has no memory.
    void* MoveToNewBlock(MemoryAllocator& target, void* p, size_t oldSize, size_t size, int alignment);

    const char* m_Name;
    int32_t m_AllocatorIdentifier;
    uint32_t m_NumAllocations = 0;
    size_t m_TotalAllocatedBytes = 0;
    size_t m_TotalReservedBytes = 0;
    size_t m_PeakAllocatedBytes = 0;
    size_t m_BookKeepingMemoryUsage = 0;
};
