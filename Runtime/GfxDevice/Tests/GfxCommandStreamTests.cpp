#include "Runtime/GfxDevice/Threaded/GfxCommandStream.h"

#include "Runtime/Core/Memory/MemoryLabel.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

namespace
{
constexpr uint32_t kTestRingSize = 4096;

std::vector<uint32_t> PublishedWords(const CrossThreadCommandStream& stream)
{
    const auto* words = reinterpret_cast<const uint32_t*>(stream.GetWriterView().buffer);
    return std::vector<uint32_t>(words, words + stream.GetPublishedWritePosition() / 4);
}
} // namespace

TEST(GfxCommandStream, IdsAndUnassignedNumbers)
{
    EXPECT_EQ(kGfxCmd_SetViewport, 10027u);
    EXPECT_EQ(kGfxCmd_Quit, 10112u);
    EXPECT_EQ(kGfxCmd_AcquireThreadOwnership, 10137u);
    EXPECT_EQ(kGfxCmd_ReleaseThreadOwnership, 10136u);
    EXPECT_EQ(kGfxCmd_HandleInvalidState, 10089u);
    int unassigned = 0;
    for (uint32_t id = kGfxCmd_First; id <= kGfxCmd_Last; ++id)
        unassigned += IsUnassignedGfxCommand(id) ? 1 : 0;
    EXPECT_EQ(unassigned, 28);
    EXPECT_TRUE(IsUnassignedGfxCommand(9999));
    EXPECT_TRUE(IsUnassignedGfxCommand(10172));
    EXPECT_FALSE(IsUnassignedGfxCommand(10089));
}

TEST(GfxCommandStream, BulkDataOnTheRingIsStreamedAndTextsCountTheirZero)
{
    CrossThreadCommandStream ring(CrossThreadCommandStream::kModeRing, kTestRingSize, kLabelGfxThread);
    const uint8_t one = 0x5A;
    ASSERT_TRUE(WriteGfxBulkData(ring, &one, 1, false));
    ASSERT_TRUE(WriteGfxStreamedData(ring, nullptr, 0));
    ASSERT_TRUE(WriteGfxText(ring, ""));
    ASSERT_TRUE(WriteGfxText(ring, "abcd"));
    ring.PublishWrites();
    std::vector<uint32_t> words = PublishedWords(ring);
    ASSERT_EQ(words.size(), 3u + 1 + 2 + 3);
    EXPECT_EQ(words[0], 1u);           // size word
    EXPECT_EQ(words[1] & 0xFF, 0x5Au); // the chunk, padded to a word
    EXPECT_EQ(words[2], 1234u);        // check word
    EXPECT_EQ(words[3], 0u);           // size 0: the size word alone
    EXPECT_EQ(words[4], 1u);           // empty text: n = 1 ...
    EXPECT_EQ(words[5] & 0xFF, 0u);    // ... and one 4-byte block
    EXPECT_EQ(words[6], 5u);
    EXPECT_EQ(std::memcmp(&words[7], "abcd", 5), 0); // two blocks' worth, zero included

    uint8_t back = 0;
    const void* inPlace = &back;
    ASSERT_TRUE(ReadGfxBulkData(ring, 1, false, &back, &inPlace));
    EXPECT_EQ(back, 0x5A);
    EXPECT_EQ(inPlace, nullptr);
    ASSERT_TRUE(ReadGfxStreamedData(ring, 0, nullptr));
    EXPECT_STREQ(ReadGfxText(ring), "");
    EXPECT_STREQ(ReadGfxText(ring), "abcd");
}

TEST(GfxCommandStream, InlineLimitIsHalfTheBlockAndDisplayListsAreInline)
{
    CrossThreadCommandStream chained;
    chained.SetBlockSize(128 * 1024);
    EXPECT_FALSE(IsGfxBulkDataStreamed(chained, 64 * 1024, false));
    EXPECT_TRUE(IsGfxBulkDataStreamed(chained, 64 * 1024 + 1, false));
    EXPECT_FALSE(IsGfxBulkDataStreamed(chained, 1 << 20, true));

    CrossThreadCommandStream recording(CrossThreadCommandStream::kModeGrowable, 0, kLabelGfxThread);
    std::vector<uint8_t> data(10000, 7);
    ASSERT_TRUE(WriteGfxBulkData(recording, data.data(), uint32_t(data.size()), true));
    ASSERT_TRUE(WriteGfxCommand(recording, kGfxCmd_EndDisplayList));
    EXPECT_EQ(recording.GetPublishedWritePosition(), 10000u); // published around the inline bytes
    const void* inPlace = nullptr;
    ASSERT_TRUE(ReadGfxBulkData(recording, uint32_t(data.size()), true, nullptr, &inPlace));
    ASSERT_NE(inPlace, nullptr);
    EXPECT_EQ(std::memcmp(inPlace, data.data(), data.size()), 0);
}

TEST(GfxCommandStream, BlocksThatDoNotFitStartAtTheRingStartAndTheReaderFollows)
{
    CrossThreadCommandStream ring(CrossThreadCommandStream::kModeRing, kTestRingSize, kLabelGfxThread);
    // Fill to 12 bytes before the end, let the reader consume it, then write a 28-byte block.
    const uint32_t filler = kTestRingSize - 12;
    ASSERT_NE(WriteGfxBlock(ring, filler), nullptr);
    ring.PublishWrites();
    ASSERT_NE(ring.GetReadPointer(filler), nullptr);
    ring.PublishReads();

    ASSERT_TRUE(WriteGfxCommand(ring, kGfxCmd_Clear));
    uint32_t clear[7] = {7, 0, 0, 0, 0, 0x3F800000u, 3};
    auto* block = static_cast<uint8_t*>(WriteGfxBlock(ring, 28));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block, ring.GetWriterView().buffer); // whole, at offset 0
    std::memcpy(block, clear, 28);
    ring.PublishWrites();

    EXPECT_EQ(ring.ReadValue<uint32_t>(), uint32_t(kGfxCmd_Clear));
    const void* read = ring.GetReadPointer(28);
    EXPECT_EQ(read, block);
    EXPECT_EQ(std::memcmp(read, clear, 28), 0);
}

TEST(GfxCommandStream, StreamedDataLargerThanTheRingPassesWhole)
{
    CrossThreadCommandStream ring(CrossThreadCommandStream::kModeRing, 2 * kTestRingSize, kLabelGfxThread);
    for (uint32_t size : {4096u, 4097u, 1u << 20})
    {
        std::vector<uint8_t> data(size);
        for (uint32_t i = 0; i < size; ++i)
            data[i] = uint8_t(i * 31 + 7);
        std::vector<uint8_t> received(size);
        bool readOk = false;
        std::thread reader(
            [&]
            {
                readOk = ReadGfxBulkData(ring, size, false, received.data(), nullptr);
                ring.PublishReads();
            });
        EXPECT_TRUE(WriteGfxBulkData(ring, data.data(), size, false));
        ring.PublishWrites();
        reader.join();
        EXPECT_TRUE(readOk) << size;
        EXPECT_EQ(received, data) << size;
    }
}
