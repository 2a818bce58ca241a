#pragma once

// The block source under every binary read: it lends out its stream one fixed-size block at a time.

#include "Runtime/Core/Text/EngineString.h"

#include <cstdint>

class CacheReaderBase
{
public:
    virtual ~CacheReaderBase() = default;
    // Copies size bytes from position, bypassing the blocks; false when they could not all be read.
    virtual bool DirectRead(void* destination, uint32_t position, uint32_t size) = 0;
    // Makes block blockIndex resident as [begin, end) until the matching unlock. A block at or past the
    // end of the stream, or one that could not be read, comes back empty (begin == end).
    virtual void LockCacheBlock(uint32_t blockIndex, uint8_t** begin, uint8_t** end) = 0;
    virtual void UnlockCacheBlock(uint32_t blockIndex) = 0;
    virtual uint32_t GetCacheSize() const = 0;
    virtual EngineString GetPathName() const = 0;
    virtual uint32_t GetFileSize() const = 0;
    virtual void* GetAddressOfMemory();
};

// The block sink under every binary write.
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
