#include "Runtime/Core/Jobs/JobSubmitBatch.h"

#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Logging/CoreLogSink.h"
#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Core/Memory/LabelledAllocation.h"

#include <cstring>

JobSubmitBatch::JobSubmitBatch(uint32_t flags, int32_t maximum) : m_Maximum(maximum)
{
    JobWorkerPool* pool = GetJobWorkerPool();
    if ((flags & kJobFlagNoDefaultDependency) == 0 && pool != nullptr)
        m_DefaultDependency = pool->GetDefaultTicket();
    if (m_Maximum == -2)
    {
        const int32_t workers = GetJobWorkerCount();
        m_Maximum = workers > 0 ? workers : 1;
    }
}

void JobSubmitBatch::ChooseDependency(const JobTicket& dependency, JobSet*& set, uint32_t& tag) const
{
    const JobTicket& chosen = dependency.set != nullptr ? dependency : m_DefaultDependency;
    set = chosen.set;
    tag = chosen.tag;
}

void JobSubmitBatch::SubmitJobAfter(JobTicket& ticket, JobFunction function, void* userData,
                                    const JobTicket& dependency)
{
    // Without an engine pool the global call runs the job here, after its dependency.
    if (GetJobWorkerPool() == nullptr)
        return ::SubmitJobAfter(ticket, function, userData, dependency, 0);
    WaitForJobTicket(ticket);
    JobSet* set;
    uint32_t tag;
    ChooseDependency(dependency, set, tag);
    AddSet(ticket, GetJobWorkerPool()->CreateChainedJobSet(function, userData, set, tag, m_Last), 1);
}

void JobSubmitBatch::SubmitIndexedJobsAfter(JobTicket& ticket, IndexedJobFunction function, void* userData,
                                            int32_t count, JobFunction completion, const JobTicket& dependency)
{
    if (GetJobWorkerPool() == nullptr)
        return ::SubmitIndexedJobsAfter(ticket, function, userData, count, dependency, completion, 0);
    WaitForJobTicket(ticket);
    if (count <= 0)
        return;
    JobSet* set;
    uint32_t tag;
    ChooseDependency(dependency, set, tag);
    AddSet(ticket,
           GetJobWorkerPool()->CreateChainedIndexedJobSet(function, userData, count, completion, set, tag, m_Last),
           count);
}

void JobSubmitBatch::AddSet(JobTicket& ticket, JobSet* set, int32_t jobCount)
{
    // A set that could not be built has already run its work on this thread.
    if (set == nullptr)
        return;
    if (m_First == nullptr)
        m_First = set;
    m_Last = set;
    ticket = JobWorkerPool::TicketForPendingSet(set);
    m_Count += jobCount;
    if (m_Maximum != -1 && m_Count >= m_Maximum && m_Count > 0)
        Flush();
}

void JobSubmitBatch::Flush()
{
    if (m_First != nullptr && m_Count > 0)
        GetJobWorkerPool()->EnqueueSetChain(m_First, m_Last);
    m_First = nullptr;
    m_Last = nullptr;
    m_Count = 0;
}

namespace
{
struct CombinedDependencies
{
    JobTicket* tickets;
    int32_t count;
};

void WaitForCombinedDependencies(void* userData)
{
    CombinedDependencies* block = static_cast<CombinedDependencies*>(userData);
    for (int32_t i = 0; i < block->count; ++i)
    {
        if (block->tickets[i].HoldsWork())
            WaitForJobTicket(block->tickets[i]);
    }
    FreeWithLabel(block, kLabelTempJobAlloc);
}

struct alignas(16) TicketList
{
    int32_t capacity;
    int32_t count;
    int32_t submitted;
    JobTicket entries[1];
};

TicketList* ListInSlot(const JobTicket& slot)
{
    return slot.set != nullptr && slot.tag == 0 ? reinterpret_cast<TicketList*>(slot.set) : nullptr;
}

void WaitForTicketListJob(void* userData)
{
    TicketList* list = static_cast<TicketList*>(userData);
    for (int32_t i = 0; i < list->count; ++i)
        WaitForJobTicketKeep(list->entries[i]);
    FreeWithLabel(list, kLabelTempJobAlloc);
}
} // namespace

void CombineJobDependencies(JobTicket& ticket, JobSubmitBatch& batch, const JobTicket* tickets, int32_t count)
{
    if (count <= 0)
        return;
    bool allEqual = true;
    for (int32_t i = 1; i < count && allEqual; ++i)
        allEqual = tickets[i] == tickets[0];
    if (allEqual)
    {
        ticket = tickets[0];
        return;
    }
    const size_t rest = size_t(count - 1);
    CombinedDependencies* block = static_cast<CombinedDependencies*>(MallocWithLabel(
        sizeof(CombinedDependencies) + rest * sizeof(JobTicket), 16, kLabelTempJobAlloc, 0, __FILE__, __LINE__));
    if (block == nullptr)
    {
        // Without the block the combination cannot wait later: wait for everything now.
        for (int32_t i = 0; i < count; ++i)
            WaitForJobTicketKeep(tickets[i]);
        ResetJobTicket(ticket);
        return;
    }
    block->tickets = reinterpret_cast<JobTicket*>(block + 1);
    block->count = int32_t(rest);
    std::memcpy(block->tickets, tickets + 1, rest * sizeof(JobTicket));
    batch.SubmitJobAfter(ticket, &WaitForCombinedDependencies, block, tickets[0]);
}

void BeginTicketList(JobTicket& slot, int32_t capacity)
{
    WaitForJobTicket(slot);
    if (capacity <= 0)
        return;
    TicketList* list = static_cast<TicketList*>(MallocWithLabel(
        sizeof(TicketList) + size_t(capacity - 1) * sizeof(JobTicket), 16, kLabelTempJobAlloc, 0, __FILE__, __LINE__));
    if (list == nullptr)
        return;
    list->capacity = capacity;
    list->count = 0;
    list->submitted = 0;
    slot.set = reinterpret_cast<JobSet*>(list);
    slot.tag = 0;
}

void AddIndexedJobsToTicketList(JobTicket& slot, IndexedJobFunction function, void* userData, int32_t count,
                                const JobTicket& dependency, JobFunction completion, uint32_t flags)
{
    JobTicket added;
    SubmitIndexedJobsAfter(added, function, userData, count, dependency, completion, flags);
    TicketList* list = ListInSlot(slot);
    if (list != nullptr && list->count < list->capacity)
    {
        list->entries[list->count++] = added;
        return;
    }
    CoreLogReportFormat(kLogModeError, __FILE__, __LINE__,
                        "Ticket list is full (capacity %d): waiting for the added jobs at once",
                        list != nullptr ? list->capacity : 0);
    WaitForJobTicket(added);
}

void SubmitTicketList(JobTicket& slot, uint32_t flags)
{
    TicketList* list = ListInSlot(slot);
    if (list == nullptr)
        return;
    ResetJobTicket(slot);
    list->submitted = 1;
    if (list->count == 0)
    {
        FreeWithLabel(list, kLabelTempJobAlloc);
        return;
    }
    SubmitJobAfter(slot, &WaitForTicketListJob, list, list->entries[0], flags);
}
