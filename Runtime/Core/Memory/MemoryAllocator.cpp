#include "Runtime/Core/Memory/MemoryAllocator.h"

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
