#include "Runtime/Loading/ChainedRingQueue.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

namespace
{
struct Entry12
{
    uint32_t a, b, c;
};
static_assert(sizeof(Entry12) == 12);

using Queue12 = ChainedRingQueue<12>;
using Queue4 = ChainedRingQueue<4>;

TEST(ChainedRingQueue, TwelveByteEntriesFillTheFirstBlockThenPadAndDoubleTheTotal)
{
    Queue12 queue(12288, kLabelSerialization);
    EXPECT_EQ(queue.GetTotalCapacity(), 16384u);
    EXPECT_EQ(queue.GetBlockCount(), 1u);
    for (uint32_t i = 0; i < 1365; ++i)
    {
        Entry12 entry{i, i + 1, i + 2};
        ASSERT_TRUE(queue.Push(&entry));
    }
    // 1365 entries use 16380 bytes: the tail has 4 bytes left, not yet padded.
    EXPECT_EQ(queue.GetBlockCount(), 1u);
    EXPECT_EQ(queue.GetBytesInUse(), 16380u);

    Entry12 next{1365, 1366, 1367};
    ASSERT_TRUE(queue.Push(&next));
    // The 4 padding bytes filled the first ring; the second block is as large as the first.
    EXPECT_EQ(queue.GetBlockCount(), 2u);
    EXPECT_EQ(queue.GetTotalCapacity(), 32768u);
    EXPECT_EQ(queue.GetBytesInUse(), 16384u + 12u);

    // Filling the second ring appends a third block that doubles the total again.
    uint32_t pushed = 1366;
    while (queue.GetBlockCount() < 3)
    {
        Entry12 entry{pushed, pushed + 1, pushed + 2};
        ASSERT_TRUE(queue.Push(&entry));
        ++pushed;
    }
    EXPECT_EQ(queue.GetTotalCapacity(), 65536u);

    // Everything comes out in push order; the drained blocks are given back.
    for (uint32_t i = 0; i < pushed; ++i)
    {
        Entry12 entry;
        ASSERT_TRUE(queue.TryPop(&entry)) << i;
        ASSERT_EQ(entry.a, i);
        ASSERT_EQ(entry.c, i + 2);
    }
    Entry12 none;
    EXPECT_FALSE(queue.TryPop(&none));
    EXPECT_EQ(queue.GetBlockCount(), 1u);
    EXPECT_EQ(queue.GetTotalCapacity(), 32768u);
    EXPECT_EQ(queue.GetBytesInUse(), 0u);
}

TEST(ChainedRingQueue, ARingIsReusedWhileTheConsumerKeepsUp)
{
    Queue4 queue(4096, kLabelSerialization);
    EXPECT_EQ(queue.GetTotalCapacity(), 4096u);
    for (uint32_t i = 0; i < 100000; ++i)
    {
        ASSERT_TRUE(queue.Push(&i));
        uint32_t out = 0;
        ASSERT_TRUE(queue.TryPop(&out));
        ASSERT_EQ(out, i);
    }
    EXPECT_EQ(queue.GetBlockCount(), 1u);
    EXPECT_EQ(queue.GetTotalCapacity(), 4096u);
}

TEST(ChainedRingQueue, PeekWithoutPopKeepsTheEntryAndTheByteLimitRefusesPushes)
{
    ChainedRingQueue<4> limited(16, kLabelSerialization, 8);
    uint32_t values[] = {7, 8, 9};
    EXPECT_EQ(limited.Peek(), nullptr);
    ASSERT_TRUE(limited.Push(&values[0]));
    ASSERT_TRUE(limited.Push(&values[1]));
    EXPECT_FALSE(limited.Push(&values[2]));
    const void* oldest = limited.Peek();
    ASSERT_NE(oldest, nullptr);
    EXPECT_EQ(*static_cast<const uint32_t*>(oldest), 7u);
    EXPECT_EQ(limited.Peek(), oldest);
    limited.Pop();
    EXPECT_EQ(*static_cast<const uint32_t*>(limited.Peek()), 8u);
}

TEST(ChainedRingQueue, FreeAllBlocksEmptiesTheQueue)
{
    Queue4 queue(4096, kLabelSerialization);
    for (uint32_t i = 0; i < 5000; ++i)
        ASSERT_TRUE(queue.Push(&i));
    queue.FreeAllBlocks();
    EXPECT_EQ(queue.Peek(), nullptr);
    EXPECT_EQ(queue.GetTotalCapacity(), 0u);
    EXPECT_EQ(queue.GetBlockCount(), 0u);
    uint32_t value = 1;
    EXPECT_FALSE(queue.Push(&value));
}

// One producer and one consumer over a million entries: every entry arrives once, in order.
template <class Queue, class Entry, class Make, class Check>
void RunTwoThreads(Queue& queue, uint32_t count, Make make, Check check)
{
    std::thread producer(
        [&]
        {
            for (uint32_t i = 0; i < count; ++i)
            {
                Entry entry = make(i);
                while (!queue.Push(&entry))
                    std::this_thread::yield();
            }
        });
    uint32_t received = 0;
    bool inOrder = true;
    while (received < count)
    {
        Entry entry;
        if (!queue.TryPop(&entry))
        {
            std::this_thread::yield();
            continue;
        }
        inOrder = inOrder && check(entry, received);
        ++received;
    }
    producer.join();
    EXPECT_TRUE(inOrder);
    EXPECT_EQ(queue.Peek(), nullptr);
    EXPECT_EQ(queue.GetBytesInUse(), 0u);
}

TEST(ChainedRingQueue, AMillionEntriesAcrossTwoThreadsArriveInOrder)
{
    constexpr uint32_t kCount = 1000000;
    Queue12 wide(12288, kLabelSerialization);
    RunTwoThreads<Queue12, Entry12>(
        wide, kCount,
        [](uint32_t i) {
            return Entry12{i, ~i, i * 3};
        },
        [](const Entry12& entry, uint32_t i) { return entry.a == i && entry.b == ~i && entry.c == i * 3; });
    Queue4 narrow(4096, kLabelSerialization);
    RunTwoThreads<Queue4, uint32_t>(
        narrow, kCount, [](uint32_t i) { return i; }, [](uint32_t value, uint32_t i) { return value == i; });
}
} // namespace
