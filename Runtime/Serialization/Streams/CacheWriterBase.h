#pragma once

// The block sink under every binary write: it lends out its stream one fixed-size block at a time to be
// filled.

#include "Runtime/Core/Text/EngineString.h"

#include <cstdint>

class CacheWriterBase
{
public:
    virtual ~CacheWriterBase() = default;
    virtual bool CompleteWriting(uint32_t totalSize) = 0;
    virtual int32_t ReservedQuery() { return 0; }
    virtual void LockCacheBlock(uint32_t blockIndex, uint8_t** begin, uint8_t** end) = 0;
    virtual void UnlockCacheBlock(uint32_t blockIndex) = 0;
    virtual uint32_t GetCacheSize() const = 0;
    virtual EngineString GetPathName() const = 0;
    virtual void* GetAddressOfMemory();
    // Writes size bytes at position, a multiple of the block size, past the blocks; no block is locked
    // meanwhile. False when the sink has no such path (the writer then goes block by block).
    virtual bool WriteDirect(const void* bytes, uint32_t position, uint32_t size) { return false; }
};
