#pragma once

// An arena for blob memory: blocks of a fixed size chained one after the other, whose base offsets make
// them one contiguous virtual range, so that a blob built in it can be copied out as one buffer.

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Memory/MemoryLabel.h"

#include <cstdint>

class ChainedBlockAllocator
{
public:
    ChainedBlockAllocator(MemoryLabel label, uint32_t blockSize);
    virtual ~ChainedBlockAllocator();
    ChainedBlockAllocator(const ChainedBlockAllocator&) = delete;
    ChainedBlockAllocator& operator=(const ChainedBlockAllocator&) = delete;

    // Zero-filled memory aligned within the virtual range; null only when memory ran out.
    virtual void* Allocate(uint32_t size, uint32_t alignment);
    // Blocks are only freed all together.
    virtual void Deallocate(void*) {}

    // The offset of a pointer into a block within the virtual range; 0 when it lies in none.
    uint32_t GetOffset(const void* pointer) const;
    uint32_t GetTotalSize() const;
    // The used bytes of all blocks, concatenated; the destination holds GetTotalSize bytes.
    void CopyTo(void* destination) const;
    bool CopyTo(dynamic_array<uint8_t>& destination) const;

    uint32_t GetBlockCount() const { return m_Blocks.size(); }

private:
    struct Block
    {
        uint8_t* buffer;
        uint32_t baseOffset;
        uint32_t used;
        uint32_t capacity;
    };
    bool AddBlock(uint32_t capacity, uint32_t baseOffset);

    MemoryLabel m_Label;
    uint32_t m_BlockSize;
    dynamic_array<Block> m_Blocks;
};
