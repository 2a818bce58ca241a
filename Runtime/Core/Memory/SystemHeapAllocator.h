#pragma once

// An allocator that serves every request straight from system memory, with the padded block header,
// and records each block it hands out in a bitmap of the 32-bit address space (one bit per 16-byte
// granule, four levels of tables made on demand) so that Contains is exact.

#include "Runtime/Core/Memory/MemoryAllocator.h"
#include "Runtime/Core/Threads/Mutex.h"

#include <cstdint>

class SystemHeapAllocator : public MemoryAllocator
{
public:
    explicit SystemHeapAllocator(const char* name);
    ~SystemHeapAllocator() override;

    void* Allocate(size_t size, int alignment) override;
    void* Reallocate(void* p, size_t size, int alignment) override;
    void Deallocate(void* p) override;
    bool Contains(const void* p) const override;
    size_t GetPtrSize(const void* p) const override;

    // Per-block charge to the bookkeeping, whatever the alignment.
    static constexpr size_t kBlockOverhead = 19;

    struct Table;
    // One table of each level, made ahead of a step that must not fail for want of a table.
    struct TableReserve;

private:
    // False when a bitmap table cannot be made; never false with a full reserve.
    bool Register(void* p, size_t size, TableReserve* reserve = nullptr);
    // False when p is not a registered block.
    bool Unregister(void* p, bool releaseEmptyTables);
    bool SetBit(uintptr_t address, TableReserve* reserve);
    bool ClearBit(uintptr_t address);
    bool IsBitSet(uintptr_t address) const;
    void PruneEmptyTables(uintptr_t address);
    Table* MakeTable(int level, TableReserve* reserve);
    void ReleaseSubtree(Table* table, int level);

    mutable Mutex m_Mutex;
    Table* m_Root = nullptr;
};
