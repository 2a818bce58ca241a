// The lock-free stack and queue under 4-thread contention beside tbb::concurrent_queue: every thread
// takes a node and gives it back (pop then push, dequeue then enqueue) over a shared pool of nodes. Only
// nodes moved count as items: a take can come back empty while another thread holds a node (a queue's
// producer between its two steps), and such a take moves nothing.

#include "Runtime/Core/Benchmarks/BenchmarkMemorySetup.h"
#include "Runtime/Core/Threads/LockFreeQueue.h"
#include "Runtime/Core/Threads/LockFreeStack.h"
#include "Tests/BenchmarkSupport/BenchmarkPairs.h"

#include <benchmark/benchmark.h>
#include <tbb/concurrent_queue.h>

namespace
{
constexpr int kNodes = 256;
constexpr int kOperationsPerIteration = 256;

struct StackNode
{
    LockFreeLink link;
    int value;
};

LockFreeStack s_Stack;
StackNode s_StackNodes[kNodes];
LockFreeQueue* s_Queue = nullptr;
LockFreeQueueNode s_QueueNodes[kNodes];
tbb::concurrent_queue<void*> s_TbbQueue;

void Velto_StackPopPush(benchmark::State& state)
{
    if (state.thread_index() == 0)
    {
        s_Stack.Initialize();
        for (StackNode& node : s_StackNodes)
            s_Stack.Push(&node.link);
    }
    int64_t moved = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < kOperationsPerIteration; ++i)
        {
            if (LockFreeLink* node = s_Stack.Pop())
            {
                s_Stack.Push(node);
                ++moved;
            }
        }
    }
    state.SetItemsProcessed(moved);
}
BENCHMARK(Velto_StackPopPush)->Threads(4)->UseRealTime();

void Velto_QueueDequeueEnqueue(benchmark::State& state)
{
    if (state.thread_index() == 0)
    {
        SetUpPlayerMemoryForBenchmarks();
        if (s_Queue == nullptr)
        {
            s_Queue = CreateLockFreeQueue(kLabelThread);
            for (LockFreeQueueNode& node : s_QueueNodes)
                s_Queue->Enqueue(&node);
        }
    }
    int64_t moved = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < kOperationsPerIteration; ++i)
        {
            if (LockFreeQueueNode* node = s_Queue->Dequeue())
            {
                s_Queue->Enqueue(node);
                ++moved;
            }
        }
    }
    state.SetItemsProcessed(moved);
}
BENCHMARK(Velto_QueueDequeueEnqueue)->Threads(4)->UseRealTime();

void Tbb_ConcurrentQueuePopPush(benchmark::State& state)
{
    if (state.thread_index() == 0 && s_TbbQueue.empty())
    {
        for (StackNode& node : s_StackNodes)
            s_TbbQueue.push(&node);
    }
    int64_t moved = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < kOperationsPerIteration; ++i)
        {
            void* node = nullptr;
            if (s_TbbQueue.try_pop(node))
            {
                s_TbbQueue.push(node);
                ++moved;
            }
        }
    }
    state.SetItemsProcessed(moved);
}
BENCHMARK(Tbb_ConcurrentQueuePopPush)->Threads(4)->UseRealTime();
} // namespace

VELTO_BENCHMARK_PAIR("Velto_StackPopPush", "Tbb_ConcurrentQueuePopPush");
VELTO_BENCHMARK_PAIR("Velto_QueueDequeueEnqueue", "Tbb_ConcurrentQueuePopPush");
