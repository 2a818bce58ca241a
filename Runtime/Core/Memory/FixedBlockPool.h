#pragma once

// A free-list pool of equal-sized blocks carved from larger bubbles (multiples of 4 KB). Blocks go
// back to the free list one by one; bubbles are freed only all together. Not thread-safe.
//
// Pools that live for the whole run can be handed to RegisterFixedBlockPool: the process-wide list
// frees their bubbles and the pool objects themselves in the clean-up pass, so such pools must be
// allocated under kLabelPoolAlloc.

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Memory/MemoryLabel.h"

#include <cstddef>
#include <cstdint>

class FixedBlockPool
{
public:
    // The block size is raised to at least 4 bytes and the bubble size rounded up to a multiple of
    // 4096 that holds at least one block. The name is only for the reader of the code that makes the
    // pool.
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

    // Adds bubbles for bytes / (bytes of one bubble's blocks) + 1 bubbles, growth allowed or not;
    // returns whether growth was allowed (the flag itself is left as it was).
    bool Reserve(uint32_t bytes);
    // Adds one bubble when growth is allowed.
    void GrowIfAllowed()
    {
        if (m_GrowAllowed)
            AddBubble();
    }
    void SetGrowAllowed(bool allowed) { m_GrowAllowed = allowed; }
    bool IsGrowAllowed() const { return m_GrowAllowed; }

    uint32_t GetBlockSize() const { return m_BlockSize; }
    uint32_t GetBubbleSize() const { return m_BubbleSize; }
    uint32_t GetBlocksPerBubble() const { return m_BlocksPerBubble; }
    uint32_t GetBubbleCount() const { return m_Bubbles.size(); }

private:
    // False, with "out of memory!" logged and nothing changed, when the bubble cannot be had.
    bool AddBubble();

    uint32_t m_BlockSize;
    uint32_t m_BubbleSize;
    uint32_t m_BlocksPerBubble;
    dynamic_array<void*> m_Bubbles;
    void* m_FreeList = nullptr;
    bool m_GrowAllowed = true;
    uint32_t m_BubbleAlignment;
    MemoryLabel m_BubbleLabel;
};

// Appends a pool to the process-wide list; the pool must have been allocated under kLabelPoolAlloc.
// False (nothing added) when the list cannot grow.
bool RegisterFixedBlockPool(FixedBlockPool* pool);
// The pools registered so far.
uint32_t GetRegisteredFixedBlockPoolCount();

// The two steps of the process-wide list, registered with the runtime initialize-and-cleanup
// passes: the first makes the empty list; the second frees every registered pool (bubbles, bubble
// array and the pool object, under kLabelPoolAlloc) and then the list.
void InitializeFixedBlockPoolList(void* userData);
void CleanupFixedBlockPoolList(void* userData);
