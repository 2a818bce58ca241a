#include "Runtime/Core/Threads/ReadWriteSpinLock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

TEST(ReadWriteSpinLock, TheWordCountsReadersAndMarksAWriter)
{
    ReadWriteSpinLock lock;
    EXPECT_EQ(lock.GetState(), 0);
    lock.ReadLock();
    lock.ReadLock();
    EXPECT_EQ(lock.GetState(), 2);
    lock.ReadUnlock();
    lock.ReadUnlock();
    EXPECT_EQ(lock.GetState(), 0);
    {
        WriteSpinLockScope write(lock);
        EXPECT_EQ(lock.GetState(), ReadWriteSpinLock::kWriterHolds);
        EXPECT_EQ(ReadWriteSpinLock::kWriterHolds, -15);
    }
    EXPECT_EQ(lock.GetState(), 0);
    {
        ReadSpinLockScope read(lock);
        EXPECT_EQ(lock.GetState(), 1);
    }
    EXPECT_EQ(lock.GetState(), 0);
}

TEST(ReadWriteSpinLock, ReadersEnterPastAWaitingWriterWhichGetsInOnceTheyLeave)
{
    ReadWriteSpinLock lock;
    lock.ReadLock();
    std::atomic<bool> writerStarted{false};
    std::atomic<bool> writerIn{false};
    std::thread writer(
        [&]
        {
            writerStarted = true;
            lock.WriteLock();
            writerIn = true;
            lock.WriteUnlock();
        });
    while (!writerStarted)
        std::this_thread::yield();
    // A reader arriving while the writer spins is let in at once (were it queued this would hang).
    lock.ReadLock();
    EXPECT_EQ(lock.GetState(), 2);
    EXPECT_FALSE(writerIn.load());
    lock.ReadUnlock();
    lock.ReadUnlock();
    writer.join();
    EXPECT_TRUE(writerIn.load());
    EXPECT_EQ(lock.GetState(), 0);
}

TEST(ReadWriteSpinLock, WritersExcludeEachOtherAndReaders)
{
    ReadWriteSpinLock lock;
    // Two words a writer changes together; a reader must never see them apart.
    uint32_t first = 0;
    uint32_t second = 0;
    std::atomic<uint32_t> tornReads{0};
    constexpr int kWriters = 3;
    constexpr int kReaders = 3;
    constexpr uint32_t kRounds = 2000;
    std::vector<std::thread> threads;
    for (int w = 0; w < kWriters; ++w)
        threads.emplace_back(
            [&]
            {
                for (uint32_t i = 0; i < kRounds; ++i)
                {
                    WriteSpinLockScope write(lock);
                    uint32_t value = first + 1;
                    first = value;
                    second = value;
                }
            });
    for (int r = 0; r < kReaders; ++r)
        threads.emplace_back(
            [&]
            {
                for (uint32_t i = 0; i < kRounds; ++i)
                {
                    ReadSpinLockScope read(lock);
                    if (first != second)
                        ++tornReads;
                }
            });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(tornReads.load(), 0u);
    EXPECT_EQ(first, kWriters * kRounds);
    EXPECT_EQ(lock.GetState(), 0);
}
