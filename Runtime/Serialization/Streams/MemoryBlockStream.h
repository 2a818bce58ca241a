#pragma once

// The block sink that object cloning serializes into: 256-byte blocks, block i holding stream bytes
// [256 i, 256 i + 256). Reused for every object of one cloning operation; the blocks are read back
// through a MemoryBlockReader over GetBlocks().
//
// Blocks are carved from chunks of several blocks each, so that growing by a block is rarely an
// allocation and consecutive blocks mostly lie side by side (large reads and writes then move many
// blocks with one copy). Blocks the table drops stay with the stream for its later objects and are
// freed with it.

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Memory/MemoryLabel.h"
#include "Runtime/Serialization/Streams/CacheWriterBase.h"

#include <cstdint>

constexpr uint32_t kMemoryBlockStreamBlockSize = 256;

class MemoryBlockStream : public CacheWriterBase
{
public:
    // Blocks and the block table both under label; the table starts with room for reservedBlocks.
    explicit MemoryBlockStream(MemoryLabel label = kLabelTempAlloc, uint32_t reservedBlocks = 0);
    ~MemoryBlockStream() override;
    MemoryBlockStream(const MemoryBlockStream&) = delete;
    MemoryBlockStream& operator=(const MemoryBlockStream&) = delete;

    // Records the size and keeps (total >> 8) + 1 blocks: a multiple of 256 keeps one spare.
    bool CompleteWriting(uint32_t totalSize) override;
    // Creates every missing block up to blockIndex; a block that cannot be had comes back empty.
    void LockCacheBlock(uint32_t blockIndex, uint8_t** begin, uint8_t** end) override;
    // Whole blocks from position on, created as needed, each run of neighbouring blocks in one copy.
    bool WriteDirect(const void* bytes, uint32_t position, uint32_t size) override;
    void UnlockCacheBlock(uint32_t) override { --m_LockCount; }
    uint32_t GetCacheSize() const override { return kMemoryBlockStreamBlockSize; }
    EngineString GetPathName() const override;
    virtual uint32_t GetFileSize() const { return m_Size; }

    uint8_t* const* GetBlocks() const { return m_Blocks.data(); }
    uint32_t GetBlockCount() const { return m_BlockCount; }
    int32_t GetLockCount() const { return m_LockCount; }

private:
    // Grows the table to count entries, carving new blocks from a new chunk when those kept run out;
    // false when memory ran out.
    bool GrowTo(uint32_t count);

    uint32_t m_Size = 0;
    int32_t m_LockCount = 0;
    MemoryLabel m_BlockLabel;
    // Every block the stream holds, in the order they were carved; the table is the first m_BlockCount.
    dynamic_array<uint8_t*> m_Blocks;
    uint32_t m_BlockCount = 0;
    // The allocations the blocks were carved from.
    dynamic_array<uint8_t*> m_Chunks;
};
