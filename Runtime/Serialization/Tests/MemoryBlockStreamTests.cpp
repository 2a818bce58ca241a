#include "Runtime/Serialization/ObjectStore/InstanceIDRemapTable.h"
#include "Runtime/Serialization/Streams/BlockCacheReader.h"
#include "Runtime/Serialization/Streams/BlockCacheWriter.h"
#include "Runtime/Serialization/Streams/MemoryBlockReader.h"
#include "Runtime/Serialization/Streams/MemoryBlockStream.h"
#include "Runtime/Serialization/Streams/ReadCacheBlocks.h"
#include "Runtime/Serialization/Transfer/DirectReader.h"
#include "Runtime/Serialization/Transfer/DirectWriter.h"
#include "Tests/Support/CoreLogCapture.h"
#include "Tests/Support/CountingAllocator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace
{
// Fields of every width and a payload that spans several blocks.
struct ClonedState
{
    int32_t id = 0;
    EngineString name;
    dynamic_array<float> samples{kLabelTempAlloc};
    uint8_t flag = 0;
    int64_t wide = 0;

    static const char* GetSerializedTypeName() { return "ClonedState"; }
    template <class TransferFunction>
    void Serialize(TransferFunction& transfer)
    {
        transfer.Transfer(id, "id");
        transfer.Transfer(name, "name");
        transfer.Transfer(samples, "samples");
        transfer.Transfer(flag, "flag");
        transfer.Align();
        transfer.Transfer(wide, "wide");
    }
};
} // namespace

TEST(MemoryBlockStream, CompleteWritingKeepsOneBlockPastTheLastWholeOne)
{
    struct Case
    {
        uint32_t total;
        uint32_t blocks;
    };
    for (Case c : {Case{0, 1}, Case{255, 1}, Case{256, 2}, Case{257, 2}, Case{1000, 4}})
    {
        MemoryBlockStream stream;
        uint8_t* begin;
        uint8_t* end;
        stream.LockCacheBlock(5, &begin, &end);
        stream.UnlockCacheBlock(5);
        EXPECT_TRUE(stream.CompleteWriting(c.total));
        EXPECT_EQ(stream.GetBlockCount(), c.blocks) << c.total;
        EXPECT_EQ(stream.GetFileSize(), c.total);
    }
    MemoryBlockStream grown;
    EXPECT_TRUE(grown.CompleteWriting(600));
    EXPECT_EQ(grown.GetBlockCount(), 3u);
    EXPECT_NE(grown.GetBlocks()[2], nullptr);
}

TEST(MemoryBlockStream, LockCreatesEveryBlockUpToTheOneAsked)
{
    MemoryBlockStream stream;
    uint8_t* begin = nullptr;
    uint8_t* end = nullptr;
    stream.LockCacheBlock(3, &begin, &end);
    ASSERT_EQ(stream.GetBlockCount(), 4u);
    EXPECT_EQ(begin, stream.GetBlocks()[3]);
    EXPECT_EQ(end - begin, 256);
    EXPECT_EQ(stream.GetLockCount(), 1);
    // Locking a lower block never shrinks the list.
    stream.LockCacheBlock(1, &begin, &end);
    EXPECT_EQ(stream.GetBlockCount(), 4u);
    EXPECT_EQ(begin, stream.GetBlocks()[1]);
    stream.UnlockCacheBlock(1);
    stream.UnlockCacheBlock(3);
    EXPECT_EQ(stream.GetLockCount(), 0);
    EXPECT_EQ(stream.GetCacheSize(), 256u);
    EXPECT_EQ(std::string(stream.GetPathName().c_str()), "MemoryStream");
}

TEST(MemoryBlockStream, WrittenBytesReadBackThroughTheBlockReader)
{
    for (uint32_t size : {0u, 3u, 256u, 700u})
    {
        SCOPED_TRACE(size);
        std::vector<uint8_t> payload(size);
        for (uint32_t i = 0; i < size; ++i)
            payload[i] = uint8_t(i * 13 + 1);

        MemoryBlockStream stream(kLabelTempAlloc, 256);
        BlockCacheWriter writer;
        writer.Init(&stream);
        writer.WriteValue(int32_t(-7));
        writer.WriteBytes(payload.data(), size);
        writer.WriteValue(uint16_t(0xBEEF));
        ASSERT_TRUE(writer.Complete());
        EXPECT_EQ(stream.GetFileSize(), size + 6);
        EXPECT_EQ(stream.GetLockCount(), 0);

        MemoryBlockReader source(stream.GetBlocks(), int32_t(stream.GetFileSize()), 256);
        BlockCacheReader reader;
        reader.Init(&source, 0, stream.GetFileSize());
        int32_t first = 0;
        reader.ReadValue(first);
        // One byte more, so that even an empty read has a buffer to go to.
        std::vector<uint8_t> back(size + 1);
        reader.ReadDirect(back.data(), size);
        back.pop_back();
        uint16_t last = 0;
        reader.ReadValue(last);
        EXPECT_EQ(reader.End(), size + 6);
        EXPECT_FALSE(reader.HasError());
        EXPECT_EQ(first, -7);
        EXPECT_EQ(back, payload);
        EXPECT_EQ(last, 0xBEEF);
    }
}

TEST(MemoryBlockStream, ObjectWrittenThroughItReadsBackEqual)
{
    ClonedState source;
    source.id = 42;
    source.name = EngineString("a name longer than fifteen characters");
    for (int i = 0; i < 200; ++i)
        source.samples.push_back(float(i) * 0.25f);
    source.flag = 1;
    source.wide = -5;

    // One stream serves every object of a cloning operation.
    MemoryBlockStream stream(kLabelTempAlloc, 256);
    for (int round = 0; round < 2; ++round)
    {
        DirectWriter writer(kSerializeWithoutOwnerReference);
        writer.Init(&stream);
        writer.Transfer(source, "Base");
        ASSERT_TRUE(writer.Complete());
        uint32_t written = writer.GetCache().GetPosition();
        EXPECT_EQ(stream.GetFileSize(), written);
        EXPECT_EQ(stream.GetBlockCount(), (written >> 8) + 1);

        MemoryBlockReader blocks(stream.GetBlocks(), int32_t(stream.GetFileSize()), kMemoryBlockStreamBlockSize);
        DirectReader reader(kSerializeWithoutOwnerReference, kLabelTempAlloc);
        reader.Init(&blocks, 0, stream.GetFileSize());
        ClonedState copy;
        reader.Transfer(copy, "Base");
        EXPECT_EQ(reader.End(), written);
        EXPECT_EQ(copy.id, 42);
        EXPECT_STREQ(copy.name.c_str(), source.name.c_str());
        ASSERT_EQ(copy.samples.size(), source.samples.size());
        EXPECT_EQ(copy.samples.back(), source.samples.back());
        EXPECT_EQ(copy.flag, 1);
        EXPECT_EQ(copy.wide, -5);
        source.samples.resize(3);
    }
}

// Payloads over many blocks, written and read at every offset into a block, come back whole; a stream
// reused for smaller and then larger objects takes its blocks again instead of allocating.
TEST(MemoryBlockStream, LargeWritesAndReadsRoundTripAndReuseTheBlocks)
{
    CountingAllocator counting;
    MemoryBlockStream stream(counting.Label(), 256);
    uint32_t allocationsAfterFirst = 0;
    for (uint32_t round = 0; round < 3; ++round)
    {
        for (uint32_t lead : {0u, 1u, 255u})
        {
            uint32_t size = round == 1 ? 3000 : 70000 + lead;
            SCOPED_TRACE(testing::Message() << "round " << round << " lead " << lead);
            std::vector<uint8_t> payload(size);
            for (uint32_t i = 0; i < size; ++i)
                payload[i] = uint8_t(i * 7 + round);
            std::vector<uint8_t> leading(lead, 0xA5);

            BlockCacheWriter writer;
            writer.Init(&stream);
            writer.WriteBytes(leading.data(), lead);
            writer.WriteBytes(payload.data(), size);
            ASSERT_TRUE(writer.Complete());
            ASSERT_EQ(stream.GetFileSize(), lead + size);
            EXPECT_EQ(stream.GetBlockCount(), ((lead + size) >> 8) + 1);

            MemoryBlockReader blocks(stream.GetBlocks(), int32_t(stream.GetFileSize()), kMemoryBlockStreamBlockSize);
            BlockCacheReader reader;
            reader.Init(&blocks, 0, stream.GetFileSize());
            std::vector<uint8_t> back(lead + size);
            reader.ReadDirect(back.data(), lead + size);
            EXPECT_EQ(reader.End(), lead + size);
            EXPECT_FALSE(reader.HasError());
            EXPECT_TRUE(std::equal(leading.begin(), leading.end(), back.begin()));
            EXPECT_TRUE(std::equal(payload.begin(), payload.end(), back.begin() + lead));
        }
        if (round == 0)
            allocationsAfterFirst = counting.allocations;
    }
    EXPECT_EQ(counting.allocations, allocationsAfterFirst);
    EXPECT_EQ(stream.GetLockCount(), 0);
}

TEST(MemoryBlockReader, BlocksEndAtTheEndOfTheData)
{
    uint8_t block0[4] = {1, 2, 3, 4};
    uint8_t block1[4] = {5, 6, 0xEE, 0xEE};
    uint8_t* blocks[2] = {block0, block1};
    MemoryBlockReader reader(blocks, 6, 4);

    uint8_t* begin;
    uint8_t* end;
    reader.LockCacheBlock(1, &begin, &end);
    EXPECT_EQ(begin, block1);
    EXPECT_EQ(end - begin, 2);
    reader.LockCacheBlock(2, &begin, &end);
    EXPECT_EQ(begin, end);

    uint8_t across[4] = {};
    EXPECT_TRUE(reader.DirectRead(across, 2, 4));
    EXPECT_EQ(std::vector<uint8_t>(across, across + 4), (std::vector<uint8_t>{3, 4, 5, 6}));
    // Past the data: zeros, and the read says so.
    uint8_t past[3] = {9, 9, 9};
    EXPECT_FALSE(reader.DirectRead(past, 5, 3));
    EXPECT_EQ(std::vector<uint8_t>(past, past + 3), (std::vector<uint8_t>{6, 0, 0}));

    EXPECT_EQ(std::string(reader.GetPathName().c_str()), "none");
    EXPECT_EQ(reader.GetFileSize(), 6u);
    EXPECT_EQ(reader.GetCacheSize(), 4u);
    EXPECT_EQ(reader.GetAddressOfMemory(), block0);
}

// Only blocks that follow each other in memory, for every byte of the data, make one contiguous array.
TEST(MemoryBlockReader, BlocksThatFollowEachOtherAreContiguousMemory)
{
    uint8_t memory[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    uint8_t elsewhere[4] = {};
    uint8_t* inOrder[3] = {memory, memory + 4, memory + 8};
    uint8_t* spareElsewhere[3] = {memory, memory + 4, elsewhere};
    uint8_t* gap[3] = {memory, memory + 8, memory + 12};
    uint8_t* swapped[2] = {memory + 4, memory};
    struct Case
    {
        const char* what;
        uint8_t* const* blocks;
        int32_t length, blockSize;
        uint8_t* contiguous;
    };
    const Case cases[] = {
        {"in order", inOrder, 10, 4, memory},     {"the block past the data elsewhere", spareElsewhere, 8, 4, memory},
        {"a gap", gap, 10, 4, nullptr},           {"out of order", swapped, 6, 4, nullptr},
        {"one block", swapped, 3, 4, memory + 4}, {"no data", inOrder, 0, 4, nullptr},
        {"no blocks", nullptr, 10, 4, nullptr},   {"no block size", inOrder, 10, 0, nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MemoryBlockReader(c.blocks, c.length, c.blockSize).GetContiguousBlocks(), c.contiguous) << c.what;

    // Read through the cache, in memory order or not, the data is the same, up to its end.
    for (uint8_t* const* blocks : {inOrder, gap})
    {
        MemoryBlockReader source(blocks, 10, 4);
        CoreLogCapture log;
        BlockCacheReader reader;
        reader.Init(&source, 0, 10);
        std::vector<uint32_t> values;
        for (int i = 0; i < 3; ++i)
        {
            uint32_t value = 1;
            reader.ReadValue(value);
            values.push_back(value);
        }
        uint32_t first = 0x04030201;
        uint32_t second = blocks == inOrder ? 0x08070605 : 0x0C0B0A09;
        EXPECT_EQ(values, (std::vector<uint32_t>{first, second, 0}));
        EXPECT_TRUE(reader.HasError());
        // Past the range and the stream at once: reported for each.
        EXPECT_EQ(
            log.Count("The file 'none' is corrupted! Remove it and launch velto again!\n[Position out of bounds!]"),
            2u);
        EXPECT_EQ(reader.End(), 8u);
    }
}

TEST(InstanceIDRemapTable, ListedIDsBecomeTheirClones)
{
    dynamic_array<InstanceIDPair> pairs;
    for (InstanceIDPair pair : {InstanceIDPair{-8, -100}, InstanceIDPair{4, -102}, InstanceIDPair{12, -104}})
        pairs.push_back(pair);
    InstanceIDRemapTable table(pairs);
    struct Case
    {
        int32_t id;
        int32_t expected;
    };
    for (Case c : {Case{-8, -100}, Case{4, -102}, Case{12, -104}, Case{6, 6}, Case{0, 0}, Case{100, 100}})
        EXPECT_EQ(table.Remap(c.id, kTypeTreeMetaOwnerReference), c.expected) << c.id;

    dynamic_array<InstanceIDPair> none;
    EXPECT_EQ(InstanceIDRemapTable(none).Remap(4, 0), 4);
}

TEST(ReadCacheBlocks, CopiesRangesAcrossBlocksAndZeroFillsWhatTheSourceLacks)
{
    uint8_t block0[4] = {1, 2, 3, 4};
    uint8_t block1[4] = {5, 6, 7, 8};
    uint8_t block2[4] = {9, 10, 0xEE, 0xEE};
    uint8_t* blocks[3] = {block0, block1, block2};
    MemoryBlockReader reader(blocks, 10, 4);

    struct Case
    {
        const char* what;
        uint32_t position;
        uint32_t size;
        bool complete;
        std::vector<uint8_t> expected;
    };
    const Case cases[] = {
        {"size 0", 3, 0, true, {}},
        {"within one block", 1, 2, true, {2, 3}},
        {"across three blocks", 2, 7, true, {3, 4, 5, 6, 7, 8, 9}},
        {"past the end", 8, 4, false, {9, 10, 0, 0}},
        {"wrapping 32 bits", 0xFFFFFFFEu, 4, false, {0, 0, 0, 0}},
    };
    for (const Case& test : cases)
    {
        std::vector<uint8_t> out(test.size, 0x55);
        EXPECT_EQ(ReadCacheBlocks(reader, out.data(), test.position, test.size), test.complete) << test.what;
        EXPECT_EQ(out, test.expected) << test.what;
    }
}
