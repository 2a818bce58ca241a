#pragma once

// Command buffers attached to the events of a light or a camera: per event, the buffers in the order
// they were added and a 32-bit mask for each. The lists hold one reference on every buffer they keep.
// The command buffers themselves come with the material and command-buffer library; until then only
// their counted base exists here, so every list stays empty in the player.

#include "Runtime/Core/Containers/DynamicArray.h"

#include <atomic>
#include <cstdint>

// The counted base of a command buffer; the last release deletes it.
class CountedCommandBuffer
{
public:
    CountedCommandBuffer() = default;
    CountedCommandBuffer(const CountedCommandBuffer&) = delete;
    CountedCommandBuffer& operator=(const CountedCommandBuffer&) = delete;

    void AddRef() { m_Count.fetch_add(1, std::memory_order_relaxed); }
    void Release()
    {
        if (m_Count.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete this;
    }
    int32_t GetRefCount() const { return m_Count.load(std::memory_order_relaxed); }

protected:
    virtual ~CountedCommandBuffer() = default;

private:
    std::atomic<int32_t> m_Count{1};
};

class CommandBufferEventLists
{
public:
    explicit CommandBufferEventLists(uint32_t eventCount);
    ~CommandBufferEventLists() { RemoveAll(); }
    CommandBufferEventLists(const CommandBufferEventLists&) = delete;
    CommandBufferEventLists& operator=(const CommandBufferEventLists&) = delete;

    uint32_t GetEventCount() const { return m_EventCount; }
    // The event number is the caller's to check.
    void AddCommandBuffer(uint32_t event, CountedCommandBuffer& buffer, uint32_t mask);
    // Replaces every list by a copy of other's, one reference more on each buffer.
    void CopyFrom(const CommandBufferEventLists& other);
    // Releases every buffer of every event; the lists end empty.
    void RemoveAll();

    uint32_t GetCount(uint32_t event) const;
    // The index-th buffer of the event, in the order added, and its mask.
    CountedCommandBuffer* GetBuffer(uint32_t event, uint32_t index) const { return Find(event, index).buffer; }
    uint32_t GetMask(uint32_t event, uint32_t index) const { return Find(event, index).mask; }

private:
    // All events in one array, grouped by event number and in order of addition within an event: a
    // light's lists are empty nearly always, and then cost one empty array.
    struct Entry
    {
        uint32_t event;
        CountedCommandBuffer* buffer;
        uint32_t mask;
    };
    const Entry& Find(uint32_t event, uint32_t index) const;

    dynamic_array<Entry> m_Entries{kLabelDynamicArray};
    uint32_t m_EventCount;
};
