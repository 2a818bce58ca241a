#pragma once

// Lays out several arrays of one structure in a single allocation and wires the pointers to them. Each
// sub-block's pointer is stored either at a caller's address or inside a sub-block laid out earlier
// (its parent), so a header can point at the arrays that follow it. The whole is freed as one block
// with FreeWithLabel.

#include "Runtime/Core/Memory/MemoryLabel.h"

#include <cstdint>

class CombinedBlockAllocator
{
public:
    static constexpr int32_t kMaxEntries = 32;
    static constexpr int32_t kNoParent = -1;

    // Adds count elements of elementSize bytes at the given alignment (a power of two). With no parent,
    // where is the address that receives the sub-block's address; with a parent (the index of an
    // earlier entry, counted from 0 in the order of Add), where is taken as a byte offset inside the
    // parent's sub-block. An entry beyond kMaxEntries, or one whose parent is not an earlier entry with
    // room for the pointer at that offset, is refused with an error and makes Commit fail.
    CombinedBlockAllocator& Add(void* where, int32_t parent, uint32_t elementSize, uint32_t count, uint32_t alignment);
    template <typename T>
    CombinedBlockAllocator& Add(T** where, uint32_t count, uint32_t alignment = alignof(T))
    {
        return Add(where, kNoParent, sizeof(T), count, alignment);
    }
    template <typename T>
    CombinedBlockAllocator& AddInParent(int32_t parent, uint32_t offsetInParent, uint32_t count,
                                        uint32_t alignment = alignof(T))
    {
        return Add(reinterpret_cast<void*>(uintptr_t(offsetInParent)), parent, sizeof(T), count, alignment);
    }
    // Rounds the total up to a multiple of 64 and the alignment up to at least 64.
    CombinedBlockAllocator& PadTo64();

    // The block, with every entry's pointer written in order; null, with nothing written, when the
    // memory cannot be had or an entry was refused.
    void* Commit(MemoryLabel label);

    uint32_t GetTotalSize() const { return m_TotalSize; }
    uint32_t GetAlignment() const { return m_Alignment; }
    int32_t GetEntryCount() const { return m_EntryCount; }

private:
    struct Entry
    {
        int32_t parent;
        uint32_t offset;
        uint32_t size;
        // An address without a parent, else an offset inside the parent's sub-block.
        uintptr_t where;
    };

    uint32_t m_TotalSize = 0;
    int32_t m_EntryCount = 0;
    uint32_t m_Alignment = 4;
    bool m_Refused = false;
    Entry m_Entries[kMaxEntries] = {};
};
