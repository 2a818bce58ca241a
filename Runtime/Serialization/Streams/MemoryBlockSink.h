#pragma once

// The block sink that fills a byte array in memory, in the 256-byte blocks a MemoryBlockSource reads back.
// The caller owns the array; the sink only points to it and grows it.

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Serialization/Streams/CacheWriterBase.h"
#include "Runtime/Serialization/Streams/MemoryBlockSource.h"

class MemoryBlockSink : public CacheWriterBase
{
public:
    explicit MemoryBlockSink(dynamic_array<uint8_t>* array) : m_Array(array) {}

    // False when a block could not be had and bytes were dropped.
    bool CompleteWriting(uint32_t totalSize) override;
    void LockCacheBlock(uint32_t blockIndex, uint8_t** begin, uint8_t** end) override;
    void UnlockCacheBlock(uint32_t) override { --m_LockCount; }
    uint32_t GetCacheSize() const override { return kMemoryBlockSize; }
    EngineString GetPathName() const override { return EngineString("MemoryStream"); }
    // Grows the array over the blocks the bytes cover, as locking them one by one would, and copies.
    bool WriteDirect(const void* bytes, uint32_t position, uint32_t size) override;

    int32_t GetLockCount() const { return m_LockCount; }

private:
    // Size at least needed bytes, capacity growing to max(2 x capacity, needed); false when refused.
    bool GrowTo(uint64_t needed);

    dynamic_array<uint8_t>* m_Array;
    int32_t m_LockCount = 0;
    bool m_Failed = false;
};
