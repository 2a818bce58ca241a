#pragma once

// Hands out small integer slots, reuses freed ones last-freed first, and keeps every attached per-slot
// array sized to its capacity: bit sets (with or without a counter of set bits) and value arrays of a
// fixed element size, laid out as separate dense arrays. The owner declares SlotBitSet,
// CountedSlotBitSet and SlotValueArray members, which attach in their constructors and detach in
// their destructors. Not thread-safe.

#include "Runtime/Core/Containers/DynamicArray.h"

#include <cstdint>

class SlotAllocator
{
public:
    SlotAllocator();
    ~SlotAllocator();
    SlotAllocator(const SlotAllocator&) = delete;
    SlotAllocator& operator=(const SlotAllocator&) = delete;

    // words receives the storage (null until there is capacity); counter (the shared one when null)
    // is set to 0 and follows the bits that slot allocation sets and clears. Attached after slots
    // exist, the set gets storage for them at once: their bits take the default.
    void AttachBitSet(uint32_t** words, int32_t* counter, bool defaultBit);
    // data receives capacity * elementSize bytes; the two values (elementSize bytes each, kept by
    // address) are written into a slot when it is allocated and when it is freed.
    void AttachValueArray(uint32_t elementSize, void** data, const void* newSlotValue, const void* freedSlotValue);
    // Frees the storage and sets the pointer to null; an address that is not attached does nothing.
    void DetachBitSet(uint32_t** words);
    void DetachValueArray(void** data);

    // A free slot, growing every attached array when none is left; -1 (with nothing changed) when the
    // memory cannot be had.
    int32_t AllocateSlot();
    // Resets the slot's bits and values and puts it on the free stack; an index outside the slots
    // handed out is refused with an error.
    void FreeSlot(int32_t index);

    bool IsSlotIndexValid(int32_t index) const { return index >= 0 && index < m_Count; }
    bool IsSlotInUse(int32_t index) const;

    int32_t GetCapacity() const { return m_Capacity; }
    int32_t GetCount() const { return m_Count; }

    static uint32_t WordCount(int32_t capacity) { return (uint32_t(capacity) + 31) / 32; }
    static void SetAllBits(uint32_t* words, uint32_t wordCount);

private:
    struct BitSetAttachment
    {
        uint32_t** words;
        int32_t* counter;
        bool defaultBit;
    };
    struct ValueArrayAttachment
    {
        uint32_t elementSize;
        void** data;
        const void* newSlotValue;
        const void* freedSlotValue;
    };

    bool Grow(int32_t capacity);
    void ResetBitSet(const BitSetAttachment& bitSet);
    void ResetValueArray(const ValueArrayAttachment& valueArray);

    int32_t m_Capacity = 0;
    int32_t m_Count = 0;
    int32_t m_SharedCounter = 0;
    dynamic_array<uint32_t> m_FreeSlots;
    dynamic_array<BitSetAttachment> m_BitSets;
    dynamic_array<ValueArrayAttachment> m_ValueArrays;
};

// A per-slot bit without a count of its own.
class SlotBitSet
{
public:
    SlotBitSet(SlotAllocator& allocator, bool defaultBit) : m_Allocator(allocator)
    {
        allocator.AttachBitSet(&m_Words, nullptr, defaultBit);
    }
    ~SlotBitSet() { m_Allocator.DetachBitSet(&m_Words); }
    SlotBitSet(const SlotBitSet&) = delete;
    SlotBitSet& operator=(const SlotBitSet&) = delete;

    bool Test(int32_t slot) const { return (m_Words[slot / 32] >> (slot % 32)) & 1u; }
    void Set(int32_t slot) { m_Words[slot / 32] |= 1u << (slot % 32); }
    void Clear(int32_t slot) { m_Words[slot / 32] &= ~(1u << (slot % 32)); }
    const uint32_t* Words() const { return m_Words; }

protected:
    SlotBitSet(SlotAllocator& allocator, int32_t* counter, bool defaultBit) : m_Allocator(allocator)
    {
        allocator.AttachBitSet(&m_Words, counter, defaultBit);
    }

    SlotAllocator& m_Allocator;
    uint32_t* m_Words = nullptr;
};

namespace detail
{
// Constructed before the bit set attaches, so the attachment may reset the count.
struct SlotBitCounter
{
    int32_t m_SetCount = 0;
};
} // namespace detail

// A per-slot bit with a count of the slots whose bit is set.
class CountedSlotBitSet : private detail::SlotBitCounter, public SlotBitSet
{
public:
    CountedSlotBitSet(SlotAllocator& allocator, bool defaultBit) : SlotBitSet(allocator, &m_SetCount, defaultBit) {}

    void Set(int32_t slot)
    {
        if (!Test(slot))
            ++m_SetCount;
        SlotBitSet::Set(slot);
    }
    void Clear(int32_t slot)
    {
        if (Test(slot))
            --m_SetCount;
        SlotBitSet::Clear(slot);
    }
    int32_t GetSetCount() const { return m_SetCount; }
};

// A per-slot value of a plain type, set to newSlotValue when a slot is allocated and to freedSlotValue
// when it is freed.
template <typename T>
class SlotValueArray
{
public:
    SlotValueArray(SlotAllocator& allocator, const T& newSlotValue, const T& freedSlotValue)
        : m_Allocator(allocator), m_NewSlotValue(newSlotValue), m_FreedSlotValue(freedSlotValue)
    {
        allocator.AttachValueArray(sizeof(T), reinterpret_cast<void**>(&m_Data), &m_NewSlotValue, &m_FreedSlotValue);
    }
    ~SlotValueArray() { m_Allocator.DetachValueArray(reinterpret_cast<void**>(&m_Data)); }
    SlotValueArray(const SlotValueArray&) = delete;
    SlotValueArray& operator=(const SlotValueArray&) = delete;

    T& operator[](int32_t slot) { return m_Data[slot]; }
    const T& operator[](int32_t slot) const { return m_Data[slot]; }

private:
    SlotAllocator& m_Allocator;
    T* m_Data = nullptr;
    T m_NewSlotValue;
    T m_FreedSlotValue;
};

// The value whose key equals key among count parallel entries (the first match), or null.
void* FindValueByKey(int32_t count, void* const* values, const uint32_t* keys, uint32_t key);
