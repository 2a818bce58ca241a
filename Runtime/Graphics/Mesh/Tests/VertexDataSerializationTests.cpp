#include "Runtime/Graphics/Mesh/Tests/MeshStoredFormSupport.h"
#include "Runtime/Graphics/Mesh/VertexData.h"
#include "Tests/Support/CoreLogCapture.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace storedform;

namespace
{
// A record the test owns: its buffer is freed at the end.
struct OwnedVertexData
{
    VertexData data;
    ~OwnedVertexData() { data.Deallocate(); }
};

template <typename T>
T ChannelValue(const VertexData& data, uint32_t channel, uint32_t vertex, uint32_t component)
{
    T value;
    const uint8_t* at = data.GetChannelData(channel) + size_t(vertex) * data.GetChannelStride(channel);
    std::memcpy(&value, at + component * sizeof(T), sizeof(T));
    return value;
}

// Position and normal in stream 0, colour and texcoord 0 in stream 1, bytes counting up.
void MakeTwoStreamRecord(VertexData& data, uint32_t vertexCount)
{
    const StreamLayout streams = {{0x03, 0x0C, 0, 0}};
    data.Resize(vertexCount, 0x0F, 0, streams, DefaultChannelFormats());
    for (uint32_t i = 0; i < data.GetDataSize(); ++i)
        data.GetData()[i] = uint8_t(i * 7 + 1);
}

void ExpectSameRecord(const VertexData& a, const VertexData& b)
{
    EXPECT_EQ(std::memcmp(a.GetChannels(), b.GetChannels(), sizeof(ChannelInfo) * kShaderChannelCount), 0);
    EXPECT_EQ(std::memcmp(a.GetStreams(), b.GetStreams(), sizeof(StreamInfo) * kMaxVertexStreams), 0);
    EXPECT_EQ(a.GetChannelMask(), b.GetChannelMask());
    EXPECT_EQ(a.GetVertexCount(), b.GetVertexCount());
    EXPECT_EQ(a.GetDataSize(), b.GetDataSize());
    EXPECT_EQ(Bytes(a.GetData(), a.GetDataSize()), Bytes(b.GetData(), b.GetDataSize()));
}
} // namespace

TEST(VertexDataSerializationTests, WrittenRecordsReadBackIdenticallyByEveryReader)
{
    OwnedVertexData source;
    MakeTwoStreamRecord(source.data, 5);
    const dynamic_array<uint8_t> bytes = Write(source.data);
    // Header, eight entries, the size word, the bytes and their padding.
    EXPECT_EQ(bytes.size(), 12u + 32u + 4u + ((source.data.GetDataSize() + 3) & ~3u));

    OwnedVertexData direct;
    EXPECT_EQ(Read<DirectReader>(direct.data, bytes), bytes.size());
    ExpectSameRecord(source.data, direct.data);

    TypeTree tree(kLabelTempAlloc);
    BuildTree(source.data, tree);
    OwnedVertexData converted;
    ASSERT_TRUE(ReadConverting(converted.data, tree, bytes));
    ExpectSameRecord(source.data, converted.data);

    // A record read over one that had another layout and buffer replaces both.
    OwnedVertexData reused;
    reused.data.Resize(40, 0x81, 0, DefaultStreamLayout(), DefaultChannelFormats());
    Read<DirectReader>(reused.data, bytes);
    ExpectSameRecord(source.data, reused.data);
}

TEST(VertexDataSerializationTests, TypeTreeNamesTheChannelTableAndTheTypelessBytes)
{
    OwnedVertexData record;
    MakeTwoStreamRecord(record.data, 2);
    TypeTree tree(kLabelTempAlloc);
    BuildTree(record.data, tree);
    struct Expected
    {
        const char* name;
        const char* type;
        int32_t byteSize;
        uint32_t meta;
    };
    // Depth-first below "Base"; the channel array aligns after itself.
    const Expected expected[] = {
        {"m_CurrentChannels", "int", 4, 1},
        {"m_VertexCount", "unsigned int", 4, 1},
        {"m_Channels", "vector", -1, 1 | kTypeTreeAnyChildAligns},
        {"Array", "Array", -1, 1 | kTypeTreeAlignBytes},
        {"size", "int", 4, 1},
        {"data", "ChannelInfo", 4, 1},
        {"stream", "UInt8", 1, 1},
        {"offset", "UInt8", 1, 1},
        {"format", "UInt8", 1, 1},
        {"dimension", "UInt8", 1, 1},
        {"m_DataSize", "TypelessData", -1, 1 | kTypeTreeAlignBytes},
        {"size", "int", 4, 1},
        {"data", "UInt8", 1, 1},
    };
    TypeTreeIterator node = tree.Root().FirstChild();
    for (const Expected& e : expected)
    {
        ASSERT_TRUE(bool(node)) << e.name;
        EXPECT_STREQ(node.Name(), e.name);
        EXPECT_STREQ(node.TypeName(), e.type) << e.name;
        EXPECT_EQ(node.GetNode().byteSize, e.byteSize) << e.name;
        EXPECT_EQ(node.GetNode().metaFlag & (0xFF | kTypeTreeAlignBytes | kTypeTreeAnyChildAligns), e.meta) << e.name;
        if (node.FirstChild())
            node = node.FirstChild();
        else
        {
            while (node && !node.NextSibling())
                node = node.Parent();
            if (node)
                node = node.NextSibling();
        }
    }
    // "Array" of the channels and the typeless "m_DataSize" are array nodes.
    EXPECT_EQ(TypeTreeIterator(&tree, 4).GetNode().isArray, 1);
    EXPECT_EQ(TypeTreeIterator(&tree, 11).GetNode().isArray, 1);
}

TEST(VertexDataSerializationTests, AStoredRecordFromEachFormReadsInTheLayoutRulesPlaces)
{
    struct Case
    {
        const char* file;
        uint32_t channels;
        uint32_t vertexCount;
        uint32_t dataSize;
        uint8_t stride0;
        uint32_t stream1Offset;
        uint8_t stride1;
    };
    const Case cases[] = {
        // Wrong stored offsets: position and normal in stream 0, colour and texcoord 0 in stream 1.
        {"vertexdata-8", 0x0F, 3, 116, 24, 80, 12},
        // Six entries: colour widened to four bytes, channels 5 and 6 absent, tangent from the sixth entry.
        {"vertexdata-6", 0x9F, 2, 120, 60, 0, 0},
        // No entries: the six-channel set 0x23 with default formats in stream 0.
        {"vertexdata-0", 0x83, 2, 80, 40, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        const dynamic_array<uint8_t> little = Fixture(std::string(c.file) + ".bin");
        OwnedVertexData read;
        EXPECT_EQ(Read<DirectReader>(read.data, little), little.size());
        const VertexData& data = read.data;
        EXPECT_EQ(data.GetChannelMask(), c.channels);
        EXPECT_EQ(data.GetVertexCount(), c.vertexCount);
        EXPECT_EQ(data.GetDataSize(), c.dataSize);
        EXPECT_EQ(data.GetStream(0).stride, c.stride0);
        EXPECT_EQ(data.GetStream(1).offset, c.stream1Offset);
        EXPECT_EQ(data.GetStream(1).stride, c.stride1);
        ASSERT_NE(data.GetData(), nullptr);

        // The big-endian twin, read by the swapping reader and repaired, is the same record.
        const dynamic_array<uint8_t> big = Fixture(std::string(c.file) + "-be.bin");
        OwnedVertexData swapped;
        EXPECT_EQ(Read<SwappingDirectReader>(swapped.data, big), big.size());
        swapped.data.SwapByteOrder();
        ExpectSameRecord(data, swapped.data);
    }

    OwnedVertexData eight;
    Read<DirectReader>(eight.data, Fixture("vertexdata-8.bin"));
    EXPECT_EQ(eight.data.GetChannel(kShaderChannelNormal).offset, 12);
    EXPECT_EQ(eight.data.GetChannel(kShaderChannelColor).offset, 0);
    EXPECT_EQ(eight.data.GetChannel(kShaderChannelTexCoord0).offset, 4);
    EXPECT_EQ(ChannelValue<float>(eight.data, kShaderChannelVertex, 2, 2), 9.0f);
    EXPECT_EQ(ChannelValue<uint8_t>(eight.data, kShaderChannelColor, 1, 3), 128);
    EXPECT_EQ(ChannelValue<float>(eight.data, kShaderChannelTexCoord0, 2, 1), 2.5f);

    OwnedVertexData six;
    Read<DirectReader>(six.data, Fixture("vertexdata-6.bin"));
    const ChannelInfo& color = six.data.GetChannel(kShaderChannelColor);
    EXPECT_EQ(color.format, kChannelFormatColor);
    EXPECT_EQ(color.dimension, 4);
    EXPECT_FALSE(six.data.HasChannel(kShaderChannelTexCoord2));
    EXPECT_FALSE(six.data.HasChannel(kShaderChannelTexCoord3));
    EXPECT_EQ(six.data.GetChannel(kShaderChannelTangent).format, kChannelFormatFloat);
    EXPECT_EQ(six.data.GetChannel(kShaderChannelTangent).dimension, 4);
    EXPECT_EQ(ChannelValue<float>(six.data, kShaderChannelTangent, 0, 3), -1.0f);
    EXPECT_EQ(ChannelValue<uint8_t>(six.data, kShaderChannelColor, 1, 2), 70);

    OwnedVertexData none;
    Read<DirectReader>(none.data, Fixture("vertexdata-0.bin"));
    EXPECT_EQ(none.data.GetChannel(kShaderChannelTangent).offset, 24);
    EXPECT_EQ(ChannelValue<float>(none.data, kShaderChannelTangent, 1, 3), -1.0f);
}

TEST(VertexDataSerializationTests, AnUnknownChannelCountLeavesANewRecordWithoutChannelsButKeepsTheBytes)
{
    CoreLogCapture log;
    OwnedVertexData read;
    const dynamic_array<uint8_t> bytes = Fixture("vertexdata-7.bin");
    EXPECT_EQ(Read<DirectReader>(read.data, bytes), bytes.size());
    EXPECT_EQ(log.Count("Unknown shader channel count"), 1u);
    EXPECT_EQ(read.data.GetChannelMask(), 0u);
    EXPECT_EQ(read.data.GetDataSize(), 8u);
    EXPECT_EQ(Bytes(read.data.GetData(), 8), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST(VertexDataSerializationTests, RecordsOutsideTheDataModelAreRefused)
{
    struct Case
    {
        const char* file;
        const char* message;
        bool readerFails;
    };
    const Case cases[] = {
        {"vertexdata-stream.bin", "stream 4 of channel 0", false},
        {"vertexdata-format.bin", "format 13 of channel 0", false},
        {"vertexdata-dimension.bin", "dimension 5 of channel 0", false},
        {"vertexdata-short.bin", "20 stored bytes for a layout of 24", false},
        // A count the record cannot hold is refused before anything is sized by it.
        {"vertexdata-huge-count.bin", "", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        CoreLogCapture log;
        const dynamic_array<uint8_t> bytes = Fixture(c.file);
        OwnedVertexData read;
        read.data.Resize(3, 0x01, 0, DefaultStreamLayout(), DefaultChannelFormats());
        MemoryBlockSource source(&bytes);
        DirectReader reader(0, kLabelTempAlloc);
        reader.Init(&source, 0, bytes.size());
        read.data.Serialize(reader);
        const uint32_t end = reader.End();
        EXPECT_EQ(reader.HasError(), c.readerFails);
        if (!c.readerFails)
        {
            // The stored bytes are stepped over: the next field starts where it should.
            EXPECT_EQ(end, bytes.size());
            EXPECT_TRUE(log.Contains(c.message));
        }
        EXPECT_FALSE(log.Lines().empty());
        EXPECT_EQ(read.data.GetChannelMask(), 0u);
        EXPECT_EQ(read.data.GetVertexCount(), 0u);
        EXPECT_EQ(read.data.GetDataSize(), 0u);
        EXPECT_EQ(read.data.GetData(), nullptr);
        for (uint32_t ch = 0; ch < kShaderChannelCount; ++ch)
            EXPECT_FALSE(read.data.HasChannel(ch));
    }
}

TEST(VertexDataSerializationTests, ARecordWithoutABufferIsWrittenWithoutBytes)
{
    OwnedVertexData record;
    record.data.ComputeLayout(4, 0x01, 0, DefaultStreamLayout(), DefaultChannelFormats());
    ASSERT_EQ(record.data.GetData(), nullptr);
    const dynamic_array<uint8_t> bytes = Write(record.data);
    ASSERT_EQ(bytes.size(), 48u);
    uint32_t storedSize = 1;
    std::memcpy(&storedSize, bytes.data() + 44, 4);
    EXPECT_EQ(storedSize, 0u);
    uint32_t storedCount = 0;
    std::memcpy(&storedCount, bytes.data() + 8, 4);
    EXPECT_EQ(storedCount, 8u);
}

TEST(VertexDataSerializationTests, ByteOrderRepairReversesFloatComponentsOnly)
{
    OwnedVertexData record;
    ChannelFormatList formats = DefaultChannelFormats();
    formats.channels[kShaderChannelNormal] = {kChannelFormatFloat16, 2};
    record.data.Resize(2, 0x07, 0, DefaultStreamLayout(), formats);
    ASSERT_EQ(record.data.GetStream(0).stride, 12 + 4 + 4);
    uint8_t* bytes = record.data.GetData();
    for (uint32_t i = 0; i < 40; ++i)
        bytes[i] = uint8_t(i);
    record.data.SwapByteOrder();
    const std::vector<uint8_t> expectedVertex0 = {3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 13, 12, 15, 14, 16, 17, 18, 19};
    EXPECT_EQ(Bytes(bytes, 20), expectedVertex0);
    EXPECT_EQ(bytes[20], 23);
    EXPECT_EQ(bytes[36], 36) << "colour bytes stay";
}

TEST(VertexDataSerializationTests, LegacyChannelConversions)
{
    EXPECT_EQ(ConvertLegacyChannelMask(0x23), 0x83u);
    EXPECT_EQ(ConvertLegacyChannelMask(0x1F), 0x1Fu);
    EXPECT_EQ(ConvertLegacyChannelMask(0xFFFFFFC0), 0u);

    const ChannelInfo stored[6] = {{0, 0, 0, 3},  {0, 12, 0, 3}, {0, 24, 3, 1},
                                   {0, 25, 0, 2}, {0, 33, 0, 2}, {1, 0, 0, 4}};
    ChannelInfo out[kShaderChannelCount];
    std::memset(out, 0x55, sizeof(out));
    ConvertLegacyChannels(out, stored, 5);
    EXPECT_EQ(out[kShaderChannelColor].dimension, 1) << "only a Color colour becomes four bytes";
    EXPECT_EQ(out[kShaderChannelTexCoord2].dimension, 0);
    EXPECT_EQ(out[kShaderChannelTexCoord3].format, 0);
    EXPECT_EQ(out[kShaderChannelTangent].stream, 1);
    EXPECT_EQ(out[kShaderChannelTangent].dimension, 4);
}

TEST(VertexDataSerializationTests, StoredDataWithoutBytesKeepABufferOnlyWhileItHoldsTheNewLayout)
{
    // A stored record of the current channels and count but without m_DataSize.
    TypeTree tree(kLabelTempAlloc);
    tree.SetName(tree.Root(), "Base");
    tree.SetTypeName(tree.Root(), "VertexData");
    tree.Node(tree.Root()).byteSize = -1;
    auto add =
        [&](uint32_t parent, const char* name, const char* type, int32_t size, uint32_t meta = 0, bool isArray = false)
    {
        TypeTreeIterator it = tree.AddChildNode(parent);
        tree.SetName(it, name);
        tree.SetTypeName(it, type);
        tree.Node(it).byteSize = size;
        tree.Node(it).metaFlag = meta;
        tree.Node(it).isArray = isArray ? 1 : 0;
        return it.Index();
    };
    add(0, "m_CurrentChannels", "int", 4);
    add(0, "m_VertexCount", "unsigned int", 4);
    const uint32_t channels = add(0, "m_Channels", "vector", -1, kTypeTreeAnyChildAligns);
    const uint32_t array = add(channels, "Array", "Array", -1, kTypeTreeAlignBytes, true);
    add(array, "size", "int", 4);
    const uint32_t element = add(array, "data", "ChannelInfo", 4);
    for (const char* field : {"stream", "offset", "format", "dimension"})
        add(element, field, "UInt8", 1);

    dynamic_array<uint8_t> bytes(kLabelTempAlloc);
    const uint32_t header[3] = {1, 10, 8};
    bytes.resize(12 + 32, 0);
    std::memcpy(bytes.data(), header, sizeof(header));
    bytes[12 + 3] = 3; // position: Float x 3 in stream 0

    // The same layout: the buffer and its bytes stay.
    OwnedVertexData same;
    same.data.Resize(10, 0x01, 0, DefaultStreamLayout(), DefaultChannelFormats());
    same.data.GetData()[5] = 42;
    const uint8_t* buffer = same.data.GetData();
    ASSERT_TRUE(ReadConverting(same.data, tree, bytes));
    EXPECT_EQ(same.data.GetData(), buffer);
    EXPECT_EQ(same.data.GetData()[5], 42);

    // A buffer too small for the new layout is replaced by a zero-filled one that fits.
    OwnedVertexData smaller;
    smaller.data.Resize(2, 0x01, 0, DefaultStreamLayout(), DefaultChannelFormats());
    ASSERT_TRUE(ReadConverting(smaller.data, tree, bytes));
    EXPECT_EQ(smaller.data.GetDataSize(), 120u);
    ASSERT_NE(smaller.data.GetData(), nullptr);
    EXPECT_EQ(Bytes(smaller.data.GetData(), 120), std::vector<uint8_t>(120, 0));

    // Without a buffer there is still none.
    OwnedVertexData fresh;
    ASSERT_TRUE(ReadConverting(fresh.data, tree, bytes));
    EXPECT_EQ(fresh.data.GetVertexCount(), 10u);
    EXPECT_EQ(fresh.data.GetData(), nullptr);
}
