#include "Runtime/Core/Registries/SlotAllocator.h"

#include "Runtime/Core/Logging/CoreLogSink.h"
#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Core/Memory/LabelledAllocation.h"

#include <cstring>

namespace
{
constexpr size_t kStorageAlignment = 16;
constexpr int32_t kMaxCapacity = 0x40000000;

void SetBit(uint32_t* words, int32_t slot)
{
    words[slot / 32] |= 1u << (slot % 32);
}

bool ClearBit(uint32_t* words, int32_t slot)
{
    uint32_t mask = 1u << (slot % 32);
    bool wasSet = (words[slot / 32] & mask) != 0;
    words[slot / 32] &= ~mask;
    return wasSet;
}

// Removes the attachment whose member holds address by moving the last one into its place.
template <typename Attachment, typename Pointer>
bool RemoveAttachment(dynamic_array<Attachment>& attachments, Pointer Attachment::*member, Pointer address)
{
    for (uint32_t i = 0; i < attachments.size(); ++i)
    {
        if (attachments[i].*member == address)
        {
            attachments[i] = attachments[attachments.size() - 1];
            attachments.pop_back();
            return true;
        }
    }
    return false;
}
} // namespace

SlotAllocator::SlotAllocator()
    : m_FreeSlots(kLabelDynamicArray), m_BitSets(kLabelDynamicArray), m_ValueArrays(kLabelDynamicArray)
{
}

SlotAllocator::~SlotAllocator() = default;

void SlotAllocator::AttachBitSet(uint32_t** words, int32_t* counter, bool defaultBit)
{
    BitSetAttachment bitSet{words, counter != nullptr ? counter : &m_SharedCounter, defaultBit};
    *words = nullptr;
    *bitSet.counter = 0;
    if (m_Capacity > 0)
    {
        *words = static_cast<uint32_t*>(MallocWithLabel(WordCount(m_Capacity) * sizeof(uint32_t), kStorageAlignment,
                                                        kLabelDefault, 0, __FILE__, __LINE__));
        if (*words == nullptr)
            return;
        ResetBitSet(bitSet);
    }
    if (!m_BitSets.push_back(bitSet))
    {
        FreeWithLabel(*words, kLabelDefault);
        *words = nullptr;
    }
}

void SlotAllocator::AttachValueArray(uint32_t elementSize, void** data, const void* newSlotValue,
                                     const void* freedSlotValue)
{
    ValueArrayAttachment valueArray{elementSize, data, newSlotValue, freedSlotValue};
    *data = nullptr;
    if (m_Capacity > 0)
    {
        *data =
            MallocWithLabel(size_t(m_Capacity) * elementSize, kStorageAlignment, kLabelDefault, 0, __FILE__, __LINE__);
        if (*data == nullptr)
            return;
        ResetValueArray(valueArray);
    }
    if (!m_ValueArrays.push_back(valueArray))
    {
        FreeWithLabel(*data, kLabelDefault);
        *data = nullptr;
    }
}

void SlotAllocator::ResetBitSet(const BitSetAttachment& bitSet)
{
    uint32_t* words = *bitSet.words;
    std::memset(words, 0, WordCount(m_Capacity) * sizeof(uint32_t));
    if (!bitSet.defaultBit)
        return;
    for (int32_t slot = 0; slot < m_Count; ++slot)
        SetBit(words, slot);
    *bitSet.counter += m_Count;
    for (uint32_t freeSlot : m_FreeSlots)
    {
        if (ClearBit(words, int32_t(freeSlot)))
            --*bitSet.counter;
    }
}

void SlotAllocator::ResetValueArray(const ValueArrayAttachment& valueArray)
{
    char* data = static_cast<char*>(*valueArray.data);
    uint32_t size = valueArray.elementSize;
    for (int32_t slot = 0; slot < m_Count; ++slot)
        std::memcpy(data + size_t(slot) * size, valueArray.newSlotValue, size);
    for (uint32_t freeSlot : m_FreeSlots)
        std::memcpy(data + size_t(freeSlot) * size, valueArray.freedSlotValue, size);
}

void SlotAllocator::DetachBitSet(uint32_t** words)
{
    if (!RemoveAttachment(m_BitSets, &BitSetAttachment::words, words))
        return;
    FreeWithLabel(*words, kLabelDefault);
    *words = nullptr;
}

void SlotAllocator::DetachValueArray(void** data)
{
    if (!RemoveAttachment(m_ValueArrays, &ValueArrayAttachment::data, data))
        return;
    FreeWithLabel(*data, kLabelDefault);
    *data = nullptr;
}

bool SlotAllocator::Grow(int32_t capacity)
{
    uint32_t oldWords = WordCount(m_Capacity);
    uint32_t newWords = WordCount(capacity);
    for (const BitSetAttachment& bitSet : m_BitSets)
    {
        if (newWords == oldWords)
            break;
        void* grown = ReallocWithLabel(*bitSet.words, newWords * sizeof(uint32_t), kStorageAlignment, kLabelDefault, 0,
                                       __FILE__, __LINE__);
        if (grown == nullptr)
            return false;
        *bitSet.words = static_cast<uint32_t*>(grown);
        std::memset(*bitSet.words + oldWords, 0, (newWords - oldWords) * sizeof(uint32_t));
    }
    for (const ValueArrayAttachment& valueArray : m_ValueArrays)
    {
        void* grown = ReallocWithLabel(*valueArray.data, size_t(capacity) * valueArray.elementSize, kStorageAlignment,
                                       kLabelDefault, 0, __FILE__, __LINE__);
        if (grown == nullptr)
            return false;
        *valueArray.data = grown;
    }
    m_Capacity = capacity;
    return true;
}

int32_t SlotAllocator::AllocateSlot()
{
    int32_t slot;
    if (!m_FreeSlots.empty())
    {
        slot = int32_t(m_FreeSlots.back());
        m_FreeSlots.pop_back();
    }
    else
    {
        slot = m_Count;
        if (slot >= m_Capacity)
        {
            int32_t capacity = m_Capacity <= 0 ? 1 : m_Capacity * 2;
            if (m_Capacity >= kMaxCapacity || !Grow(capacity))
                return -1;
        }
        m_Count = slot + 1;
    }
    for (const BitSetAttachment& bitSet : m_BitSets)
    {
        if (bitSet.defaultBit)
        {
            SetBit(*bitSet.words, slot);
            ++*bitSet.counter;
        }
        else
        {
            ClearBit(*bitSet.words, slot);
        }
    }
    for (const ValueArrayAttachment& valueArray : m_ValueArrays)
    {
        std::memcpy(static_cast<char*>(*valueArray.data) + size_t(slot) * valueArray.elementSize,
                    valueArray.newSlotValue, valueArray.elementSize);
    }
    return slot;
}

void SlotAllocator::FreeSlot(int32_t index)
{
    if (!IsSlotIndexValid(index))
    {
        CoreLogReportFormat(kLogModeError, __FILE__, __LINE__,
                            "SlotAllocator::FreeSlot: slot %d is outside the %d slots handed out", int(index),
                            int(m_Count));
        return;
    }
    for (const BitSetAttachment& bitSet : m_BitSets)
    {
        if (ClearBit(*bitSet.words, index))
            --*bitSet.counter;
    }
    for (const ValueArrayAttachment& valueArray : m_ValueArrays)
    {
        std::memcpy(static_cast<char*>(*valueArray.data) + size_t(index) * valueArray.elementSize,
                    valueArray.freedSlotValue, valueArray.elementSize);
    }
    m_FreeSlots.push_back(uint32_t(index));
}

bool SlotAllocator::IsSlotInUse(int32_t index) const
{
    if (!IsSlotIndexValid(index))
        return false;
    for (uint32_t freeSlot : m_FreeSlots)
    {
        if (freeSlot == uint32_t(index))
            return false;
    }
    return true;
}

void SlotAllocator::SetAllBits(uint32_t* words, uint32_t wordCount)
{
    std::memset(words, 0xFF, wordCount * sizeof(uint32_t));
}

void* FindValueByKey(int32_t count, void* const* values, const uint32_t* keys, uint32_t key)
{
    for (int32_t i = 0; i < count; ++i)
    {
        if (keys[i] == key)
            return values[i];
    }
    return nullptr;
}
