#include "Runtime/Core/Memory/AtomicRefCounted.h"
#include "Runtime/Core/Memory/LabelledAllocation.h"
#include "Tests/Support/CountingAllocator.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace
{
struct Padding
{
    virtual ~Padding() = default;
    char bytes[24] = {};
};

// The shared base is not the first base: the free must still get the block's start.
class Shared : public Padding, public AtomicRefCounted
{
public:
    Shared(MemoryLabel label, int* destroyed) : AtomicRefCounted(label), m_Destroyed(destroyed) {}

protected:
    ~Shared() override { ++*m_Destroyed; }

private:
    int* m_Destroyed;
};

TEST(AtomicRefCounted, TheLastReleaseDestroysAndFreesWithTheStoredLabel)
{
    CountingAllocator counter;
    int destroyed = 0;
    Shared* shared = VELTO_NEW(Shared, counter.Label())(counter.Label(), &destroyed);
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(shared->RefCount(), 1);
    EXPECT_EQ(shared->GetMemoryLabel(), counter.Label());
    shared->Retain();
    EXPECT_EQ(shared->RefCount(), 2);
    EXPECT_FALSE(shared->Release());
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(counter.LiveBlocks(), 1u);
    EXPECT_TRUE(shared->Release());
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(counter.frees, 1u);
    EXPECT_EQ(counter.LiveBlocks(), 0u);
}

TEST(AtomicRefCounted, HoldersOnManyThreadsDestroyItExactlyOnce)
{
    int destroyed = 0;
    for (int round = 0; round < 20; ++round)
    {
        Shared* shared = VELTO_NEW(Shared, kLabelDefault)(kLabelDefault, &destroyed);
        constexpr int kThreads = 4;
        for (int i = 0; i < kThreads; ++i)
            shared->Retain();
        std::atomic<int> destroyers{0};
        std::vector<std::thread> threads;
        for (int i = 0; i < kThreads; ++i)
        {
            threads.emplace_back(
                [&]
                {
                    for (int k = 0; k < 100; ++k)
                    {
                        shared->Retain();
                        shared->Release();
                    }
                    if (shared->Release())
                        ++destroyers;
                });
        }
        // The creator's reference goes while the others are still in use.
        if (shared->Release())
            ++destroyers;
        for (std::thread& thread : threads)
            thread.join();
        EXPECT_EQ(destroyers.load(), 1);
    }
    EXPECT_EQ(destroyed, 20);
}
} // namespace
