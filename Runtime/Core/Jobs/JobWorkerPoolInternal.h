#pragma once

// Inspection and adjustment of built job sets, for the job system's own tests: callers outside the jobs
// module schedule sets through JobWorkerPool and never look inside them.

#include "Runtime/Core/Jobs/JobWorkerPool.h"

#include <cstdint>

// The first and last job node of a built set; those of its own chain while pending.
JobNode* GetSetFirstJob(const JobSet* set);
JobNode* GetSetLastJob(const JobSet* set);
// Unfinished job nodes (the count without the queued flag, less 1 while a completion is due).
int32_t GetSetJobCount(const JobSet* set);
// Job nodes counted along the set's pending chain, plus 1 when it has a completion function.
int32_t CountSetChainJobs(const JobSet* set);
// Sets in a chain linked through their queue nodes, from first to the end of the chain.
int32_t CountChainedSets(const JobSet* first);
// Only for a set not yet scheduled or queued.
void SetSetCompletion(JobSet* set, JobFunction completion, void* userData);
void SetSetDependency(JobSet* set, JobSet* dependency, uint32_t dependencyTag);
