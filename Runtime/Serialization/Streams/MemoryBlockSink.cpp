#include "Runtime/Serialization/Streams/MemoryBlockSink.h"

#include <algorithm>
#include <cstring>

bool MemoryBlockSink::GrowTo(uint64_t needed)
{
    bool grown = needed <= 0x7FFFFFFFu;
    if (grown && needed > m_Array->size())
    {
        uint64_t capacity = std::max<uint64_t>(uint64_t(m_Array->capacity()) * 2, needed);
        if (needed > m_Array->capacity())
            grown = m_Array->reserve(uint32_t(std::min<uint64_t>(capacity, 0x7FFFFFFFu)));
        grown = grown && m_Array->resize_uninitialized(uint32_t(needed));
    }
    return grown;
}

bool MemoryBlockSink::WriteDirect(const void* bytes, uint32_t position, uint32_t size)
{
    uint64_t end = uint64_t(position) + size;
    uint64_t needed = (end + kMemoryBlockSize - 1) / kMemoryBlockSize * kMemoryBlockSize;
    if (size == 0 || !GrowTo(needed))
        return false;
    std::memcpy(m_Array->data() + position, bytes, size);
    return true;
}

void MemoryBlockSink::LockCacheBlock(uint32_t blockIndex, uint8_t** begin, uint8_t** end)
{
    ++m_LockCount;
    uint64_t needed = (uint64_t(blockIndex) + 1) * kMemoryBlockSize;
    if (!GrowTo(needed))
    {
        m_Failed = true;
        *begin = *end = nullptr;
        return;
    }
    *begin = m_Array->data() + blockIndex * kMemoryBlockSize;
    *end = *begin + kMemoryBlockSize;
}

bool MemoryBlockSink::CompleteWriting(uint32_t totalSize)
{
    if (totalSize > m_Array->capacity() && !m_Array->reserve(totalSize))
        return false;
    m_Array->resize_uninitialized(totalSize);
    if (m_Array->owns_data() && m_Array->capacity() > totalSize)
    {
        dynamic_array<uint8_t> exact(m_Array->GetLabel());
        if (exact.reserve(totalSize) && exact.assign(m_Array->begin(), m_Array->end()))
            *m_Array = static_cast<dynamic_array<uint8_t>&&>(exact);
    }
    return !m_Failed;
}
