#pragma once

// The engine's job system: one JobWorkerPool with a worker per processor less one (1 to 128), and the
// submission functions that work on it. Every submission first waits for the work still held in its out
// ticket, then stores the new set's ticket there. The dependency is the given ticket when it holds a
// set, else the pool's default dependency unless flags bit 1 (kJobFlagNoDefaultDependency) is set; the
// remaining flags are the start mode (kJobStartAtOnce, anything else queues the set). Without an
// engine pool the submitted work runs at once on the caller and the ticket is left empty.

#include "Runtime/Core/Jobs/JobWorkerPool.h"

// Starts the engine's pool, then the background workers; the cleanup stops them in reverse order.
void InitializeJobSystems();
void CleanupJobSystems();

// A worker count of -1 asks for the processor count less one; the count is then kept within 1..128.
int32_t ComputeJobWorkerCount(int32_t requested);
// The temporary allocator of each engine worker, in bytes.
constexpr uint32_t kJobWorkerTempAllocatorSize = 262144;
void CreateJobSystem(const char* name, const char* threadName, int32_t workerCount);
void DestroyJobSystem();
JobWorkerPool* GetJobWorkerPool();
bool IsJobSystemCreated();
// 0 while there is no engine pool.
int32_t GetJobWorkerCount();

void SubmitJob(JobTicket& ticket, JobFunction function, void* userData, uint32_t flags = 0);
void SubmitJobAfter(JobTicket& ticket, JobFunction function, void* userData, const JobTicket& dependency,
                    uint32_t flags = 0);
// A count of 0 returns at once, leaving the ticket as it was.
void SubmitJobList(JobTicket& ticket, const JobListEntry* jobs, int32_t count, uint32_t flags = 0);
void SubmitJobListAfter(JobTicket& ticket, const JobListEntry* jobs, int32_t count, const JobTicket& dependency,
                        uint32_t flags = 0);
// A count of 0 waits for the ticket's work and leaves it empty; the completion does not run.
void SubmitIndexedJobs(JobTicket& ticket, IndexedJobFunction function, void* userData, int32_t count,
                       JobFunction completion, uint32_t flags = 0);
void SubmitIndexedJobsAfter(JobTicket& ticket, IndexedJobFunction function, void* userData, int32_t count,
                            const JobTicket& dependency, JobFunction completion, uint32_t flags = 0);

// Waits (helping with other jobs meanwhile), then clears the ticket.
void WaitForJobTicket(JobTicket& ticket);
void WaitForJobTicketKeep(const JobTicket& ticket);
// Runs one ready or queued job of the engine's pool on the caller; false when there was none.
bool RunPendingJob();
