#include "Runtime/Rendering/CommandBuffers/CommandBufferEventLists.h"

#include <utility>

CommandBufferEventLists::CommandBufferEventLists(uint32_t eventCount) : m_EventCount(eventCount) {}

void CommandBufferEventLists::AddCommandBuffer(uint32_t event, CountedCommandBuffer& buffer, uint32_t mask)
{
    buffer.AddRef();
    // After the last entry of an event not above this one.
    uint32_t position = m_Entries.size();
    while (position > 0 && m_Entries[position - 1].event > event)
        --position;
    m_Entries.push_back(Entry{event, &buffer, mask});
    for (uint32_t i = m_Entries.size() - 1; i > position; --i)
        std::swap(m_Entries[i], m_Entries[i - 1]);
}

void CommandBufferEventLists::CopyFrom(const CommandBufferEventLists& other)
{
    if (&other == this)
        return;
    for (const Entry& entry : other.m_Entries)
        entry.buffer->AddRef();
    RemoveAll();
    m_Entries = other.m_Entries;
}

void CommandBufferEventLists::RemoveAll()
{
    for (const Entry& entry : m_Entries)
        entry.buffer->Release();
    m_Entries.clear();
}

uint32_t CommandBufferEventLists::GetCount(uint32_t event) const
{
    uint32_t count = 0;
    for (const Entry& entry : m_Entries)
        count += entry.event == event ? 1 : 0;
    return count;
}

const CommandBufferEventLists::Entry& CommandBufferEventLists::Find(uint32_t event, uint32_t index) const
{
    uint32_t seen = 0;
    for (const Entry& entry : m_Entries)
    {
        if (entry.event == event && seen++ == index)
            return entry;
    }
    static const Entry kNone{0, nullptr, 0};
    return kNone;
}
