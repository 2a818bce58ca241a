#include "Runtime/Core/Memory/CombinedBlockAllocator.h"

#include "Runtime/Core/Logging/CoreLogSink.h"
#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Core/Memory/LabelledAllocation.h"

namespace
{
uint32_t RoundUp(uint32_t value, uint32_t alignment)
{
    return (value + alignment - 1) & ~(alignment - 1);
}

uint32_t CombineAlignment(uint32_t whole, uint32_t alignment)
{
    return ((whole - 1) | (alignment - 1)) + 1;
}
} // namespace

CombinedBlockAllocator& CombinedBlockAllocator::Add(void* where, int32_t parent, uint32_t elementSize, uint32_t count,
                                                    uint32_t alignment)
{
    if (m_EntryCount >= kMaxEntries)
    {
        CoreLogReportFormat(kLogModeError, __FILE__, __LINE__,
                            "CombinedBlockAllocator: more than %d sub-blocks; the block will not be made",
                            int(kMaxEntries));
        m_Refused = true;
        return *this;
    }
    uintptr_t offsetInParent = reinterpret_cast<uintptr_t>(where);
    if (parent != kNoParent &&
        (parent < 0 || parent >= m_EntryCount || offsetInParent + sizeof(void*) > m_Entries[parent].size))
    {
        CoreLogReportFormat(kLogModeError, __FILE__, __LINE__,
                            "CombinedBlockAllocator: sub-block %d has no earlier parent %d with room at offset %u",
                            int(m_EntryCount), int(parent), unsigned(offsetInParent));
        m_Refused = true;
        return *this;
    }
    Entry& entry = m_Entries[m_EntryCount++];
    entry.parent = parent;
    entry.size = elementSize * count;
    entry.offset = RoundUp(m_TotalSize, alignment);
    entry.where = offsetInParent;
    m_TotalSize = entry.offset + entry.size;
    m_Alignment = CombineAlignment(m_Alignment, alignment);
    return *this;
}

CombinedBlockAllocator& CombinedBlockAllocator::PadTo64()
{
    m_TotalSize = RoundUp(m_TotalSize, 64);
    m_Alignment = CombineAlignment(m_Alignment, 64);
    return *this;
}

void* CombinedBlockAllocator::Commit(MemoryLabel label)
{
    if (m_Refused)
        return nullptr;
    char* block = static_cast<char*>(MallocWithLabel(m_TotalSize, m_Alignment, label, 0, __FILE__, __LINE__));
    if (block == nullptr)
        return nullptr;
    for (int32_t i = 0; i < m_EntryCount; ++i)
    {
        const Entry& entry = m_Entries[i];
        void** where = entry.parent == kNoParent
                           ? reinterpret_cast<void**>(entry.where)
                           : reinterpret_cast<void**>(block + m_Entries[entry.parent].offset + entry.where);
        *where = block + entry.offset;
    }
    return block;
}
