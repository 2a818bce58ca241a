#include "Runtime/Core/Memory/AllocationManager.h"
#include "Runtime/Core/Memory/LabelledAllocation.h"
#include "Runtime/Core/Memory/TempStackAllocator.h"
#include "Runtime/Core/Memory/ThreadLocalAllocator.h"
#include "Runtime/Core/Text/FormatString.h"
#include "Runtime/Core/Threads/CountedMutex.h"
#include "Runtime/Core/Threads/PlatformThreadHooks.h"
#include "Runtime/Core/Threads/Semaphore.h"
#include "Runtime/Core/Threads/SleepSeconds.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Tests/Support/CoreLogCapture.h"

#include <gtest/gtest.h>

#include <sched.h>

#include <atomic>
#include <cerrno>
#include <thread>

namespace
{
// Polls briefly: emulated threads may take a while to be scheduled.
template <typename Condition>
bool WaitUntil(Condition condition)
{
    for (int i = 0; i < 2000 && !condition(); ++i)
        SleepSeconds(0.001);
    return condition();
}

void* ReturnAtOnce(void*)
{
    return nullptr;
}
} // namespace

TEST(Thread, AnEntryThatReturnsAtOnceEndsRunningAndJoinClearsTheHandleOnce)
{
    CoreLogCapture capture;
    Thread thread;
    EXPECT_FALSE(thread.IsRunning());
    thread.Join(false); // never started: nothing happens
    ASSERT_TRUE(thread.Start(&ReturnAtOnce, nullptr));
    EXPECT_NE(thread.GetPlatformHandle(), pthread_t(0));
    EXPECT_TRUE(WaitUntil([&] { return !thread.IsRunning(); }));
    thread.Join(false);
    EXPECT_EQ(thread.GetPlatformHandle(), pthread_t(0));
    thread.Join(false);
    EXPECT_EQ(thread.GetPlatformHandle(), pthread_t(0));
    EXPECT_TRUE(capture.Lines().empty());
}

TEST(Thread, JoinWithStopRequestEndsAPollingEntry)
{
    Thread thread;
    auto poll = [](void* data) -> void*
    {
        Thread* self = static_cast<Thread*>(data);
        while (!self->IsQuitRequested())
            SleepSeconds(0.001);
        return nullptr;
    };
    ASSERT_TRUE(thread.Start(poll, &thread, 128 * 1024));
    EXPECT_TRUE(thread.IsRunning());
    thread.Join(true);
    EXPECT_TRUE(thread.IsQuitRequested());
    EXPECT_FALSE(thread.IsRunning());

    // A new start clears the request.
    thread.Start(&ReturnAtOnce, nullptr);
    EXPECT_FALSE(thread.IsQuitRequested());
    thread.Join();
}

TEST(Thread, JoiningItselfIsReportedWithTheNameAndThePlatformError)
{
    struct Context
    {
        Thread thread;
        pthread_t self = 0;
        std::atomic<bool> done{false};
    } context;
    auto joinSelf = [](void* data) -> void*
    {
        Context* context = static_cast<Context*>(data);
        context->self = pthread_self();
        context->thread.Join(false);
        context->done.store(true);
        return nullptr;
    };

    CoreLogCapture capture;
    context.thread.SetName("Selfish");
    ASSERT_TRUE(context.thread.Start(joinSelf, &context));
    ASSERT_TRUE(WaitUntil([&] { return context.done.load(); }));
    EXPECT_EQ(context.thread.GetPlatformHandle(), pthread_t(0));
    // The handle was cleared, so the thread is reaped here.
    pthread_join(context.self, nullptr);

    auto lines = capture.Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].text, "***Thread 'Selfish' tried to join itself!***");
    EXPECT_EQ(lines[1].text, FormatString("Error joining threads: %d", EDEADLK).c_str());
    EXPECT_EQ(lines[0].mode, 1u);
}

TEST(Thread, AThreadTheSystemRefusesIsReportedAndNotLeftRunning)
{
    CoreLogCapture capture;
    Thread thread;
    thread.SetName("Huge");
    // No 32-bit process can map a stack of 3.5 GB.
    EXPECT_FALSE(thread.Start(&ReturnAtOnce, nullptr, 0xE0000000u));
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_EQ(thread.GetPlatformHandle(), pthread_t(0));
    EXPECT_EQ(capture.Count("Failed to start thread 'Huge'"), 1u);
    thread.Join(); // nothing to join
    EXPECT_EQ(capture.Lines().size(), 1u);
}

TEST(Thread, TemporaryAllocationsComeFromTheThreadsOwnStack)
{
    struct Result
    {
        size_t blockSize = 0;
        bool fromOwnStack = false;
        bool fromMainStack = true;
    } result;
    static TempStackAllocator* s_MainStack;
    s_MainStack = GetAllocationManager().GetTempThreadAllocator()->GetThreadAllocator();
    ASSERT_NE(s_MainStack, nullptr);

    auto allocate = [](void* data) -> void*
    {
        Result* result = static_cast<Result*>(data);
        TempStackAllocator* stack = GetAllocationManager().GetTempThreadAllocator()->GetThreadAllocator();
        void* p = MallocWithLabel(200, 16, kLabelTempAlloc);
        result->blockSize = stack ? stack->GetBlockSize() : 0;
        result->fromOwnStack = stack && stack->Contains(p);
        result->fromMainStack = s_MainStack->Contains(p);
        FreeWithLabel(p, kLabelTempAlloc);
        return nullptr;
    };
    Thread thread;
    thread.SetTempAllocatorSize(32768);
    ASSERT_TRUE(thread.Start(allocate, &result));
    thread.Join();
    EXPECT_EQ(result.blockSize, 32768u);
    EXPECT_TRUE(result.fromOwnStack);
    EXPECT_FALSE(result.fromMainStack);
}

TEST(Thread, PrioritiesMapOntoThePolicyRange)
{
    struct Case
    {
        int32_t priority;
        int32_t expected;
    };
    // A range of -10 to 20 around a normal value of 0; below normal truncates toward zero.
    const Case cases[] = {{0, -10}, {1, -5}, {2, 0}, {3, -10}, {4, 20}, {-1, -10}, {7, -10}};
    for (const Case& c : cases)
        EXPECT_EQ(ComputeSchedulingPriority(c.priority, -10, 20, 0), c.expected) << c.priority;
    EXPECT_EQ(ComputeSchedulingPriority(1, -9, 20, 0), -5);

    // A running thread takes the change at once; under the default policy every target is 0.
    Thread thread;
    auto poll = [](void* data) -> void*
    {
        while (!static_cast<Thread*>(data)->IsQuitRequested())
            SleepSeconds(0.001);
        return nullptr;
    };
    thread.SetPriority(Thread::kLowestPriority);
    ASSERT_TRUE(thread.Start(poll, &thread));
    thread.SetPriority(3);
    EXPECT_EQ(thread.GetPriority(), 3);
    int policy = 0;
    sched_param parameter = {};
    ASSERT_EQ(pthread_getschedparam(thread.GetPlatformHandle(), &policy, &parameter), 0);
    EXPECT_EQ(parameter.sched_priority, sched_get_priority_min(policy));
    thread.Join(true);
}

namespace
{
struct AffinitySeen
{
    cpu_set_t set;
    bool read = false;
};

void* ReadOwnAffinity(void* user)
{
    AffinitySeen* seen = static_cast<AffinitySeen*>(user);
    seen->read = sched_getaffinity(0, sizeof(seen->set), &seen->set) == 0;
    return nullptr;
}
} // namespace

TEST(PlatformThreadHooks, QueriesGiveTheirFixedAnswersAndAProcessorMaskChangesNothing)
{
    struct Query
    {
        const char* name;
        bool (*ask)();
    };
    const Query queries[] = {
        {"ProcessorMasksTakeEffect", &ProcessorMasksTakeEffect},
        {"ThreadsCanBeSuspended", &ThreadsCanBeSuspended},
        {"ProcessorsDifferInKind", &ProcessorsDifferInKind},
        {"ThreadProfilerIsCapturing", &ThreadProfilerIsCapturing},
        {"MainThreadIsBoundToOneProcessor", &MainThreadIsBoundToOneProcessor},
    };
    for (const Query& query : queries)
        EXPECT_FALSE(query.ask()) << query.name;
    EXPECT_EQ(CurrentThreadProcessorSeconds(), 0.0);

    // The profiler hooks are callable anywhere and do nothing.
    BeginThreadProfilerSample("Sample");
    EndThreadProfilerSample();

    // A thread started with the mask of processor 0 alone still may run wherever its starter may.
    cpu_set_t starter;
    ASSERT_EQ(sched_getaffinity(0, sizeof(starter), &starter), 0);
    AffinitySeen seen;
    Thread thread;
    ASSERT_TRUE(thread.Start(&ReadOwnAffinity, &seen, 0, 1));
    thread.Join(false);
    EXPECT_EQ(thread.GetProcessorMask(), 1);
    ASSERT_TRUE(seen.read);
    EXPECT_TRUE(CPU_EQUAL(&seen.set, &starter));
}

namespace
{
void* ReadOwnSystemName(void* out)
{
    pthread_getname_np(pthread_self(), static_cast<char*>(out), 16);
    return nullptr;
}
} // namespace

TEST(PlatformThreadHooks, ThreadsNameTheirSystemThreadWithTheFirstFifteenBytes)
{
    EXPECT_TRUE(ThreadNamesReachTheSystem());
    struct Case
    {
        const char* name;
        const char* system;
    };
    const Case cases[] = {{"VeltoGfxDeviceWorker", "VeltoGfxDeviceW"}, {"Short", "Short"}};
    for (const Case& c : cases)
    {
        char seen[16] = {};
        Thread thread;
        thread.SetName(c.name);
        ASSERT_TRUE(thread.Start(&ReadOwnSystemName, seen, 0, -1));
        thread.Join(false);
        EXPECT_STREQ(seen, c.system);
        EXPECT_STREQ(thread.GetName(), c.name); // reports keep the full name
    }
    // Naming the calling thread directly, and null leaving it unchanged.
    char before[16] = {};
    pthread_getname_np(pthread_self(), before, sizeof(before));
    SetCurrentThreadName(nullptr);
    char after[16] = {};
    pthread_getname_np(pthread_self(), after, sizeof(after));
    EXPECT_STREQ(after, before);
}

TEST(Semaphore, PairsHandOverCountsBetweenThreads)
{
    Semaphore request;
    Semaphore reply;
    SemaphorePair worker(&request, &reply);
    SemaphorePair client(&reply, &request);
    std::atomic<int> handled{0};
    std::thread other(
        [&]
        {
            worker.WaitN(3);
            handled.store(3);
            worker.PostN(2);
            worker.Wait();
            handled.store(4);
            worker.Post();
        });
    client.PostN(3);
    client.WaitN(2);
    EXPECT_EQ(handled.load(), 3);
    client.Post();
    client.Wait();
    EXPECT_EQ(handled.load(), 4);
    other.join();
    client.PostN(0);
    client.WaitN(-1); // does nothing, so it cannot block
}

TEST(Semaphore, FailuresAreReportedAsErrorsWithTheSystemText)
{
    CoreLogCapture capture;
    ReportSemaphoreFailure("wait on", EINVAL, 56);
    auto lines = capture.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, "Failed to wait on a semaphore (Invalid argument)\n");
    EXPECT_EQ(lines[0].mode, 1u);
}

TEST(CountedMutex, IsAZeroedCounterBesideARecursiveMutex)
{
    CountedMutex* counted = CreateCountedMutex();
    ASSERT_NE(counted, nullptr);
    EXPECT_EQ(counted->count, 0u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(counted) % 16, 0u);
    counted->mutex.Lock();
    counted->mutex.Lock();
    ++counted->count;
    counted->mutex.Unlock();
    counted->mutex.Unlock();
    DestroyCountedMutex(counted);
    DestroyCountedMutex(nullptr);
}
