// The job system beside oneTBB on the same machine and run: an indexed job over 10^4 to 10^6 light
// items split into ranges (against tbb::parallel_for), and one empty job submitted and waited for
// (against tbb::task_group), each over 1 to nproc - 1 workers (TBB gets an arena of the same number of
// threads, the waiting thread included). oneTBB takes its tasks from pools of its own over glibc's
// malloc; the little it takes from operator new (ours in this program) is its arena's and each thread's
// task pool's set-up, once, not per iteration.

#include "Runtime/Core/Benchmarks/BenchmarkMemorySetup.h"
#include "Runtime/Core/Jobs/JobRanges.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Tests/BenchmarkSupport/BenchmarkPairs.h"

#include <benchmark/benchmark.h>
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>
#include <tbb/task_group.h>

#include <thread>

namespace
{
void UseWorkers(int32_t workers)
{
    SetUpPlayerMemoryForBenchmarks();
    if (IsJobSystemCreated() && GetJobWorkerCount() == workers)
        return;
    DestroyJobSystem();
    CreateJobSystem("Benchmark Job System", "Worker Thread", workers);
}

struct RangeWork
{
    float* data;
    JobRange ranges[kMaxJobRanges];
};

void LightItems(float* data, int32_t start, int32_t count)
{
    for (int32_t i = start; i < start + count; ++i)
        data[i] = data[i] * 1.0001f + 0.5f;
}

void RunRange(void* user, uint32_t index)
{
    RangeWork* work = static_cast<RangeWork*>(user);
    LightItems(work->data, work->ranges[index].start, work->ranges[index].count);
}

void EmptyJob(void*) {}

void WorkerCounts(benchmark::internal::Benchmark* benchmark)
{
    const int maximum = int(std::thread::hardware_concurrency()) > 1 ? int(std::thread::hardware_concurrency()) - 1 : 1;
    for (int items : {10000, 100000, 1000000})
    {
        for (int workers = 1; workers <= maximum; workers *= 2)
            benchmark->Args({items, workers});
        if ((maximum & (maximum - 1)) != 0)
            benchmark->Args({items, maximum});
    }
}

void Velto_IndexedJobs(benchmark::State& state)
{
    UseWorkers(int32_t(state.range(1)));
    CLibraryVector<float> data(size_t(state.range(0)), 1.0f);
    RangeWork work{data.data(), {}};
    for (auto _ : state)
    {
        const int32_t count = SplitIntoJobRanges(work.ranges, int32_t(data.size()), 1024);
        JobTicket ticket;
        SubmitIndexedJobs(ticket, &RunRange, &work, count, nullptr);
        WaitForJobTicket(ticket);
    }
    benchmark::DoNotOptimize(data.data());
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(Velto_IndexedJobs)->Apply(WorkerCounts)->UseRealTime();

void Tbb_ParallelFor(benchmark::State& state)
{
    tbb::task_arena arena(int(state.range(1)) + 1);
    CLibraryVector<float> data(size_t(state.range(0)), 1.0f);
    for (auto _ : state)
    {
        arena.execute(
            [&]
            {
                tbb::parallel_for(tbb::blocked_range<int32_t>(0, int32_t(data.size()), 1024),
                                  [&](const tbb::blocked_range<int32_t>& range)
                                  { LightItems(data.data(), range.begin(), range.end() - range.begin()); });
            });
    }
    benchmark::DoNotOptimize(data.data());
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(Tbb_ParallelFor)->Apply(WorkerCounts)->UseRealTime();

void SubmitCounts(benchmark::internal::Benchmark* benchmark)
{
    const int maximum = int(std::thread::hardware_concurrency()) > 1 ? int(std::thread::hardware_concurrency()) - 1 : 1;
    for (int workers = 1; workers <= maximum; workers *= 2)
        benchmark->Arg(workers);
    if ((maximum & (maximum - 1)) != 0)
        benchmark->Arg(maximum);
}

void Velto_EmptyJobSubmitAndWait(benchmark::State& state)
{
    UseWorkers(int32_t(state.range(0)));
    for (auto _ : state)
    {
        JobTicket ticket;
        SubmitJob(ticket, &EmptyJob, nullptr);
        WaitForJobTicket(ticket);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(Velto_EmptyJobSubmitAndWait)->Apply(SubmitCounts)->UseRealTime();

void Tbb_EmptyTaskGroupRunAndWait(benchmark::State& state)
{
    tbb::task_arena arena(int(state.range(0)) + 1);
    arena.execute(
        [&]
        {
            tbb::task_group group;
            for (auto _ : state)
            {
                group.run([] {});
                group.wait();
            }
        });
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(Tbb_EmptyTaskGroupRunAndWait)->Apply(SubmitCounts)->UseRealTime();
} // namespace

VELTO_BENCHMARK_PAIR("Velto_IndexedJobs", "Tbb_ParallelFor");
VELTO_BENCHMARK_PAIR("Velto_EmptyJobSubmitAndWait", "Tbb_EmptyTaskGroupRunAndWait");
