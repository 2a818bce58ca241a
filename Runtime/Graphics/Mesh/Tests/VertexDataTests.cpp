#include "Runtime/Graphics/Mesh/VertexChannelConversion.h"
#include "Runtime/Graphics/Mesh/VertexData.h"
#include "Tests/Support/CoreLogCapture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace
{
struct ScopedVertexData : VertexData
{
    ~ScopedVertexData() { Deallocate(); }
};

void ExpectStream(const VertexData& data, int32_t s, uint32_t mask, uint32_t offset, uint32_t stride)
{
    SCOPED_TRACE(testing::Message() << "stream " << s);
    EXPECT_EQ(data.GetStream(s).channelMask, mask);
    EXPECT_EQ(data.GetStream(s).offset, offset);
    EXPECT_EQ(data.GetStream(s).stride, stride);
}

void WriteFloats(VertexData& data, uint32_t channel, uint32_t vertex, std::initializer_list<float> values)
{
    std::memcpy(data.GetChannelData(channel) + vertex * data.GetChannelStride(channel), values.begin(),
                values.size() * sizeof(float));
}

float ReadFloat(const VertexData& data, uint32_t channel, uint32_t vertex, uint32_t component)
{
    float value;
    std::memcpy(&value, data.GetChannelData(channel) + vertex * data.GetChannelStride(channel) + component * 4, 4);
    return value;
}

TEST(VertexDataLayout, AllDefaultChannelsInOneStream)
{
    ScopedVertexData data;
    data.ComputeLayout(2, kAllShaderChannels, 0, DefaultStreamLayout(), DefaultChannelFormats());
    const uint32_t offsets[8] = {0, 12, 24, 28, 36, 44, 52, 60};
    for (uint32_t c = 0; c < 8; ++c)
    {
        EXPECT_EQ(data.GetChannel(c).stream, 0) << c;
        EXPECT_EQ(data.GetChannel(c).offset, offsets[c]) << c;
        EXPECT_EQ(data.GetChannel(c).format, kDefaultChannelFormats[c].format) << c;
        EXPECT_EQ(data.GetChannel(c).dimension, kDefaultChannelFormats[c].dimension) << c;
    }
    ExpectStream(data, 0, 0xFF, 0, 76);
    EXPECT_EQ(data.GetVertexSize(), 76u);
    EXPECT_EQ(data.GetDataSize(), 152u);
    EXPECT_EQ(data.GetChannelMask(), 0xFFu);
    EXPECT_EQ(data.GetActiveStreamCount(), 1);
}

TEST(VertexDataLayout, StreamsStartOnSixteenByteBoundaries)
{
    ScopedVertexData split;
    split.ComputeLayout(5, kAllShaderChannels, 0, StreamLayout{{0x01, 0xFE, 0, 0}}, DefaultChannelFormats());
    ExpectStream(split, 0, 0x01, 0, 12);
    ExpectStream(split, 1, 0xFE, 64, 64);
    EXPECT_EQ(split.GetChannel(kShaderChannelNormal).stream, 1);
    EXPECT_EQ(split.GetChannel(kShaderChannelNormal).offset, 0);
    EXPECT_EQ(split.GetChannel(kShaderChannelTangent).offset, 48);
    EXPECT_EQ(split.GetDataSize(), 384u);
    EXPECT_EQ(split.GetVertexSize(), 76u);

    ScopedVertexData two;
    two.ComputeLayout(3, 0x3, 0, DefaultStreamLayout(), DefaultChannelFormats());
    ExpectStream(two, 0, 0x3, 0, 24);
    EXPECT_EQ(two.GetDataSize(), 72u);
    two.ComputeLayout(3, 0x3, 0, StreamLayout{{0x1, 0x2, 0, 0}}, DefaultChannelFormats());
    ExpectStream(two, 0, 0x1, 0, 12);
    ExpectStream(two, 1, 0x2, 48, 12);
    EXPECT_EQ(two.GetDataSize(), 84u);

    // Streams 0 and 2: stream 1 stays all zero and stream 2 starts at the rounded end of stream 0.
    ScopedVertexData gap;
    gap.ComputeLayout(3, 0x5, 0, StreamLayout{{0x1, 0, 0x4, 0}}, DefaultChannelFormats());
    ExpectStream(gap, 1, 0, 0, 0);
    ExpectStream(gap, 2, 0x4, 48, 4);
    EXPECT_EQ(gap.GetDataSize(), 60u);
    EXPECT_EQ(gap.GetActiveStreamCount(), 2);
    EXPECT_EQ(gap.GetStreamIndex(kShaderChannelColor), 2);
    EXPECT_EQ(gap.GetStreamIndex(kShaderChannelNormal), -1);

    // Strides are not rounded: Float x 3 and one byte give 13.
    ChannelFormatList formats = DefaultChannelFormats();
    formats.channels[kShaderChannelColor] = {kChannelFormatUNorm8, 1};
    ScopedVertexData odd;
    odd.ComputeLayout(3, 0x5, 0, StreamLayout{{0x5, 0, 0, 0}}, formats);
    ExpectStream(odd, 0, 0x5, 0, 13);
    EXPECT_EQ(odd.GetDataSize(), 39u);
}

TEST(VertexDataLayout, ChannelsOutsideEveryStreamAreDroppedAndRemovedOnesCleared)
{
    ScopedVertexData data;
    data.ComputeLayout(4, 0x0F, 0, StreamLayout{{0x07, 0, 0, 0}}, DefaultChannelFormats());
    EXPECT_EQ(data.GetChannelMask(), 0x07u);
    const ChannelInfo zero = {};
    EXPECT_EQ(std::memcmp(&data.GetChannel(kShaderChannelTexCoord0), &zero, 4), 0);
    data.ComputeLayout(4, 0, 0x02, StreamLayout{{0x07, 0, 0, 0}}, DefaultChannelFormats());
    EXPECT_EQ(data.GetChannelMask(), 0x05u);
    EXPECT_EQ(std::memcmp(&data.GetChannel(kShaderChannelNormal), &zero, 4), 0);
    EXPECT_EQ(data.GetChannel(kShaderChannelColor).offset, 12);
}

TEST(VertexDataLayout, CountZeroKeepsMasksAndStridesAndResizeFreesTheBuffer)
{
    ScopedVertexData data;
    data.Resize(5, kAllShaderChannels, 0, StreamLayout{{0x01, 0xFE, 0, 0}}, DefaultChannelFormats());
    ASSERT_NE(data.GetData(), nullptr);
    data.Resize(0, 0, 0, StreamLayout{{0x01, 0xFE, 0, 0}}, DefaultChannelFormats());
    EXPECT_EQ(data.GetData(), nullptr);
    ExpectStream(data, 0, 0x01, 0, 12);
    ExpectStream(data, 1, 0xFE, 0, 64);
    EXPECT_EQ(data.GetDataSize(), 0u);
    EXPECT_EQ(data.GetVertexCount(), 0u);
}

TEST(VertexDataLayout, TheBufferIsAlignedAndEndsInSixteenZeroBytes)
{
    ScopedVertexData data;
    data.Resize(7, 0x5, 0, DefaultStreamLayout(), DefaultChannelFormats());
    ASSERT_NE(data.GetData(), nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(data.GetData()) % 32, 0u);
    EXPECT_EQ(data.GetDataSize(), 7u * 16u);
    std::memset(data.GetData(), 0xCC, data.GetDataSize());
    // Shrinking in place keeps the padding zero too.
    data.Resize(3, 0, 0, DefaultStreamLayout(), DefaultChannelFormats());
    ASSERT_EQ(data.GetDataSize(), 48u);
    for (uint32_t i = 0; i < 48; ++i)
        ASSERT_EQ(data.GetData()[i], 0xCC);
    for (uint32_t i = 48; i < 48 + 16; ++i)
        ASSERT_EQ(data.GetData()[i], 0) << i;
}

// Counts reach the layout from files: one whose bytes pass 2^31 lays out nothing.
TEST(VertexDataLayout, TooLargeACountLaysOutNothing)
{
    ScopedVertexData data;
    CoreLogCapture log;
    EXPECT_FALSE(data.Resize(0x04000000, kAllShaderChannels, 0, DefaultStreamLayout(), DefaultChannelFormats()));
    EXPECT_EQ(log.Count("Vertex data too large (67108864 vertices)"), 1u);
    EXPECT_EQ(data.GetVertexCount(), 0u);
    EXPECT_EQ(data.GetDataSize(), 0u);
    EXPECT_EQ(data.GetData(), nullptr);
    // A size that would wrap 32 bits to a small value is refused the same way.
    EXPECT_FALSE(data.ComputeLayout(0x40000001, 0x1, 0, DefaultStreamLayout(), DefaultChannelFormats()));
    EXPECT_EQ(data.GetDataSize(), 0u);
}

TEST(VertexDataResize, AddingAChannelMovesTheDataAndZeroesTheNewChannel)
{
    ScopedVertexData data;
    data.Resize(3, 0x5, 0, DefaultStreamLayout(), DefaultChannelFormats());
    for (uint32_t v = 0; v < 3; ++v)
    {
        WriteFloats(data, 0, v, {float(v), 2.0f * v, 3.0f * v});
        const uint32_t color = 0x11223344u + v;
        std::memcpy(data.GetChannelData(2) + v * data.GetChannelStride(2), &color, 4);
    }
    data.Resize(3, 0x2, 0, DefaultStreamLayout(), DefaultChannelFormats());
    ASSERT_EQ(data.GetChannel(kShaderChannelColor).offset, 24);
    for (uint32_t v = 0; v < 3; ++v)
    {
        EXPECT_EQ(ReadFloat(data, 0, v, 2), 3.0f * v);
        for (uint32_t k = 0; k < 3; ++k)
            EXPECT_EQ(ReadFloat(data, 1, v, k), 0.0f);
        uint32_t color;
        std::memcpy(&color, data.GetChannelData(2) + v * data.GetChannelStride(2), 4);
        EXPECT_EQ(color, 0x11223344u + v);
    }
}

TEST(VertexDataResize, GrowingTheCountKeepsTheBytesAndZeroesTheRest)
{
    ScopedVertexData data;
    data.Resize(2, 0x1, 0, DefaultStreamLayout(), DefaultChannelFormats());
    std::memset(data.GetData(), 0xAB, data.GetDataSize());
    data.Resize(5, 0, 0, DefaultStreamLayout(), DefaultChannelFormats());
    ASSERT_EQ(data.GetDataSize(), 60u);
    for (uint32_t i = 0; i < 24; ++i)
        ASSERT_EQ(data.GetData()[i], 0xAB) << i;
    for (uint32_t i = 24; i < 60 + 16; ++i)
        ASSERT_EQ(data.GetData()[i], 0) << i;
}

TEST(VertexDataResize, AChangedFormatConvertsTheKeptData)
{
    ScopedVertexData data;
    data.Resize(2, 0x4, 0, DefaultStreamLayout(), DefaultChannelFormats());
    const uint8_t bytes[8] = {0, 51, 255, 128, 255, 0, 0, 255};
    std::memcpy(data.GetChannelData(2), bytes, 4);
    std::memcpy(data.GetChannelData(2) + 4, bytes + 4, 4);
    ChannelFormatList formats = DefaultChannelFormats();
    formats.channels[kShaderChannelColor] = {kChannelFormatFloat, 4};
    data.Resize(2, 0x4, 0, DefaultStreamLayout(), formats);
    ASSERT_EQ(data.GetStream(0).stride, 16);
    const float expected[8] = {0.0f, 0.2f, 1.0f, 128.0f / 255.0f, 1.0f, 0.0f, 0.0f, 1.0f};
    for (uint32_t i = 0; i < 8; ++i)
        EXPECT_EQ(ReadFloat(data, 2, i / 4, i % 4), expected[i]) << i;
}

TEST(VertexDataCopy, TheCopyingConstructorsRestrictAndReLayOut)
{
    ScopedVertexData source;
    source.Resize(4, 0x7, 0, DefaultStreamLayout(), DefaultChannelFormats());
    for (uint32_t v = 0; v < 4; ++v)
    {
        WriteFloats(source, 0, v, {float(v), 1.0f, 2.0f});
        WriteFloats(source, 1, v, {0.0f, 1.0f, float(v)});
    }
    {
        VertexData same(source, 0x7, kLabelGeometry);
        EXPECT_EQ(same.GetMemoryLabel(), kLabelGeometry);
        ASSERT_EQ(same.GetDataSize(), source.GetDataSize());
        EXPECT_EQ(std::memcmp(same.GetData(), source.GetData(), source.GetDataSize()), 0);
        same.Deallocate();
    }
    {
        // Restricted to position and texcoord 0, which the source lacks and so drops out.
        VertexData restricted(source, 0x9, kLabelGeometry);
        EXPECT_EQ(restricted.GetChannelMask(), 0x1u);
        EXPECT_EQ(restricted.GetStream(0).stride, 12);
        EXPECT_EQ(ReadFloat(restricted, 0, 3, 0), 3.0f);
        restricted.Deallocate();
    }
    {
        ChannelFormatList formats = DefaultChannelFormats();
        formats.channels[kShaderChannelNormal] = {kChannelFormatFloat16, 4};
        VertexData split(source, 0x3, StreamLayout{{0x1, 0x2, 0, 0}}, formats, kLabelGeometry);
        EXPECT_EQ(split.GetStream(1).offset, 48u);
        EXPECT_EQ(split.GetStream(1).stride, 8);
        uint16_t z;
        std::memcpy(&z, split.GetChannelData(1) + 2 * 8 + 4, 2);
        EXPECT_EQ(z, 0x4000); // 2.0
        EXPECT_EQ(ReadFloat(split, 0, 2, 0), 2.0f);
        split.Deallocate();
    }
}

TEST(VertexDataRecord, SwapClearAndAttach)
{
    ScopedVertexData a;
    a.Resize(2, 0x5, 0, DefaultStreamLayout(), DefaultChannelFormats());
    a.SetMemoryLabel(kLabelGeometry);
    WriteFloats(a, 0, 1, {7.0f, 8.0f, 9.0f});
    ScopedVertexData b;
    EXPECT_EQ(b.GetActiveStreamCount(), 0);
    EXPECT_EQ(b.GetStreamIndex(kShaderChannelVertex), -1);
    a.Swap(b);
    EXPECT_EQ(a.GetData(), nullptr);
    EXPECT_EQ(a.GetChannelMask(), 0u);
    EXPECT_EQ(b.GetMemoryLabel(), kLabelGeometry);
    EXPECT_EQ(ReadFloat(b, 0, 1, 1), 8.0f);

    b.ClearChannels(1, 1, 0x5);
    EXPECT_EQ(ReadFloat(b, 0, 1, 0), 0.0f);
    EXPECT_EQ(ReadFloat(b, 0, 0, 0), 0.0f);
    uint32_t color0;
    uint32_t color1;
    std::memcpy(&color0, b.GetChannelData(2), 4);
    std::memcpy(&color1, b.GetChannelData(2) + b.GetChannelStride(2), 4);
    EXPECT_EQ(color0, 0u);
    EXPECT_EQ(color1, 0xFFFFFFFFu);

    // A view of caller memory: one channel copied out of the record with conversion.
    float normals[2][3] = {};
    VertexData view;
    view.AttachSingleChannel(normals, 2, kShaderChannelVertex, {kChannelFormatFloat, 3});
    EXPECT_EQ(view.GetDataSize(), 24u);
    EXPECT_EQ(view.GetStream(0).channelMask, 0x1u);
    EXPECT_TRUE(view.IsBatchable());
    CopyVertexDataChannels(2, 0x1, b, view);
    EXPECT_EQ(normals[0][2], 0.0f);
    WriteFloats(b, 0, 0, {4.0f, 5.0f, 6.0f});
    CopyVertexDataChannels(2, 0x1, b, view);
    EXPECT_EQ(normals[0][1], 5.0f);
}

TEST(VertexDataRecord, BatchableFollowsFloatChannelsAndTexcoordBytes)
{
    struct Case
    {
        ChannelFormatAndDimension position;
        ChannelFormatAndDimension texcoord0;
        bool batchable;
    };
    const Case cases[] = {
        {{kChannelFormatFloat, 3}, {kChannelFormatFloat16, 2}, true},
        {{kChannelFormatFloat, 3}, {kChannelFormatFloat16, 1}, false},
        {{kChannelFormatFloat16, 4}, {kChannelFormatFloat, 2}, false},
        {{kChannelFormatFloat, 3}, {kChannelFormatSNorm8, 4}, true},
        {{kChannelFormatFloat, 3}, {kChannelFormatSNorm8, 2}, false},
    };
    for (const Case& c : cases)
    {
        ChannelFormatList formats = DefaultChannelFormats();
        formats.channels[kShaderChannelVertex] = c.position;
        formats.channels[kShaderChannelTexCoord0] = c.texcoord0;
        ScopedVertexData data;
        data.ComputeLayout(1, 0x9, 0, DefaultStreamLayout(), formats);
        EXPECT_EQ(data.IsBatchable(), c.batchable)
            << int(c.position.format) << " " << int(c.texcoord0.format) << " x " << int(c.texcoord0.dimension);
    }
}

TEST(VertexChannelTables, SingleStreamBuilders)
{
    ChannelInfo channels[8];
    std::memset(channels, 0xEE, sizeof(channels));
    EXPECT_EQ(BuildChannelInfoFromFormats(0x0D, DefaultChannelFormats(), channels), 24u);
    const uint32_t offsets[3] = {0, 12, 16};
    const uint32_t used[3] = {0, 2, 3};
    for (uint32_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(channels[used[i]].stream, 0);
        EXPECT_EQ(channels[used[i]].offset, offsets[i]);
    }
    EXPECT_EQ(channels[1].stream, 0xEE); // outside the set: not written
    EXPECT_EQ(BuildChannelInfoFromFormats(0, DefaultChannelFormats(), channels), 0u);
    EXPECT_EQ(BuildChannelInfoFromFormats(0x80000001u, DefaultChannelFormats(), channels), 0u);

    ChannelFormatList mesh = DefaultChannelFormats();
    mesh.channels[kShaderChannelVertex] = {kChannelFormatFloat16, 4};
    ChannelFormatList defaults = DefaultChannelFormats();
    EXPECT_EQ(BuildChannelInfoFromMergedFormats(0x1, mesh, 0x5, defaults, channels), 12u);
    EXPECT_EQ(channels[0].format, kChannelFormatFloat16);
    EXPECT_EQ(channels[2].offset, 8);

    uint32_t channelOffsets[8] = {};
    EXPECT_EQ(ComputeChannelOffsets(0x86, DefaultChannelFormats(), channelOffsets), 32u);
    EXPECT_EQ(channelOffsets[2], 12u);
    EXPECT_EQ(channelOffsets[7], 16u);
    EXPECT_EQ(ComputeChannelOffsets(0xFF, DefaultChannelFormats(), nullptr), 76u);
}

TEST(VertexChannelTables, LayoutKeysCompareByteWise)
{
    ScopedVertexData a;
    a.ComputeLayout(1, 0x3, 0, DefaultStreamLayout(), DefaultChannelFormats());
    ChannelLayoutKey left;
    ChannelLayoutKey right;
    MakeChannelLayoutKey(left, a.GetChannels());
    MakeChannelLayoutKey(right, a.GetChannels());
    EXPECT_FALSE(ChannelLayoutKeyLess(left, right));
    right.channels[1].format = 1;
    EXPECT_TRUE(ChannelLayoutKeyLess(left, right));
    EXPECT_FALSE(ChannelLayoutKeyLess(right, left));
    // The first differing byte decides, not a later larger one.
    left.channels[7].dimension = 4;
    EXPECT_TRUE(ChannelLayoutKeyLess(left, right));
    EXPECT_STREQ(GetChannelFormatName(kChannelFormatSNorm16), "SNorm16");
    EXPECT_EQ(GetChannelFormatSize(kChannelFormatSNorm8), 1u);
    EXPECT_EQ(GetChannelFormatSize(kChannelFormatSInt32), 4u);
}
} // namespace
