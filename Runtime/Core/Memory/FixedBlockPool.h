#pragma once

// A free-list pool of equal-sized blocks carved from larger bubbles (multiples of 4 KB). Blocks go
// back to the free list one by one; bubbles are freed only all together. Not thread-safe.

#include "Runtime/Core/Memory/MemoryLabel.h"
#include "Runtime/Core/Text/DynamicArray.h"

#include <cstddef>
#include <cstdint>

class FixedBlockPool
{
public:
    // The block size is raised to at least 4 bytes and the bubble size rounded up to a multiple of
    // 4096. The name is only for the reader of the code that makes the pool.
    FixedBlockPool(MemoryLabel label, const char* name, uint32_t blockSize, uint32_t bubbleSize, uint32_t alignment);
    ~FixedBlockPool() { DeallocateAll(); }
    FixedBlockPool(const FixedBlockPool&) = delete;
    FixedBlockPool& operator=(const FixedBlockPool&) = delete;

    // A free block, adding a bubble when none is free; null (and logged) for a request larger than
    // the block size or when no bubble can be had.
    void* Allocate(uint32_t requested);
    void* Allocate() { return Allocate(m_BlockSize); }
    // Null is ignored.
    void Deallocate(void* block)
    {
        if (block == nullptr)
            return;
        *static_cast<void**>(block) = m_FreeList;
        m_FreeList = block;
    }
    // Frees every bubble; blocks handed out before are invalid afterwards.
    void DeallocateAll();

    uint32_t GetBlockSize() const { return m_BlockSize; }
    uint32_t GetBubbleSize() const { return m_BubbleSize; }
    uint32_t GetBlocksPerBubble() const { return m_BlocksPerBubble; }
    uint32_t GetBubbleCount() const { return m_Bubbles.size(); }

private:
    void AddBubble();

    uint32_t m_BlockSize;
    uint32_t m_BubbleSize;
    uint32_t m_BlocksPerBubble;
    dynamic_array<void*> m_Bubbles;
    void* m_FreeList = nullptr;
    bool m_GrowAllowed = true;
    uint32_t m_BubbleAlignment;
    MemoryLabel m_BubbleLabel;
};
