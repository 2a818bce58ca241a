#pragma once

// Small integer identifiers with an 8-bit tag each: a handle is tag << 24 | index. Freed indices are
// reused last-freed first, and each reuse moves the slot's tag on, so a stale copy of a freed handle
// no longer passes IsValid. Index 0 is never handed out, so a handle is never 0. A plain value with no
// locking: its owner guards it as it guards the table it indexes. Allocation and freeing take constant
// time; the only allocation is the slot array's growth by doubling.

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Memory/MemoryLabel.h"

#include <cstdint>

class TaggedIndexAllocator
{
public:
    static constexpr uint32_t kIndexMask = 0x00FFFFFF;
    static constexpr uint32_t kTagShift = 24;
    // The largest index: one more would not leave room for the end-of-chain mark in the low bits.
    static constexpr uint32_t kMaxIndex = kIndexMask - 1;

    // indexLimit lowers the largest index handed out (at most kMaxIndex).
    explicit TaggedIndexAllocator(MemoryLabel label, uint32_t indexLimit = kMaxIndex);
    ~TaggedIndexAllocator();
    TaggedIndexAllocator(const TaggedIndexAllocator&) = delete;
    TaggedIndexAllocator& operator=(const TaggedIndexAllocator&) = delete;

    // A fresh handle; 0, with an error, when no index is left or the slots cannot grow.
    uint32_t AllocateHandle();
    // The index of a fresh handle, without its tag (0 on failure).
    uint32_t Allocate() { return AllocateHandle() & kIndexMask; }
    // Frees the slot of the handle's index, whatever its tag.
    void FreeHandle(uint32_t handle) { Free(handle & kIndexMask); }
    // Frees an allocated slot; an index that is not allocated is refused with an error.
    void Free(uint32_t index);
    // Whether the handle is the current one of an allocated slot.
    bool IsValid(uint32_t handle) const
    {
        uint32_t index = handle & kIndexMask;
        return index < m_Slots.size() && m_Slots[index] == handle;
    }
    // Frees every allocated slot; tags stay, so earlier handles stay invalid.
    void FreeAll();

    uint32_t GetSlotCount() const { return m_Slots.size(); }
    uint32_t GetFreeHead() const { return m_FreeHead; }

private:
    void Release(uint32_t index)
    {
        m_Slots[index] = (m_Slots[index] & ~kIndexMask) | m_FreeHead;
        m_FreeHead = index;
    }

    dynamic_array<uint32_t> m_Slots;
    uint32_t m_FreeHead;
    uint32_t m_IndexLimit;
};
