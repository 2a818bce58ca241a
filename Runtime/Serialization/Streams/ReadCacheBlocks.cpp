#include "Runtime/Serialization/Streams/ReadCacheBlocks.h"

#include <algorithm>
#include <cstring>

bool ReadCacheBlocks(CacheReaderBase& source, void* destination, uint32_t position, uint32_t size)
{
    uint8_t* out = static_cast<uint8_t*>(destination);
    uint32_t blockSize = source.GetCacheSize();
    if (blockSize == 0)
    {
        std::memset(out, 0, size);
        return size == 0;
    }
    bool complete = true;
    uint64_t cursor = position;
    uint64_t end = uint64_t(position) + size;
    uint64_t streamSize = source.GetFileSize();
    while (cursor < end)
    {
        uint64_t blockIndex = cursor / blockSize;
        uint64_t blockStart = blockIndex * blockSize;
        // Whole blocks the stream holds go straight into the destination, in one read of the source, as
        // the cache's large reads do: the same bytes without a copy through each block.
        uint64_t whole = cursor == blockStart
                             ? (std::min(end, streamSize) - std::min(cursor, streamSize)) / blockSize * blockSize
                             : 0;
        if (whole != 0)
        {
            if (!source.DirectRead(out, uint32_t(cursor), uint32_t(whole)))
            {
                std::memset(out, 0, size_t(whole));
                complete = false;
            }
            out += whole;
            cursor += whole;
            continue;
        }
        uint64_t wanted = std::min<uint64_t>(end, blockStart + blockSize) - cursor;
        uint64_t copied = 0;
        // Block numbers past 32 bits do not exist: the range wrapped the stream.
        if (blockIndex <= 0xFFFFFFFFu)
        {
            uint8_t* begin = nullptr;
            uint8_t* blockEnd = nullptr;
            source.LockCacheBlock(uint32_t(blockIndex), &begin, &blockEnd);
            uint64_t held = uint64_t(blockEnd - begin);
            uint64_t offset = cursor - blockStart;
            if (begin != nullptr && held > offset)
            {
                copied = std::min<uint64_t>(wanted, held - offset);
                std::memcpy(out, begin + offset, size_t(copied));
            }
            source.UnlockCacheBlock(uint32_t(blockIndex));
        }
        if (copied < wanted)
        {
            std::memset(out + copied, 0, size_t(wanted - copied));
            complete = false;
        }
        out += wanted;
        cursor += wanted;
    }
    return complete;
}
