#include "Runtime/Core/Memory/LabelledAllocation.h"
#include "Runtime/Files/BlockQueueStore.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <random>
#include <thread>
#include <vector>

namespace
{
constexpr uint32_t kBlock = kBlockQueueDefaultBlockSize;

std::vector<uint8_t> Pattern(size_t size, uint32_t seed = 1)
{
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = uint8_t((i * 131 + seed) ^ (i >> 11));
    return bytes;
}

// Gives the waiting side a moment to reach its wait; the assertions do not depend on the timing.
void Pause()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

template <typename Condition>
bool Eventually(Condition condition)
{
    for (int i = 0; i < 400; ++i)
    {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return condition();
}

class BlockQueueStoreTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        m_Queue->SetBlocking(false);
        m_Queue->Release();
    }
    BlockQueueStore* m_Queue = VELTO_NEW(BlockQueueStore, kLabelFile)(kLabelFile);
};
} // namespace

TEST_F(BlockQueueStoreTest, BytesArePublishedInWholeBlocksAndTheRestAtTheEnd)
{
    std::vector<uint8_t> input = Pattern(40000);
    EXPECT_EQ(m_Queue->WriteAt(0, input.size(), input.data()), 40000u);
    EXPECT_EQ(m_Queue->Size(), 32768u);
    m_Queue->EndInput();
    EXPECT_EQ(m_Queue->Size(), 40000u);
    EXPECT_EQ(m_Queue->WriteAt(0, 10, input.data()), 0u);
    EXPECT_EQ(m_Queue->Size(), 40000u);

    // After the end a read wanting more than exists returns what there is without waiting.
    std::vector<uint8_t> output(50000, 0xEE);
    EXPECT_EQ(m_Queue->ReadAt(0, output.size(), output.data()), 40000u);
    EXPECT_TRUE(std::equal(input.begin(), input.end(), output.begin()));
    // A read across the block boundary.
    std::vector<uint8_t> middle(100);
    EXPECT_EQ(m_Queue->ReadAt(32718, 100, middle.data()), 100u);
    EXPECT_TRUE(std::equal(middle.begin(), middle.end(), input.begin() + 32718));
    EXPECT_EQ(m_Queue->ReadAt(40000, 1, middle.data()), 0u);
}

TEST_F(BlockQueueStoreTest, ReleasingRecyclesWholeBlocksOnly)
{
    std::vector<uint8_t> input = Pattern(3 * kBlock);
    ASSERT_EQ(m_Queue->WriteAt(0, 2 * kBlock, input.data()), 2u * kBlock);
    uint8_t byte = 0;
    m_Queue->ReleaseBefore(32767);
    EXPECT_EQ(m_Queue->ReadAt(0, 1, &byte), 1u);
    EXPECT_EQ(byte, input[0]);

    m_Queue->ReleaseBefore(32768);
    EXPECT_EQ(m_Queue->ReadAt(0, 1, &byte), 0u);
    EXPECT_EQ(m_Queue->ReadAt(kBlock, 1, &byte), 1u);
    EXPECT_EQ(byte, input[kBlock]);
    EXPECT_EQ(m_Queue->Size(), 2u * kBlock) << "released bytes still count in the size";

    // The freed block carries the next bytes: no third block is allocated.
    ASSERT_EQ(m_Queue->WriteAt(0, kBlock, input.data() + 2 * kBlock), kBlock);
    EXPECT_EQ(m_Queue->GetAllocatedBlockCount(), 2u);
    std::vector<uint8_t> tail(kBlock);
    EXPECT_EQ(m_Queue->ReadAt(2 * kBlock, kBlock, tail.data()), kBlock);
    EXPECT_TRUE(std::equal(tail.begin(), tail.end(), input.begin() + 2 * kBlock));
}

TEST_F(BlockQueueStoreTest, ALimitedProducerWaitsForARelease)
{
    m_Queue->SetUnlimited(false);
    std::vector<uint8_t> input = Pattern(5 * kBlock);
    std::atomic<uint64_t> written{~0ull};
    std::thread producer([&] { written = m_Queue->WriteAt(0, input.size(), input.data()); });
    EXPECT_TRUE(Eventually([&] { return m_Queue->Size() == 4u * kBlock; }));
    Pause();
    EXPECT_EQ(written.load(), ~0ull) << "the fifth block must wait for room";
    EXPECT_EQ(m_Queue->GetAllocatedBlockCount(), 4u);

    m_Queue->ReleaseBefore(kBlock);
    producer.join();
    EXPECT_EQ(written.load(), 5u * kBlock);
    EXPECT_EQ(m_Queue->GetAllocatedBlockCount(), 4u);
    std::vector<uint8_t> last(kBlock);
    EXPECT_EQ(m_Queue->ReadAt(4 * kBlock, kBlock, last.data()), kBlock);
    EXPECT_TRUE(std::equal(last.begin(), last.end(), input.begin() + 4 * kBlock));
}

TEST_F(BlockQueueStoreTest, NoWaitModeReturnsWhatFitsAndWakesAWaitingProducer)
{
    m_Queue->SetUnlimited(false);
    std::vector<uint8_t> input = Pattern(6 * kBlock);
    std::atomic<uint64_t> written{~0ull};
    std::thread producer([&] { written = m_Queue->WriteAt(0, 5 * kBlock, input.data()); });
    EXPECT_TRUE(Eventually([&] { return m_Queue->Size() == 4u * kBlock; }));
    m_Queue->SetBlocking(false);
    producer.join();
    EXPECT_EQ(written.load(), 4u * kBlock);
    // From then on nothing waits.
    EXPECT_EQ(m_Queue->WriteAt(0, kBlock, input.data()), 0u);
    m_Queue->RaiseBlockLimit(5);
    EXPECT_EQ(m_Queue->WriteAt(0, kBlock, input.data() + 4 * kBlock), kBlock);
}

TEST_F(BlockQueueStoreTest, ABlockingReadWaitsUntilReleased)
{
    struct Case
    {
        const char* name;
        bool publish;
        uint64_t expected;
    };
    for (const Case& c : {Case{"a block is published", true, 100}, Case{"waiting is switched off", false, 0}})
    {
        SCOPED_TRACE(c.name);
        BlockQueueStore* queue = VELTO_NEW(BlockQueueStore, kLabelFile)(kLabelFile);
        std::vector<uint8_t> input = Pattern(kBlock);
        std::vector<uint8_t> output(100);
        std::atomic<uint64_t> read{~0ull};
        std::thread consumer([&] { read = queue->ReadAt(0, 100, output.data()); });
        Pause();
        EXPECT_EQ(read.load(), ~0ull) << "nothing is published yet";
        if (c.publish)
            queue->WriteAt(0, kBlock, input.data());
        else
            queue->SetBlocking(false);
        consumer.join();
        EXPECT_EQ(read.load(), c.expected);
        if (c.publish)
        {
            EXPECT_TRUE(std::equal(output.begin(), output.end(), input.begin()));
        }
        queue->Release();
    }
}

TEST_F(BlockQueueStoreTest, EndOfInputWakesAReaderWantingMore)
{
    std::vector<uint8_t> input = Pattern(1000);
    std::vector<uint8_t> output(5000);
    std::atomic<uint64_t> read{~0ull};
    std::thread consumer([&] { read = m_Queue->ReadAt(0, output.size(), output.data()); });
    m_Queue->WriteAt(0, input.size(), input.data());
    Pause();
    EXPECT_EQ(read.load(), ~0ull);
    m_Queue->EndInput();
    consumer.join();
    EXPECT_EQ(read.load(), 1000u);
}

TEST_F(BlockQueueStoreTest, BlockingModeCanBeRestored)
{
    m_Queue->SetBlocking(false);
    uint8_t byte = 0;
    EXPECT_EQ(m_Queue->ReadAt(0, 1, &byte), 0u);
    m_Queue->SetBlocking(true);
    std::atomic<uint64_t> read{~0ull};
    std::thread consumer([&] { read = m_Queue->ReadAt(0, 1, &byte); });
    Pause();
    EXPECT_EQ(read.load(), ~0ull) << "waits again after SetBlocking(true)";
    m_Queue->SetBlocking(false);
    consumer.join();
    EXPECT_EQ(read.load(), 0u);
}

TEST_F(BlockQueueStoreTest, ProducerAndConsumerThreadsHandOverEveryByte)
{
    m_Queue->SetUnlimited(false);
    std::vector<uint8_t> input = Pattern(3 * 1024 * 1024 + 777, 7);
    std::thread producer(
        [&]
        {
            std::mt19937 random(42);
            size_t at = 0;
            while (at < input.size())
            {
                size_t piece = std::min<size_t>(input.size() - at, random() % 70000 + 1);
                ASSERT_EQ(m_Queue->WriteAt(0, piece, input.data() + at), piece);
                at += piece;
            }
            m_Queue->EndInput();
        });
    std::vector<uint8_t> output(input.size());
    std::mt19937 random(7);
    uint64_t at = 0;
    while (at < output.size())
    {
        uint64_t piece = std::min<uint64_t>(output.size() - at, random() % 50000 + 1);
        uint64_t got = m_Queue->ReadAt(at, piece, output.data() + at);
        ASSERT_EQ(got, piece);
        at += got;
        m_Queue->ReleaseBefore(at);
    }
    producer.join();
    EXPECT_EQ(output, input);
    EXPECT_LE(m_Queue->GetAllocatedBlockCount(), kBlockQueueDefaultBlockLimit);
}
