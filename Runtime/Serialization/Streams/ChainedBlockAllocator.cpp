#include "Runtime/Serialization/Streams/ChainedBlockAllocator.h"

#include "Runtime/Core/Memory/LabelledAllocation.h"

#include <algorithm>
#include <cstring>

ChainedBlockAllocator::ChainedBlockAllocator(MemoryLabel label, uint32_t blockSize)
    : m_Label(label), m_BlockSize(std::max<uint32_t>(blockSize, 1)), m_Blocks(label)
{
    AddBlock(m_BlockSize, 0);
}

ChainedBlockAllocator::~ChainedBlockAllocator()
{
    for (Block& block : m_Blocks)
        FreeWithLabel(block.buffer, m_Label);
}

bool ChainedBlockAllocator::AddBlock(uint32_t capacity, uint32_t baseOffset)
{
    uint8_t* buffer = static_cast<uint8_t*>(CallocWithLabel(1, capacity, 16, m_Label));
    if (buffer == nullptr)
        return false;
    if (!m_Blocks.push_back({buffer, baseOffset, 0, capacity}))
    {
        FreeWithLabel(buffer, m_Label);
        return false;
    }
    return true;
}

void* ChainedBlockAllocator::Allocate(uint32_t size, uint32_t alignment)
{
    if (m_Blocks.empty() && !AddBlock(m_BlockSize, 0))
        return nullptr;
    alignment = std::max<uint32_t>(alignment, 1);
    Block& last = m_Blocks.back();
    uint32_t virtualEnd = last.baseOffset + last.used;
    uint32_t padding = (alignment - virtualEnd % alignment) % alignment;
    if (uint64_t(last.used) + padding + size < last.capacity)
    {
        last.used += padding;
        void* result = last.buffer + last.used;
        last.used += size;
        return result;
    }

    // The padding stays with the old block, so the new one starts on the aligned virtual offset. Padding
    // that does not fit the old block's last bytes opens the new one.
    uint32_t keptPadding = std::min(padding, last.capacity - last.used);
    uint32_t leadingPadding = padding - keptPadding;
    last.used += keptPadding;
    uint64_t wanted = std::max<uint64_t>(uint64_t(size) + leadingPadding, m_BlockSize);
    uint64_t capacity = (wanted + m_BlockSize - 1) / m_BlockSize * m_BlockSize;
    uint64_t baseOffset = uint64_t(last.baseOffset) + last.used;
    if (capacity > 0x7FFFFFFFu || baseOffset + capacity > 0xFFFFFFFFu ||
        !AddBlock(uint32_t(capacity), uint32_t(baseOffset)))
        return nullptr;
    Block& added = m_Blocks.back();
    added.used = leadingPadding + size;
    return added.buffer + leadingPadding;
}

uint32_t ChainedBlockAllocator::GetOffset(const void* pointer) const
{
    const uint8_t* bytes = static_cast<const uint8_t*>(pointer);
    for (uint32_t i = m_Blocks.size(); i-- > 0;)
    {
        const Block& block = m_Blocks[i];
        if (bytes >= block.buffer && bytes < block.buffer + block.capacity)
            return block.baseOffset + uint32_t(bytes - block.buffer);
    }
    return 0;
}

uint32_t ChainedBlockAllocator::GetTotalSize() const
{
    return m_Blocks.empty() ? 0 : m_Blocks.back().baseOffset + m_Blocks.back().used;
}

void ChainedBlockAllocator::CopyTo(void* destination) const
{
    uint8_t* out = static_cast<uint8_t*>(destination);
    for (const Block& block : m_Blocks)
    {
        std::memcpy(out, block.buffer, block.used);
        out += block.used;
    }
}

bool ChainedBlockAllocator::CopyTo(dynamic_array<uint8_t>& destination) const
{
    if (!destination.resize_uninitialized(GetTotalSize()))
        return false;
    CopyTo(destination.data());
    return true;
}
