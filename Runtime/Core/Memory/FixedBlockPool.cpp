#include "Runtime/Core/Memory/FixedBlockPool.h"

#include "Runtime/Core/Logging/CoreLogSink.h"
#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Core/Memory/LabelledAllocation.h"

#include "Runtime/Core/Memory/AllocationManager.h"
#include "Runtime/Core/Memory/MemoryAllocator.h"
#include "Runtime/Core/Registries/RuntimeInitializeAndCleanup.h"

#include <cassert>

namespace
{
constexpr uint32_t kBubbleGranularity = 4096;
constexpr uint32_t kMinimumBlockSize = 4;
constexpr uint32_t kPoolListAlignment = 16;

uint32_t RoundUpToBubbleGranularity(uint32_t size)
{
    return (size + kBubbleGranularity - 1) / kBubbleGranularity * kBubbleGranularity;
}

// Start, end and capacity end of the registered pools, as the list is laid out.
struct FixedBlockPoolList
{
    FixedBlockPool** begin;
    FixedBlockPool** end;
    FixedBlockPool** capacityEnd;
};

FixedBlockPoolList* g_PoolList = nullptr;

RegisterRuntimeInitializeAndCleanup s_PoolListRegistration(&InitializeFixedBlockPoolList, &CleanupFixedBlockPoolList);
} // namespace

FixedBlockPool::FixedBlockPool(MemoryLabel label, const char*, uint32_t blockSize, uint32_t bubbleSize,
                               uint32_t alignment)
    : m_BlockSize(blockSize < kMinimumBlockSize ? kMinimumBlockSize : blockSize),
      // A bubble smaller than one block would hold nothing and be wasted on every call.
      m_BubbleSize(RoundUpToBubbleGranularity(bubbleSize > m_BlockSize ? bubbleSize : m_BlockSize)),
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

bool FixedBlockPool::AddBubble()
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
        return false;
    }
    // Chained in address order, the last block leading to what was free before.
    for (uint32_t i = 0; i + 1 < m_BlocksPerBubble; ++i)
        *reinterpret_cast<void**>(bubble + i * m_BlockSize) = bubble + (i + 1) * m_BlockSize;
    *reinterpret_cast<void**>(bubble + (m_BlocksPerBubble - 1) * m_BlockSize) = m_FreeList;
    m_FreeList = bubble;
    return true;
}

bool FixedBlockPool::Reserve(uint32_t bytes)
{
    bool wasAllowed = m_GrowAllowed;
    m_GrowAllowed = true;
    uint32_t bubbleBytes = m_BlocksPerBubble * m_BlockSize;
    for (uint32_t added = 0; bytes / bubbleBytes >= added; ++added)
    {
        if (!AddBubble())
            break;
    }
    m_GrowAllowed = wasAllowed;
    return wasAllowed;
}

void FixedBlockPool::DeallocateAll()
{
    for (void* bubble : m_Bubbles)
        FreeWithLabel(bubble, m_BubbleLabel);
    m_Bubbles.clear();
    m_FreeList = nullptr;
}

bool RegisterFixedBlockPool(FixedBlockPool* pool)
{
    assert(pool != nullptr && GetAllocationManager().GetAllocator(kLabelPoolAlloc) != nullptr &&
           GetAllocationManager().GetAllocator(kLabelPoolAlloc)->Contains(pool));
    if (g_PoolList == nullptr)
        InitializeFixedBlockPoolList(nullptr);
    if (g_PoolList == nullptr)
        return false;
    FixedBlockPoolList& list = *g_PoolList;
    if (list.end == list.capacityEnd)
    {
        uint32_t count = uint32_t(list.end - list.begin);
        uint32_t capacity = uint32_t(list.capacityEnd - list.begin);
        uint32_t grown = capacity != 0 ? capacity * 2 : 1;
        void* storage = ReallocWithLabel(list.begin, grown * sizeof(FixedBlockPool*), kPoolListAlignment,
                                         kLabelPoolAlloc, 0, __FILE__, __LINE__);
        if (storage == nullptr)
            return false;
        list.begin = static_cast<FixedBlockPool**>(storage);
        list.end = list.begin + count;
        list.capacityEnd = list.begin + grown;
    }
    *list.end++ = pool;
    return true;
}

uint32_t GetRegisteredFixedBlockPoolCount()
{
    return g_PoolList != nullptr ? uint32_t(g_PoolList->end - g_PoolList->begin) : 0;
}

void InitializeFixedBlockPoolList(void*)
{
    if (g_PoolList != nullptr)
        return;
    g_PoolList = static_cast<FixedBlockPoolList*>(
        MallocWithLabel(sizeof(FixedBlockPoolList), kPoolListAlignment, kLabelPoolAlloc, 0, __FILE__, __LINE__));
    if (g_PoolList != nullptr)
        *g_PoolList = FixedBlockPoolList{nullptr, nullptr, nullptr};
}

void CleanupFixedBlockPoolList(void*)
{
    if (g_PoolList == nullptr)
        return;
    for (FixedBlockPool** pool = g_PoolList->begin; pool != g_PoolList->end; ++pool)
        VELTO_DELETE(*pool, kLabelPoolAlloc);
    FreeWithLabel(g_PoolList->begin, kLabelPoolAlloc);
    FreeWithLabel(g_PoolList, kLabelPoolAlloc);
    g_PoolList = nullptr;
}
