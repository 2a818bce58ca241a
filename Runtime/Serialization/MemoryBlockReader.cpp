#include "Runtime/Serialization/MemoryBlockReader.h"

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
    uint32_t available = position < length ? std::min(size, length - position) : 0;
    uint8_t* out = static_cast<uint8_t*>(destination);
    uint32_t blockSize = GetCacheSize();
    for (uint32_t copied = 0; copied < available;)
    {
        uint32_t at = position + copied;
        uint8_t* begin;
        uint8_t* end;
        LockCacheBlock(at / blockSize, &begin, &end);
        uint32_t inBlock = at % blockSize;
        uint32_t count = std::min<uint32_t>(available - copied, uint32_t(end - begin) - inBlock);
        std::memcpy(out + copied, begin + inBlock, count);
        UnlockCacheBlock(at / blockSize);
        copied += count;
    }
    std::memset(out + available, 0, size - available);
    return available == size;
}
