#include "Runtime/Core/Memory/MemoryAllocator.h"

#include <algorithm>
#include <cstring>

namespace
{
std::atomic<int32_t> g_NextAllocatorIdentifier{1};
}

MemoryAllocator::MemoryAllocator(const char* name)
    : m_Name(name), m_AllocatorIdentifier(g_NextAllocatorIdentifier.fetch_add(1, std::memory_order_relaxed))
{
}

bool MemoryAllocator::TryDeallocate(void* p)
{
    if (!Contains(p))
        return false;
    Deallocate(p);
    return true;
}

void MemoryAllocator::RegisterAllocationStats(size_t size, size_t overhead)
{
    ++m_NumAllocations;
    m_TotalAllocatedBytes += size;
    m_BookKeepingMemoryUsage += overhead;
    if (m_TotalAllocatedBytes > m_PeakAllocatedBytes)
        m_PeakAllocatedBytes = m_TotalAllocatedBytes;
}

void MemoryAllocator::RegisterDeallocationStats(size_t size, size_t overhead)
{
    --m_NumAllocations;
    m_TotalAllocatedBytes -= size;
    m_BookKeepingMemoryUsage -= overhead;
}

void* MemoryAllocator::MoveToNewBlock(MemoryAllocator& target, void* p, size_t oldSize, size_t size, int alignment)
{
    void* moved = target.Allocate(size, alignment);
    if (moved == nullptr)
        return nullptr;
    std::memcpy(moved, p, std::min(oldSize, size));
    Deallocate(p);
    return moved;
}
