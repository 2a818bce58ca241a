#include "Runtime/Core/Threads/ReadWriteLock.h"

#include "Tests/Support/StderrLogSink.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <functional>
#include <pthread.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
// Waits (briefly sleeping) until the condition holds; false after a few seconds.
bool Eventually(const std::function<bool()>& condition)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

// Gives a sleeping thread time to (wrongly) wake before the test checks that it did not.
void Settle()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
}
} // namespace

TEST(ReadWriteLock, AWaitingWriterQueuesLaterReadersAndTheLastReaderWakesIt)
{
    ReadWriteLock lock;
    lock.ReadLock();
    lock.ReadLock();

    std::atomic<bool> writerIn{false};
    std::atomic<bool> releaseWriter{false};
    std::thread writer(
        [&]
        {
            lock.WriteLock();
            writerIn = true;
            while (!releaseWriter)
                std::this_thread::yield();
            lock.WriteUnlock();
        });
    ASSERT_TRUE(Eventually([&] { return lock.GetWriters() == 1; }));

    std::atomic<bool> readerIn{false};
    std::thread reader(
        [&]
        {
            lock.ReadLock();
            readerIn = true;
        });
    ASSERT_TRUE(Eventually([&] { return lock.GetWaitingReaders() == 1; }));
    EXPECT_EQ(lock.GetActiveReaders(), 2u);

    // A reader that is not the last one leaves without waking the writer.
    lock.ReadUnlock();
    Settle();
    EXPECT_FALSE(writerIn);
    lock.ReadUnlock();
    ASSERT_TRUE(Eventually([&] { return writerIn.load(); }));
    EXPECT_FALSE(readerIn);

    releaseWriter = true;
    writer.join();
    reader.join();
    EXPECT_TRUE(readerIn);
    EXPECT_EQ(lock.GetActiveReaders(), 1u);
    EXPECT_EQ(lock.GetWaitingReaders(), 0u);
    EXPECT_EQ(lock.GetWriters(), 0u);
    lock.ReadUnlock();
}

TEST(ReadWriteLock, TheLeavingWriterAdmitsEveryQueuedReaderAsOneBatch)
{
    ReadWriteLock lock;
    lock.WriteLock();

    std::atomic<int> admitted{0};
    std::atomic<bool> releaseReaders{false};
    std::vector<std::thread> readers;
    for (int i = 0; i < 3; ++i)
        readers.emplace_back(
            [&]
            {
                lock.ReadLock();
                ++admitted;
                while (!releaseReaders)
                    std::this_thread::yield();
                lock.ReadUnlock();
            });
    ASSERT_TRUE(Eventually([&] { return lock.GetWaitingReaders() == 3; }));
    EXPECT_EQ(admitted, 0);

    lock.WriteUnlock();
    EXPECT_EQ(lock.GetActiveReaders(), 3u);
    EXPECT_EQ(lock.GetWaitingReaders(), 0u);
    EXPECT_EQ(lock.GetWriters(), 0u);
    ASSERT_TRUE(Eventually([&] { return admitted == 3; }));

    releaseReaders = true;
    for (std::thread& reader : readers)
        reader.join();
    EXPECT_EQ(lock.GetActiveReaders(), 0u);
}

TEST(ReadWriteLock, ReadersLeavingBeforeAnyWriterLeaveNoPostBehind)
{
    // A stray post to the writer semaphore would let the next writer in beside the remaining reader.
    ReadWriteLock lock;
    for (int i = 0; i < 3; ++i)
        lock.ReadLock();
    lock.ReadUnlock();
    lock.ReadUnlock();

    std::atomic<bool> writerIn{false};
    std::thread writer(
        [&]
        {
            lock.WriteLock();
            writerIn = true;
            lock.WriteUnlock();
        });
    ASSERT_TRUE(Eventually([&] { return lock.GetWriters() == 1; }));
    Settle();
    EXPECT_FALSE(writerIn);
    lock.ReadUnlock();
    writer.join();
    EXPECT_TRUE(writerIn);
    EXPECT_EQ(lock.GetActiveReaders() + lock.GetWaitingReaders() + lock.GetWriters(), 0u);
}

// The loop that CheckUncontendedLockSyscalls.py traces: between the two getppid calls that mark it, the
// uncontended acquires and releases must make no system call at all.
TEST(ReadWriteLockUncontended, AcquiresAndReleasesBetweenTheMarkers)
{
    ReadWriteLock lock;
    syscall(SYS_getppid);
    for (int i = 0; i < 20000; ++i)
    {
        lock.ReadLock();
        lock.ReadLock();
        lock.ReadUnlock();
        lock.ReadUnlock();
        lock.WriteLock();
        lock.WriteUnlock();
    }
    syscall(SYS_getppid);
    EXPECT_EQ(lock.GetActiveReaders() + lock.GetWaitingReaders() + lock.GetWriters(), 0u);
}

TEST(ReadWriteLock, ASecondWriterSleepsUntilTheFirstLeaves)
{
    ReadWriteLock lock;
    lock.WriteLock();
    std::atomic<bool> secondIn{false};
    std::thread second(
        [&]
        {
            lock.WriteLock();
            secondIn = true;
            lock.WriteUnlock();
        });
    ASSERT_TRUE(Eventually([&] { return lock.GetWriters() == 2; }));
    Settle();
    EXPECT_FALSE(secondIn);
    lock.WriteUnlock();
    second.join();
    EXPECT_TRUE(secondIn);
    EXPECT_EQ(lock.GetWriters(), 0u);
}

namespace
{
std::atomic<int> s_SignalsSeen{0};
void CountSignal(int)
{
    ++s_SignalsSeen;
}
} // namespace

TEST(ReadWriteLock, AnInterruptedWaitKeepsTheRequest)
{
    struct sigaction action = {};
    struct sigaction previous = {};
    action.sa_handler = CountSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0; // no restart: the semaphore wait returns with EINTR
    ASSERT_EQ(sigaction(SIGUSR1, &action, &previous), 0);

    ReadWriteLock lock;
    lock.WriteLock();
    std::atomic<bool> readerIn{false};
    std::thread reader(
        [&]
        {
            lock.ReadLock();
            readerIn = true;
            lock.ReadUnlock();
        });
    ASSERT_TRUE(Eventually([&] { return lock.GetWaitingReaders() == 1; }));
    s_SignalsSeen = 0;
    pthread_kill(reader.native_handle(), SIGUSR1);
    ASSERT_TRUE(Eventually([&] { return s_SignalsSeen == 1; }));
    Settle();
    EXPECT_FALSE(readerIn);

    lock.WriteUnlock();
    reader.join();
    EXPECT_TRUE(readerIn);
    sigaction(SIGUSR1, &previous, nullptr);
}

TEST(ReadWriteLock, WritersAreAloneUnderMixedContention)
{
    ReadWriteLock lock;
    std::atomic<int> inside{0};
    std::atomic<bool> overlap{false};
    int64_t counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back(
            [&, t]
            {
                for (int i = 0; i < 2000; ++i)
                {
                    if ((i + t) % 4 == 0)
                    {
                        WriteLockScope hold(lock);
                        if (inside.fetch_add(1) != 0)
                            overlap = true;
                        ++counter;
                        inside.fetch_sub(1);
                    }
                    else
                    {
                        ReadLockScope hold(lock);
                        if (inside.load() != 0)
                            overlap = true;
                    }
                }
            });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_FALSE(overlap);
    EXPECT_EQ(counter, 2000);
    EXPECT_EQ(lock.GetActiveReaders() + lock.GetWaitingReaders() + lock.GetWriters(), 0u);
}

TEST(ReadWriteLockDeathTest, AReleaseWithoutAHoldEndsTheProcess)
{
    EXPECT_DEATH(
        {
            SetCoreLogSink(ReportToStderr);
            ReadWriteLock lock;
            lock.ReadUnlock();
        },
        "read unlock without a reader");
    EXPECT_DEATH(
        {
            SetCoreLogSink(ReportToStderr);
            ReadWriteLock lock;
            lock.WriteUnlock();
        },
        "write unlock without a writer");
}
