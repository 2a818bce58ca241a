#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Threads/Semaphore.h"
#include "Runtime/Core/Threads/SleepSeconds.h"
#include "Runtime/Core/Threads/ThreadIdentity.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <ctime>
#include <limits>
#include <thread>

TEST(ThreadIdentity, TheStaticInitialiserRecordedTheMainThread)
{
    EXPECT_TRUE(pthread_equal(MainThreadId(), CurrentThreadId()));
    EXPECT_TRUE(IsMainThread());

    bool workerIsMain = true;
    ThreadId workerId = CurrentThreadId();
    std::thread worker(
        [&]
        {
            workerIsMain = IsMainThread();
            workerId = CurrentThreadId();
        });
    worker.join();
    EXPECT_FALSE(workerIsMain);
    EXPECT_FALSE(pthread_equal(workerId, MainThreadId()));

    // Recording again moves the role, and recording from the main thread brings it back.
    std::thread other([] { RecordMainThreadId(); });
    other.join();
    EXPECT_FALSE(IsMainThread());
    RecordMainThreadId();
    EXPECT_TRUE(IsMainThread());
}

TEST(Mutex, IsRecursiveAndIsLockedAnswersForOtherThreads)
{
    Mutex mutex;
    mutex.Lock();
    EXPECT_TRUE(mutex.TryLock());
    EXPECT_FALSE(mutex.IsLocked());
    mutex.Unlock();

    bool lockedSeenByOther = false;
    std::thread other([&] { lockedSeenByOther = mutex.IsLocked(); });
    other.join();
    EXPECT_TRUE(lockedSeenByOther);
    mutex.Unlock();

    std::thread free([&] { lockedSeenByOther = mutex.IsLocked(); });
    free.join();
    EXPECT_FALSE(lockedSeenByOther);
    mutex.WaitForUnlock();
}

TEST(SleepSeconds, TheHookReceivesDurationsAndNegativeOnesReturnAtOnce)
{
    static double received;
    SleepSecondsHook previous = SetSleepSecondsHook([](double seconds) { received = seconds; });
    SleepSeconds(0.15);
    EXPECT_DOUBLE_EQ(received, 0.15);
    SetSleepSecondsHook(previous);

    // Without a hook the caller really sleeps.

    auto start = std::chrono::steady_clock::now();
    SleepSeconds(-1.0);
    SleepSeconds(0.0);
    SleepSeconds(0.002);
    auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_GE(elapsed, std::chrono::milliseconds(2));
    EXPECT_LT(elapsed, std::chrono::seconds(1));
}

TEST(SleepSeconds, RequestsAreMicrosecondsAndUnsleepableDurationsReturnAtOnce)
{
    struct Case
    {
        double seconds;
        bool sleeps;
        long wholeSeconds;
        long nanoseconds;
    };
    const Case cases[] = {
        {1.5, true, 1, 500000000},  {0.0, true, 0, 0},
        {0.0000015, true, 0, 1000}, {-1.0, false, 0, 0},
        {-0.0000001, false, 0, 0},  {std::nan(""), false, 0, 0},
        {1e30, true, INT32_MAX, 0}, {std::numeric_limits<double>::infinity(), true, INT32_MAX, 0},
    };
    for (const Case& c : cases)
    {
        timespec request = {-7, -7};
        EXPECT_EQ(ComputeSleepRequest(c.seconds, request), c.sleeps) << c.seconds;
        if (!c.sleeps)
            continue;
        EXPECT_EQ(long(request.tv_sec), c.wholeSeconds) << c.seconds;
        EXPECT_EQ(request.tv_nsec, c.nanoseconds) << c.seconds;
    }
}

TEST(Semaphore, TryWaitTakesAPostOnlyWhenOneIsThere)
{
    Semaphore semaphore;
    EXPECT_FALSE(semaphore.TryWait());
    EXPECT_TRUE(semaphore.Post());
    EXPECT_TRUE(semaphore.Post());
    EXPECT_TRUE(semaphore.TryWait());
    EXPECT_TRUE(semaphore.TryWait());
    EXPECT_FALSE(semaphore.TryWait());
}

TEST(Semaphore, TimedWaitTakesAPostOrGivesUpAfterItsTime)
{
    Semaphore semaphore;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(semaphore.TimedWait(0.02));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(19)) << "it waited its time";
    EXPECT_FALSE(semaphore.TimedWait(0.0));
    EXPECT_FALSE(semaphore.TimedWait(-1.0));

    ASSERT_TRUE(semaphore.Post());
    EXPECT_TRUE(semaphore.TimedWait(0.0)) << "a post already there";
    // A post from another thread ends a long wait early.
    std::thread poster([&semaphore] { semaphore.Post(); });
    EXPECT_TRUE(semaphore.TimedWait(60.0));
    poster.join();
    EXPECT_FALSE(semaphore.TryWait()) << "each wait took one post";
}
