#include "Runtime/Core/Threads/CrossThreadCommandStream.h"
#include "Runtime/Core/Threads/ProcessWideBarrier.h"
#include "Runtime/Core/Threads/SleepSeconds.h"
#include "Tests/Support/CoreLogCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

namespace
{
std::atomic<bool> s_WriterBlocked{false};
std::atomic<bool> s_ReaderBlocked{false};
std::atomic<uint32_t> s_IdleChecks{0};
std::atomic<uint32_t> s_IdleChecksAtBlock{0};

void OnWriterWait(bool before)
{
    s_WriterBlocked = before;
}

void OnReaderWait(bool before)
{
    if (before)
        s_IdleChecksAtBlock = s_IdleChecks.load();
    s_ReaderBlocked = before;
}

bool CountIdleCheck()
{
    s_IdleChecks.fetch_add(1);
    return false;
}

template <typename Condition>
bool WaitUntil(Condition condition)
{
    for (int i = 0; i < 3000 && !condition(); ++i)
        SleepSeconds(0.001);
    return condition();
}
} // namespace

TEST(CrossThreadCommandStream, AWriteThatWouldCrossTheEndRestartsAtTheStartOnBothSides)
{
    // Cumulative positions started just below 2^32 as well: they wrap during the test.
    for (uint32_t origin : {0u, 0xFFFFFFC0u - 8u})
    {
        CrossThreadCommandStream stream(CrossThreadCommandStream::kModeRing, 64, kLabelDefault);
        stream.ResetPositionsAt(origin);
        stream.SetWriterWaitCallback(&OnWriterWait);
        s_WriterBlocked = false;
        std::memset(stream.GetWritePointer(48), 0xA1, 48);
        stream.PublishWrites();

        std::atomic<bool> writerDone{false};
        std::thread writer(
            [&]
            {
                uint8_t* second = static_cast<uint8_t*>(stream.GetWritePointer(32));
                EXPECT_EQ(second, stream.GetBuffer());
                std::memset(second, 0xB2, 32);
                stream.PublishWrites();
                writerDone = true;
            });
        ASSERT_TRUE(WaitUntil([] { return s_WriterBlocked.load(); }));
        const uint8_t* first = static_cast<const uint8_t*>(stream.GetReadPointer(16));
        EXPECT_EQ(first[0], 0xA1);
        stream.PublishReads();
        SleepSeconds(0.02);
        // 16 bytes released: the second write still needs 32.
        EXPECT_FALSE(writerDone.load());
        stream.GetReadPointer(32);
        stream.PublishReads();
        writer.join();
        EXPECT_EQ(stream.GetPublishedReadPosition(), origin + 48);
        const uint8_t* second = static_cast<const uint8_t*>(stream.GetReadPointer(32));
        EXPECT_EQ(second, stream.GetBuffer());
        EXPECT_EQ(second[31], 0xB2);
        stream.PublishReads();
        EXPECT_EQ(stream.GetPublishedReadPosition(), origin + 96);
        EXPECT_FALSE(stream.HasDataToRead());
        EXPECT_GT(stream.GetWriterWaitTime(), 0.0);
    }
}

TEST(CrossThreadCommandStream, AGrowableBufferGrowsByAtLeastTheStepAndKeepsItsBytes)
{
    CrossThreadCommandStream stream(CrossThreadCommandStream::kModeGrowable, 16, kLabelDefault);
    for (uint32_t i = 0; i < 4; ++i)
        stream.WriteValue<uint32_t>(i + 100);
    stream.WriteValue<uint32_t>(104);
    EXPECT_EQ(stream.GetWriterView().size, 16u + 8192u);
    EXPECT_EQ(stream.GetCurrentSize(), 20u);
    stream.GetWritePointer(20000);
    EXPECT_EQ(stream.GetWriterView().size, 20020u);
    stream.PublishWrites();
    for (uint32_t i = 0; i < 5; ++i)
        EXPECT_EQ(stream.ReadValue<uint32_t>(), i + 100);
}

TEST(CrossThreadCommandStream, AReadOnlyViewReadsAFinishedBuffer)
{
    const uint32_t words[3] = {7, 8, 9};
    CrossThreadCommandStream stream;
    stream.InitForReading(words, sizeof(words));
    EXPECT_TRUE(stream.HasDataToRead());
    EXPECT_EQ(stream.ReadValue<uint32_t>(), 7u);
    EXPECT_EQ(stream.ReadValue<uint32_t>(), 8u);
    EXPECT_EQ(stream.ReadValue<uint32_t>(), 9u);
    EXPECT_FALSE(stream.HasDataToRead());
}

namespace
{
struct FillState
{
    uint32_t chunks = 0;
    uint32_t written = 0;
};

bool FillFiveChunks(void* area, uint32_t capacity, uint32_t& written, void* user)
{
    FillState* state = static_cast<FillState*>(user);
    written = capacity - state->chunks;
    std::memset(area, int(state->chunks), written);
    state->written += written;
    return ++state->chunks < 5;
}

struct ConsumeState
{
    uint32_t chunks = 0;
    bool bytesMatch = true;
};

void Consume(const void* area, uint32_t size, void* user)
{
    ConsumeState* state = static_cast<ConsumeState*>(user);
    const uint8_t* bytes = static_cast<const uint8_t*>(area);
    for (uint32_t i = 0; i < size; ++i)
        state->bytesMatch &= bytes[i] == state->chunks;
    ++state->chunks;
}
} // namespace

TEST(CrossThreadCommandStream, StreamingDataPassesBlocksLargerThanTheRing)
{
    CrossThreadCommandStream stream(CrossThreadCommandStream::kModeRing, 256, kLabelDefault);
    std::vector<uint8_t> data(3000);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = uint8_t(i * 7);
    std::vector<uint8_t> received(data.size());
    FillState fill;
    ConsumeState consume;
    uint32_t total = 0;
    bool readOk = false;
    std::thread reader(
        [&]
        {
            readOk = stream.ReadStreamingData(received.data(), uint32_t(received.size()), 16, 100);
            total = stream.ReadStreamingDataCallback(&Consume, &consume, 8, 64);
            // A marker after the chunk whose fill said false.
            EXPECT_EQ(stream.ReadValue<uint32_t>(), 0xC0FFEEu);
            stream.PublishReads();
        });
    stream.WriteStreamingData(data.data(), uint32_t(data.size()), 16, 100);
    stream.WriteStreamingDataCallback(&FillFiveChunks, &fill, 8, 64);
    stream.WriteValue<uint32_t>(0xC0FFEE);
    stream.PublishWrites();
    reader.join();
    EXPECT_TRUE(readOk);
    EXPECT_EQ(received, data);
    EXPECT_EQ(total, fill.written);
    EXPECT_EQ(consume.chunks, 5u);
    EXPECT_TRUE(consume.bytesMatch);
    EXPECT_EQ(CrossThreadCommandStream::GetStreamingDataSize(0, 3000, 16, 100), 3844u);
}

TEST(CrossThreadCommandStream, AStreamOutOfStepIsReportedAndNotFollowed)
{
    CrossThreadCommandStream stream(CrossThreadCommandStream::kModeGrowable, 64, kLabelDefault);
    const uint8_t bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    stream.WriteStreamingData(bytes, 8, 4, 8);
    // Corrupt the check word after the only chunk.
    uint32_t wrong = 4321;
    std::memcpy(stream.GetBuffer() + 12, &wrong, 4);
    CoreLogCapture capture;
    uint8_t out[8] = {};
    EXPECT_FALSE(stream.ReadStreamingData(out, 8, 4, 8));
    EXPECT_TRUE(capture.Contains("Command stream out of step: streaming data check word 4321"));

    stream.ResetPositions();
    stream.WriteStreamingData(bytes, 8, 4, 8);
    EXPECT_FALSE(stream.ReadStreamingData(out, 6, 4, 8));
    EXPECT_TRUE(capture.Contains("streaming data size 8"));
}

TEST(CrossThreadCommandStream, AnIdleReaderChecksTheSpinCountThenBlocksUntilThePublish)
{
    CrossThreadCommandStream stream(CrossThreadCommandStream::kModeRing, 128, kLabelDefault);
    stream.SetReaderIdleCallback(&CountIdleCheck);
    stream.SetReaderWaitCallback(&OnReaderWait);
    s_IdleChecks = 0;
    s_ReaderBlocked = false;
    uint32_t value = 0;
    std::thread reader([&] { value = stream.ReadValue<uint32_t>(); });
    ASSERT_TRUE(WaitUntil([] { return s_ReaderBlocked.load(); }));
    EXPECT_EQ(s_IdleChecksAtBlock.load(), 10000u);
    stream.WriteValue<uint32_t>(77);
    stream.PublishWrites();
    reader.join();
    EXPECT_EQ(value, 77u);
    EXPECT_FALSE(s_ReaderBlocked.load());
}

TEST(CrossThreadCommandStream, ChainedBlocksMoveTheWriterAndReleaseTheReadersBlocks)
{
    static uint8_t blocks[2][64];
    static int nextBlock = 0;
    static std::vector<uint8_t*> released;
    nextBlock = 0;
    released.clear();
    ChainedCrossThreadCommandStream stream([](ChainedCrossThreadCommandStream& s)
                                           { s.SetWriteBlock(blocks[nextBlock++ % 2], 64); },
                                           [](uint8_t* buffer, uint32_t) { released.push_back(buffer); });
    stream.Create(CrossThreadCommandStream::kModeChained, 0, kLabelDefault);
    stream.SetWriteBlock(blocks[nextBlock++], 64);
    stream.SetReadBlock(blocks[0], 0, 64, 64);
    std::memset(stream.GetWritePointer(40), 1, 40);
    stream.PublishWrites();
    uint8_t* next = static_cast<uint8_t*>(stream.GetWritePointer(40));
    EXPECT_EQ(next, blocks[1]);
    EXPECT_EQ(stream.GetCurrentSize(), 64u);
    EXPECT_EQ(stream.GetMaxContiguousWrite(), 32u);
    // The old block is no longer the writer's: all of it is readable.
    EXPECT_EQ(*static_cast<const uint8_t*>(stream.GetReadPointer(40)), 1);
    stream.SetReadBlock(blocks[1], 0, 64, 0);
    ASSERT_EQ(released.size(), 1u);
    EXPECT_EQ(released[0], blocks[0]);
    EXPECT_EQ(stream.BeginBlockWrite(8), blocks[1] + 40);
    stream.EndBlockWrite();
}

TEST(CrossThreadCommandStream, AWriterAndAReaderPassManyCommandsThroughASmallRing)
{
    CrossThreadCommandStream stream(CrossThreadCommandStream::kModeRing, 256, kLabelDefault);
    stream.SetSpinCount(50);
    constexpr uint32_t kCommands = 20000;
    bool inOrder = true;
    std::thread reader(
        [&]
        {
            for (uint32_t i = 0; i < kCommands; ++i)
            {
                const uint32_t size = 4 + (i % 7) * 4;
                const uint32_t* words = static_cast<const uint32_t*>(stream.GetReadPointer(size));
                inOrder &= words[0] == i && words[size / 4 - 1] == i;
                stream.PublishReads();
            }
        });
    for (uint32_t i = 0; i < kCommands; ++i)
    {
        const uint32_t size = 4 + (i % 7) * 4;
        uint32_t* words = static_cast<uint32_t*>(stream.GetWritePointer(size));
        for (uint32_t w = 0; w < size / 4; ++w)
            words[w] = i;
        stream.PublishWrites();
    }
    reader.join();
    EXPECT_TRUE(inOrder);
}

TEST(CrossThreadCommandStream, AccessesThatCouldNeverCompleteAreRefused)
{
    CoreLogCapture capture;
    {
        CrossThreadCommandStream empty;
        EXPECT_FALSE(empty.Create(CrossThreadCommandStream::kModeRing, 0, kLabelDefault));
        EXPECT_TRUE(capture.Contains("a ring needs a buffer of at least one byte"));
    }

    // A chunk larger than the ring would wait forever for room; the stream stays usable.
    CrossThreadCommandStream ring(CrossThreadCommandStream::kModeRing, 64, kLabelDefault);
    EXPECT_EQ(ring.GetWritePointer(65), nullptr);
    EXPECT_TRUE(capture.Contains("a ring write of 65 bytes refused (at most 64)"));
    EXPECT_EQ(ring.GetWriterView().position, 0u);
    EXPECT_TRUE(ring.WriteValue<uint32_t>(5));
    ring.PublishWrites();
    EXPECT_EQ(ring.GetReadPointer(100), nullptr);
    EXPECT_TRUE(capture.Contains("a ring read of 100 bytes refused (at most 64)"));
    EXPECT_EQ(ring.ReadValue<uint32_t>(), 5u);

    // Nothing more will ever be published into a finished buffer or a single-threaded one.
    const uint32_t words[2] = {7, 8};
    CrossThreadCommandStream view;
    view.InitForReading(words, sizeof(words));
    EXPECT_EQ(view.ReadValue<uint32_t>(), 7u);
    EXPECT_EQ(view.GetReadPointer(8), nullptr);
    EXPECT_TRUE(capture.Contains("a read past the written end of 8 bytes refused (at most 4)"));
    EXPECT_EQ(view.ReadValue<uint32_t>(), 8u);
    EXPECT_EQ(view.ReadValue<uint32_t>(), 0u);

    CrossThreadCommandStream growable(CrossThreadCommandStream::kModeGrowable, 16, kLabelDefault);
    growable.WriteValue<uint32_t>(1);
    EXPECT_EQ(growable.GetReadPointer(4), nullptr);
    growable.PublishWrites();
    EXPECT_EQ(growable.ReadValue<uint32_t>(), 1u);
    uint8_t out[8];
    EXPECT_FALSE(growable.ReadStreamingData(out, 8, 4, 8));
    EXPECT_EQ(capture.Count("a read past the written end"), 4u);
}

TEST(CrossThreadCommandStream, AWriterWithoutRoomSleepsUntilAQuarterOfTheRingIsFree)
{
    CrossThreadCommandStream stream(CrossThreadCommandStream::kModeRing, 256, kLabelDefault);
    stream.SetWriterWaitCallback(&OnWriterWait);
    s_WriterBlocked = false;
    std::memset(stream.GetWritePointer(256), 3, 256);
    stream.PublishWrites();
    std::atomic<bool> written{false};
    std::thread writer(
        [&]
        {
            std::memset(stream.GetWritePointer(16), 4, 16);
            written = true;
        });
    ASSERT_TRUE(WaitUntil([] { return s_WriterBlocked.load(); }));
    // Room for the 16 bytes alone does not wake it: it waits for a quarter of the ring (64 bytes).
    stream.GetReadPointer(16);
    stream.PublishReads();
    SleepSeconds(0.02);
    EXPECT_FALSE(written.load());
    stream.GetReadPointer(48);
    stream.PublishReads();
    writer.join();
    EXPECT_TRUE(written.load());
    EXPECT_EQ(stream.GetWriterView().position, 16u); // restarted at the ring's start
}

TEST(CrossThreadCommandStream, AWriterPublishesOnItsOwnEveryStride)
{
    CrossThreadCommandStream stream(CrossThreadCommandStream::kModeRing, 4096, kLabelDefault);
    stream.SetPublishStride(256);
    for (int i = 0; i < 256; ++i)
        stream.WriteValue<uint32_t>(uint32_t(i));
    // A reader may start on the first 768 bytes although nothing asked to publish them.
    EXPECT_GE(stream.GetPublishedWritePosition(), 768u);
    EXPECT_LE(stream.GetPublishedWritePosition(), stream.GetWriterView().position);

    CrossThreadCommandStream quiet(CrossThreadCommandStream::kModeRing, 4096, kLabelDefault);
    quiet.SetPublishStride(0);
    for (int i = 0; i < 256; ++i)
        quiet.WriteValue<uint32_t>(uint32_t(i));
    EXPECT_EQ(quiet.GetPublishedWritePosition(), 0u);
}

TEST(CrossThreadCommandStream, AReaderWaitingOnAnAbandonedStreamGivesUp)
{
    CrossThreadCommandStream stream(CrossThreadCommandStream::kModeRing, 128, kLabelDefault);
    stream.SetSpinCount(10);
    stream.SetReaderWaitCallback(&OnReaderWait);
    s_ReaderBlocked = false;
    const void* read = &stream;
    std::thread reader([&] { read = stream.GetReadPointer(4); });
    ASSERT_TRUE(WaitUntil([] { return s_ReaderBlocked.load(); }));
    stream.AbandonReader(); // the reader's own side marked the device lost, say
    reader.join();
    EXPECT_EQ(read, nullptr);
    EXPECT_EQ(stream.GetReadPointer(4), nullptr); // and at once from then on
}

TEST(CrossThreadCommandStream, SidesThatSleepAtEveryTurnAreAlwaysWoken)
{
    // Publishes carry no locked instruction where the system has a process-wide barrier: a wake-up lost
    // between a publish and the other side's last check would hang this test. The reader sleeps after
    // one check, and the ring is so small that the writer sleeps too.
    if (IsProcessWideBarrierAvailable())
        EXPECT_TRUE(ProcessWideBarrier());
    CrossThreadCommandStream stream(CrossThreadCommandStream::kModeRing, 64, kLabelDefault);
    stream.SetSpinCount(1);
    constexpr uint32_t kWords = 30000;
    uint32_t mismatches = 0;
    std::thread reader(
        [&]
        {
            for (uint32_t i = 0; i < kWords; ++i)
            {
                mismatches += stream.ReadValue<uint32_t>() != i ? 1 : 0;
                if (i % 3 == 0)
                    stream.PublishReads();
                if (i % 1024 == 0)
                    std::this_thread::yield();
            }
        });
    uint32_t refused = 0;
    for (uint32_t i = 0; i < kWords; ++i)
    {
        refused += stream.WriteValue(i) ? 0 : 1;
        stream.PublishWrites();
        if (i % 4096 == 0)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    reader.join();
    EXPECT_EQ(refused, 0u);
    EXPECT_EQ(mismatches, 0u);
}
