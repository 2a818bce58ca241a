#include "Runtime/Serialization/Streams/MemoryBlockReader.h"

#include <algorithm>
#include <cstring>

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
    // Blocks before the last are whole, so each copy runs to its block's end or the data's.
    for (uint32_t copied = 0; copied < available; ++block, inBlock = 0)
    {
        uint32_t count = std::min(available - copied, blockSize - inBlock);
        std::memcpy(out + copied, m_Blocks[block] + inBlock, count);
        copied += count;
    }
    std::memset(out + available, 0, size - available);
    return available == size;
}
