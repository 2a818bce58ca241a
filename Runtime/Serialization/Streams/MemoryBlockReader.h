#pragma once

// The block source over serialized data held in equally sized memory blocks owned by someone else, as
// a MemoryBlockStream leaves them: the last block ends at the end of the data.

#include "Runtime/Serialization/Streams/CacheReaderBase.h"

#include <cstdint>

class MemoryBlockReader : public CacheReaderBase
{
public:
    MemoryBlockReader(uint8_t* const* blocks, int32_t length, int32_t blockSize);

    // Bytes past the end of the data come back as zeros, and the read reports false.
    bool DirectRead(void* destination, uint32_t position, uint32_t size) override;
    // A block at or past the end of the data comes back empty.
    void LockCacheBlock(uint32_t blockIndex, uint8_t** begin, uint8_t** end) override;
    void UnlockCacheBlock(uint32_t) override {}
    uint32_t GetCacheSize() const override { return uint32_t(m_BlockSize); }
    EngineString GetPathName() const override { return EngineString("none"); }
    uint32_t GetFileSize() const override { return m_Length < 0 ? 0 : uint32_t(m_Length); }
    // The first block, for callers that know the data fits in it.
    void* GetAddressOfMemory() override { return m_Blocks == nullptr ? nullptr : m_Blocks[0]; }
    // The first block when every block of the data follows the one before it in memory, as the blocks
    // of a small stream do: a reader then runs through them without a call.
    uint8_t* GetContiguousBlocks() override { return m_Contiguous; }

private:
    uint8_t* const* m_Blocks;
    int32_t m_Length;
    int32_t m_BlockSize;
    uint8_t* m_Contiguous = nullptr;
};
