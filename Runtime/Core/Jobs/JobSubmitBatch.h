#pragma once

// Collects job sets for the engine's pool and hands them over in one step. Until a flush the sets sit in
// no queue; a thread that waits on one of their tickets starts and runs the set itself. A batch belongs
// to one thread at a time. Needs the engine's job system.

#include "Runtime/Core/Jobs/JobWorkerPool.h"

class JobSubmitBatch
{
public:
    // Flags bit 1 drops the engine pool's default dependency. A maximum of -1 never flushes on its own;
    // -2 becomes the engine pool's worker count (at least 1).
    explicit JobSubmitBatch(uint32_t flags = 0, int32_t maximum = -1);
    ~JobSubmitBatch() { Flush(); }
    JobSubmitBatch(const JobSubmitBatch&) = delete;
    JobSubmitBatch& operator=(const JobSubmitBatch&) = delete;

    // Each waits for the work still held in the out ticket first; an empty dependency ticket takes the
    // batch's default dependency.
    void SubmitJobAfter(JobTicket& ticket, JobFunction function, void* userData,
                        const JobTicket& dependency = JobTicket());
    void SubmitIndexedJobsAfter(JobTicket& ticket, IndexedJobFunction function, void* userData, int32_t count,
                                JobFunction completion, const JobTicket& dependency = JobTicket());
    // Records a set built with JobWorkerPool::CreateChained... (its previous set being this batch's last).
    void AddSet(JobTicket& ticket, JobSet* set, int32_t jobCount);
    void Flush();

    JobSet* GetLastSet() const { return m_Last; }
    int32_t GetCount() const { return m_Count; }

private:
    void ChooseDependency(const JobTicket& dependency, JobSet*& set, uint32_t& tag) const;

    JobSet* m_First = nullptr;
    JobSet* m_Last = nullptr;
    JobTicket m_DefaultDependency;
    int32_t m_Maximum;
    int32_t m_Count = 0;
};

// Turns count tickets into one: with one ticket, or all equal, the out ticket becomes the first ticket
// and nothing is allocated; otherwise a job submitted through the batch waits for all of them.
void CombineJobDependencies(JobTicket& ticket, JobSubmitBatch& batch, const JobTicket* tickets, int32_t count);

// A ticket list collects the tickets of sets added one by one and submits one job that waits for them.
// Until submission the slot's first word points at the list (its tag word is 0, which no set ticket
// has); afterwards the slot is an ordinary ticket.
void BeginTicketList(JobTicket& slot, int32_t capacity);
// An addition past the capacity is reported and waited for at once.
void AddIndexedJobsToTicketList(JobTicket& slot, IndexedJobFunction function, void* userData, int32_t count,
                                const JobTicket& dependency, JobFunction completion, uint32_t flags = 0);
// A list without entries completes at once and leaves the slot empty.
void SubmitTicketList(JobTicket& slot, uint32_t flags = 0);
