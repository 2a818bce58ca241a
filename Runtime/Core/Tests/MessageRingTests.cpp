#include "Runtime/Core/Jobs/MessageRing.h"
#include "Runtime/Core/Threads/SleepSeconds.h"
#include "Tests/Support/CoreLogCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace
{
std::atomic<int> g_CommitWaits{0};

void CountCommitWait(double)
{
    g_CommitWaits.fetch_add(1);
    std::this_thread::yield();
}

std::string ReadText(MessageRing& ring)
{
    uint32_t size = ring.PeekSize();
    std::vector<char> data((size + 3) & ~3u);
    if (!ring.Read(data.data()))
        return "<none>";
    return std::string(data.data(), size);
}

uint32_t* ReserveText(MessageRing& ring, const char* text)
{
    uint32_t* header = ring.Reserve(uint32_t(std::strlen(text)));
    if (header != nullptr)
        ring.Write(header, text, 0, uint32_t(std::strlen(text)));
    return header;
}
} // namespace

TEST(MessageRing, MessagesAreReadInReservationOrderWhateverTheCommitOrder)
{
    MessageRing ring;
    ASSERT_TRUE(ring.Init(256));
    uint32_t* a = ReserveText(ring, "alpha");
    uint32_t* b = ReserveText(ring, "bravo!");
    uint32_t* c = ReserveText(ring, "charlie");
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(*c, 7u);

    g_CommitWaits = 0;
    SleepSecondsHook previous = SetSleepSecondsHook(&CountCommitWait);
    std::atomic<bool> committedC{false};
    std::thread producerC(
        [&]
        {
            ring.Commit(c);
            committedC = true;
        });
    while (g_CommitWaits.load() == 0)
        std::this_thread::yield();
    EXPECT_EQ(ring.PeekSize(), 0u);
    ring.Commit(a);
    EXPECT_EQ(ring.PeekSize(), 5u);
    // C still waits for B.
    int waitsBeforeB = g_CommitWaits.load();
    while (g_CommitWaits.load() < waitsBeforeB + 3)
        std::this_thread::yield();
    EXPECT_FALSE(committedC.load());
    ring.Commit(b);
    producerC.join();
    SetSleepSecondsHook(previous);
    EXPECT_TRUE(committedC.load());

    EXPECT_EQ(ReadText(ring), "alpha");
    EXPECT_EQ(ReadText(ring), "bravo!");
    EXPECT_EQ(ReadText(ring), "charlie");
    EXPECT_EQ(ring.PeekSize(), 0u);
    EXPECT_FALSE(ring.Read(nullptr));
}

TEST(MessageRing, ReservationsThatWouldReachUnreadDataAreRefused)
{
    MessageRing ring;
    ASSERT_TRUE(ring.Init(64));
    // 3 messages of 4 + 16 bytes fill 60 of the 64 bytes.
    const char sixteen[] = "0123456789abcdef";
    for (int i = 0; i < 3; ++i)
        ring.Commit(ring.Reserve(16), sixteen, 0, 16);
    EXPECT_EQ(ring.Reserve(1), nullptr);
    EXPECT_EQ(ring.Reserve(0), nullptr);
    // Nothing changed: the messages read back and the ring takes the space again.
    EXPECT_EQ(ReadText(ring), sixteen);
    uint32_t* header = ring.Reserve(16);
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(ring.Reserve(1), nullptr);
    ring.Commit(header, "FEDCBA9876543210", 0, 16);
    EXPECT_EQ(ReadText(ring), sixteen);
    EXPECT_EQ(ReadText(ring), sixteen);
    // This message's header sat at the end and its data wrapped to the start.
    EXPECT_EQ(ReadText(ring), "FEDCBA9876543210");
    EXPECT_EQ(ring.PeekSize(), 0u);
}

TEST(MessageRing, SizesAreBoundedAndRoundedToPowersOfTwo)
{
    MessageRing ring;
    ASSERT_TRUE(ring.Init(100));
    EXPECT_EQ(ring.GetSize(), 128u);
    // A message is 4 + n rounded up to 4 bytes; it must stay below the size.
    EXPECT_EQ(ring.Reserve(124), nullptr);
    EXPECT_EQ(ring.Reserve(121), nullptr);
    EXPECT_EQ(ring.Reserve(0xFFFFFFFF), nullptr);
    EXPECT_EQ(ring.Reserve(0xFFFFFFFD), nullptr);
    uint32_t* header = ring.Reserve(120);
    ASSERT_NE(header, nullptr);
    ring.Commit(header);
    EXPECT_EQ(ring.PeekSize(), 120u);

    CoreLogCapture capture;
    EXPECT_FALSE(ring.Init(0x80000000u));
    EXPECT_TRUE(capture.Contains("beyond the largest ring"));
    EXPECT_EQ(ring.Reserve(4), nullptr);
}

TEST(MessageRing, DataCrossingTheEndReadsBackIntact)
{
    MessageRing ring;
    ASSERT_TRUE(ring.Init(32));
    ring.Commit(ring.Reserve(12), "twelve bytes", 0, 12);
    ReadText(ring);
    // The header lands at 16 and the 14 data bytes run from 20 over the end to 2.
    uint32_t* header = ring.Reserve(14);
    ASSERT_NE(header, nullptr);
    ring.Write(header, "four", 0, 4);
    ring.Commit(header, "teen bytes", 4, 10);
    EXPECT_EQ(ReadText(ring), "fourteen bytes");
}

TEST(MessageRing, ManyProducersOneConsumer)
{
    MessageRing ring;
    ASSERT_TRUE(ring.Init(1024));
    constexpr int kProducers = 4;
    constexpr int kMessages = 500;
    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p)
    {
        producers.emplace_back(
            [&ring, p]
            {
                for (int i = 0; i < kMessages; ++i)
                {
                    uint32_t words[8];
                    uint32_t bytes = 4 * (1 + (p + i) % 8);
                    for (uint32_t& word : words)
                        word = uint32_t(p << 24 | i);
                    uint32_t* header;
                    while ((header = ring.Reserve(bytes)) == nullptr)
                        std::this_thread::yield();
                    ring.Commit(header, words, 0, bytes);
                }
            });
    }
    int next[kProducers] = {};
    int received = 0;
    bool intact = true;
    uint32_t words[8];
    while (received < kProducers * kMessages)
    {
        uint32_t size = ring.PeekSize();
        if (size == 0)
        {
            std::this_thread::yield();
            continue;
        }
        ASSERT_TRUE(ring.Read(words));
        int producer = int(words[0] >> 24);
        int index = int(words[0] & 0xFFFFFF);
        ASSERT_LT(producer, kProducers);
        // Each producer's messages arrive in its own order, whole.
        intact = intact && index == next[producer] && size == 4u * (1 + (producer + index) % 8);
        for (uint32_t w = 0; w < size / 4; ++w)
            intact = intact && words[w] == words[0];
        ++next[producer];
        ++received;
    }
    for (std::thread& producer : producers)
        producer.join();
    EXPECT_TRUE(intact);
    EXPECT_EQ(ring.PeekSize(), 0u);
}
