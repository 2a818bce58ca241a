#include "Runtime/Serialization/Streams/MemoryBlockStream.h"

#include "Runtime/Core/Memory/LabelledAllocation.h"

#include <algorithm>

MemoryBlockStream::MemoryBlockStream(MemoryLabel label, uint32_t reservedBlocks) : m_BlockLabel(label), m_Blocks(label)
{
    if (reservedBlocks != 0)
        m_Blocks.reserve(reservedBlocks);
}

MemoryBlockStream::~MemoryBlockStream()
{
    for (uint8_t* block : m_Blocks)
        FreeWithLabel(block, m_BlockLabel);
}

EngineString MemoryBlockStream::GetPathName() const
{
    return EngineString("MemoryStream");
}

bool MemoryBlockStream::GrowTo(uint32_t count)
{
    uint32_t old = m_Blocks.size();
    if (count <= old)
        return true;
    if (count > m_Blocks.capacity() &&
        !m_Blocks.reserve(std::max<uint32_t>(count, std::min<uint64_t>(uint64_t(m_Blocks.capacity()) * 2, 0x3FFFFFFF))))
        return false;
    m_Blocks.resize(count, nullptr);
    for (uint32_t i = old; i < count; ++i)
    {
        m_Blocks[i] = static_cast<uint8_t*>(MallocWithLabel(kMemoryBlockStreamBlockSize, 16, m_BlockLabel));
        if (m_Blocks[i] == nullptr)
        {
            // Keep the table dense: only blocks that exist stay listed.
            m_Blocks.resize_uninitialized(i);
            return false;
        }
    }
    return true;
}

bool MemoryBlockStream::CompleteWriting(uint32_t totalSize)
{
    m_Size = totalSize;
    uint32_t count = (totalSize >> 8) + 1;
    for (uint32_t i = count; i < m_Blocks.size(); ++i)
        FreeWithLabel(m_Blocks[i], m_BlockLabel);
    if (count < m_Blocks.size())
        m_Blocks.resize_uninitialized(count);
    return GrowTo(count);
}

void MemoryBlockStream::LockCacheBlock(uint32_t blockIndex, uint8_t** begin, uint8_t** end)
{
    ++m_LockCount;
    if (blockIndex >= 0x00FFFFFFu || !GrowTo(std::max(blockIndex + 1, m_Blocks.size())))
    {
        *begin = *end = nullptr;
        return;
    }
    *begin = m_Blocks[blockIndex];
    *end = *begin + kMemoryBlockStreamBlockSize;
}
