#include "Runtime/Core/Jobs/JobRanges.h"

#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Logging/CoreLogSink.h"
#include "Runtime/Core/Logging/LogMessage.h"

namespace
{
int32_t AtLeastOne(int32_t value)
{
    return value > 0 ? value : 1;
}

// items >= 0 and per >= 1. Rounding up by the remainder, not by adding per - 1 first, which overflows for
// counts near 2^31.
int32_t DivideRoundingUp(int32_t items, int32_t per)
{
    return items / per + (items % per != 0 ? 1 : 0);
}

int32_t Smaller(int32_t a, int32_t b)
{
    return a < b ? a : b;
}

// min(ceil(items / minimum), 16, 2w + 2)
int32_t JobsForWorkers(int32_t itemCount, int32_t minimumItemsPerJob, int32_t workers)
{
    if (itemCount <= 0)
        return 0;
    const int32_t jobs = Smaller(DivideRoundingUp(itemCount, AtLeastOne(minimumItemsPerJob)), kMaxJobRanges);
    // 2w + 2 in 64 bits: a caller-given worker count may be large enough to overflow it.
    const int64_t workerBound = 2 * int64_t(workers) + 2;
    return workerBound < jobs ? int32_t(workerBound) : jobs;
}
} // namespace

int32_t ComputeJobCount(int32_t itemCount, int32_t minimumItemsPerJob)
{
    const int32_t workers = GetJobWorkerCount();
    return workers == 0 ? 1 : JobsForWorkers(itemCount, minimumItemsPerJob, workers);
}

int32_t ComputeWorkerJobCount(int32_t itemCount, int32_t minimumItemsPerJob)
{
    const int32_t workers = GetJobWorkerCount();
    int32_t jobs = 1;
    if (workers > 0)
        jobs = JobsForWorkers(itemCount, minimumItemsPerJob, workers);
    if (jobs <= 0)
        jobs = 1;
    return Smaller(jobs, workers);
}

int32_t ComputeJobCountForWorkers(int32_t itemCount, int32_t minimumItemsPerJob, int32_t workerCount)
{
    return workerCount == 0 ? 1 : JobsForWorkers(itemCount, minimumItemsPerJob, workerCount);
}

int32_t SplitIntoJobRanges(JobRange* ranges, int32_t itemCount, int32_t minimumItemsPerJob)
{
    const int32_t workers = GetJobWorkerCount();
    const int32_t jobs = workers == 0 ? 1 : JobsForWorkers(itemCount, minimumItemsPerJob, workers);
    return SplitIntoFixedRanges(ranges, itemCount, jobs);
}

int32_t SplitIntoFixedRanges(JobRange* ranges, int32_t itemCount, int32_t jobCount)
{
    if (itemCount <= 0)
        return 0;
    const int32_t perRange = DivideRoundingUp(itemCount, AtLeastOne(jobCount));
    const int32_t total = int32_t((uint32_t(itemCount) + uint32_t(perRange) - 1) / uint32_t(perRange));
    for (int32_t i = 0; i < total; ++i)
    {
        ranges[i].start = i * perRange;
        ranges[i].count = i + 1 < total ? perRange : itemCount - (total - 1) * perRange;
        ranges[i].total = total;
    }
    return total;
}

BlockRangeResult AppendBlockRanges(BlockRangeState& state, int32_t itemCount, dynamic_array<JobRange>& ranges,
                                   dynamic_array<int32_t>& owners)
{
    BlockRangeResult result{int32_t(ranges.size()), 0};
    if (state.blockCapacity == 0)
    {
        CoreLogReport("Block ranges need a block capacity of at least one item", kLogModeError, __FILE__, __LINE__);
        return result;
    }
    int32_t taken = 0;
    while (taken < itemCount)
    {
        if (state.usedInBlock >= state.blockCapacity)
        {
            ++state.blockIndex;
            state.blocks[state.blockIndex] = BlockRangeEntry{int32_t(ranges.size()), 0, 0};
            state.usedInBlock = 0;
        }
        const uint32_t room = state.blockCapacity - state.usedInBlock;
        const uint32_t left = uint32_t(itemCount - taken);
        const int32_t count = int32_t(left < room ? left : room);
        ranges.push_back(JobRange{taken, count, 0});
        owners.push_back(state.ownerId);
        ++state.blocks[state.blockIndex].rangeCount;
        state.usedInBlock += uint32_t(count);
        taken += count;
        ++result.rangeCount;
    }
    ++state.ownerId;
    return result;
}

int32_t GetBlockRangeEnd(const BlockRangeEntry* blocks, int32_t blockCount)
{
    for (int32_t i = blockCount - 1; i >= 0; --i)
    {
        if (blocks[i].rangeCount > 0)
            return blocks[i].firstRange + blocks[i].rangeCount;
    }
    return 0;
}

int32_t TakeLastBlockRange(BlockRangeEntry* blocks, int32_t blockCount, int32_t stopIndex)
{
    for (int32_t i = blockCount - 1; i > stopIndex; --i)
    {
        const int32_t count = blocks[i].rangeCount;
        if (count > 0)
        {
            blocks[i].rangeCount = count - 1;
            return blocks[i].firstRange + count - 1;
        }
    }
    return -1;
}
