#include "Runtime/Core/Jobs/JobSystem.h"

#include "Runtime/Core/Jobs/BackgroundWorkerPool.h"
#include "Runtime/Core/Memory/LabelledAllocation.h"
#include "Runtime/Core/Threads/ProcessorCount.h"

namespace
{
constexpr int32_t kMaxJobWorkers = 128;

JobWorkerPool* s_EnginePool = nullptr;

// The dependency set and tag a submission uses.
void ChooseDependency(const JobTicket& dependency, uint32_t flags, JobSet*& set, uint32_t& tag)
{
    if (dependency.set != nullptr)
    {
        set = dependency.set;
        tag = dependency.tag;
        return;
    }
    if ((flags & kJobFlagNoDefaultDependency) == 0)
    {
        const JobTicket fallback = s_EnginePool->GetDefaultTicket();
        set = fallback.set;
        tag = fallback.tag;
        return;
    }
    set = nullptr;
    tag = 0;
}

uint32_t StartMode(uint32_t flags)
{
    return flags & ~kJobFlagNoDefaultDependency;
}
} // namespace

void InitializeJobSystems()
{
    CreateJobSystem("Velto Job System", "Worker Thread", -1);
    CreateBackgroundWorkerPool();
}

void CleanupJobSystems()
{
    DestroyBackgroundWorkerPool();
    DestroyJobSystem();
}

int32_t ComputeJobWorkerCount(int32_t requested)
{
    int32_t count = requested == -1 ? GetProcessorCount() - 1 : requested;
    if (count <= 0)
        count = 1;
    return count > kMaxJobWorkers ? kMaxJobWorkers : count;
}

void CreateJobSystem(const char* name, const char* threadName, int32_t workerCount)
{
    if (s_EnginePool != nullptr)
        return;
    CreateJobFreeLists();
    s_EnginePool = VELTO_NEW_ALIGNED(JobWorkerPool, kLabelNewDelete, alignof(JobWorkerPool))(
        ComputeJobWorkerCount(workerCount), kJobWorkerTempAllocatorSize, -1, 0, name, threadName);
}

void DestroyJobSystem()
{
    if (s_EnginePool == nullptr)
        return;
    s_EnginePool->Shutdown();
    VELTO_DELETE(s_EnginePool, kLabelNewDelete);
    s_EnginePool = nullptr;
    DestroyJobFreeLists();
}

JobWorkerPool* GetJobWorkerPool()
{
    return s_EnginePool;
}

bool IsJobSystemCreated()
{
    return s_EnginePool != nullptr;
}

int32_t GetJobWorkerCount()
{
    return s_EnginePool != nullptr ? s_EnginePool->GetWorkerCount() : 0;
}

void SubmitJobAfter(JobTicket& ticket, JobFunction function, void* userData, const JobTicket& dependency,
                    uint32_t flags)
{
    WaitForJobTicket(ticket);
    if (s_EnginePool == nullptr)
    {
        WaitForJobTicketKeep(dependency);
        function(userData);
        return;
    }
    JobSet* set;
    uint32_t tag;
    ChooseDependency(dependency, flags, set, tag);
    ticket = s_EnginePool->SubmitJob(function, userData, set, tag, StartMode(flags));
}

void SubmitJob(JobTicket& ticket, JobFunction function, void* userData, uint32_t flags)
{
    SubmitJobAfter(ticket, function, userData, JobTicket(), flags);
}

void SubmitJobListAfter(JobTicket& ticket, const JobListEntry* jobs, int32_t count, const JobTicket& dependency,
                        uint32_t flags)
{
    if (count <= 0)
        return;
    WaitForJobTicket(ticket);
    if (s_EnginePool == nullptr)
    {
        WaitForJobTicketKeep(dependency);
        for (int32_t i = 0; i < count; ++i)
            jobs[i].function(jobs[i].userData);
        return;
    }
    JobSet* set;
    uint32_t tag;
    ChooseDependency(dependency, flags, set, tag);
    ticket = s_EnginePool->SubmitJobList(jobs, count, set, tag, StartMode(flags));
}

void SubmitJobList(JobTicket& ticket, const JobListEntry* jobs, int32_t count, uint32_t flags)
{
    SubmitJobListAfter(ticket, jobs, count, JobTicket(), flags);
}

void SubmitIndexedJobsAfter(JobTicket& ticket, IndexedJobFunction function, void* userData, int32_t count,
                            const JobTicket& dependency, JobFunction completion, uint32_t flags)
{
    WaitForJobTicket(ticket);
    if (count <= 0)
        return;
    if (s_EnginePool == nullptr)
    {
        WaitForJobTicketKeep(dependency);
        for (int32_t i = 0; i < count; ++i)
            function(userData, uint32_t(i));
        if (completion != nullptr)
            completion(userData);
        return;
    }
    JobSet* set;
    uint32_t tag;
    ChooseDependency(dependency, flags, set, tag);
    ticket = s_EnginePool->SubmitIndexedJobs(function, userData, count, completion, set, tag, StartMode(flags));
}

void SubmitIndexedJobs(JobTicket& ticket, IndexedJobFunction function, void* userData, int32_t count,
                       JobFunction completion, uint32_t flags)
{
    SubmitIndexedJobsAfter(ticket, function, userData, count, JobTicket(), completion, flags);
}

void WaitForJobTicket(JobTicket& ticket)
{
    WaitForJobTicketKeep(ticket);
    ResetJobTicket(ticket);
}

void WaitForJobTicketKeep(const JobTicket& ticket)
{
    // A tag word of 0 is a slot holding an unsubmitted ticket list, not a set.
    if (ticket.set == nullptr || ticket.tag == 0 || s_EnginePool == nullptr)
        return;
    s_EnginePool->WaitForSet(ticket.set, ticket.tag);
}

bool RunPendingJob()
{
    return s_EnginePool != nullptr && s_EnginePool->RunPendingJob();
}
