#pragma once

// One thread's stack of short-lived memory: a single block used last in, first out, without any lock.
// Each allocation is preceded by an 8-byte header (the previous top and the size shifted left by one,
// bit 0 set once freed). Freeing out of order only marks the allocation; its space comes back when
// everything above it has gone. What the block cannot hold goes to the allocator of the fallback label.

#include "Runtime/Core/Memory/MemoryAllocator.h"
#include "Runtime/Core/Memory/MemoryLabel.h"

#include <cstdint>

class TempStackAllocator : public MemoryAllocator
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
    // Applies a requested block size once the stack is empty.
    void FrameMaintenance(bool cleanup) override;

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
    bool InBlock(const void* p) const;
    char* EndOfTop() const;
    MemoryAllocator* FallbackAllocator() const;
    void ResizeBlock(size_t size);

    char* m_Block = nullptr;
    size_t m_BlockSize = 0;
    size_t m_RequestedBlockSize = 0;
    MemoryLabel m_FallbackLabel;
    char* m_Top = nullptr;
};
