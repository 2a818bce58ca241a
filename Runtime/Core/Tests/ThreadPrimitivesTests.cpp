#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Threads/SleepSeconds.h"
#include "Runtime/Core/Threads/ThreadIdentity.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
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
