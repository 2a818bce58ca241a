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
    // The size stays the same while a reader is open on the source: readers ask for it once.
    virtual uint32_t GetFileSize() const = 0;
    // Non-null when every block is the slice of this one array at blockIndex * GetCacheSize() and a lock
    // only counts readers: a reader then moves from one whole block to the next without a call, keeping
    // its one lock. Null by default.
    virtual uint8_t* GetContiguousBlocks() { return nullptr; }
    virtual void* GetAddressOfMemory();
};
