#pragma once

// The block source over a byte array in memory, in 256-byte blocks. The caller owns the array; the source
// only points to it.

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Serialization/Streams/CacheReaderBase.h"

constexpr uint32_t kMemoryBlockSize = 256;

class MemoryBlockSource : public CacheReaderBase
{
public:
    explicit MemoryBlockSource(const dynamic_array<uint8_t>* array) : m_Array(array) {}

    bool DirectRead(void* destination, uint32_t position, uint32_t size) override;
    void LockCacheBlock(uint32_t blockIndex, uint8_t** begin, uint8_t** end) override;
    void UnlockCacheBlock(uint32_t) override { --m_LockCount; }
    uint32_t GetCacheSize() const override { return kMemoryBlockSize; }
    EngineString GetPathName() const override { return EngineString("MemoryStream"); }
    uint32_t GetFileSize() const override { return m_Array->size(); }
    void* GetAddressOfMemory() override { return const_cast<uint8_t*>(m_Array->data()); }
    uint8_t* GetContiguousBlocks() override { return const_cast<uint8_t*>(m_Array->data()); }

    int32_t GetLockCount() const { return m_LockCount; }

private:
    const dynamic_array<uint8_t>* m_Array;
    int32_t m_LockCount = 0;
};
