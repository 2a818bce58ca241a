#include "Runtime/Serialization/Streams/MemoryBlockReader.h"

#include <algorithm>
#include <cstring>

MemoryBlockReader::MemoryBlockReader(uint8_t* const* blocks, int32_t length, int32_t blockSize)
    : m_Blocks(blocks), m_Length(length), m_BlockSize(blockSize)
{
    if (blocks == nullptr || length <= 0 || blockSize <= 0)
        return;
    // One pointer test per block, once: far less than reading the block.
    uint32_t count = uint32_t((int64_t(length) + blockSize - 1) / blockSize);
    for (uint32_t i = 1; i < count; ++i)
    {
        if (blocks[i] != blocks[0] + uint64_t(i) * uint32_t(blockSize))
            return;
    }
    m_Contiguous = blocks[0];
}

void MemoryBlockReader::LockCacheBlock(uint32_t blockIndex, uint8_t** begin, uint8_t** end)
{
    uint64_t start = uint64_t(blockIndex) * GetCacheSize();
    uint32_t length = GetFileSize();
    if (m_Blocks == nullptr || m_BlockSize <= 0 || start >= length)
    {
        *begin = *end = nullptr;
        return;
    }
    *begin = m_Blocks[blockIndex];
    *end = *begin + std::min<uint64_t>(GetCacheSize(), length - start);
}

bool MemoryBlockReader::DirectRead(void* destination, uint32_t position, uint32_t size)
{
    uint32_t length = GetFileSize();
    uint32_t available = position < length && m_BlockSize > 0 ? std::min(size, length - position) : 0;
    uint8_t* out = static_cast<uint8_t*>(destination);
    uint32_t blockSize = uint32_t(m_BlockSize);
    uint32_t block = position / blockSize;
    uint32_t inBlock = position % blockSize;
    // Blocks before the last are whole, so each copy runs to its block's end or the data's; blocks that
    // lie one after the other in memory are copied together.
    for (uint32_t copied = 0; copied < available; inBlock = 0)
    {
        uint64_t reach = uint64_t(blockSize) - inBlock;
        uint32_t run = 1;
        while (reach < available - copied && m_Blocks[block + run] == m_Blocks[block] + uint64_t(run) * blockSize)
        {
            reach += blockSize;
            ++run;
        }
        uint32_t count = uint32_t(std::min<uint64_t>(available - copied, reach));
        std::memcpy(out + copied, m_Blocks[block] + inBlock, count);
        copied += count;
        block += run;
    }
    std::memset(out + available, 0, size - available);
    return available == size;
}
