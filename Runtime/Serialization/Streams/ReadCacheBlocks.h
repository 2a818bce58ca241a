#pragma once

// Copies a byte range out of a block source without a reader: the ends one cache block at a time, so
// that no more than one block is ever locked, and the whole blocks between them with one direct read.

#include "Runtime/Serialization/Streams/CacheReaderBase.h"

#include <cstdint>

// Copies [position, position + size) of source into destination: a partial block is locked, its overlap
// with the range copied, and unlocked again; the run of whole blocks the stream holds is one DirectRead.
// Bytes the source does not hold (an empty block, a failed direct read, a range past the end or one
// that wraps 32 bits) are zero-filled; the result is false when any were missing.
bool ReadCacheBlocks(CacheReaderBase& source, void* destination, uint32_t position, uint32_t size);
