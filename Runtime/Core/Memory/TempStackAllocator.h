#pragma once

// One thread's stack of short-lived memory: a single block used last in, first out, without any lock.
// Each allocation is preceded by an 8-byte header (the previous top and the size shifted left by one,
// bit 0 set once freed). Freeing out of order only marks the allocation; its space comes back when
// everything above it has gone. What the block cannot hold goes to the allocator of the fallback label.

#include "Runtime/Core/Memory/MemoryAllocator.h"
#include "Runtime/Core/Memory/MemoryLabel.h"
#include "Runtime/Core/Memory/MemoryPoisoning.h"

#include <cstdint>

class TempStackAllocator final : public MemoryAllocator
{
public:
    // The block is obtained at once; without it every request goes to the fallback label.
    TempStackAllocator(size_t blockSize, MemoryLabel fallbackLabel, const char* name);
    ~TempStackAllocator() override;

    void* Allocate(size_t size, int alignment) override;
    void* Reallocate(void* p, size_t size, int alignment) override;
    void Deallocate(void* p) override;
    bool TryDeallocate(void* p) override;
    bool Contains(const void* p) const override;
    size_t GetPtrSize(const void* p) const override;
    // Each allocation in the block carries one header, so the count gives the bookkeeping at once and
    // the fast paths need not keep it.
    size_t GetBookKeepingMemorySize() const override { return size_t(m_NumAllocations) * sizeof(Header); }
    // Applies a requested block size once the stack is empty.
    void FrameMaintenance(bool cleanup) override;

    // The common cases, inline for the allocation manager's fast path: a bump in the block (null when
    // the block cannot hold the request), and a free of a block inside it (false for any other).
    void* AllocateInBlock(size_t size, size_t alignment);
    bool DeallocateInBlock(void* p);
    // The bump at alignment 16, which every smaller alignment is rounded to: for a size of 1 to
    // 2^32 - 65,553 it serves exactly the requests AllocateInBlock (size, 16) serves, with one test.
    void* AllocateInBlock16(size_t size);

    // Resizes the block at once when the stack is empty, else at the first maintenance that finds it
    // empty. A resize the system refuses keeps the old block.
    void SetRequestedBlockSize(size_t size);

    size_t GetBlockSize() const { return m_BlockSize; }
    size_t GetRequestedBlockSize() const { return m_RequestedBlockSize; }
    MemoryLabel GetFallbackLabel() const { return m_FallbackLabel; }
    const char* GetBlockStart() const { return m_Block; }
    // The most recent allocation not yet reclaimed; null when the stack is empty.
    const void* GetTop() const { return m_Top; }

private:
    struct Header
    {
        char* previousTop;
        uint32_t sizeAndFreed;
    };
    static_assert(sizeof(Header) == 8, "the stack header is two 32-bit words");

    static Header* HeaderOf(const void* p)
    {
        return reinterpret_cast<Header*>(const_cast<char*>(static_cast<const char*>(p)) - sizeof(Header));
    }
    static size_t SizeOf(const void* p) { return HeaderOf(p)->sizeAndFreed >> 1; }
    // One unsigned comparison: addresses below the block wrap to large differences; without a block the
    // size is 0 and nothing is inside.
    bool InBlock(const void* p) const { return uintptr_t(p) - uintptr_t(m_Block) < m_BlockSize; }
    char* EndOfTop() const { return m_Top ? m_Top + SizeOf(m_Top) : m_Block; }
    void* Push(char* p, size_t size);
    void SetLimits();
    MemoryAllocator* FallbackAllocator() const;
    void ResizeBlock(size_t size);

    char* m_Block = nullptr;
    size_t m_BlockSize = 0;
    size_t m_RequestedBlockSize = 0;
    MemoryLabel m_FallbackLabel;
    char* m_Top = nullptr;
    // EndOfTop, kept up to date so that the bump need not read the top's header.
    char* m_End = nullptr;
    // The block's end, kept so that the bump need not add it up.
    char* m_Limit = nullptr;
    // The block's end rounded down to 16 (0 for a block within 64 bytes of the top of the address
    // space, whose sums could wrap): an allocation at alignment 16 fits exactly when it ends there
    // or before.
    uintptr_t m_Limit16 = 0;
};

// Writes the header of the allocation at p and counts it.
inline void* TempStackAllocator::Push(char* p, size_t size)
{
    VELTO_UNPOISON_MEMORY(p - sizeof(Header), sizeof(Header) + size);
    Header* header = HeaderOf(p);
    header->previousTop = m_Top;
    header->sizeAndFreed = uint32_t(size) << 1;
    m_Top = p;
    m_End = p + size;
    ++m_NumAllocations;
    size_t total = m_TotalAllocatedBytes + size;
    m_TotalAllocatedBytes = total;
    if (total > m_PeakAllocatedBytes)
        m_PeakAllocatedBytes = total;
    return p;
}

inline void* TempStackAllocator::AllocateInBlock16(size_t size)
{
    // The start is the end rounded up to 16 and the caller's pointer 16 past it. The block needs
    // room for the size rounded up to 16 from that pointer, which, as the pointer and the rounded
    // limit are multiples of 16, is the size itself. Neither sum wraps: the end lies 64 bytes below
    // the top of the address space or the limit is 0, and the size leaves far more headroom than
    // that below 2^32 (a wrapped sum is also caught).
    uintptr_t p = (reinterpret_cast<uintptr_t>(m_End) + 31) & ~uintptr_t(15);
    uintptr_t end;
    if (__builtin_add_overflow(p, size, &end) || end > m_Limit16) [[unlikely]]
        return nullptr;
    return Push(reinterpret_cast<char*>(p), size);
}

inline void* TempStackAllocator::AllocateInBlock(size_t size, size_t alignment)
{
    uintptr_t a = alignment;
    uintptr_t limit = reinterpret_cast<uintptr_t>(m_Limit);
    uintptr_t end = reinterpret_cast<uintptr_t>(m_End);
    uintptr_t start = (end + a - 1) & ~(a - 1);
    uintptr_t headerSpace = (sizeof(Header) + a - 1) & ~(a - 1);
    // Compared piecewise so that no sum can wrap: every caller leaves 65,537 bytes of headroom above
    // size + alignment (or keeps size within the block), so up to that alignment the rounded need
    // cannot wrap and three comparisons suffice (the common case, with the alignment known here). A
    // larger alignment is also held to the block, whose end it could otherwise wrap past.
    if (a > 65536 && (a > m_BlockSize || size > m_BlockSize))
        return nullptr;
    if (start < end || start > limit || ((size + headerSpace + a - 1) & ~(a - 1)) > limit - start)
        return nullptr;

    return Push(reinterpret_cast<char*>(start + headerSpace), size);
}

inline bool TempStackAllocator::DeallocateInBlock(void* p)
{
    if (!InBlock(p))
        return false;
    Header* header = HeaderOf(p);
    size_t size = header->sizeAndFreed >> 1;
    --m_NumAllocations;
    m_TotalAllocatedBytes -= size;
    if (__builtin_expect(p != m_Top, 0))
    {
        // Only marked: its space comes back when everything above it has gone. The top needs no
        // mark, as its header goes with it.
        header->sizeAndFreed |= 1;
        VELTO_POISON_MEMORY(p, size);
        return true;
    }
    char* oldEnd = static_cast<char*>(p) + size;
    // Pops p and every freed allocation below it; the new top is live (or the stack empty).
    char* top = header->previousTop;
    uint32_t topWord = 0;
    while (top != nullptr && ((topWord = HeaderOf(top)->sizeAndFreed) & 1) != 0)
        top = HeaderOf(top)->previousTop;
    char* reclaimed = top != nullptr ? top + (topWord >> 1) : m_Block;
    m_Top = top;
    m_End = reclaimed;
    VELTO_POISON_MEMORY(reclaimed, size_t(oldEnd - reclaimed));
    return true;
}
