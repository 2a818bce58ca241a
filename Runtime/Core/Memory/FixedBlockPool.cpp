#include "Runtime/Core/Memory/FixedBlockPool.h"

#include "Runtime/Core/Logging/CoreLogSink.h"
#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Core/Memory/LabelledAllocation.h"

namespace
{
constexpr uint32_t kBubbleGranularity = 4096;
constexpr uint32_t kMinimumBlockSize = 4;
} // namespace

FixedBlockPool::FixedBlockPool(MemoryLabel label, const char*, uint32_t blockSize, uint32_t bubbleSize,
                               uint32_t alignment)
    : m_BlockSize(blockSize < kMinimumBlockSize ? kMinimumBlockSize : blockSize),
      m_BubbleSize((bubbleSize + kBubbleGranularity - 1) / kBubbleGranularity * kBubbleGranularity),
      m_BlocksPerBubble(m_BubbleSize / m_BlockSize), m_Bubbles(label), m_BubbleAlignment(alignment),
      m_BubbleLabel(label)
{
}

void* FixedBlockPool::Allocate(uint32_t requested)
{
    if (requested > m_BlockSize)
    {
        CoreLogReportFormat(kLogModeError, __FILE__, __LINE__,
                            "requested larger amount than block size! requested: %d, blocksize: %d", int(requested),
                            int(m_BlockSize));
        return nullptr;
    }
    if (m_FreeList == nullptr)
    {
        if (!m_GrowAllowed)
            return nullptr;
        AddBubble();
        if (m_FreeList == nullptr)
            return nullptr;
    }
    void* block = m_FreeList;
    m_FreeList = *static_cast<void**>(block);
    return block;
}

void FixedBlockPool::AddBubble()
{
    char* bubble = static_cast<char*>(MallocWithLabel(m_BubbleSize, m_BubbleAlignment, m_BubbleLabel));
    if (bubble != nullptr && !m_Bubbles.push_back(bubble))
    {
        FreeWithLabel(bubble, m_BubbleLabel);
        bubble = nullptr;
    }
    if (bubble == nullptr)
    {
        CoreLogReport("out of memory!", kLogModeError, __FILE__, __LINE__);
        return;
    }
    // Chained in address order, the last block leading to what was free before.
    for (uint32_t i = 0; i + 1 < m_BlocksPerBubble; ++i)
        *reinterpret_cast<void**>(bubble + i * m_BlockSize) = bubble + (i + 1) * m_BlockSize;
    *reinterpret_cast<void**>(bubble + (m_BlocksPerBubble - 1) * m_BlockSize) = m_FreeList;
    m_FreeList = bubble;
}

void FixedBlockPool::DeallocateAll()
{
    for (void* bubble : m_Bubbles)
        FreeWithLabel(bubble, m_BubbleLabel);
    m_Bubbles.clear();
    m_FreeList = nullptr;
}
