#include "Runtime/Files/Archive/ArchiveWriter.h"
#include "Runtime/Files/Tests/ArchiveTestSupport.h"
#include "Tests/Support/CoreLogCapture.h"

#include <lz4.h>
#include <zlib.h>

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

namespace
{
// Reads a written archive straight from the format's tables, apart from the product's reader.
struct ParsedArchive
{
    bool ok = false;
    std::string signature, versionPattern, engineVersion;
    uint32_t formatVersion = 0, sectionCompressed = 0, sectionUncompressed = 0, flags = 0;
    uint64_t totalSize = 0;
    uint32_t headerSize = 0;
    struct Block
    {
        uint32_t uncompressed, stored;
        uint16_t flags;
    };
    std::vector<Block> blocks;
    struct Node
    {
        uint64_t offset, size;
        uint32_t flags;
        std::string path;
    };
    std::vector<Node> nodes;
    ByteVector data; // the uncompressed data stream
};

class Cursor
{
public:
    Cursor(const std::string& bytes, size_t at) : m_Bytes(bytes), m_At(at) {}
    uint64_t Number(int size)
    {
        uint64_t value = 0;
        for (int i = 0; i < size; ++i)
            value = value << 8 | uint8_t(m_At < m_Bytes.size() ? m_Bytes[m_At++] : 0);
        return value;
    }
    std::string Text()
    {
        std::string text;
        while (m_At < m_Bytes.size() && m_Bytes[m_At] != 0)
            text += m_Bytes[m_At++];
        ++m_At;
        return text;
    }
    size_t At() const { return m_At; }

private:
    const std::string& m_Bytes;
    size_t m_At;
};

ParsedArchive ParseArchive(const std::string& bytes)
{
    ParsedArchive parsed;
    Cursor header(bytes, 0);
    parsed.signature = header.Text();
    parsed.formatVersion = uint32_t(header.Number(4));
    parsed.versionPattern = header.Text();
    parsed.engineVersion = header.Text();
    parsed.totalSize = header.Number(8);
    parsed.sectionCompressed = uint32_t(header.Number(4));
    parsed.sectionUncompressed = uint32_t(header.Number(4));
    parsed.flags = uint32_t(header.Number(4));
    parsed.headerSize = uint32_t(header.At());
    bool atEnd = (parsed.flags & 0x80) != 0;
    size_t section = atEnd ? size_t(parsed.totalSize - parsed.sectionCompressed) : parsed.headerSize;
    size_t dataStart = atEnd ? parsed.headerSize : parsed.headerSize + parsed.sectionCompressed;
    Cursor info(bytes, section + 16);
    uint32_t blockCount = uint32_t(info.Number(4));
    for (uint32_t i = 0; i < blockCount; ++i)
    {
        uint32_t uncompressed = uint32_t(info.Number(4));
        uint32_t stored = uint32_t(info.Number(4));
        parsed.blocks.push_back({uncompressed, stored, uint16_t(info.Number(2))});
    }
    uint32_t nodeCount = uint32_t(info.Number(4));
    for (uint32_t i = 0; i < nodeCount; ++i)
    {
        ParsedArchive::Node node;
        node.offset = info.Number(8);
        node.size = info.Number(8);
        node.flags = uint32_t(info.Number(4));
        node.path = info.Text();
        parsed.nodes.push_back(node);
    }
    size_t at = dataStart;
    for (const ParsedArchive::Block& block : parsed.blocks)
    {
        if (at + block.stored > bytes.size())
            return parsed;
        size_t was = parsed.data.size();
        parsed.data.resize(was + block.uncompressed);
        uint32_t kind = block.flags & 0x3F;
        if (kind == 0 || block.stored == block.uncompressed)
            std::memcpy(parsed.data.data() + was, bytes.data() + at, block.stored);
        else if (LZ4_decompress_safe(bytes.data() + at, reinterpret_cast<char*>(parsed.data.data() + was),
                                     int(block.stored), int(block.uncompressed)) != int(block.uncompressed))
            return parsed;
        at += block.stored;
    }
    parsed.ok = true;
    return parsed;
}

ByteVector Compressible(size_t size)
{
    ByteVector bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = uint8_t("velto archive data "[i % 19] + (i / 4096) % 3);
    return bytes;
}

ByteVector Random(size_t size, uint32_t seed)
{
    std::mt19937 random(seed);
    ByteVector bytes(size);
    for (uint8_t& byte : bytes)
        byte = uint8_t(random());
    return bytes;
}

class ArchiveWriterTest : public VirtualFileSystemTest
{
protected:
    std::string Read(const std::string& path) { return ReadFileBytes(path); }
    bool Exists(const std::string& path) { return FileEntry(path.c_str()).Exists(); }
};
} // namespace

TEST_F(ArchiveWriterTest, AnEmptyArchiveHasOnlyTheTablesCounts)
{
    for (bool directoryFirst : {false, true})
    {
        SCOPED_TRACE(directoryFirst ? "directory first" : "directory at end");
        std::string path = Path(directoryFirst ? "first.velto" : "end.velto");
        ArchiveWriter writer;
        ASSERT_TRUE(writer.Create(path.c_str(), directoryFirst));
        ASSERT_TRUE(writer.BeginChunkedBlock(CompressionType::LZ4, 1, 131072));
        uint32_t crc = 77;
        ASSERT_TRUE(writer.Finish(&crc));
        ParsedArchive parsed = ParseArchive(Read(path));
        ASSERT_TRUE(parsed.ok);
        EXPECT_EQ(parsed.sectionCompressed, 24u);
        EXPECT_EQ(parsed.sectionUncompressed, 24u);
        EXPECT_EQ(parsed.totalSize, parsed.headerSize + 24u);
        EXPECT_EQ(Read(path).size(), parsed.totalSize);
        EXPECT_EQ(parsed.headerSize, writer.GetHeader().GetHeaderSize());
        EXPECT_TRUE(parsed.blocks.empty());
        EXPECT_EQ(crc, directoryFirst ? uint32_t(crc32(0, nullptr, 0)) : 0u);
    }
}

TEST_F(ArchiveWriterTest, OneAddDataIsCutIntoChunks)
{
    struct Case
    {
        const char* name;
        CompressionType kind;
        uint16_t expectedKind;
    };
    ByteVector data = Compressible(300000);
    for (const Case& c : {Case{"stored", CompressionType::None, 0}, Case{"LZ4", CompressionType::LZ4, 2}})
    {
        SCOPED_TRACE(c.name);
        std::string path = Path(std::string(c.name) + ".velto");
        ArchiveWriter writer;
        ASSERT_TRUE(writer.Create(path.c_str(), false));
        ASSERT_TRUE(writer.BeginChunkedBlock(c.kind, 1, 131072));
        ASSERT_TRUE(writer.AppendNodeEntry("all", 4, data.size()));
        ASSERT_TRUE(writer.AddData(data.data(), uint32_t(data.size())));
        EXPECT_EQ(writer.GetBlocks().size(), 2u) << "the last, short chunk waits for Finish";
        ASSERT_TRUE(writer.Finish(nullptr));
        ParsedArchive parsed = ParseArchive(Read(path));
        ASSERT_TRUE(parsed.ok);
        ASSERT_EQ(parsed.blocks.size(), 3u);
        const uint32_t sizes[] = {131072, 131072, 37856};
        for (size_t i = 0; i < 3; ++i)
        {
            EXPECT_EQ(parsed.blocks[i].uncompressed, sizes[i]);
            EXPECT_EQ(parsed.blocks[i].flags, c.expectedKind);
            if (c.expectedKind != 0)
            {
                EXPECT_LT(parsed.blocks[i].stored, sizes[i]);
            }
        }
        EXPECT_EQ(parsed.data, data);
    }
}

TEST_F(ArchiveWriterTest, ChunksThatDoNotShrinkAreStoredRaw)
{
    std::string path = Path("mixed.velto");
    ByteVector noise = Random(65536, 3);
    ByteVector text = Compressible(65536 + 1000);
    ArchiveWriter writer;
    ASSERT_TRUE(writer.Create(path.c_str(), false));
    ASSERT_TRUE(writer.BeginChunkedBlock(CompressionType::LZ4, 1, 65536));
    ASSERT_TRUE(writer.AddNode("noise", 0, noise.data(), uint32_t(noise.size())));
    // Pieces smaller than a chunk go through the buffer.
    ASSERT_TRUE(writer.AppendNodeEntry("text", 0, text.size()));
    for (size_t at = 0; at < text.size(); at += 5000)
        ASSERT_TRUE(writer.AddData(text.data() + at, uint32_t(std::min<size_t>(5000, text.size() - at))));
    ASSERT_TRUE(writer.Finish(nullptr));

    ParsedArchive parsed = ParseArchive(Read(path));
    ASSERT_TRUE(parsed.ok);
    ASSERT_EQ(parsed.blocks.size(), 3u);
    EXPECT_EQ(parsed.blocks[0].flags, 0);
    EXPECT_EQ(parsed.blocks[0].stored, parsed.blocks[0].uncompressed);
    EXPECT_EQ(parsed.blocks[1].flags, 2);
    EXPECT_LT(parsed.blocks[1].stored, parsed.blocks[1].uncompressed);
    ByteVector expected = noise;
    expected.insert(expected.end(), text.begin(), text.end());
    EXPECT_EQ(parsed.data, expected);
}

TEST_F(ArchiveWriterTest, BothLayoutsReadBackThroughTheReaderAndTheTables)
{
    struct Case
    {
        const char* name;
        bool directoryFirst;
        uint32_t flags;
    };
    ByteVector first = Compressible(200000);
    ByteVector second = Random(50000, 9);
    for (const Case& c : {Case{"end", false, 0xC0}, Case{"first", true, 0x40}})
    {
        SCOPED_TRACE(c.name);
        std::string path = Path(std::string(c.name) + ".velto");
        {
            ArchiveWriter writer;
            ASSERT_TRUE(writer.Create(path.c_str(), c.directoryFirst));
            ASSERT_TRUE(writer.BeginChunkedBlock(CompressionType::LZ4, 1, 131072));
            ASSERT_TRUE(writer.AddNode("CAB-1/first", 4, first.data(), uint32_t(first.size())));
            ASSERT_TRUE(writer.AddNode("CAB-1/second.resS", 0, second.data(), uint32_t(second.size())));
            uint32_t crc = 1;
            ASSERT_TRUE(writer.Finish(&crc));
            ByteVector all = first;
            all.insert(all.end(), second.begin(), second.end());
            EXPECT_EQ(crc, c.directoryFirst ? uint32_t(crc32(0, all.data(), uInt(all.size()))) : 0u);
        }
        EXPECT_FALSE(Exists(path + ".tmp"));
        ParsedArchive parsed = ParseArchive(Read(path));
        ASSERT_TRUE(parsed.ok);
        EXPECT_EQ(parsed.signature, "VeltoFS");
        EXPECT_EQ(parsed.formatVersion, 6u);
        EXPECT_EQ(parsed.versionPattern, "5.x.x");
        EXPECT_EQ(parsed.flags, c.flags);
        EXPECT_EQ(parsed.totalSize, Read(path).size());
        ASSERT_EQ(parsed.nodes.size(), 2u);
        EXPECT_EQ(parsed.nodes[1].path, "CAB-1/second.resS");
        EXPECT_EQ(parsed.nodes[1].offset, first.size());

        ArchiveReader* reader = NewArchiveReader();
        ASSERT_EQ(reader->Open(path.c_str(), 0), 0);
        for (const auto& [name, bytes] : {std::pair{"CAB-1/first", &first}, std::pair{"CAB-1/second.resS", &second}})
        {
            const ArchiveNode* node = reader->FindNode(name);
            ASSERT_NE(node, nullptr) << name;
            ByteVector read(node->size);
            uint64_t got = 0;
            ASSERT_TRUE(reader->Read(node->offset, node->size, read.data(), &got));
            EXPECT_EQ(got, node->size);
            EXPECT_EQ(read, *bytes) << name;
            EXPECT_EQ(ByteVector(parsed.data.begin() + node->offset, parsed.data.begin() + node->offset + node->size),
                      *bytes);
        }
        reader->CloseFile();
        reader->Release();
    }
}

TEST_F(ArchiveWriterTest, AStoredStreamedBlockHoldsEverythingUntilFinish)
{
    std::string path = Path("streamed.velto");
    ByteVector a = Random(70000, 1), b = Random(200000, 2);
    ArchiveWriter writer;
    ASSERT_TRUE(writer.Create(path.c_str(), true));
    ASSERT_TRUE(writer.BeginStreamedBlock(CompressionType::None, 1));
    ASSERT_TRUE(writer.AddNode("a", 0, a.data(), uint32_t(a.size())));
    ASSERT_TRUE(writer.AddNode("b", 0, b.data(), uint32_t(b.size())));
    ASSERT_TRUE(writer.Finish(nullptr));
    ParsedArchive parsed = ParseArchive(Read(path));
    ASSERT_TRUE(parsed.ok);
    ASSERT_EQ(parsed.blocks.size(), 1u);
    EXPECT_EQ(parsed.blocks[0].flags, 0x40);
    EXPECT_EQ(parsed.blocks[0].uncompressed, 270000u);
    EXPECT_EQ(parsed.blocks[0].stored, 270000u);
    a.insert(a.end(), b.begin(), b.end());
    EXPECT_EQ(parsed.data, a);
}

TEST_F(ArchiveWriterTest, RefusedBlocks)
{
    struct Case
    {
        const char* name;
        bool streamed;
        CompressionType kind;
        const char* message;
    };
    const Case cases[] = {
        {"LZ4 has no stream", true, CompressionType::LZ4, nullptr},
        {"LZMA cannot be written", false, CompressionType::LZMA, "Compressing this format (1) is not supported"},
        {"LZ4HC cannot be written", false, CompressionType::LZ4HC, "Compressing this format (3) is not supported"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::string path = Path("refused.velto");
        ArchiveWriter writer;
        ASSERT_TRUE(writer.Create(path.c_str(), false));
        CoreLogCapture capture;
        EXPECT_FALSE(writer.BeginBlock(c.streamed, c.kind, 1, 131072));
        if (c.message != nullptr)
        {
            EXPECT_TRUE(capture.Contains(c.message));
        }
        EXPECT_FALSE(writer.AddData("x", 1));
        EXPECT_TRUE(
            capture.Contains("BeginBlock must be called before adding any data to the archive '" + path + "'!"));
    }
}

TEST_F(ArchiveWriterTest, DataWithoutABlockIsRefused)
{
    std::string path = Path("noblock.velto");
    ArchiveWriter writer;
    ASSERT_TRUE(writer.Create(path.c_str(), false));
    CoreLogCapture capture;
    EXPECT_FALSE(writer.AddData("abc", 3));
    EXPECT_FALSE(writer.Flush(true));
    EXPECT_FALSE(writer.AddFile(path.c_str(), "n", 0));
    EXPECT_FALSE(writer.Finish(nullptr));
    EXPECT_EQ(capture.Count("BeginBlock must be called before adding any data to the archive '" + path + "'!"), 4u);
}

TEST_F(ArchiveWriterTest, NodeEntriesMustBeNewAndApart)
{
    struct Case
    {
        const char* path;
        uint64_t offset, size;
        const char* message; // null: accepted
    };
    const Case cases[] = {
        {"a", 0, 10, nullptr},
        {"a", 20, 5, "Node 'a' already exists in the archive"},
        {"A", 10, 10, nullptr}, // letter case makes another node; touching ranges do not overlap
        {"b", 5, 1, "Node 'b' overlaps with existing node 'a' in the archive"},
        {"c", 15, 10, "Node 'c' overlaps with existing node 'A' in the archive"},
        {"empty", 0, 0, nullptr},
        {"after", 20, 0, nullptr},
    };
    ArchiveWriter writer;
    ASSERT_TRUE(writer.Create(Path("nodes.velto").c_str(), false));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        CoreLogCapture capture;
        size_t before = writer.GetNodes().size();
        EXPECT_EQ(writer.AddNodeEntry(c.path, 0, c.offset, c.size), c.message == nullptr);
        if (c.message != nullptr)
        {
            EXPECT_TRUE(capture.Contains(c.message));
            EXPECT_EQ(writer.GetNodes().size(), before);
        }
    }
    ASSERT_EQ(writer.GetNodes().size(), 4u);
    // A later AppendNodeEntry goes after the last listed node.
    ASSERT_TRUE(writer.AppendNodeEntry("appended", 0, 3));
    EXPECT_EQ(writer.GetNodes().back().offset, 20u);
}

TEST_F(ArchiveWriterTest, AddFileTakesFilesBackToBackAndDirectoriesEmpty)
{
    ByteVector one = Compressible(150000), two = Random(1000, 5);
    ASSERT_TRUE(WriteFileBytes(Path("one.bin"), one.data(), one.size()));
    ASSERT_TRUE(WriteFileBytes(Path("two.bin"), two.data(), two.size()));
    ASSERT_TRUE(WriteFileBytes(Path("empty.bin"), "", 0));
    ASSERT_TRUE(FileEntry(Path("folder").c_str()).CreateDirectory());
    for (bool streamed : {false, true})
    {
        SCOPED_TRACE(streamed ? "streamed" : "chunked");
        std::string path = Path(streamed ? "files-s.velto" : "files-c.velto");
        ArchiveWriter writer;
        ASSERT_TRUE(writer.Create(path.c_str(), false));
        ASSERT_TRUE(streamed ? writer.BeginStreamedBlock(CompressionType::None, 1)
                             : writer.BeginChunkedBlock(CompressionType::LZ4, 1, 65536));
        ASSERT_TRUE(writer.AddFile(Path("one.bin").c_str(), "one", 4));
        ASSERT_TRUE(writer.AddFile(Path("folder").c_str(), "folder", 0));
        ASSERT_TRUE(writer.AddFile(Path("empty.bin").c_str(), "empty", 0));
        ASSERT_TRUE(writer.AddFile(Path("two.bin").c_str(), "two", 0));
        ASSERT_TRUE(writer.Finish(nullptr));
        ParsedArchive parsed = ParseArchive(Read(path));
        ASSERT_TRUE(parsed.ok);
        ASSERT_EQ(parsed.nodes.size(), 4u);
        EXPECT_EQ(parsed.nodes[0].flags, 4u);
        EXPECT_EQ(parsed.nodes[1].flags, 1u);
        EXPECT_EQ(parsed.nodes[1].size, 0u);
        EXPECT_EQ(parsed.nodes[2].size, 0u);
        EXPECT_EQ(parsed.nodes[3].offset, one.size());
        ByteVector expected = one;
        expected.insert(expected.end(), two.begin(), two.end());
        EXPECT_EQ(parsed.data, expected);
    }
}

TEST_F(ArchiveWriterTest, AnUnfinishedWriterRemovesOnlyTheFilesItOpened)
{
    ByteVector data = Random(5000, 4);
    // Directory at end: the partial archive goes.
    std::string end = Path("abandoned.velto");
    {
        ArchiveWriter writer;
        ASSERT_TRUE(writer.Create(end.c_str(), false));
        ASSERT_TRUE(writer.BeginChunkedBlock(CompressionType::None, 1, 1024));
        ASSERT_TRUE(writer.AddData(data.data(), uint32_t(data.size())));
        EXPECT_TRUE(Exists(end));
    }
    EXPECT_FALSE(Exists(end));
    // Directory first: the temporary file goes, a final file it never opened stays.
    std::string first = Path("kept.velto");
    ASSERT_TRUE(WriteFileBytes(first, "old", 3));
    {
        ArchiveWriter writer;
        ASSERT_TRUE(writer.Create(first.c_str(), true));
        ASSERT_TRUE(writer.BeginChunkedBlock(CompressionType::None, 1, 1024));
        ASSERT_TRUE(writer.AddData(data.data(), uint32_t(data.size())));
        EXPECT_TRUE(Exists(first + ".tmp"));
    }
    EXPECT_FALSE(Exists(first + ".tmp"));
    EXPECT_EQ(Read(first), "old");
}

TEST_F(ArchiveWriterTest, CreateFailsOnAnUnwritablePath)
{
    CoreLogCapture capture;
    std::string path = Path("missing/folder/x.velto");
    ArchiveWriter writer;
    EXPECT_FALSE(writer.Create(path.c_str(), true));
    EXPECT_TRUE(capture.Contains("Unable to open archive file for writing: '" + path + ".tmp'"));
}

TEST(ArchiveWriterEstimate, KeepsItsProductOfNodesIn32Bits)
{
    EXPECT_EQ(ArchiveWriter::EstimateHeaderSize(10, 300000, 131072), 10u * 2096 + 1024 + 3 * 12);
    // 2,049,177 nodes overflow the 32-bit product: kept as the format's users expect.
    EXPECT_EQ(ArchiveWriter::EstimateHeaderSize(2049177, 0, 1), uint64_t(uint32_t(2049177u * 2096u)) + 1024 + 12);
}
