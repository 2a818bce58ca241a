#include "Runtime/Files/FilesSetup.h"
#include "Runtime/Files/VirtualFileSystem.h"
#include "Runtime/Serialization/Streams/BlockCacheReader.h"
#include "Runtime/Serialization/Streams/BlockCacheWriter.h"
#include "Runtime/Serialization/Streams/MemoryBlockSink.h"
#include "Runtime/Serialization/Streams/MemoryBlockSource.h"
#include "Tests/Support/CoreLogCapture.h"
#include "Tests/Support/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <tuple>
#include <vector>

namespace
{
const char kCorrupted[] =
    "The file 'Generated' is corrupted! Remove it and launch velto again!\n[Position out of bounds!]";

uint8_t ByteAt(uint32_t position)
{
    return uint8_t(position * 7 + (position >> 8));
}

// A stream whose bytes are computed from their position, so that it can be as large as 32 bits allow.
// It records the block traffic and can refuse chosen blocks.
// Contiguous, it holds the whole stream in one array and lends out its slices.
class GeneratedSource : public CacheReaderBase
{
public:
    GeneratedSource(uint32_t size, uint32_t blockSize, bool contiguous = false)
        : m_Size(size), m_BlockSize(blockSize), m_Block(blockSize)
    {
        for (uint32_t i = 0; contiguous && i < size; ++i)
            m_Whole.push_back(ByteAt(i));
        m_Contiguous = contiguous;
    }

    bool DirectRead(void* destination, uint32_t position, uint32_t size) override
    {
        directReads.push_back({position, size});
        for (uint32_t i = 0; i < size; ++i)
            static_cast<uint8_t*>(destination)[i] = ByteAt(position + i);
        return true;
    }
    void LockCacheBlock(uint32_t blockIndex, uint8_t** begin, uint8_t** end) override
    {
        locks.push_back(blockIndex);
        uint64_t start = uint64_t(blockIndex) * m_BlockSize;
        uint64_t length = start < m_Size ? std::min<uint64_t>(m_Size - start, m_BlockSize) : 0;
        if (blockIndex == failingBlock)
            length = 0;
        uint8_t* block = m_Contiguous ? m_Whole.data() + (length == 0 ? 0 : start) : m_Block.data();
        for (uint32_t i = 0; !m_Contiguous && i < length; ++i)
            m_Block[i] = ByteAt(uint32_t(start + i));
        *begin = block;
        *end = block + length;
    }
    void UnlockCacheBlock(uint32_t) override { ++unlocks; }
    uint8_t* GetContiguousBlocks() override { return m_Contiguous ? m_Whole.data() : nullptr; }
    uint32_t GetCacheSize() const override { return m_BlockSize; }
    EngineString GetPathName() const override { return EngineString("Generated"); }
    uint32_t GetFileSize() const override { return m_Size; }

    struct Range
    {
        uint32_t position, size;
    };
    std::vector<Range> directReads;
    std::vector<uint32_t> locks;
    int unlocks = 0;
    uint32_t failingBlock = UINT32_MAX;

private:
    uint32_t m_Size;
    uint32_t m_BlockSize;
    std::vector<uint8_t> m_Block;
    std::vector<uint8_t> m_Whole;
    bool m_Contiguous = false;
};

void ExpectGenerated(const uint8_t* bytes, uint32_t position, uint32_t size)
{
    for (uint32_t i = 0; i < size; ++i)
        ASSERT_EQ(bytes[i], ByteAt(position + i)) << "at " << position + i;
}

void ExpectZeros(const uint8_t* bytes, uint32_t size)
{
    for (uint32_t i = 0; i < size; ++i)
        ASSERT_EQ(bytes[i], 0) << "at " << i;
}
} // namespace

TEST(BlockCacheReader, ReadsAcrossBlockEndsAndStopsAtBlockEnd)
{
    GeneratedSource source(1000, 256);
    BlockCacheReader reader;
    reader.Init(&source, 0, 1000);
    reader.SetPosition(253);
    uint32_t value = 0;
    reader.ReadValue(value); // bytes 253..256: the last one lies in block 1
    uint32_t expected = ByteAt(253) | ByteAt(254) << 8 | ByteAt(255) << 16 | uint32_t(ByteAt(256)) << 24;
    EXPECT_EQ(value, expected);
    EXPECT_EQ(reader.GetPosition(), 257u);
    EXPECT_EQ(source.locks.back(), 1u);

    // Up to the block end on the fast path, then the next read moves on.
    reader.SetPosition(508);
    reader.ReadValue(value);
    EXPECT_EQ(source.locks.back(), 1u);
    EXPECT_EQ(reader.GetPosition(), 512u);
    uint8_t byte = 0;
    reader.ReadValue(byte);
    EXPECT_EQ(byte, ByteAt(512));
    EXPECT_EQ(source.locks.back(), 2u);
    EXPECT_EQ(reader.End(), 513u);
    EXPECT_FALSE(reader.HasError());
    EXPECT_EQ(source.unlocks, int(source.locks.size()));
}

TEST(BlockCacheReader, ReadCrossingTheRangeEndGivesZerosAndStaysFailed)
{
    struct Case
    {
        uint32_t streamSize;
        size_t messages;
    };
    for (Case c : {Case{1000, 1}, Case{100, 2}})
    {
        SCOPED_TRACE(c.streamSize);
        GeneratedSource source(c.streamSize, 256);
        CoreLogCapture capture;
        BlockCacheReader reader;
        reader.Init(&source, 0, 100);
        EXPECT_EQ(capture.Count(kCorrupted), 0u);
        reader.SetPosition(96);
        uint64_t value = 0xFFFF;
        reader.ReadValue(value);
        EXPECT_EQ(value, 0u);
        EXPECT_TRUE(reader.HasError());
        EXPECT_EQ(capture.Count(kCorrupted), c.messages);
        ASSERT_EQ(capture.Lines().front().mode, 0x8011u);

        // Bytes inside the range are refused too once the reader failed.
        reader.SetPosition(0);
        uint32_t later = 0xFFFF;
        reader.ReadValue(later);
        EXPECT_EQ(later, 0u);
        uint8_t bytes[300];
        reader.ReadDirect(bytes, sizeof(bytes));
        ExpectZeros(bytes, sizeof(bytes));
        EXPECT_EQ(capture.Count(kCorrupted), c.messages);
        reader.End();
        EXPECT_EQ(source.unlocks, int(source.locks.size()));
    }
}

TEST(BlockCacheReader, SkipAndAlignPastTheRangeEnd)
{
    GeneratedSource source(5000, 256);
    CoreLogCapture capture;
    BlockCacheReader reader;
    reader.Init(&source, 10, 500);
    reader.Skip(300);
    EXPECT_EQ(reader.GetPosition(), 310u);
    reader.Skip(250); // 560 lies past the range end 510
    EXPECT_TRUE(reader.HasError());
    EXPECT_EQ(reader.GetPosition(), 310u);
    EXPECT_EQ(capture.Count(kCorrupted), 1u);

    GeneratedSource big(5000, 7168);
    BlockCacheReader aligned;
    aligned.Init(&big, 0, 1001);
    aligned.SetPosition(1001);
    EXPECT_FALSE(aligned.HasError());
    aligned.Align4();
    EXPECT_EQ(aligned.GetPosition(), 1004u);
    uint8_t byte = 0xFF;
    aligned.ReadValue(byte);
    EXPECT_EQ(byte, 0);
    EXPECT_TRUE(aligned.HasError());
}

// Under the stop mode a read or skip past the end of the range (or of a shorter stream) is not damage:
// the reader stops without a message, writes nothing from there on, and turning the mode off takes the
// stop back. A failure reported before stays, and reads within the range are as without the mode.
TEST(BlockCacheReader, AStopAtTheEndWritesNothingAndIsTakenBack)
{
    enum Past
    {
        kValue,
        kDirect,
        kSkip
    };
    struct Case
    {
        uint32_t streamSize;
        uint32_t blockSize;
        bool contiguous;
        Past past;
    };
    const Case cases[] = {{1000, 256, false, kValue}, {1000, 256, true, kValue}, {1000, 64, false, kDirect},
                          {1000, 64, true, kDirect},  {1000, 256, false, kSkip}, {1000, 256, true, kSkip},
                          {290, 256, false, kValue},  {290, 256, true, kDirect}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.streamSize << " " << c.blockSize << " " << c.contiguous << " " << c.past);
        GeneratedSource source(c.streamSize, c.blockSize, c.contiguous);
        CoreLogCapture capture;
        BlockCacheReader reader;
        // Bytes 10 .. 310 of the range; the shorter stream ends at 290.
        reader.Init(&source, 10, 300);
        const uint32_t end = std::min(c.streamSize, 310u);
        reader.SetStopAtEnd(true);
        reader.SetPosition(end - 6);
        uint32_t inside = 0;
        reader.ReadValue(inside);
        ExpectGenerated(reinterpret_cast<const uint8_t*>(&inside), end - 6, 4);

        uint64_t value = 0x1111;
        uint8_t bytes[100];
        std::memset(bytes, 0x22, sizeof(bytes));
        if (c.past == kValue)
            reader.ReadValue(value);
        else if (c.past == kDirect)
            reader.ReadDirect(bytes, sizeof(bytes));
        else
            reader.Skip(3);
        EXPECT_TRUE(reader.HasStopped());
        EXPECT_EQ(value, 0x1111u);
        EXPECT_EQ(bytes[0], 0x22);
        // Stopped, reads inside the range take nothing either.
        reader.SetPosition(20);
        uint16_t later = 0x3333;
        reader.ReadValue(later);
        reader.ReadDirect(bytes, 8);
        EXPECT_EQ(later, 0x3333u);
        EXPECT_EQ(bytes[7], 0x22);
        EXPECT_EQ(reader.GetPosition(), end - 2);

        reader.SetStopAtEnd(false);
        EXPECT_FALSE(reader.HasStopped());
        EXPECT_FALSE(reader.HasError());
        reader.SetPosition(20);
        reader.ReadValue(later);
        ExpectGenerated(reinterpret_cast<const uint8_t*>(&later), 20, 2);
        EXPECT_EQ(capture.Count(kCorrupted), 0u);

        // A failure reported under the mode is no stop, and stays.
        reader.SetStopAtEnd(true);
        reader.ReportCorrupted();
        reader.ReadValue(later);
        EXPECT_EQ(later, 0u);
        reader.SetStopAtEnd(false);
        EXPECT_TRUE(reader.HasError());
        EXPECT_FALSE(reader.HasStopped());
        EXPECT_EQ(capture.Count(kCorrupted), 1u);
        reader.End();
        EXPECT_EQ(source.unlocks, int(source.locks.size()));
    }
}

TEST(BlockCacheReader, InitChecksOnlyTheStartingPosition)
{
    GeneratedSource source(1000, 256);
    CoreLogCapture capture;
    BlockCacheReader reader;
    reader.Init(&source, 900, 500);
    EXPECT_FALSE(reader.HasError());
    uint8_t bytes[100];
    reader.ReadDirect(bytes, sizeof(bytes));
    ExpectGenerated(bytes, 900, sizeof(bytes));
    EXPECT_FALSE(reader.HasError());
    uint8_t byte = 0xFF;
    reader.ReadValue(byte);
    EXPECT_EQ(byte, 0);
    EXPECT_EQ(capture.Count(kCorrupted), 1u);

    BlockCacheReader outside;
    outside.Init(&source, 1001, 0);
    EXPECT_TRUE(outside.HasError());
    outside.End();
}

TEST(BlockCacheReader, ReadDirectSendsWholeBlocksStraightToTheSource)
{
    GeneratedSource source(40000, 7168);
    BlockCacheReader reader;
    reader.Init(&source, 0, 40000);
    reader.Skip(100);
    std::vector<uint8_t> bytes(20000);
    reader.ReadDirect(bytes.data(), 20000);
    ExpectGenerated(bytes.data(), 100, 20000);
    ASSERT_EQ(source.directReads.size(), 1u);
    EXPECT_EQ(source.directReads[0].position, 7168u);
    EXPECT_EQ(source.directReads[0].size, 7168u);
    // The remaining 5764 bytes come from block 2 alone, through one lock.
    EXPECT_EQ(source.locks, (std::vector<uint32_t>{0, 2}));
    EXPECT_EQ(reader.GetPosition(), 20100u);
    EXPECT_EQ(reader.End(), 20100u);
    EXPECT_FALSE(reader.HasError());
}

TEST(BlockCacheReader, RangesNearTheTopOfThe32BitStreamDoNotWrap)
{
    GeneratedSource source(0xFFFFFFFFu, 7168);
    CoreLogCapture capture;
    BlockCacheReader reader;
    uint32_t start = 0xFFFFFFFFu - 0x1000;
    reader.Init(&source, start, 0x2000); // the 32-bit range end would wrap to 0xFFF
    uint32_t value = 0;
    reader.ReadValue(value);
    ExpectGenerated(reinterpret_cast<uint8_t*>(&value), start, 4);
    EXPECT_FALSE(reader.HasError());
    reader.SetPosition(0xFFFFFFFCu);
    uint64_t wide = 1;
    reader.ReadValue(wide);
    EXPECT_EQ(wide, 0u);
    EXPECT_TRUE(reader.HasError());
    EXPECT_EQ(capture.Count(kCorrupted), 1u);
}

TEST(BlockCacheReader, ReadsInsideLaterBlocksStopAtTheRangeEnd)
{
    GeneratedSource source(1000, 256);
    CoreLogCapture capture;
    BlockCacheReader reader;
    reader.Init(&source, 0, 300);
    reader.SetPosition(296);
    uint32_t value = 0;
    reader.ReadValue(value);
    ExpectGenerated(reinterpret_cast<uint8_t*>(&value), 296, 4);
    reader.SetPosition(298);
    reader.ReadValue(value);
    EXPECT_EQ(value, 0u);
    EXPECT_TRUE(reader.HasError());
    EXPECT_EQ(capture.Count(kCorrupted), 1u);
}

TEST(BlockCacheReader, AnUnreadableBlockInsideTheStreamIsDamage)
{
    GeneratedSource source(1000, 256);
    source.failingBlock = 1;
    CoreLogCapture capture;
    BlockCacheReader reader;
    reader.Init(&source, 0, 1000);
    reader.SetPosition(254);
    uint32_t value = 1;
    reader.ReadValue(value);
    EXPECT_EQ(value, 0u);
    EXPECT_TRUE(reader.HasError());
    EXPECT_EQ(capture.Count(kCorrupted), 1u);

    // The empty block past the end of a stream of whole blocks is no damage.
    GeneratedSource whole(512, 256);
    BlockCacheReader atEnd;
    atEnd.Init(&whole, 0, 512);
    atEnd.SetPosition(512);
    EXPECT_FALSE(atEnd.HasError());
    EXPECT_EQ(atEnd.End(), 512u);
    EXPECT_EQ(capture.Count(kCorrupted), 1u);
}

// Runs of typed reads change blocks on a path of their own: each run must give what the general Read
// gives on the same stream, value for value, with the same failures, messages and block traffic.
TEST(BlockCacheReader, RunsOfTypedReadsMatchTheGeneralRead)
{
    struct Case
    {
        const char* name;
        uint32_t streamSize, rangeStart, rangeSize, failingBlock;
    };
    const Case cases[] = {
        {"whole blocks", 2048, 0, 2048, UINT32_MAX},
        {"short last block", 1000, 0, 1000, UINT32_MAX},
        {"range ends inside a block", 2048, 0, 700, UINT32_MAX},
        {"range ends on a block end", 2048, 0, 768, UINT32_MAX},
        {"range starts inside a block", 2048, 100, 1500, UINT32_MAX},
        {"range past the stream end", 1000, 0, 1200, UINT32_MAX},
        {"unreadable block", 2048, 0, 2048, 2},
        {"unreadable block past the range", 2048, 0, 512, 2},
    };
    enum Mode
    {
        kGeneral,
        kTyped,
        // Typed reads through one run that holds the cursor from the first read to the last.
        kRun,
    };
    auto run = [](const Case& c, auto zero, Mode mode)
    {
        using T = decltype(zero);
        GeneratedSource source(c.streamSize, 256);
        source.failingBlock = c.failingBlock;
        CoreLogCapture capture;
        BlockCacheReader reader;
        reader.Init(&source, c.rangeStart, c.rangeSize);
        std::vector<uint64_t> trace;
        {
            std::optional<BlockCacheReader::Run> cursor;
            if (mode == kRun)
                cursor.emplace(reader);
            for (uint32_t i = 0; i < c.rangeSize / sizeof(T) + 2; ++i)
            {
                T value = T(~T(0));
                if (mode == kRun)
                    cursor->ReadValue(value);
                else if (mode == kTyped)
                    reader.ReadValue(value);
                else
                    reader.Read(&value, sizeof(T));
                trace.push_back(uint64_t(value));
                trace.push_back(reader.HasError());
                trace.push_back(mode == kRun ? cursor->GetPosition() : reader.GetPosition());
            }
        }
        trace.push_back(reader.End());
        trace.push_back(capture.Count(kCorrupted));
        trace.push_back(uint64_t(source.unlocks));
        trace.insert(trace.end(), source.locks.begin(), source.locks.end());
        return trace;
    };
    auto compare = [&](const Case& c, auto zero)
    {
        SCOPED_TRACE(testing::Message() << c.name << ", " << sizeof(zero) << "-byte values");
        std::vector<uint64_t> general = run(c, zero, kGeneral);
        EXPECT_EQ(run(c, zero, kTyped), general);
        EXPECT_EQ(run(c, zero, kRun), general);
    };
    for (const Case& c : cases)
    {
        compare(c, uint8_t());
        compare(c, uint16_t());
        compare(c, uint32_t());
        compare(c, uint64_t());
    }
}

// Over contiguous memory the reader runs through the blocks without changing its lock: every operation
// must give what it gives over the same stream lent out block by block, with the same failures and
// messages, and leave no lock behind.
TEST(BlockCacheReader, ContiguousMemoryReadsAsBlockByBlock)
{
    struct Case
    {
        const char* name;
        uint32_t streamSize, rangeStart, rangeSize;
    };
    const Case cases[] = {
        {"whole blocks", 4096, 0, 4096},
        {"short last block", 3000, 0, 3000},
        {"range inside the stream", 4096, 100, 1500},
        {"range ends on a block end", 4096, 0, 1792},
        {"range past the stream end", 2000, 300, 4000},
        {"range shorter than the reads", 4096, 8, 400},
    };
    auto run = [](const Case& c, bool contiguous)
    {
        GeneratedSource source(c.streamSize, 256, contiguous);
        CoreLogCapture capture;
        BlockCacheReader reader;
        reader.Init(&source, c.rangeStart, c.rangeSize);
        std::vector<uint64_t> trace;
        auto note = [&](uint64_t value)
        {
            trace.push_back(value);
            trace.push_back(reader.HasError());
            trace.push_back(reader.GetPosition());
            trace.push_back(reader.GetBytesLeft());
            trace.push_back(capture.Count(kCorrupted));
        };
        auto bytes = [&](const std::vector<uint8_t>& read)
        {
            for (uint8_t byte : read)
                trace.push_back(byte);
        };
        {
            BlockCacheReader::Run cursor(reader);
            for (int i = 0; i < 35; ++i)
            {
                uint32_t value = 1;
                cursor.ReadValue(value);
                trace.push_back(value);
            }
        }
        note(0);
        for (int i = 0; i < 35; ++i)
        {
            uint32_t value = 1;
            reader.ReadValue(value);
            trace.push_back(value);
        }
        note(0);
        uint8_t byte = 1;
        uint16_t half = 1;
        reader.Align4();
        reader.ReadValue(byte);
        reader.Align4();
        reader.ReadValue(half);
        note(uint64_t(byte) << 16 | half);
        reader.Skip(300);
        note(0);
        std::vector<uint8_t> block(700, 1);
        reader.ReadDirect(block.data(), uint32_t(block.size()));
        bytes(block);
        note(0);
        uint64_t wide = 1;
        reader.Seek(c.rangeStart + 10);
        reader.ReadValue(wide);
        note(wide);
        block.assign(200, 1);
        reader.SetPosition(c.rangeStart + 520);
        reader.Read(block.data(), uint32_t(block.size()));
        bytes(block);
        note(0);
        for (int i = 0; i < 150; ++i)
        {
            wide = 1;
            reader.ReadValue(wide);
            note(wide);
        }
        trace.push_back(reader.End());
        trace.push_back(capture.Count(kCorrupted));
        trace.push_back(source.locks.size() == size_t(source.unlocks));
        return trace;
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(run(c, true), run(c, false));
    }
}

TEST(BlockCacheReader, ResourceImageAddressesStayInsideTheImage)
{
    GeneratedSource source(100, 256);
    const uint8_t bytes[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    ResourceImage image(bytes, sizeof(bytes));
    ResourceImage* images[kResourceImageGroupCount] = {&image, nullptr, nullptr};
    BlockCacheReader reader;
    reader.Init(&source, 0, 100);
    reader.SetResourceImages(images);
    CoreLogCapture capture;
    const uint8_t* address = reader.GetResourceImageAddress(0, 12, 4);
    ASSERT_NE(address, nullptr);
    EXPECT_EQ(address[3], 16);
    EXPECT_EQ(reader.GetResourceImageAddress(0, 12, 5), nullptr);
    EXPECT_EQ(reader.GetResourceImageAddress(0, 0xFFFFFFF0u, 0x20), nullptr);
    EXPECT_EQ(reader.GetResourceImageAddress(1, 0, 1), nullptr);
    EXPECT_EQ(capture.Count("Resource image for 'Generated' couldn't be loaded!"), 3u);
}

TEST(ResourceImage, ReadsAWholeFileAndDropsAnUnreadableOne)
{
    CreateVirtualFileSystem();
    ScratchDirectory scratch;
    std::vector<uint8_t> bytes(3000);
    for (uint32_t i = 0; i < bytes.size(); ++i)
        bytes[i] = ByteAt(i);
    std::string path = scratch.Join("data.resS");
    ASSERT_TRUE(WriteFileBytes(path, bytes.data(), bytes.size()));
    {
        ResourceImage image(path.c_str());
        ASSERT_TRUE(image.IsLoaded());
        ASSERT_EQ(image.GetSize(), 3000u);
        EXPECT_EQ(std::memcmp(image.GetData(), bytes.data(), bytes.size()), 0);
    }
    {
        CoreLogCapture capture;
        ResourceImage missing(scratch.Join("missing.res").c_str());
        EXPECT_FALSE(missing.IsLoaded());
        EXPECT_EQ(missing.GetSize(), 0u);
        EXPECT_TRUE(capture.Contains("Resource image couldn't be loaded completely"));
    }
    DestroyVirtualFileSystem();
}

TEST(BlockCacheWriter, FillingABlockExactlyLocksTheNext)
{
    dynamic_array<uint8_t> buffer;
    MemoryBlockSink sink(&buffer);
    BlockCacheWriter writer;
    writer.Init(&sink);
    for (uint32_t i = 0; i < 64; ++i)
        writer.WriteValue(i);
    EXPECT_EQ(writer.GetPosition(), 256u);
    EXPECT_EQ(buffer.size(), 512u); // block 1 is locked
    EXPECT_EQ(sink.GetLockCount(), 1);
    EXPECT_TRUE(writer.Complete());
    EXPECT_EQ(sink.GetLockCount(), 0);
    EXPECT_EQ(buffer.size(), 256u);
    EXPECT_EQ(buffer.capacity(), 256u);
    for (uint32_t i = 0; i < 64; ++i)
    {
        uint32_t value = 0;
        std::memcpy(&value, buffer.data() + 4 * i, 4);
        ASSERT_EQ(value, i);
    }
}

// A sink whose first block cannot be had: its bytes are dropped and the rest land where they belong.
class FirstBlockMissingSink : public CacheWriterBase
{
public:
    static constexpr uint32_t kSize = 64;
    bool CompleteWriting(uint32_t totalSize) override
    {
        completedSize = totalSize;
        return false;
    }
    void LockCacheBlock(uint32_t blockIndex, uint8_t** begin, uint8_t** end) override
    {
        if (blockIndex == 0)
        {
            *begin = *end = nullptr;
            return;
        }
        if (bytes.size() < (blockIndex + 1) * kSize)
            bytes.resize((blockIndex + 1) * kSize);
        *begin = bytes.data() + blockIndex * kSize;
        *end = *begin + kSize;
    }
    void UnlockCacheBlock(uint32_t) override {}
    uint32_t GetCacheSize() const override { return kSize; }
    EngineString GetPathName() const override { return EngineString("missing"); }

    std::vector<uint8_t> bytes;
    uint32_t completedSize = 0;
};

TEST(BlockCacheWriter, ALongWriteAfterAMissingBlockDropsOnlyThatBlocksBytes)
{
    FirstBlockMissingSink sink;
    BlockCacheWriter writer;
    writer.Init(&sink);
    writer.WriteValue(uint32_t(7)); // into the missing block, past its (empty) end
    std::vector<uint8_t> blob(5 * FirstBlockMissingSink::kSize);
    for (uint32_t i = 0; i < blob.size(); ++i)
        blob[i] = ByteAt(i);
    writer.WriteBytes(blob.data(), uint32_t(blob.size()));
    EXPECT_EQ(writer.GetPosition(), 4u + blob.size());
    EXPECT_FALSE(writer.Complete());
    EXPECT_EQ(sink.completedSize, 4u + blob.size());
    // Stream bytes 64.. are blob bytes 60..
    ASSERT_GE(sink.bytes.size(), 4u + blob.size());
    for (uint32_t position = FirstBlockMissingSink::kSize; position < 4u + blob.size(); ++position)
        ASSERT_EQ(sink.bytes[position], blob[position - 4]) << position;
}

// A sink of 64-byte blocks that records its block traffic; one chosen block cannot be had.
class RecordingSink : public CacheWriterBase
{
public:
    static constexpr uint32_t kSize = 64;
    explicit RecordingSink(uint32_t missingBlock) : m_MissingBlock(missingBlock) {}
    bool CompleteWriting(uint32_t totalSize) override
    {
        bytes.resize(totalSize);
        return m_MissingBlock == UINT32_MAX;
    }
    void LockCacheBlock(uint32_t blockIndex, uint8_t** begin, uint8_t** end) override
    {
        traffic.push_back(blockIndex);
        if (blockIndex == m_MissingBlock)
        {
            *begin = *end = nullptr;
            return;
        }
        if (bytes.size() < (blockIndex + 1) * kSize)
            bytes.resize((blockIndex + 1) * kSize);
        *begin = bytes.data() + blockIndex * kSize;
        *end = *begin + kSize;
    }
    void UnlockCacheBlock(uint32_t blockIndex) override { traffic.push_back(~blockIndex); }
    uint32_t GetCacheSize() const override { return kSize; }
    EngineString GetPathName() const override { return EngineString("recording"); }

    std::vector<uint8_t> bytes;
    std::vector<uint32_t> traffic;

private:
    uint32_t m_MissingBlock;
};

// Runs of typed writes move to the next block on a path of their own: each run must leave the bytes,
// positions, verdict and block traffic that the general Write leaves.
TEST(BlockCacheWriter, RunsOfTypedWritesMatchTheGeneralWrite)
{
    auto run = [](uint32_t missingBlock, uint32_t lead, auto zero, bool typed)
    {
        using T = decltype(zero);
        RecordingSink sink(missingBlock);
        BlockCacheWriter writer;
        writer.Init(&sink);
        // A few single bytes first, so that later values also straddle block ends.
        for (uint32_t i = 0; i < lead; ++i)
            writer.WriteValue(uint8_t(0xA0 + i));
        std::vector<uint32_t> positions;
        for (uint32_t i = 0; i < 5 * RecordingSink::kSize / sizeof(T); ++i)
        {
            T value = T(ByteAt(i) * 0x0101010101010101ull + i);
            if (typed)
                writer.WriteValue(value);
            else
                writer.Write(&value, sizeof(T));
            positions.push_back(writer.GetPosition());
        }
        bool verdict = writer.Complete();
        return std::make_tuple(sink.bytes, sink.traffic, positions, verdict);
    };
    auto compare = [&](uint32_t missingBlock, uint32_t lead, auto zero)
    {
        SCOPED_TRACE(testing::Message() << "missing block " << missingBlock << ", " << lead << " lead bytes, "
                                        << sizeof(zero) << "-byte values");
        EXPECT_EQ(run(missingBlock, lead, zero, true), run(missingBlock, lead, zero, false));
    };
    for (uint32_t missingBlock : {UINT32_MAX, 0u, 2u})
    {
        for (uint32_t lead : {0u, 1u, 3u})
        {
            compare(missingBlock, lead, uint8_t());
            compare(missingBlock, lead, uint16_t());
            compare(missingBlock, lead, uint32_t());
            compare(missingBlock, lead, uint64_t());
        }
    }
}

TEST(BlockCacheWriter, RoundTripsThroughMemoryStreams)
{
    dynamic_array<uint8_t> buffer;
    std::vector<uint8_t> blob(1000);
    for (uint32_t i = 0; i < blob.size(); ++i)
        blob[i] = ByteAt(i);
    {
        MemoryBlockSink sink(&buffer);
        BlockCacheWriter writer;
        writer.Init(&sink);
        for (uint32_t i = 0; i < 100; ++i)
        {
            writer.WriteValue(uint8_t(i));
            writer.WriteValue(uint64_t(i) * 0x0101010101ull);
            writer.Align4();
        }
        writer.WriteBytes(blob.data(), uint32_t(blob.size()));
        writer.WriteValue(uint16_t(0xBEEF));
        ASSERT_TRUE(writer.Complete());
    }
    ASSERT_EQ(buffer.size(), 100u * 12 + 1000 + 2);

    MemoryBlockSource source(&buffer);
    BlockCacheReader reader;
    reader.Init(&source, 0, buffer.size());
    for (uint32_t i = 0; i < 100; ++i)
    {
        uint8_t small = 0;
        uint64_t wide = 0;
        reader.ReadValue(small);
        reader.ReadValue(wide);
        reader.Align4();
        ASSERT_EQ(small, uint8_t(i));
        ASSERT_EQ(wide, uint64_t(i) * 0x0101010101ull);
    }
    std::vector<uint8_t> readBack(blob.size());
    reader.ReadDirect(readBack.data(), uint32_t(readBack.size()));
    EXPECT_EQ(readBack, blob);
    uint16_t tail = 0;
    reader.ReadValue(tail);
    EXPECT_EQ(tail, 0xBEEF);
    EXPECT_EQ(reader.End(), buffer.size());
    EXPECT_FALSE(reader.HasError());
    EXPECT_EQ(source.GetLockCount(), 0);
}

TEST(MemoryBlockStreams, BlocksAndAddresses)
{
    dynamic_array<uint8_t> buffer;
    buffer.resize(300, 7);
    MemoryBlockSource source(&buffer);
    uint8_t* begin = nullptr;
    uint8_t* end = nullptr;
    source.LockCacheBlock(1, &begin, &end);
    EXPECT_EQ(begin, buffer.data() + 256);
    EXPECT_EQ(end - begin, 44);
    source.LockCacheBlock(2, &begin, &end);
    EXPECT_EQ(begin, end);
    EXPECT_EQ(source.GetAddressOfMemory(), buffer.data());
    EXPECT_STREQ(source.GetPathName().c_str(), "MemoryStream");

    MemoryBlockSink sink(&buffer);
    CoreLogCapture capture;
    EXPECT_EQ(sink.GetAddressOfMemory(), nullptr);
    EXPECT_TRUE(capture.Contains("GetAddressOfMemory called on CacheWriterBase which does not support it"));
}
