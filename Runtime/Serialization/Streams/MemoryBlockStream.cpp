#include "Runtime/Serialization/Streams/MemoryBlockStream.h"

#include "Runtime/Core/Memory/LabelledAllocation.h"

#include <algorithm>
#include <cstring>

namespace
{
// Chunks grow with the stream, from a few blocks for the small objects most clones are up to 16 KiB.
constexpr uint32_t kFirstChunkBlocks = 4;
constexpr uint32_t kLargestChunkBlocks = 64;
constexpr uint32_t kLargestTableSize = 0x3FFFFFFF;
} // namespace

MemoryBlockStream::MemoryBlockStream(MemoryLabel label, uint32_t reservedBlocks)
    : m_BlockLabel(label), m_Blocks(label), m_Chunks(label)
{
    if (reservedBlocks != 0)
        m_Blocks.reserve(reservedBlocks);
}

MemoryBlockStream::~MemoryBlockStream()
{
    for (uint8_t* chunk : m_Chunks)
        FreeWithLabel(chunk, m_BlockLabel);
}

EngineString MemoryBlockStream::GetPathName() const
{
    return EngineString("MemoryStream");
}

bool MemoryBlockStream::GrowTo(uint32_t count)
{
    if (count <= m_BlockCount)
        return true;
    uint32_t held = m_Blocks.size();
    if (count > held)
    {
        uint32_t missing = count - held;
        uint32_t chunkBlocks = std::max(missing, std::min(kLargestChunkBlocks, std::max(kFirstChunkBlocks, held)));
        uint64_t needed = uint64_t(held) + chunkBlocks;
        if (needed > kLargestTableSize)
            return false;
        if (needed > m_Blocks.capacity() &&
            !m_Blocks.reserve(uint32_t(
                std::min<uint64_t>(std::max<uint64_t>(needed, uint64_t(m_Blocks.capacity()) * 2), kLargestTableSize))))
            return false;
        uint8_t* chunk =
            static_cast<uint8_t*>(MallocWithLabel(size_t(chunkBlocks) * kMemoryBlockStreamBlockSize, 16, m_BlockLabel));
        // Short of memory, only the blocks asked for.
        if (chunk == nullptr && chunkBlocks > missing)
        {
            chunkBlocks = missing;
            chunk = static_cast<uint8_t*>(
                MallocWithLabel(size_t(chunkBlocks) * kMemoryBlockStreamBlockSize, 16, m_BlockLabel));
        }
        if (chunk == nullptr || !m_Chunks.push_back(chunk))
        {
            if (chunk != nullptr)
                FreeWithLabel(chunk, m_BlockLabel);
            return false;
        }
        for (uint32_t i = 0; i < chunkBlocks; ++i)
            m_Blocks.push_back(chunk + i * kMemoryBlockStreamBlockSize);
    }
    m_BlockCount = count;
    return true;
}

bool MemoryBlockStream::CompleteWriting(uint32_t totalSize)
{
    m_Size = totalSize;
    uint32_t count = (totalSize >> 8) + 1;
    if (count < m_BlockCount)
        m_BlockCount = count;
    return GrowTo(count);
}

void MemoryBlockStream::LockCacheBlock(uint32_t blockIndex, uint8_t** begin, uint8_t** end)
{
    ++m_LockCount;
    if (blockIndex >= 0x00FFFFFFu || !GrowTo(std::max(blockIndex + 1, m_BlockCount)))
    {
        *begin = *end = nullptr;
        return;
    }
    *begin = m_Blocks[blockIndex];
    *end = *begin + kMemoryBlockStreamBlockSize;
}

bool MemoryBlockStream::WriteDirect(const void* bytes, uint32_t position, uint32_t size)
{
    uint32_t first = position / kMemoryBlockStreamBlockSize;
    uint64_t last = (uint64_t(position) + size + kMemoryBlockStreamBlockSize - 1) / kMemoryBlockStreamBlockSize;
    if (size == 0 || position % kMemoryBlockStreamBlockSize != 0 || last > 0x00FFFFFFu ||
        !GrowTo(std::max(uint32_t(last), m_BlockCount)))
        return false;
    const uint8_t* in = static_cast<const uint8_t*>(bytes);
    for (uint32_t block = first, done = 0; done < size;)
    {
        // A run of blocks that lie one after the other takes one copy.
        uint32_t run = 1;
        uint32_t wanted = (size - done + kMemoryBlockStreamBlockSize - 1) / kMemoryBlockStreamBlockSize;
        while (run < wanted && m_Blocks[block + run] == m_Blocks[block] + run * kMemoryBlockStreamBlockSize)
            ++run;
        uint32_t count = std::min(size - done, run * kMemoryBlockStreamBlockSize);
        std::memcpy(m_Blocks[block], in + done, count);
        done += count;
        block += run;
    }
    return true;
}
