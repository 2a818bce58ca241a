#include "Runtime/Files/Archive/ArchiveConverter.h"
#include "Runtime/Files/Archive/ArchiveWriter.h"
#include "Runtime/Files/BlockQueueStore.h"
#include "Runtime/Files/Tests/ArchiveTestSupport.h"
#include "Tests/Support/CoreLogCapture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <string>
#include <thread>

namespace
{
constexpr uint32_t kChunk = 131072;

// The owner's side: chooses the output in the header callback, as the bundle download does.
class Owner : public ArchiveConverterCallbacks
{
public:
    Owner(std::string path, CompressionType kind) : m_Path(std::move(path)), m_Kind(kind) {}

    bool OnHeaderRead(ArchiveConverter& converter, ArchiveReader&) override
    {
        ++headerCalls;
        needsConversion = converter.NeedsConversion(m_Kind);
        return acceptHeader && converter.OpenOutput(m_Path.c_str(), m_Kind, kChunk);
    }
    bool OnDirectoryRead(ArchiveConverter& converter, ArchiveReader&) override
    {
        ++directoryCalls;
        nodesAtDirectory = converter.GetNodes() != nullptr ? converter.GetNodes()->size() : 0;
        return true;
    }

    int headerCalls = 0;
    int directoryCalls = 0;
    size_t nodesAtDirectory = 0;
    bool needsConversion = false;
    bool acceptHeader = true;

private:
    std::string m_Path;
    CompressionType m_Kind;
};

// Content that LZMA and LZ4 both shrink, with some noise so blocks differ.
ByteVector BundleBytes(uint32_t size, uint32_t seed)
{
    std::mt19937 random(seed);
    ByteVector bytes(size);
    for (uint32_t i = 0; i < size; ++i)
        bytes[i] = (i % 64) < 48 ? uint8_t("serialized object data "[i % 23]) : uint8_t(random() % 16);
    return bytes;
}

struct Bundle
{
    ByteVector file;
    ByteVector data; // the uncompressed stream
    std::vector<ArchiveWriterNode> nodes;
};

// Blocks of the given kinds (and streamed flags), each of blockSize bytes, with two nodes over them.
Bundle MakeBundle(const std::vector<std::pair<CompressionType, bool>>& blocks, uint32_t blockSize,
                  bool blocksInfoAtEnd = false)
{
    Bundle bundle;
    ArchiveFileSpec spec;
    spec.blocksInfoAtEnd = blocksInfoAtEnd;
    for (size_t i = 0; i < blocks.size(); ++i)
    {
        ByteVector bytes = BundleBytes(blockSize, uint32_t(i + 1));
        bundle.data.insert(bundle.data.end(), bytes.begin(), bytes.end());
        spec.blocks.push_back(MakeBlock(bytes, blocks[i].first, blocks[i].second));
    }
    uint64_t total = bundle.data.size();
    spec.nodes = LayOutNodes({{"CAB-test", total / 3}, {"CAB-test.resS", total - total / 3}});
    spec.nodes[0].flags = ArchiveNodeFlags::SerializedFile;
    bundle.nodes = spec.nodes;
    bundle.file = WriteArchiveFile(spec);
    return bundle;
}

template <typename Condition>
bool WaitUntil(Condition condition)
{
    for (int i = 0; i < 1000 && !condition(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return condition();
}

// Delivers the bytes in pieces; the results of every Write.
std::vector<int> Deliver(ArchiveConverter& converter, const ByteVector& bytes, uint32_t seed, uint32_t maxPiece)
{
    std::mt19937 random(seed);
    std::vector<int> results;
    for (size_t at = 0; at < bytes.size();)
    {
        uint32_t piece = uint32_t(std::min<size_t>(bytes.size() - at, random() % maxPiece + 1));
        results.push_back(converter.Write(bytes.data() + at, piece));
        at += piece;
    }
    return results;
}

class ArchiveConverterTest : public VirtualFileSystemTest
{
protected:
    // Runs one whole conversion; the output file's bytes ("" when Finish failed).
    std::string Convert(const ByteVector& input, CompressionType kind, bool threaded, const std::string& name,
                        uint32_t maxPiece = 50000, Owner* owner = nullptr)
    {
        std::string path = Path(name);
        Owner local(path, kind);
        Owner& used = owner != nullptr ? *owner : local;
        ArchiveConverter converter(&used, threaded);
        for (int result : Deliver(converter, input, 5, maxPiece))
            EXPECT_NE(result, -1);
        uint32_t crc = 99;
        if (!converter.Finish(&crc))
            return "";
        EXPECT_EQ(crc, 0u);
        EXPECT_FLOAT_EQ(converter.GetProgress(), 1.0f);
        return ReadFileBytes(path);
    }

    static std::string Text(const ByteVector& bytes) { return std::string(bytes.begin(), bytes.end()); }

    // Opens a converted archive and checks its blocks' form, its directory and every node's bytes.
    void ExpectConverted(const std::string& path, const Bundle& bundle, CompressionType kind)
    {
        ArchiveReader* reader = NewArchiveReader();
        ASSERT_EQ(reader->Open(path.c_str(), 0), 0);
        EXPECT_EQ(reader->GetHeader().flags, ArchiveFlags::BlocksInfoHasDirectory | ArchiveFlags::BlocksInfoAtEnd);
        const auto& blocks = reader->GetBlockTable().blocks;
        if (kind == CompressionType::LZ4)
        {
            ASSERT_EQ(blocks.size(), (bundle.data.size() + kChunk - 1) / kChunk);
            for (size_t i = 0; i < blocks.size(); ++i)
            {
                EXPECT_EQ(blocks[i].flags, 2) << i;
                EXPECT_EQ(blocks[i].uncompressedSize, std::min<uint64_t>(kChunk, bundle.data.size() - i * kChunk));
            }
        }
        else
        {
            ASSERT_EQ(blocks.size(), 1u);
            EXPECT_EQ(blocks[0].flags, ArchiveBlockFlags::Streamed);
            EXPECT_EQ(blocks[0].uncompressedSize, bundle.data.size());
        }
        const ArchiveNodeList& nodes = reader->GetDirectory();
        ASSERT_EQ(nodes.size(), bundle.nodes.size());
        for (size_t i = 0; i < nodes.size(); ++i)
        {
            EXPECT_EQ(std::string(nodes[i].path.c_str()), bundle.nodes[i].path);
            EXPECT_EQ(nodes[i].offset, bundle.nodes[i].offset);
            EXPECT_EQ(nodes[i].flags, bundle.nodes[i].flags);
            ByteVector bytes(nodes[i].size);
            uint64_t got = 0;
            ASSERT_TRUE(reader->Read(nodes[i].offset, nodes[i].size, bytes.data(), &got));
            EXPECT_EQ(got, nodes[i].size);
            EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), bundle.data.begin() + nodes[i].offset));
        }
        reader->CloseFile();
        reader->Release();
    }
};
} // namespace

TEST_F(ArchiveConverterTest, BundlesInTheWantedFormAreCopiedByteForByte)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<CompressionType, bool>> blocks;
        CompressionType kind;
    };
    const Case cases[] = {
        {"LZ4 chunks for LZ4", {{CompressionType::LZ4, false}, {CompressionType::LZ4HC, false}}, CompressionType::LZ4},
        {"stored blocks for stored",
         {{CompressionType::None, false}, {CompressionType::None, true}},
         CompressionType::None},
    };
    for (const Case& c : cases)
    {
        for (bool threaded : {false, true})
        {
            SCOPED_TRACE(std::string(c.name) + (threaded ? ", threaded" : ", inline"));
            Bundle bundle = MakeBundle(c.blocks, 150000);
            Owner owner(Path("copy.velto"), c.kind);
            EXPECT_EQ(Convert(bundle.file, c.kind, threaded, "copy.velto", 40000, &owner), Text(bundle.file));
            EXPECT_FALSE(owner.needsConversion);
            EXPECT_EQ(owner.headerCalls, 1);
            EXPECT_EQ(owner.directoryCalls, 1);
            EXPECT_EQ(owner.nodesAtDirectory, 2u);
        }
    }
}

TEST_F(ArchiveConverterTest, BundlesInAnotherFormAreReblocked)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<CompressionType, bool>> blocks;
        CompressionType kind;
    };
    const Case cases[] = {
        {"LZMA to LZ4",
         {{CompressionType::LZMA, false}, {CompressionType::LZMA, false}, {CompressionType::LZMA, false}},
         CompressionType::LZ4},
        {"streamed LZMA to LZ4", {{CompressionType::LZMA, true}}, CompressionType::LZ4},
        {"stored chunks to LZ4", {{CompressionType::None, false}, {CompressionType::LZ4, false}}, CompressionType::LZ4},
        {"one LZ4 block to stored",
         {{CompressionType::None, false}, {CompressionType::LZ4, false}},
         CompressionType::None},
        {"streamed LZMA to stored", {{CompressionType::LZMA, true}}, CompressionType::None},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Bundle bundle = MakeBundle(c.blocks, 200000);
        Owner owner(Path("inline.velto"), c.kind);
        std::string inlineOutput = Convert(bundle.file, c.kind, false, "inline.velto", 60000, &owner);
        ASSERT_FALSE(inlineOutput.empty());
        EXPECT_TRUE(owner.needsConversion);
        ExpectConverted(Path("inline.velto"), bundle, c.kind);
        std::string threadedOutput = Convert(bundle.file, c.kind, true, "threaded.velto", 60000);
        EXPECT_EQ(threadedOutput, inlineOutput) << "threaded and inline conversions write the same bytes";
    }
}

TEST_F(ArchiveConverterTest, ShortBundlesAreHandledInsideFinish)
{
    Bundle bundle = MakeBundle({{CompressionType::LZMA, false}}, 20000);
    ASSERT_LT(bundle.file.size(), kBlockQueueDefaultBlockSize);
    for (bool conversion : {false, true})
    {
        SCOPED_TRACE(conversion ? "conversion" : "copy");
        CompressionType kind = conversion ? CompressionType::LZ4 : CompressionType::None;
        Bundle used = conversion ? bundle : MakeBundle({{CompressionType::None, false}}, 20000);
        std::string path = Path(conversion ? "short-lz4.velto" : "short-copy.velto");
        Owner owner(path, kind);
        ArchiveConverter converter(&owner, false);
        for (int result : Deliver(converter, used.file, 3, 4000))
            EXPECT_EQ(result, 1);
        EXPECT_EQ(owner.headerCalls, 0) << "nothing is visible before a whole queue block";
        EXPECT_FALSE(converter.IsHeaderRead());
        EXPECT_EQ(converter.GetProgress(), 0.0f);
        uint32_t crc = 5;
        ASSERT_TRUE(converter.Finish(&crc));
        EXPECT_EQ(crc, 0u);
        EXPECT_EQ(owner.headerCalls, 1);
        if (conversion)
            ExpectConverted(path, used, kind);
        else
            EXPECT_EQ(ReadFileBytes(path), Text(used.file));
    }
}

TEST_F(ArchiveConverterTest, ProgressAndSizesFollowTheHeader)
{
    Bundle bundle = MakeBundle({{CompressionType::None, false}, {CompressionType::None, false}}, 150000);
    Owner owner(Path("sizes.velto"), CompressionType::LZ4);
    ArchiveConverter converter(&owner, false);
    EXPECT_EQ(converter.GetExpectedOutputSize(), 0u);
    EXPECT_EQ(converter.GetBlocks(), nullptr);
    size_t half = bundle.file.size() / 2;
    ASSERT_NE(converter.Write(bundle.file.data(), uint32_t(half)), -1);
    ASSERT_TRUE(converter.IsHeaderRead());
    EXPECT_EQ(converter.GetArchiveSize(), bundle.file.size());
    ASSERT_NE(converter.GetBlocks(), nullptr);
    EXPECT_EQ(converter.GetBlocks()->size(), 2u);
    // The arriving archive's header ("VeltoFS", "5.x.x", "1.2.3t4") with its tables, and its data as if stored.
    uint64_t expected = (7 + 5 + 7 + 27) + 20 + 2 * 10 + 4 + (21 + 8) + (21 + 13) + bundle.data.size();
    EXPECT_EQ(converter.GetExpectedOutputSize(), expected);
    float midway = converter.GetProgress();
    EXPECT_GE(midway, 0.0f);
    EXPECT_LT(midway, 1.0f);
    ASSERT_NE(converter.Write(bundle.file.data() + half, uint32_t(bundle.file.size() - half)), -1);
    ASSERT_TRUE(converter.Finish(nullptr));
    EXPECT_EQ(converter.GetProcessedBytes(), bundle.data.size());
    EXPECT_LE(ReadFileBytes(Path("sizes.velto")).size(), expected) << "an upper bound for the owner's space check";
}

TEST_F(ArchiveConverterTest, FailuresAreFinal)
{
    Bundle bundle = MakeBundle({{CompressionType::LZMA, false}, {CompressionType::LZMA, false}}, 150000);
    for (bool threaded : {false, true})
    {
        SCOPED_TRACE(threaded ? "threaded" : "inline");
        Owner owner(Path("refused.velto"), CompressionType::LZ4);
        owner.acceptHeader = false;
        ArchiveConverter converter(&owner, threaded);
        std::vector<int> results = Deliver(converter, bundle.file, 8, 30000);
        if (!threaded)
        {
            size_t first = std::find(results.begin(), results.end(), -1) - results.begin();
            ASSERT_LT(first, results.size());
            EXPECT_TRUE(std::all_of(results.begin() + first, results.end(), [](int r) { return r == -1; }));
        }
        EXPECT_FALSE(converter.Finish(nullptr));
        EXPECT_EQ(converter.Write(bundle.file.data(), 10), -1);
        EXPECT_EQ(owner.headerCalls, 1);
    }
}

TEST_F(ArchiveConverterTest, InputThatNeverCompletesFailsAtFinish)
{
    Bundle bundle = MakeBundle({{CompressionType::LZMA, false}, {CompressionType::LZMA, false}}, 150000);
    ArchiveFileSpec atEndNoTotal;
    atEndNoTotal.blocksInfoAtEnd = true;
    atEndNoTotal.totalSizeOverride = 0;
    atEndNoTotal.blocks.push_back(MakeBlock(BundleBytes(100000, 1), CompressionType::None));
    atEndNoTotal.nodes = LayOutNodes({{"a", 100000}});
    Bundle streamedLZ4 = MakeBundle({{CompressionType::LZ4, true}}, 100000);
    struct Case
    {
        const char* name;
        ByteVector input;
        CompressionType kind;
    };
    const Case cases[] = {
        {"truncated conversion", ByteVector(bundle.file.begin(), bundle.file.end() - 1000), CompressionType::LZ4},
        {"truncated copy", ByteVector(bundle.file.begin(), bundle.file.end() - 1000), CompressionType::LZMA},
        {"blocks info at the end with no total", WriteArchiveFile(atEndNoTotal), CompressionType::None},
        {"a streamed LZ4 block cannot be decoded", streamedLZ4.file, CompressionType::LZ4},
    };
    for (const Case& c : cases)
    {
        for (bool threaded : {false, true})
        {
            SCOPED_TRACE(std::string(c.name) + (threaded ? ", threaded" : ", inline"));
            Owner owner(Path("never.velto"), c.kind);
            ArchiveConverter converter(&owner, threaded);
            Deliver(converter, c.input, 2, 40000);
            EXPECT_FALSE(converter.Finish(nullptr));
        }
    }
}

TEST_F(ArchiveConverterTest, ARawStreamWithoutATotalIsCopiedWhole)
{
    LegacyStreamSpec spec;
    spec.web = false;
    spec.formatVersion = 1; // no total size in the header
    spec.files = {{"CAB-raw", BundleBytes(90000, 4)}, {"CAB-raw.resS", BundleBytes(10000, 6)}};
    ByteVector file = WriteLegacyStream(spec);
    for (bool threaded : {false, true})
    {
        SCOPED_TRACE(threaded ? "threaded" : "inline");
        EXPECT_EQ(Convert(file, CompressionType::None, threaded, "raw.velto", 30000), Text(file));
    }
}

TEST_F(ArchiveConverterTest, AThreadedConversionHoldsAtMostItsQueueLimit)
{
    // Stored blocks re-blocked into LZ4 chunks: the input is large beside the queue's limit.
    Bundle bundle =
        MakeBundle(std::vector<std::pair<CompressionType, bool>>(24, {CompressionType::None, false}), 131072);
    std::string path = Path("limited.velto");
    Owner owner(path, CompressionType::LZ4);
    ArchiveConverter converter(&owner, true);
    BlockQueueStore& queue = converter.GetQueue();
    // The header and tables first: the queue is unlimited until the output is chosen.
    const uint32_t head = 40000;
    ASSERT_EQ(converter.Write(bundle.file.data(), head), 0);
    // The output is open once the worker has raised the queue's limit.
    ASSERT_TRUE(WaitUntil([&] { return queue.GetBlockLimit() > kBlockQueueDefaultBlockLimit; }));
    uint32_t before = queue.GetAllocatedBlockCount();
    uint32_t limit = queue.GetBlockLimit();
    // The rest in pieces of random size, the largest beyond what the queue may hold: such a Write
    // can only complete by waiting while the worker recycles blocks.
    ByteVector rest(bundle.file.begin() + head, bundle.file.end());
    ASSERT_GT(rest.size(), uint64_t(limit) * kBlockQueueDefaultBlockSize);
    for (int result : Deliver(converter, rest, 11, uint32_t(rest.size() / 2)))
        EXPECT_EQ(result, 0);
    EXPECT_LE(queue.GetAllocatedBlockCount(), std::max(before, limit));
    ASSERT_TRUE(converter.Finish(nullptr));
    ExpectConverted(path, bundle, CompressionType::LZ4);
}

TEST(ArchiveConverterQueueLimit, IsComputedWithoutOverflow)
{
    struct Case
    {
        uint32_t chunk, estimate, expected;
    };
    const Case cases[] = {
        {131072, 0, 10},
        {131072, 40000, 10},
        {131072, 1u << 20, 194},
        // Three times the estimate passes 32 bits.
        {131072, 0xF0000000u, uint32_t((3ull * 0xF0000000u * 2) / 32768 + 2)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ArchiveConverter::ComputeQueueBlockLimit(c.chunk, c.estimate, 32768), c.expected) << c.estimate;
}
