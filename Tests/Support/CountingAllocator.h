#pragma once

// A custom allocator for tests and benchmarks that counts the requests made under its label and can be
// told to refuse them, so code can be checked for exact allocation sizes, for allocating nothing, and
// for keeping its state when memory runs out. Blocks come from the C library and are kept in the
// allocator's statistics. It registers a custom label on construction and removes it on destruction,
// unless made unregistered for a test that registers it itself. Header-only, so benchmark programs can
// use it too.

#include "Runtime/Core/Memory/AllocationManager.h"
#include "Runtime/Core/Memory/MemoryAllocator.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <malloc.h>

class CountingAllocator : public MemoryAllocator
{
public:
    static constexpr int kMaxLiveBlocks = 256;
    struct Unregistered
    {
    };

    CountingAllocator() : MemoryAllocator("TEST_COUNTING")
    {
        m_Label = GetAllocationManager().RegisterCustomAllocator(this);
    }
    // Registers no label: Label() is 0 and the test decides where, if anywhere, the allocator serves.
    CountingAllocator(const char* name, Unregistered) : MemoryAllocator(name) {}
    ~CountingAllocator() override
    {
        if (m_Label != 0)
            GetAllocationManager().RemoveCustomAllocator(m_Label);
        for (Block& block : m_Blocks)
            std::free(block.pointer);
    }
    CountingAllocator(const CountingAllocator&) = delete;
    CountingAllocator& operator=(const CountingAllocator&) = delete;

    MemoryLabel Label() const { return m_Label; }

    // Requests that created or resized a block (refused ones included), and frees.
    uint32_t allocations = 0;
    uint32_t reallocations = 0;
    uint32_t frees = 0;
    // Size of the last request, in bytes.
    size_t lastSize = 0;
    // While set, every allocation and resize is refused with null.
    bool refuse = false;

    uint32_t Requests() const { return allocations + reallocations; }
    void ResetCounts() { allocations = reallocations = frees = 0; }
    uint32_t LiveBlocks() const
    {
        uint32_t live = 0;
        for (const Block& block : m_Blocks)
            live += block.pointer != nullptr ? 1 : 0;
        return live;
    }

    void* Allocate(size_t size, int alignment) override
    {
        ++allocations;
        lastSize = size;
        if (refuse)
            return nullptr;
        Block* slot = Find(nullptr);
        if (slot == nullptr)
            return nullptr;
        slot->pointer = memalign(size_t(alignment), size);
        if (slot->pointer == nullptr)
            return nullptr;
        slot->size = size;
        RegisterAllocationStats(size, 0);
        return slot->pointer;
    }

    void* Reallocate(void* p, size_t size, int alignment) override
    {
        if (p == nullptr)
            return Allocate(size, alignment);
        ++reallocations;
        lastSize = size;
        Block* block = Find(p);
        if (refuse || block == nullptr)
            return nullptr;
        void* moved = memalign(size_t(alignment), size);
        if (moved == nullptr)
            return nullptr;
        std::memcpy(moved, p, size < block->size ? size : block->size);
        std::free(p);
        RegisterDeallocationStats(block->size, 0);
        RegisterAllocationStats(size, 0);
        block->pointer = moved;
        block->size = size;
        return moved;
    }

    void Deallocate(void* p) override
    {
        Block* block = Find(p);
        if (block == nullptr)
            return;
        ++frees;
        RegisterDeallocationStats(block->size, 0);
        std::free(p);
        block->pointer = nullptr;
    }

    bool Contains(const void* p) const override
    {
        return p != nullptr && const_cast<CountingAllocator*>(this)->Find(p);
    }
    size_t GetPtrSize(const void* p) const override
    {
        Block* block = const_cast<CountingAllocator*>(this)->Find(p);
        return block != nullptr ? block->size : 0;
    }

private:
    struct Block
    {
        void* pointer = nullptr;
        size_t size = 0;
    };

    Block* Find(const void* p)
    {
        for (Block& block : m_Blocks)
        {
            if (block.pointer == p)
                return &block;
        }
        return nullptr;
    }

    MemoryLabel m_Label = 0;
    Block m_Blocks[kMaxLiveBlocks];
};
