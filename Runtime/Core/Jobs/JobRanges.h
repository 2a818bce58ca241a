#pragma once

// How many jobs a range of items gets on the engine's workers, how the range is cut, and block ranges,
// which pack the ranges of several item lists into fixed-capacity blocks that workers can steal from.
// 0 items give 0 ranges; a minimum per job or a job count of 0 counts as 1.

#include "Runtime/Core/Containers/DynamicArray.h"

#include <cstdint>

struct JobRange
{
    int32_t start;
    int32_t count;
    int32_t total;
};
static_assert(sizeof(JobRange) == 12);

// The most ranges any split writes.
constexpr int32_t kMaxJobRanges = 16;

int32_t ComputeJobCount(int32_t itemCount, int32_t minimumItemsPerJob);
int32_t ComputeWorkerJobCount(int32_t itemCount, int32_t minimumItemsPerJob);
int32_t ComputeJobCountForWorkers(int32_t itemCount, int32_t minimumItemsPerJob, int32_t workerCount);
// ranges holds at least kMaxJobRanges entries; returns the number written.
int32_t SplitIntoJobRanges(JobRange* ranges, int32_t itemCount, int32_t minimumItemsPerJob);
int32_t SplitIntoFixedRanges(JobRange* ranges, int32_t itemCount, int32_t jobCount);

struct BlockRangeEntry
{
    int32_t firstRange;
    int32_t rangeCount;
    int32_t unused;
};
static_assert(sizeof(BlockRangeEntry) == 12);

// Caller-owned; one thread at a time.
struct BlockRangeState
{
    int32_t blockIndex = -1;
    // Starts full so that the first range opens block 0.
    uint32_t usedInBlock = UINT32_MAX;
    int32_t ownerId = 0;
    BlockRangeEntry* blocks = nullptr;
    uint32_t blockCapacity = 0;
};

struct BlockRangeResult
{
    int32_t firstRange;
    int32_t rangeCount;
};

// Appends the ranges of one list of itemCount items and the state's owner id per range, then advances
// the owner id. A block capacity of 0 is reported and appends nothing.
BlockRangeResult AppendBlockRanges(BlockRangeState& state, int32_t itemCount, dynamic_array<JobRange>& ranges,
                                   dynamic_array<int32_t>& owners);
// The end of the ranges of the last block that has any; 0 when none has.
int32_t GetBlockRangeEnd(const BlockRangeEntry* blocks, int32_t blockCount);
// Takes the last range of the last block above stopIndex that has one; -1 when none.
int32_t TakeLastBlockRange(BlockRangeEntry* blocks, int32_t blockCount, int32_t stopIndex);
