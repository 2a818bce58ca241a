#include "Runtime/Core/Memory/LabelledAllocation.h"
#include "Runtime/Files/Archive/ArchiveFormat.h"
#include "Runtime/Files/DataStoreStream.h"
#include "Runtime/Files/DataStreamFileOperations.h"
#include "Runtime/Files/FileHandle.h"
#include "Tools/ArchiveFileWriter/ArchiveFileWriter.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace
{
// A handle over a copy of the bytes.
class MemoryInput
{
public:
    explicit MemoryInput(const ByteVector& bytes) : m_Bytes(bytes)
    {
        m_Entry =
            CreateMemoryFileEntry(kLabelTempAlloc, kFileOpenRead, m_Bytes.data(), uint32_t(m_Bytes.size()), false);
        EXPECT_TRUE(m_Handle.Open(m_Entry.Entry(), kFileOpenRead));
    }
    ~MemoryInput() { m_Handle.Close(); }
    FileHandle& Handle() { return m_Handle; }

private:
    ByteVector m_Bytes;
    StreamFileEntry m_Entry;
    FileHandle m_Handle;
};

struct Parsed
{
    int result = 0;
    ArchiveHeader header;
    ArchiveBlockTable table;
    ArchiveNodeList nodes;
    uint64_t positionAfterSignature = 0;
};

// The parse steps of an archive reader, in its order, without the reader.
void Parse(const ByteVector& bytes, Parsed& out)
{
    MemoryInput input(bytes);
    FileHandle& h = input.Handle();
    out.result = ArchiveHeader::ReadSignature(h, out.header);
    out.positionAfterSignature = h.Tell();
    if (out.result != 0)
        return;
    if (out.header.IsRawOrArchive())
        out.result = ReadRawOrArchiveHeader(h, 0, out.header, out.table, out.nodes);
    else if (out.header.signature == kArchiveSignatureWeb)
        out.result = ReadLegacyHeader(h, out.header, out.table);
    else
    {
        out.result = ArchiveHeader::ReadFields(h, out.header);
        if (out.result == 0 && !h.Seek(int64_t(out.header.GetBlocksInfoOffset()), kSeekBegin))
            out.result = 1;
        if (out.result == 0)
            out.result = ArchiveBlockTable::Read(h, out.table);
        if (out.result == 0 && (out.header.flags & ArchiveFlags::BlocksInfoHasDirectory) != 0)
            out.result = ArchiveDirectory::Read(h, out.header, out.nodes);
    }
}

ArchiveWriterBlock Block(uint32_t size, CompressionType kind = CompressionType::None, bool streamed = false)
{
    ArchiveWriterBlock block;
    for (uint32_t i = 0; i < size; ++i)
        block.data.push_back(uint8_t('a' + i % 26));
    block.kind = kind;
    block.streamed = streamed;
    return block;
}

ArchiveFileSpec ThreeBlocksTwoNodes()
{
    ArchiveFileSpec spec;
    spec.engineVersion = "1.2.3t4567";
    spec.blocks = {Block(10), Block(20), Block(30)};
    spec.nodes = {{0, 15, ArchiveNodeFlags::SerializedFile, "a"}, {15, 45, 0, "bc"}};
    return spec;
}

LegacyStreamSpec WebStream(uint32_t version)
{
    LegacyStreamSpec spec;
    spec.formatVersion = version;
    spec.files = {{"CAB-1", ByteVector(300, 'w')}, {"CAB-1.resS", ByteVector(50, 'r')}};
    return spec;
}

OldArchiveSpec OldArchive()
{
    OldArchiveSpec spec;
    spec.blocks = {Block(40), Block(60, CompressionType::LZMA, true)};
    spec.nodes = {{0, 100, 4, "CAB-x"}};
    return spec;
}

ByteVector Cut(ByteVector bytes, size_t length)
{
    bytes.resize(length);
    return bytes;
}
} // namespace

TEST(ArchiveFormatTest, SizesOfTheStoredParts)
{
    ArchiveFileSpec spec = ThreeBlocksTwoNodes();
    ByteVector bytes = WriteArchiveFile(spec);
    Parsed parsed;
    Parse(bytes, parsed);
    ASSERT_EQ(parsed.result, 0);
    EXPECT_EQ(parsed.header.GetHeaderSize(), 49u);
    EXPECT_EQ(parsed.table.GetSerializedSize(), 50u);
    EXPECT_EQ(ArchiveDirectory::GetSerializedSize(parsed.nodes), 49u);
    EXPECT_EQ(parsed.header.blocksInfoCompressedSize, 50u + 49u);
    EXPECT_EQ(parsed.header.GetDataOffset(), 49u + 99u);
    EXPECT_EQ(parsed.header.totalSize, bytes.size());

    ArchiveHeader atEnd;
    atEnd.engineVersion.assign("1.2.3t4567");
    atEnd.flags = ArchiveFlags::BlocksInfoAtEnd;
    atEnd.totalSize = 1000;
    atEnd.blocksInfoCompressedSize = 100;
    EXPECT_EQ(atEnd.GetBlocksInfoOffset(), 900u);
    EXPECT_EQ(atEnd.GetDataOffset(), 49u);
    EXPECT_EQ(atEnd.GetBlocksInfoEnd(), 1000u);
    atEnd.totalSize = 0;
    EXPECT_EQ(atEnd.GetBlocksInfoOffset(), ~uint64_t(0));
    EXPECT_EQ(atEnd.GetBlocksInfoEnd(), 0u);
    atEnd.flags |= ArchiveFlags::WebSignature;
    EXPECT_EQ(atEnd.GetHeaderSize(), 5u + 10u + 36u);
}

TEST(ArchiveFormatTest, WriteRoutinesLayOutWhatTheParsersRead)
{
    ArchiveFileSpec spec = ThreeBlocksTwoNodes();
    ByteVector expected = WriteArchiveFile(spec);
    Parsed parsed;
    Parse(expected, parsed);
    ASSERT_EQ(parsed.result, 0);

    DataStoreStream* stream = VELTO_NEW(DataStoreStream, kLabelTempAlloc)(kLabelTempAlloc, nullptr, kFileOpenReadWrite);
    StreamFileEntry entry = MakeStreamFileEntry(kLabelTempAlloc, stream, false);
    FileHandle handle;
    ASSERT_TRUE(handle.Open(entry.Entry(), kFileOpenReadWrite));
    ASSERT_TRUE(parsed.header.Write(handle));
    ASSERT_TRUE(parsed.table.Write(handle));
    ASSERT_TRUE(ArchiveDirectory::Write(handle, parsed.nodes));
    uint32_t written = uint32_t(handle.Size());
    ByteVector bytes(written);
    uint64_t got = 0;
    ASSERT_TRUE(handle.ReadAt(0, written, bytes.data(), &got));
    handle.Close();
    VELTO_DELETE(stream, kLabelTempAlloc);
    EXPECT_EQ(bytes, Cut(expected, written));

    // A write that cannot be stored fails.
    uint8_t small[8];
    StreamFileEntry full = CreateMemoryFileEntry(kLabelTempAlloc, kFileOpenWrite, small, sizeof(small), false);
    FileHandle fullHandle;
    ASSERT_TRUE(fullHandle.Open(full.Entry(), kFileOpenWrite));
    EXPECT_FALSE(parsed.header.Write(fullHandle));
    fullHandle.Close();
}

TEST(ArchiveFormatTest, ParsersAcceptAndRefuseAsTheFormsSay)
{
    ByteVector current = WriteArchiveFile(ThreeBlocksTwoNodes());
    ArchiveFileSpec version7 = ThreeBlocksTwoNodes();
    version7.formatVersion = 7;
    ArchiveFileSpec sections = ThreeBlocksTwoNodes();
    sections.blocksInfoCompressedOverride = 60;
    sections.blocksInfoUncompressedOverride = 50;
    ArchiveFileSpec directory3 = ThreeBlocksTwoNodes();
    directory3.nodeCountOverride = 3;
    ArchiveFileSpec hugeBlockCount = ThreeBlocksTwoNodes();
    hugeBlockCount.blockCountOverride = 0xFFFFFFFFu;
    ArchiveFileSpec shortTotal = ThreeBlocksTwoNodes();
    shortTotal.blocksInfoAtEnd = true;
    shortTotal.totalSizeOverride = 60;
    ArchiveFileSpec atEnd = ThreeBlocksTwoNodes();
    atEnd.blocksInfoAtEnd = true;
    ArchiveFileSpec web6 = ThreeBlocksTwoNodes();
    web6.signature = "VeltoWeb";
    web6.extraFlags = ArchiveFlags::WebSignature;
    LegacyStreamSpec secondCount = WebStream(3);
    secondCount.pairCount = 2;
    secondCount.secondCountOverride = 3;
    LegacyStreamSpec raw = WebStream(5);
    raw.web = false;
    OldArchiveSpec old4 = OldArchive();
    old4.formatVersion = 4;
    OldArchiveSpec falling = OldArchive();
    falling.fallingBoundaries = true;
    OldArchiveSpec noBlocks = OldArchive();
    noBlocks.blocks.clear();
    // Counts that the bytes left cannot hold, at the smallest size of each entry: refused as a short
    // read before any list is sized for them.
    ArchiveFileSpec hugeNodeCount = ThreeBlocksTwoNodes();
    hugeNodeCount.nodeCountOverride = 0x10000000u;
    LegacyStreamSpec hugeRawNodeCount = WebStream(5);
    hugeRawNodeCount.web = false;
    hugeRawNodeCount.nodeCountOverride = 0x10000000u;
    LegacyStreamSpec hugePairCount = WebStream(3);
    hugePairCount.pairCountOverride = 0x20000000u;
    OldArchiveSpec hugeOldNodeCount = OldArchive();
    hugeOldNodeCount.nodeCountOverride = 0x10000000u;
    OldArchiveSpec hugeOldBlockCount = OldArchive();
    hugeOldBlockCount.blockCountOverride = 0x08000000u;
    ByteVector longSignature(40, 'V');
    longSignature.push_back(0);

    struct Case
    {
        const char* name;
        ByteVector bytes;
        int expected;
        std::function<void(const Parsed&)> check;
    };
    const Case cases[] = {
        {"current", current, 0,
         [](const Parsed& p)
         {
             EXPECT_EQ(p.header.formatVersion, 6u);
             EXPECT_EQ(p.header.versionPattern, "5.x.x");
             EXPECT_EQ(p.header.engineVersion, "1.2.3t4567");
             EXPECT_EQ(p.header.flags, ArchiveFlags::BlocksInfoHasDirectory);
             ASSERT_EQ(p.table.blocks.size(), 3u);
             EXPECT_EQ(p.table.blocks[2].uncompressedSize, 30u);
             ASSERT_EQ(p.nodes.size(), 2u);
             EXPECT_EQ(p.nodes[1].path, "bc");
             EXPECT_EQ(p.nodes[1].offset, 15u);
         }},
        {"section at the end", WriteArchiveFile(atEnd), 0,
         [](const Parsed& p) { EXPECT_EQ(p.header.GetDataOffset(), p.header.GetHeaderSize()); }},
        {"version 7", WriteArchiveFile(version7), -1, nullptr},
        {"sections 60/50", WriteArchiveFile(sections), -1, nullptr},
        {"cut in the engine version", Cut(current, 8 + 4 + 6 + 4), 1, nullptr},
        {"cut in the block table", Cut(current, 49 + 30), 1, nullptr},
        {"directory count 3 with 2 nodes", Cut(WriteArchiveFile(directory3), 49 + 50 + 49), 1, nullptr},
        {"block count past the bytes", WriteArchiveFile(hugeBlockCount), 1,
         [](const Parsed& p) { EXPECT_TRUE(p.table.blocks.empty()); }},
        {"node count past the bytes", WriteArchiveFile(hugeNodeCount), 1,
         [](const Parsed& p) { EXPECT_TRUE(p.nodes.empty()); }},
        {"VeltoRaw node count past the bytes", WriteLegacyStream(hugeRawNodeCount), 1,
         [](const Parsed& p) { EXPECT_TRUE(p.nodes.empty()); }},
        {"VeltoWeb pair count past the bytes", WriteLegacyStream(hugePairCount), 1, nullptr},
        {"VeltoArchive node count past the bytes", WriteOldArchive(hugeOldNodeCount), 1,
         [](const Parsed& p) { EXPECT_TRUE(p.nodes.empty()); }},
        {"VeltoArchive block count past the bytes", WriteOldArchive(hugeOldBlockCount), 1,
         [](const Parsed& p) { EXPECT_TRUE(p.table.blocks.empty()); }},
        {"end-placed section past a short total", WriteArchiveFile(shortTotal), -1, nullptr},
        {"unknown signature", ByteVector{'V', 'e', 'l', 't', 'o', 0, 0, 0, 0, 6}, -1, nullptr},
        {"overlong signature", longSignature, -1, nullptr},
        {"VeltoWeb version 6", WriteArchiveFile(web6), 0,
         [](const Parsed& p)
         {
             EXPECT_EQ(p.header.signature, "VeltoFS");
             EXPECT_EQ(p.positionAfterSignature, 9u);
             EXPECT_EQ(p.table.blocks.size(), 3u);
         }},
        {"VeltoWeb version 3", WriteLegacyStream(WebStream(3)), 0,
         [](const Parsed& p)
         {
             ASSERT_EQ(p.table.blocks.size(), 1u);
             EXPECT_EQ(p.table.blocks[0].flags, uint16_t(CompressionType::LZMA) | ArchiveBlockFlags::Streamed);
             EXPECT_EQ(p.table.blocks[0].uncompressedSize, LegacyStreamData(WebStream(3)).size());
             EXPECT_EQ(p.header.flags, 0u);
             EXPECT_GT(p.header.totalSize, 0u);
             EXPECT_EQ(p.header.GetDataOffset(), p.header.blocksInfoCompressedSize);
         }},
        {"VeltoWeb version 1 has no total", WriteLegacyStream(WebStream(1)), 0,
         [](const Parsed& p) { EXPECT_EQ(p.header.totalSize, 0u); }},
        {"second count 3 with 2 pairs", WriteLegacyStream(secondCount), 1, nullptr},
        {"VeltoRaw", WriteLegacyStream(raw), 0,
         [](const Parsed& p)
         {
             ASSERT_EQ(p.table.blocks.size(), 1u);
             EXPECT_EQ(p.table.blocks[0].flags, ArchiveBlockFlags::Streamed);
             ASSERT_EQ(p.nodes.size(), 2u);
             EXPECT_EQ(p.nodes[0].path, "CAB-1");
             EXPECT_EQ(p.nodes[0].flags, ArchiveNodeFlags::SerializedFile);
             EXPECT_EQ(p.nodes[1].flags, 0u);
             EXPECT_EQ(p.nodes[1].size, 50u);
         }},
        {"VeltoArchive", WriteOldArchive(OldArchive()), 0,
         [](const Parsed& p)
         {
             ASSERT_EQ(p.table.blocks.size(), 2u);
             EXPECT_EQ(p.table.blocks[0].uncompressedSize, 40u);
             EXPECT_EQ(p.table.blocks[1].uncompressedSize, 60u);
             EXPECT_EQ(p.table.blocks[1].flags, uint16_t(CompressionType::LZMA) | ArchiveBlockFlags::Streamed);
             EXPECT_EQ(p.table.blocks[0].compressedSize, 40u);
             EXPECT_EQ(p.header.flags, ArchiveFlags::BlocksInfoHasDirectory);
             ASSERT_EQ(p.nodes.size(), 1u);
             EXPECT_EQ(p.nodes[0].size, 100u);
         }},
        {"VeltoArchive without blocks", WriteOldArchive(noBlocks), 0,
         [](const Parsed& p) { EXPECT_TRUE(p.table.blocks.empty()); }},
        {"VeltoArchive version 4", WriteOldArchive(old4), -1, nullptr},
        {"VeltoArchive falling boundaries", WriteOldArchive(falling), -1, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Parsed parsed;
        Parse(c.bytes, parsed);
        EXPECT_EQ(parsed.result, c.expected);
        if (c.check)
            c.check(parsed);
    }
}

TEST(ArchiveFormatTest, DirectoryOfTheOlderArchiveComesWithItsHeader)
{
    MemoryInput input(WriteArchiveFile(ThreeBlocksTwoNodes()));
    ArchiveHeader header;
    header.signature.assign(kArchiveSignatureArchive);
    ArchiveNodeList nodes;
    EXPECT_EQ(ArchiveDirectory::Read(input.Handle(), header, nodes), -1);
}

TEST(ArchiveFormatTest, SignatureDetection)
{
    struct Case
    {
        std::string bytes;
        bool expected;
    };
    const Case cases[] = {
        {std::string("VeltoRaw\0anything", 17), true},
        {std::string("VeltoRawX\0", 10), false},
        {std::string("VeltoFS\0", 8), true},
        {std::string("VeltoArchive\0", 13), true},
        {std::string("VeltoWeb\0", 9), true},
        {"VeltoFS", true},
        {"Velto", false},
        {std::string(30, 'V'), false},
        {"", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.bytes);
        MemoryInput input(ByteVector(c.bytes.begin(), c.bytes.end()));
        EXPECT_EQ(IsArchiveSignature(input.Handle()), c.expected);
    }
}

TEST(ArchiveFormatTest, OlderDirectoriesDeriveNodeFlagsFromTheExtension)
{
    struct Case
    {
        const char* path;
        uint32_t flags;
    };
    const Case cases[] = {{"CAB-abc", 4},        {"x.assets", 4},   {"x.sharedAssets", 4}, {"x.ASSETS", 0},
                          {"x.sharedassets", 0}, {"x.resource", 0}, {"folder.v/file", 4},  {"a/b.resS", 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(LegacyNodeFlagsForPath(EngineString(c.path)), c.flags);
    }
}

TEST(ArchiveFormatTest, TextsStopAtTheirLimit)
{
    std::string text(kMaxArchiveTextLength, 't');
    ByteVector exact(text.begin(), text.end());
    exact.push_back(0);
    ByteVector overlong = exact;
    overlong.insert(overlong.begin(), 't');
    EngineString out;
    MemoryInput a(exact);
    EXPECT_EQ(ReadNulTerminatedText(a.Handle(), out), 0);
    EXPECT_EQ(out.length(), kMaxArchiveTextLength);
    MemoryInput b(overlong);
    EXPECT_EQ(ReadNulTerminatedText(b.Handle(), out), -1);
}
