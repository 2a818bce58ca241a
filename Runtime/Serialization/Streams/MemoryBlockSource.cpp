#include "Runtime/Serialization/Streams/MemoryBlockSource.h"

#include <algorithm>
#include <cstring>

bool MemoryBlockSource::DirectRead(void* destination, uint32_t position, uint32_t size)
{
    uint32_t total = m_Array->size();
    uint32_t available = position < total ? std::min(size, total - position) : 0;
    if (available != 0)
        std::memcpy(destination, m_Array->data() + position, available);
    std::memset(static_cast<uint8_t*>(destination) + available, 0, size - available);
    return available == size;
}

void MemoryBlockSource::LockCacheBlock(uint32_t blockIndex, uint8_t** begin, uint8_t** end)
{
    uint32_t total = m_Array->size();
    // offset < total in 32 bits: every block index up to (total - 1) / size.
    if (total != 0 && blockIndex <= (total - 1) / kMemoryBlockSize)
    {
        uint32_t offset = blockIndex * kMemoryBlockSize;
        *begin = const_cast<uint8_t*>(m_Array->data()) + offset;
        *end = *begin + std::min(total - offset, kMemoryBlockSize);
    }
    else
    {
        *begin = *end = nullptr;
    }
    ++m_LockCount;
}
