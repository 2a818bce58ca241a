#include "Runtime/Core/Memory/TempStackAllocator.h"

#include "Runtime/Core/Memory/AllocationManager.h"
#include "Runtime/Core/Memory/SystemMemory.h"

#include <algorithm>

namespace
{
inline uintptr_t AlignUp(uintptr_t value, uintptr_t alignment)
{
    return (value + alignment - 1) & ~(alignment - 1);
}

// The alignment the manager would pass on for this request.
inline int ManagerAlignment(int alignment)
{
    return ((alignment - 1) | 15) + 1;
}
} // namespace

TempStackAllocator::TempStackAllocator(size_t blockSize, MemoryLabel fallbackLabel, const char* name)
    : MemoryAllocator(name), m_FallbackLabel(fallbackLabel)
{
    m_Block = static_cast<char*>(SystemMemoryAllocate(blockSize));
    if (m_Block)
    {
        m_BlockSize = blockSize;
        VELTO_POISON_MEMORY(m_Block, m_BlockSize);
    }
    m_RequestedBlockSize = m_BlockSize;
    m_TotalReservedBytes = m_BlockSize;
    SetLimits();
}

TempStackAllocator::~TempStackAllocator()
{
    VELTO_UNPOISON_MEMORY(m_Block, m_BlockSize);
    SystemMemoryRelease(m_Block);
}

void TempStackAllocator::SetLimits()
{
    m_End = m_Block;
    m_Limit = m_Block + m_BlockSize;
    uintptr_t limit = reinterpret_cast<uintptr_t>(m_Limit);
    m_Limit16 = limit <= UINTPTR_MAX - 64 ? limit & ~uintptr_t(15) : 0;
}

MemoryAllocator* TempStackAllocator::FallbackAllocator() const
{
    return GetAllocationManager().GetAllocator(m_FallbackLabel);
}

void* TempStackAllocator::Allocate(size_t size, int alignment)
{
    // The bump relies on the size leaving headroom below 2^32; one larger than the block cannot fit.
    if (size <= m_BlockSize)
        if (void* p = AllocateInBlock(size, size_t(alignment)))
            return p;
    return FallbackAllocator()->Allocate(size, ManagerAlignment(alignment));
}

bool TempStackAllocator::TryDeallocate(void* p)
{
    // A block from outside the stack that the fallback does not hold either was freed under the wrong
    // label: it goes to its owner instead of being dropped.
    if (p != nullptr && !DeallocateInBlock(p) && !FallbackAllocator()->TryDeallocate(p))
        GetAllocationManager().DeallocateFromOwner(p);
    return true;
}

void TempStackAllocator::Deallocate(void* p)
{
    TryDeallocate(p);
}

bool TempStackAllocator::Contains(const void* p) const
{
    if (p == m_Top || (m_Top != nullptr && InBlock(p)))
        return true;
    return FallbackAllocator()->Contains(p);
}

size_t TempStackAllocator::GetPtrSize(const void* p) const
{
    if (InBlock(p))
        return SizeOf(p);
    return FallbackAllocator()->GetPtrSize(p);
}

void* TempStackAllocator::Reallocate(void* p, size_t size, int alignment)
{
    if (p == nullptr)
        return Allocate(size, alignment);
    if (!InBlock(p))
        return FallbackAllocator()->Reallocate(p, size, ManagerAlignment(alignment));

    char* bytes = static_cast<char*>(p);
    size_t oldSize = SizeOf(p);
    uintptr_t blockEnd = reinterpret_cast<uintptr_t>(m_Block) + m_BlockSize;
    uintptr_t topEnd = AlignUp(reinterpret_cast<uintptr_t>(EndOfTop()), uintptr_t(alignment));
    size_t available = topEnd < blockEnd ? size_t(blockEnd - topEnd) : 0;
    bool mustMove = (size > oldSize && bytes != m_Top) ||
                    (reinterpret_cast<uintptr_t>(p) & (uintptr_t(alignment) - 1)) != 0 ||
                    uint64_t(available) + oldSize <= size;
    if (!mustMove)
    {
        if (size > oldSize)
            VELTO_UNPOISON_MEMORY(bytes + oldSize, size - oldSize);
        else
            VELTO_POISON_MEMORY(bytes + size, oldSize - size);
        HeaderOf(p)->sizeAndFreed = uint32_t(size) << 1;
        if (bytes == m_Top)
            m_End = bytes + size;
        m_TotalAllocatedBytes += size - oldSize;
        m_PeakAllocatedBytes = std::max(m_PeakAllocatedBytes, m_TotalAllocatedBytes);
        return p;
    }

    return MoveToNewBlock(*this, p, oldSize, size, alignment);
}

void TempStackAllocator::ResizeBlock(size_t size)
{
    VELTO_UNPOISON_MEMORY(m_Block, m_BlockSize);
    char* resized = static_cast<char*>(SystemMemoryResize(m_Block, size));
    if (resized != nullptr)
    {
        m_Block = resized;
        m_BlockSize = size;
        m_TotalReservedBytes = size;
    }
    // A refused resize keeps the old block and size, and the request is dropped.
    m_RequestedBlockSize = m_BlockSize;
    SetLimits();
    VELTO_POISON_MEMORY(m_Block, m_BlockSize);
}

void TempStackAllocator::SetRequestedBlockSize(size_t size)
{
    m_RequestedBlockSize = size;
    if (m_Top == nullptr && size != m_BlockSize)
        ResizeBlock(size);
}

void TempStackAllocator::FrameMaintenance(bool)
{
    if (m_Top == nullptr && m_RequestedBlockSize != m_BlockSize)
        ResizeBlock(m_RequestedBlockSize);
}
