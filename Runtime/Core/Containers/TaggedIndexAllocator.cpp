#include "Runtime/Core/Containers/TaggedIndexAllocator.h"

#include "Runtime/Core/Logging/CoreLogSink.h"
#include "Runtime/Core/Logging/LogMessage.h"

namespace
{
// Slot 0 is reserved: its index field points nowhere and its tag stays 0.
constexpr uint32_t kReservedSlot = TaggedIndexAllocator::kIndexMask;
} // namespace

TaggedIndexAllocator::TaggedIndexAllocator(MemoryLabel label, uint32_t indexLimit)
    : m_Slots(label), m_FreeHead(1), m_IndexLimit(indexLimit < kMaxIndex ? indexLimit : kMaxIndex)
{
    m_Slots.push_back(kReservedSlot);
}

TaggedIndexAllocator::~TaggedIndexAllocator()
{
    m_Slots.clear();
    m_FreeHead = 0xFFFFFFFF;
}

uint32_t TaggedIndexAllocator::AllocateHandle()
{
    if (m_Slots.empty() && !m_Slots.push_back(kReservedSlot))
        return 0;
    uint32_t count = m_Slots.size();
    if (m_FreeHead == count)
    {
        if (count > m_IndexLimit)
        {
            CoreLogReportFormat(kLogModeError, __FILE__, __LINE__, "TaggedIndexAllocator: all %u indices are in use",
                                unsigned(m_IndexLimit));
            return 0;
        }
        // The new slot leads to the end of the chain (the next count) with tag 0.
        if (!m_Slots.push_back(count + 1))
            return 0;
    }
    uint32_t index = m_FreeHead;
    uint32_t slot = m_Slots[index];
    m_FreeHead = slot & kIndexMask;
    uint32_t tag = ((slot >> kTagShift) + 1) & 0xFF;
    uint32_t handle = (tag << kTagShift) | index;
    m_Slots[index] = handle;
    return handle;
}

void TaggedIndexAllocator::Free(uint32_t index)
{
    if (index == 0 || index >= m_Slots.size() || (m_Slots[index] & kIndexMask) != index)
    {
        CoreLogReportFormat(kLogModeError, __FILE__, __LINE__, "TaggedIndexAllocator: index %u is not allocated",
                            unsigned(index));
        return;
    }
    Release(index);
}

void TaggedIndexAllocator::FreeAll()
{
    for (uint32_t index = 1; index < m_Slots.size(); ++index)
    {
        if ((m_Slots[index] & kIndexMask) == index)
            Release(index);
    }
}
