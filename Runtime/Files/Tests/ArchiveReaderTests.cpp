#include "Runtime/Core/Threads/SleepSeconds.h"
#include "Runtime/Files/Archive/ArchiveNodeStream.h"
#include "Runtime/Files/Tests/ArchiveTestSupport.h"
#include "Tests/Support/CoreLogCapture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <thread>
#include <vector>

namespace
{
class ArchiveReaderTest : public VirtualFileSystemTest
{
protected:
    void TearDown() override
    {
        for (ArchiveReader* reader : m_Readers)
            reader->Release();
        VirtualFileSystemTest::TearDown();
    }

    std::string WriteArchive(const std::string& name, const ByteVector& bytes)
    {
        std::string path = Path(name);
        EXPECT_TRUE(WriteFileBytes(path, bytes.data(), bytes.size()));
        return path;
    }

    // A reader released at the end of the test; opened on the path unless told otherwise.
    ArchiveReader* Reader(const std::string& path, int expected = 0)
    {
        ArchiveReader* reader = NewArchiveReader();
        m_Readers.push_back(reader);
        EXPECT_EQ(reader->Open(path.c_str(), 0), expected);
        return reader;
    }

    ByteVector ReadAll(ArchiveReader& reader, uint64_t piece)
    {
        ByteVector out;
        uint64_t total = reader.GetTotalUncompressedSize();
        ByteVector buffer(piece);
        for (uint64_t position = 0; position < total;)
        {
            uint64_t got = 0;
            if (!reader.Read(position, piece, buffer.data(), &got) || got == 0)
                break;
            out.insert(out.end(), buffer.begin(), buffer.begin() + got);
            position += got;
        }
        return out;
    }

    template <typename T>
    T* InstallCounting(ArchiveReader& reader, CompressionType kind)
    {
        T* counting = VELTO_NEW(T, kLabelFile)(kind);
        reader.SetDecompressor(kind, counting);
        return counting;
    }

    std::vector<ArchiveReader*> m_Readers;
};

ArchiveFileSpec TwoStoredBlocks()
{
    ArchiveFileSpec spec;
    spec.blocks = {MakeBlock(PatternBytes(10, 0), CompressionType::None),
                   MakeBlock(PatternBytes(10, 10), CompressionType::None)};
    spec.nodes = LayOutNodes({{"first", 12}, {"second", 8}});
    return spec;
}
} // namespace

TEST_F(ArchiveReaderTest, ReadsSpanBlocksAndEndShortAtTheTotal)
{
    ArchiveFileSpec spec = TwoStoredBlocks();
    ArchiveReader* reader = Reader(WriteArchive("two.velto", WriteArchiveFile(spec)));
    ByteVector expected = spec.blocks[0].data;
    expected.insert(expected.end(), spec.blocks[1].data.begin(), spec.blocks[1].data.end());
    ASSERT_EQ(reader->GetTotalUncompressedSize(), 20u);
    uint8_t buffer[16];
    uint64_t got = 0;
    ASSERT_TRUE(reader->Read(5, 10, buffer, &got));
    EXPECT_EQ(got, 10u);
    EXPECT_EQ(ByteVector(buffer, buffer + 10), ByteVector(expected.begin() + 5, expected.begin() + 15));
    EXPECT_FALSE(reader->Read(20, 1, buffer, &got));
    EXPECT_TRUE(reader->Read(20, 0, buffer, &got));
    EXPECT_EQ(got, 0u);
    ASSERT_TRUE(reader->Read(18, 10, buffer, &got));
    EXPECT_EQ(got, 2u);
    EXPECT_EQ(buffer[1], expected[19]);
    EXPECT_FALSE(reader->HasStreamedCompressedBlocks());
    ASSERT_NE(reader->FindNode("second"), nullptr);
    EXPECT_EQ(reader->FindNode("second")->offset, 12u);
    EXPECT_EQ(reader->FindNode("secon"), nullptr);
    reader->CloseFile();
}

TEST_F(ArchiveReaderTest, OpenFailuresAndTheirMessages)
{
    ArchiveFileSpec version7 = TwoStoredBlocks();
    version7.formatVersion = 7;
    ArchiveFileSpec badSection = TwoStoredBlocks();
    badSection.blocksInfoKind = CompressionType::LZ4;
    ByteVector badBytes = WriteArchiveFile(badSection);
    // Spoil the stored section's LZ4 tokens.
    uint32_t headerSize = uint32_t(WriteArchiveHeader(badSection, 0, 0, 0).size());
    for (uint32_t i = headerSize; i < headerSize + 8; ++i)
        badBytes[i] = 0xFF;
    ArchiveFileSpec pastTotal = TwoStoredBlocks();
    pastTotal.nodes.push_back({15, 6, 0, "beyond"});
    ArchiveFileSpec wrapping = TwoStoredBlocks();
    wrapping.nodes.push_back({~uint64_t(0) - 1, 4, 0, "wraps"});

    struct Case
    {
        const char* name;
        ByteVector bytes;
        int expected;
        bool headerMessage;
    };
    const Case cases[] = {
        {"version 7", WriteArchiveFile(version7), -1, true},
        {"blocks info that does not decode", badBytes, 1, false},
        {"node past the total", WriteArchiveFile(pastTotal), -1, true},
        {"node range that wraps", WriteArchiveFile(wrapping), -1, true},
        {"cut in the header", ByteVector{'V', 'e', 'l', 't', 'o', 'F', 'S', 0, 0, 0}, 1, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::string path = WriteArchive(std::string(c.name) + ".velto", c.bytes);
        CoreLogCapture log;
        ArchiveReader* reader = Reader(path, c.expected);
        EXPECT_EQ(log.Count("Unable to read header from archive file: " + path), c.headerMessage ? 1u : 0u);
        if (!c.headerMessage)
            EXPECT_TRUE(log.Lines().empty());
        EXPECT_EQ(reader->GetOpenCount(), 0);
    }

    std::string missing = Path("missing.velto");
    CoreLogCapture log;
    ArchiveReader* reader = Reader(missing, -1);
    EXPECT_EQ(log.Count("Unable to open archive file: " + missing), 1u);
    EXPECT_EQ(reader->GetOpenCount(), 0);
    // A later use tries the file again.
    WriteArchive("missing.velto", WriteArchiveFile(TwoStoredBlocks()));
    EXPECT_TRUE(reader->OpenFile());
    EXPECT_EQ(reader->GetOpenCount(), 1);
    reader->CloseFile();
}

TEST_F(ArchiveReaderTest, BlocksOfEveryKindReadBackIntact)
{
    ByteVector a = PatternBytes(70000, 1);
    ByteVector b = PatternBytes(150000, 2);
    ByteVector c = PatternBytes(3000, 3);
    ByteVector d = PatternBytes(40000, 4);
    ByteVector e = PatternBytes(90000, 5);
    ByteVector f = PatternBytes(1000, 6);
    ByteVector g = PatternBytes(500, 7);
    ArchiveWriterBlock asIs = MakeBlock(f, CompressionType::LZ4);
    asIs.storeAsIs = true;
    ArchiveWriterBlock noEndMark = MakeBlock(e, CompressionType::LZMA, true);
    noEndMark.lzmaEndMark = false;
    std::vector<ArchiveWriterBlock> blocks = {MakeBlock(a, CompressionType::LZ4),
                                              MakeBlock(b, CompressionType::LZMA, true),
                                              MakeBlock(c, CompressionType::None, true),
                                              MakeBlock(d, CompressionType::LZ4HC),
                                              noEndMark,
                                              asIs,
                                              MakeBlock(g, CompressionType::LZMA)};
    ByteVector all;
    for (const ArchiveWriterBlock& block : blocks)
        all.insert(all.end(), block.data.begin(), block.data.end());

    struct Form
    {
        const char* name;
        ByteVector bytes;
    };
    ArchiveFileSpec front;
    front.blocks = blocks;
    front.nodes = LayOutNodes({{"one", 100000}, {"two", all.size() - 100000}});
    ArchiveFileSpec end = front;
    end.blocksInfoAtEnd = true;
    end.blocksInfoKind = CompressionType::LZ4;
    ArchiveFileSpec lzmaSection = front;
    lzmaSection.blocksInfoKind = CompressionType::LZMA;
    OldArchiveSpec old;
    old.blocks = blocks;
    old.nodes = front.nodes;
    const Form forms[] = {{"front", WriteArchiveFile(front)},
                          {"end with an LZ4 section", WriteArchiveFile(end)},
                          {"LZMA section", WriteArchiveFile(lzmaSection)},
                          {"VeltoArchive", WriteOldArchive(old)}};
    for (const Form& form : forms)
    {
        SCOPED_TRACE(form.name);
        ArchiveReader* reader = Reader(WriteArchive(std::string(form.name) + ".velto", form.bytes));
        EXPECT_TRUE(reader->HasStreamedCompressedBlocks());
        EXPECT_EQ(ReadAll(*reader, 4096), all);
        EXPECT_EQ(ReadAll(*reader, 1 << 20), all);
        // Node streams read the same bytes at their offsets.
        const ArchiveNode* two = reader->FindNode("two");
        ASSERT_NE(two, nullptr);
        ArchiveNodeStream stream(reader, two);
        ASSERT_TRUE(stream.IsOpen());
        ByteVector tail(two->size);
        uint64_t got = 0;
        ASSERT_TRUE(stream.Read(two->size, tail.data(), &got));
        EXPECT_EQ(got, two->size);
        EXPECT_TRUE(std::equal(tail.begin(), tail.end(), all.begin() + 100000));
        EXPECT_EQ(stream.Tell(), two->size);
        stream.Close();
        reader->CloseFile();
    }
}

TEST_F(ArchiveReaderTest, OlderStreamsReadAndTheWebDirectoryLoadsFromTheData)
{
    LegacyStreamSpec web;
    web.formatVersion = 5;
    web.files = {{"CAB-main", PatternBytes(200000, 8)}, {"CAB-main.resS", PatternBytes(5000, 9)}};
    LegacyStreamSpec raw = web;
    raw.web = false;
    ByteVector data = LegacyStreamData(web);
    uint32_t directorySize = 4 + (8 + 9) + (13 + 9);

    ArchiveReader* rawReader = Reader(WriteArchive("raw.velto", WriteLegacyStream(raw)));
    EXPECT_TRUE(rawReader->IsDirectoryLoaded());
    EXPECT_EQ(rawReader->GetDirectory().size(), 2u);
    EXPECT_EQ(ReadAll(*rawReader, 10000), data);
    rawReader->CloseFile();

    ArchiveReader* reader = Reader(WriteArchive("web.velto", WriteLegacyStream(web)));
    EXPECT_FALSE(reader->IsDirectoryLoaded());
    EXPECT_TRUE(reader->HasStreamedCompressedBlocks());
    ByteVector collected;
    uint8_t piece[16];
    for (uint64_t position = 0; position < directorySize + 16; position += sizeof(piece))
    {
        uint64_t got = 0;
        ASSERT_TRUE(reader->Read(position, sizeof(piece), piece, &got));
        collected.insert(collected.end(), piece, piece + got);
        EXPECT_EQ(reader->IsDirectoryLoaded(), position + got >= directorySize) << position;
    }
    ASSERT_EQ(reader->GetDirectory().size(), 2u);
    EXPECT_EQ(reader->GetDirectory()[1].path, "CAB-main.resS");
    EXPECT_EQ(reader->GetDirectory()[1].offset, directorySize + 200000u);
    EXPECT_EQ(ReadAll(*reader, 50000), data);
    reader->CloseFile();

    // Bytes past a gap are not collected: the directory loads only once the run from 0 is whole, and
    // from the true bytes.
    ArchiveReader* gapped = Reader(WriteArchive("gapped.velto", WriteLegacyStream(web)));
    uint64_t got = 0;
    ASSERT_TRUE(gapped->Read(0, 16, piece, &got));
    ASSERT_TRUE(gapped->Read(32, 16, piece, &got));
    ASSERT_TRUE(gapped->Read(0, 16, piece, &got));
    EXPECT_FALSE(gapped->IsDirectoryLoaded());
    for (uint64_t position = 16; position < directorySize; position += sizeof(piece))
        ASSERT_TRUE(gapped->Read(position, sizeof(piece), piece, &got));
    ASSERT_TRUE(gapped->IsDirectoryLoaded());
    EXPECT_EQ(gapped->GetDirectory().size(), 2u);
    EXPECT_EQ(gapped->GetDirectory()[1].path, "CAB-main.resS");
    gapped->CloseFile();

    // A directory that points past the data is reported once and never taken.
    LegacyStreamSpec broken = web;
    broken.nodeOffsetShift = 1u << 30;
    CoreLogCapture log;
    ArchiveReader* brokenReader = Reader(WriteArchive("broken.velto", WriteLegacyStream(broken)));
    EXPECT_EQ(ReadAll(*brokenReader, 8), LegacyStreamData(broken));
    EXPECT_FALSE(brokenReader->IsDirectoryLoaded());
    EXPECT_EQ(log.Count("Archive directory refers past the end of its data"), 1u);
    brokenReader->CloseFile();
}

TEST_F(ArchiveReaderTest, AWebDirectoryThatNeverFitsIsCollectedOnlyUpToTheCap)
{
    // A node count no collected start can hold: the bytes are kept up to the cap, then let go.
    LegacyStreamSpec web;
    web.formatVersion = 5;
    web.files = {{"CAB-big", ByteVector(kMaxCollectedDirectoryBytes + (1u << 20), 0)}};
    web.nodeCountOverride = 0x00FFFFFFu;
    ArchiveReader* reader = Reader(WriteArchive("huge-directory.velto", WriteLegacyStream(web)));
    ByteVector piece(1u << 20);
    uint64_t position = 0;
    uint64_t got = 0;
    for (; position < kMaxCollectedDirectoryBytes; position += got)
    {
        ASSERT_TRUE(reader->Read(position, piece.size(), piece.data(), &got));
        ASSERT_EQ(got, piece.size());
        EXPECT_EQ(reader->GetCollectedDirectorySize(),
                  position + got < kMaxCollectedDirectoryBytes ? position + got : 0);
    }
    ASSERT_TRUE(reader->Read(position, piece.size(), piece.data(), &got));
    EXPECT_GT(got, 0u);
    EXPECT_EQ(reader->GetCollectedDirectorySize(), 0u);
    EXPECT_FALSE(reader->IsDirectoryLoaded());
    reader->CloseFile();
}

TEST_F(ArchiveReaderTest, LastCloseEmptiesTheCacheAndAReopenDecodesAgain)
{
    ArchiveFileSpec spec;
    spec.blocks = {MakeBlock(PatternBytes(5000), CompressionType::LZ4)};
    ArchiveReader* reader = Reader(WriteArchive("one.velto", WriteArchiveFile(spec)));
    auto* counting = InstallCounting<CountingDecompressor>(*reader, CompressionType::LZ4);
    uint8_t buffer[100];
    uint64_t got = 0;
    ASSERT_TRUE(reader->OpenFile());
    ASSERT_TRUE(reader->Read(0, 100, buffer, &got));
    ASSERT_TRUE(reader->Read(200, 100, buffer, &got));
    EXPECT_EQ(counting->decompressCalls.load(), 1);
    EXPECT_EQ(reader->GetCacheEntryCount(), 1u);
    reader->CloseFile();
    EXPECT_EQ(reader->GetCacheEntryCount(), 1u);
    reader->CloseFile();
    EXPECT_EQ(reader->GetCacheEntryCount(), 0u);
    EXPECT_EQ(reader->GetOpenCount(), 0);
    ASSERT_TRUE(reader->OpenFile());
    ASSERT_TRUE(reader->Read(0, 100, buffer, &got));
    EXPECT_EQ(ByteVector(buffer, buffer + 100), ByteVector(PatternBytes(100)));
    EXPECT_EQ(counting->decompressCalls.load(), 2);
    reader->CloseFile();
}

TEST_F(ArchiveReaderTest, AWholeBlockDecodesIntoTheCallersBufferUnlessItIsCached)
{
    ArchiveFileSpec spec;
    ByteVector first = PatternBytes(5000, 1);
    ByteVector second = PatternBytes(3000, 2);
    spec.blocks = {MakeBlock(first, CompressionType::LZ4), MakeBlock(second, CompressionType::LZ4)};
    ArchiveReader* reader = Reader(WriteArchive("two.velto", WriteArchiveFile(spec)));
    auto* counting = InstallCounting<CountingDecompressor>(*reader, CompressionType::LZ4);
    ByteVector buffer(8000);
    uint64_t got = 0;
    // Both blocks whole in one read: decoded in place, nothing cached.
    ASSERT_TRUE(reader->Read(0, 8000, buffer.data(), &got));
    EXPECT_EQ(got, 8000u);
    EXPECT_EQ(ByteVector(buffer.begin(), buffer.begin() + 5000), first);
    EXPECT_EQ(ByteVector(buffer.begin() + 5000, buffer.end()), second);
    EXPECT_EQ(counting->decompressCalls.load(), 2);
    EXPECT_EQ(reader->GetCacheEntryCount(), 0u);
    // A part of the second block is cached; the whole block then comes from the cache.
    ASSERT_TRUE(reader->Read(5100, 10, buffer.data(), &got));
    std::fill(buffer.begin(), buffer.end(), 0);
    ASSERT_TRUE(reader->Read(5000, 3000, buffer.data(), &got));
    EXPECT_EQ(ByteVector(buffer.begin(), buffer.begin() + 3000), second);
    EXPECT_EQ(counting->decompressCalls.load(), 3);
    EXPECT_EQ(reader->GetCacheEntryCount(), 1u);
    reader->CloseFile();
}

TEST_F(ArchiveReaderTest, ThreadsOnOneBlockShareOneDecode)
{
    ArchiveFileSpec spec;
    ByteVector data = PatternBytes(300000);
    spec.blocks = {MakeBlock(data, CompressionType::LZ4)};
    ArchiveReader* reader = Reader(WriteArchive("shared.velto", WriteArchiveFile(spec)));
    auto* counting = InstallCounting<CountingDecompressor>(*reader, CompressionType::LZ4);
    // The first thread's decode is held until every other thread is waiting on its entry.
    counting->Hold();
    std::vector<std::thread> threads;
    std::atomic<int> correct{0};
    for (int t = 0; t < 8; ++t)
    {
        threads.emplace_back(
            [&, t]
            {
                ByteVector buffer(1000);
                uint64_t got = 0;
                uint64_t position = uint64_t(t) * 30000;
                if (reader->Read(position, 1000, buffer.data(), &got) && got == 1000 &&
                    std::equal(buffer.begin(), buffer.end(), data.begin() + position))
                    correct.fetch_add(1);
            });
        if (t == 0)
            counting->WaitUntilEntered();
    }
    SleepSeconds(0.05);
    counting->Release();
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(correct.load(), 8);
    EXPECT_EQ(counting->decompressCalls.load(), 1);
    EXPECT_EQ(reader->GetCacheEntryCount(), 1u);
    reader->CloseFile();
}

TEST_F(ArchiveReaderTest, StreamedBlockReadInOrderDecodesOnceInWindows)
{
    ArchiveFileSpec spec;
    ByteVector data = PatternBytes(200 * 1024);
    spec.blocks = {MakeBlock(data, CompressionType::LZMA, true)};
    ArchiveReader* reader = Reader(WriteArchive("streamed.velto", WriteArchiveFile(spec)));
    auto* counting = InstallCounting<CountingDecompressor>(*reader, CompressionType::LZMA);
    counting->lastWindowSize = 200 * 1024 - 3 * 65536;
    EXPECT_EQ(ReadAll(*reader, 4096), data);
    EXPECT_EQ(counting->beginStreamCalls.load(), 1);
    EXPECT_EQ(counting->windowStarts.load(), 4);
    EXPECT_EQ(counting->streamedBytes.load(), data.size());
    // Position 0 again restarts the block in the same (idle) entry.
    uint8_t buffer[100];
    uint64_t got = 0;
    ASSERT_TRUE(reader->Read(0, 100, buffer, &got));
    EXPECT_EQ(ByteVector(buffer, buffer + 100), ByteVector(data.begin(), data.begin() + 100));
    EXPECT_EQ(counting->beginStreamCalls.load(), 2);
    EXPECT_EQ(counting->streamedBytes.load(), data.size() + 65536);
    EXPECT_EQ(reader->GetCacheEntryCount(), 1u);
    // A position at the end of the window moves it on.
    ASSERT_TRUE(reader->Read(65536, 100, buffer, &got));
    EXPECT_EQ(counting->beginStreamCalls.load(), 2);
    EXPECT_EQ(counting->streamedBytes.load(), data.size() + 2 * 65536);
    reader->CloseFile();
}

TEST_F(ArchiveReaderTest, IdleEntriesAreRecycledLeastRecentlyUsedFirst)
{
    ArchiveFileSpec spec;
    for (uint32_t i = 0; i < 3; ++i)
        spec.blocks.push_back(MakeBlock(PatternBytes(1000, i), CompressionType::LZ4));
    ArchiveReader* reader = Reader(WriteArchive("three.velto", WriteArchiveFile(spec)));
    auto* counting = InstallCounting<CountingDecompressor>(*reader, CompressionType::LZ4);
    uint8_t buffer[10];
    uint64_t got = 0;
    // Block 0 is decoded on a thread while block 1 needs an entry: the cache grows to two.
    counting->Hold();
    std::thread first([&] { reader->Read(0, 10, buffer, &got); });
    counting->WaitUntilEntered();
    uint8_t other[10];
    uint64_t otherGot = 0;
    std::thread second([&] { reader->Read(1000, 10, other, &otherGot); });
    SleepSeconds(0.05);
    counting->Release();
    first.join();
    second.join();
    ASSERT_EQ(reader->GetCacheEntryCount(), 2u);
    ASSERT_EQ(counting->decompressCalls.load(), 2);
    // Block 1 is used last, so block 0's entry is the older one when block 2 arrives.
    ASSERT_TRUE(reader->Read(1005, 5, buffer, &got));
    ASSERT_TRUE(reader->Read(2000, 10, buffer, &got));
    EXPECT_EQ(counting->decompressCalls.load(), 3);
    ASSERT_TRUE(reader->Read(1000, 10, buffer, &got));
    EXPECT_EQ(counting->decompressCalls.load(), 3);
    ASSERT_TRUE(reader->Read(0, 10, buffer, &got));
    EXPECT_EQ(counting->decompressCalls.load(), 4);
    EXPECT_EQ(ByteVector(buffer, buffer + 10), ByteVector(PatternBytes(10, 0)));
    EXPECT_EQ(reader->GetCacheEntryCount(), 2u);
    reader->CloseFile();
}

TEST_F(ArchiveReaderTest, CraftedBlocksAreRefusedBeforeAllocating)
{
    ByteVector data = PatternBytes(4000);
    ArchiveWriterBlock cut = MakeBlock(data, CompressionType::LZ4);
    ArchiveWriterBlock huge = MakeBlock(data, CompressionType::LZ4);
    huge.uncompressedSizeOverride = 0xF0000000u;
    ArchiveWriterBlock dense = MakeBlock(ByteVector(100), CompressionType::LZ4);
    dense.payloadOverride = ByteVector(3, 0);
    dense.uncompressedSizeOverride = 3 * 255 + 17;
    ArchiveWriterBlock storedTooLong = MakeBlock(ByteVector(10), CompressionType::LZ4);
    storedTooLong.payloadOverride = ByteVector(12, 0);
    storedTooLong.uncompressedSizeOverride = 11;
    ArchiveWriterBlock kind4 = MakeBlock(ByteVector(10), CompressionType(4));
    kind4.payloadOverride = ByteVector(10, 1);
    kind4.uncompressedSizeOverride = 12;

    struct Case
    {
        const char* name;
        ArchiveWriterBlock block;
        bool readResult;
        size_t cutBytes;
    };
    const Case cases[] = {{"cut short", cut, true, 100},
                          {"past the block cap", huge, false, 0},
                          {"denser than LZ4 can be", dense, false, 0},
                          {"stored longer than its window", storedTooLong, false, 0},
                          {"kind without a codec", kind4, false, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ArchiveFileSpec spec;
        spec.blocks = {c.block};
        ByteVector bytes = WriteArchiveFile(spec);
        bytes.resize(bytes.size() - c.cutBytes);
        ArchiveReader* reader = Reader(WriteArchive(std::string(c.name) + ".velto", bytes));
        uint8_t buffer[64];
        uint64_t got = 99;
        CoreLogCapture log;
        EXPECT_EQ(reader->Read(0, sizeof(buffer), buffer, &got), c.readResult);
        EXPECT_EQ(got, 0u);
        if (c.block.kind == CompressionType(4))
            EXPECT_EQ(log.Count("Decompressing this format (4) is not supported on this platform."), 1u);
        reader->CloseFile();
    }

    // A section past its cap is refused as a header.
    ArchiveFileSpec big;
    big.blocksInfoKind = CompressionType::LZ4;
    big.blocks = {MakeBlock(data, CompressionType::None)};
    ArchiveReader* reader = NewArchiveReader();
    m_Readers.push_back(reader);
    reader->SetDecodeLimits({1u << 20, 16});
    EXPECT_EQ(reader->Open(WriteArchive("big-section.velto", WriteArchiveFile(big)).c_str(), 0), -1);
}

TEST_F(ArchiveReaderTest, AStreamedBlockAskingAHugeDictionaryGetsTheBlockCap)
{
    // A 4 GiB dictionary in the properties of a 3.75 GiB streamed block: without the cap the decoder
    // would try to allocate it and every read would fail.
    ByteVector data = PatternBytes(100000);
    ArchiveWriterBlock block = MakeBlock(data, CompressionType::LZMA, true);
    ByteVector payload = CompressPayload(CompressionType::LZMA, data);
    for (int i = 1; i < 5; ++i)
        payload[i] = 0xFF;
    block.payloadOverride = payload;
    block.uncompressedSizeOverride = 0xF0000000u;
    ArchiveFileSpec spec;
    spec.blocks = {block};
    ArchiveReader* reader = NewArchiveReader();
    m_Readers.push_back(reader);
    reader->SetDecodeLimits(kArchiveFuzzingLimits);
    ASSERT_EQ(reader->Open(WriteArchive("dictionary.velto", WriteArchiveFile(spec)).c_str(), 0), 0);
    // Within the first window: the stream's end mark at 100000 is short of the crafted size.
    ByteVector buffer(60000);
    uint64_t got = 0;
    ASSERT_TRUE(reader->Read(1000, buffer.size(), buffer.data(), &got));
    ASSERT_EQ(got, buffer.size());
    EXPECT_TRUE(std::equal(buffer.begin(), buffer.end(), data.begin() + 1000));
    reader->CloseFile();
}

TEST_F(ArchiveReaderTest, BlockBufferEstimate)
{
    ArchiveFileSpec spec;
    ArchiveWriterBlock quarter = MakeBlock(ByteVector(400, 0), CompressionType::LZ4);
    quarter.payloadOverride = ByteVector(100, 0);
    spec.blocks = {quarter, MakeBlock(ByteVector(0), CompressionType::None)};
    ArchiveReader* reader = Reader(WriteArchive("estimate.velto", WriteArchiveFile(spec)));
    EXPECT_EQ(reader->GetBlockBufferEstimate(), 65536u * 4);
    reader->CloseFile();

    ArchiveWriterBlock extreme = MakeBlock(ByteVector(1, 0), CompressionType::LZ4);
    extreme.payloadOverride = ByteVector(1, 0);
    extreme.uncompressedSizeOverride = 0xFFFFFFFFu;
    spec.blocks = {extreme};
    reader = Reader(WriteArchive("extreme.velto", WriteArchiveFile(spec)));
    EXPECT_EQ(reader->GetBlockBufferEstimate(), ArchiveDecodeLimits().maxBlockSize);
    reader->CloseFile();
}

TEST_F(ArchiveReaderTest, ListNodesTakesAdjacentMatches)
{
    ArchiveFileSpec spec = TwoStoredBlocks();
    spec.nodes = {{0, 2, 0, "a/x"}, {2, 2, 0, "a/y"}, {4, 2, 0, "b/z"}, {6, 2, 0, "a/late"}, {8, 2, 0, "a/~tmp"}};
    ArchiveReader* reader = Reader(WriteArchive("list.velto", WriteArchiveFile(spec)));
    dynamic_array<FileInfo> all;
    reader->ListNodes("", 0, all, 0);
    EXPECT_EQ(all.size(), 5u);
    dynamic_array<FileInfo> prefixed;
    reader->ListNodes("a/", 2, prefixed, 0);
    ASSERT_EQ(prefixed.size(), 2u);
    EXPECT_STREQ(prefixed[1].path, "a/y");
    EXPECT_FALSE(prefixed[0].isDirectory);
    dynamic_array<FileInfo> noFiles;
    reader->ListNodes("", 0, noFiles, kEnumerateSkipFiles);
    EXPECT_EQ(noFiles.size(), 0u);
    reader->CloseFile();
}

TEST_F(ArchiveReaderTest, NodeStreamPositionsAndReads)
{
    ArchiveFileSpec spec;
    ByteVector data = PatternBytes(150);
    spec.blocks = {MakeBlock(data, CompressionType::LZ4)};
    spec.nodes = {{20, 100, 0, "node"}};
    ArchiveReader* reader = Reader(WriteArchive("node.velto", WriteArchiveFile(spec)));
    const ArchiveNode* node = reader->FindNode("node");
    ASSERT_NE(node, nullptr);
    ArchiveNodeStream stream(reader, node);
    ASSERT_TRUE(stream.IsOpen());
    EXPECT_EQ(reader->RefCount(), 2);
    EXPECT_EQ(stream.Size(), 100u);
    EXPECT_TRUE(stream.Seek(10, kSeekEnd));
    EXPECT_EQ(stream.Tell(), 90u);
    EXPECT_FALSE(stream.Seek(101, kSeekBegin));
    EXPECT_EQ(stream.Tell(), 90u);
    EXPECT_TRUE(stream.Seek(5, kSeekCurrent));
    EXPECT_EQ(stream.Tell(), 95u);
    uint8_t buffer[8];
    uint64_t got = 99;
    EXPECT_TRUE(stream.ReadAt(100, 5, buffer, &got));
    EXPECT_EQ(got, 0u);
    EXPECT_FALSE(stream.ReadAt(101, 5, buffer, &got));
    EXPECT_EQ(got, 0u);
    EXPECT_TRUE(stream.ReadAt(98, 5, buffer, &got));
    EXPECT_EQ(got, 2u);
    EXPECT_EQ(buffer[0], data[118]);
    EXPECT_EQ(stream.Tell(), 100u);
    uint64_t written = 1;
    EXPECT_FALSE(stream.Write(1, buffer, &written));
    EXPECT_FALSE(stream.WriteAt(0, 1, buffer, &written));
    EXPECT_EQ(written, 0u);
    EXPECT_FALSE(stream.SetLength(1));
    EXPECT_TRUE(stream.Close());
    EXPECT_FALSE(stream.IsOpen());
    EXPECT_FALSE(stream.ReadAt(0, 1, buffer, &got));
    EXPECT_EQ(reader->RefCount(), 1);
    reader->CloseFile();
}

TEST_F(ArchiveReaderTest, NodeStreamKeepsItsReaderAlive)
{
    ArchiveFileSpec spec;
    ByteVector data = PatternBytes(3000);
    spec.blocks = {MakeBlock(data, CompressionType::LZ4)};
    spec.nodes = {{0, 3000, 0, "n"}};
    std::string path = WriteArchive("alive.velto", WriteArchiveFile(spec));
    ArchiveReader* reader = NewArchiveReader();
    ASSERT_EQ(reader->Open(path.c_str(), 0), 0);
    ArchiveNodeStream stream(reader, reader->FindNode("n"));
    // The opener lets the reader go entirely; the stream alone holds it now.
    reader->CloseFile();
    reader->Release();
    ByteVector buffer(3000);
    uint64_t got = 0;
    ASSERT_TRUE(stream.Read(3000, buffer.data(), &got));
    EXPECT_EQ(buffer, data);
    stream.Close();

    // A stream whose archive file is gone is closed at once and holds no reference.
    ArchiveReader* orphan = Reader(path);
    orphan->CloseFile();
    std::remove(path.c_str());
    CoreLogCapture log;
    ArchiveNodeStream closed(orphan, orphan->FindNode("n"));
    EXPECT_FALSE(closed.IsOpen());
    EXPECT_EQ(orphan->RefCount(), 1);
    EXPECT_EQ(log.Count("Unable to open archive file: " + path), 1u);
}
