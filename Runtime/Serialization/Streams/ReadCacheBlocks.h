#pragma once

// Copies a byte range out of a block source one cache block at a time, so that a reader never needs
// more than the one block it holds locked.

#include "Runtime/Serialization/Streams/CacheReaderBase.h"

#include <cstdint>

// Copies [position, position + size) of source into destination: each block is locked, its overlap
// with the range copied, and unlocked again. Bytes the source does not hold (an empty block, a range
// past the end or one that wraps 32 bits) are zero-filled; the result is false when any were missing.
bool ReadCacheBlocks(CacheReaderBase& source, void* destination, uint32_t position, uint32_t size);
