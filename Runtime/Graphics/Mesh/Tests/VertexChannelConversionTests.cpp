#include "Runtime/Graphics/Mesh/Tests/ConversionOracleTables.h"
#include "Runtime/Graphics/Mesh/VertexChannelConversion.h"
#include "Runtime/Math/MathUtility.h"
#include "Tests/Support/CoreLogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
// One channel in a record of its own, in a single stream.
struct SingleChannel
{
    SingleChannel(uint32_t channel, uint8_t format, uint8_t dimension, uint32_t count)
    {
        ChannelFormatList formats = DefaultChannelFormats();
        formats.channels[channel] = {format, dimension};
        data.Resize(count, 1u << channel, 0, DefaultStreamLayout(), formats);
    }
    ~SingleChannel() { data.Deallocate(); }

    template <typename T>
    void Set(uint32_t vertex, uint32_t component, T value)
    {
        std::memcpy(data.GetChannelData(Channel()) + vertex * data.GetChannelStride(Channel()) + component * sizeof(T),
                    &value, sizeof(T));
    }
    template <typename T>
    T Get(uint32_t vertex, uint32_t component) const
    {
        T value;
        std::memcpy(&value,
                    data.GetChannelData(Channel()) + vertex * data.GetChannelStride(Channel()) + component * sizeof(T),
                    sizeof(T));
        return value;
    }
    uint32_t Channel() const
    {
        for (uint32_t c = 0; c < 8; ++c)
            if (data.HasChannel(c))
                return c;
        return 0;
    }

    VertexData data;
};

void Convert(uint32_t channel, const SingleChannel& from, SingleChannel& to, uint32_t count)
{
    CopyVertexDataChannels(count, 1u << channel, from.data, to.data);
}

TEST(ConvertVertexChannels, FloatToHalfUNorm8AndSNorm8MatchTheOracle)
{
    const uint32_t n = sizeof(kFloatConversionCases) / sizeof(kFloatConversionCases[0]);
    // Four components per vertex go through the wide path, one per vertex through the narrow one.
    for (uint8_t dimension : {uint8_t(4), uint8_t(1)})
    {
        const uint32_t vertices = dimension == 4 ? (n + 3) / 4 : n;
        SingleChannel source(kShaderChannelTexCoord0, kChannelFormatFloat, dimension, vertices);
        for (uint32_t i = 0; i < n; ++i)
            source.Set<float>(i / dimension, i % dimension, BitsAsFloat(kFloatConversionCases[i].input));
        SingleChannel half(kShaderChannelTexCoord0, kChannelFormatFloat16, dimension, vertices);
        SingleChannel unorm(kShaderChannelTexCoord0, kChannelFormatUNorm8, dimension, vertices);
        SingleChannel snorm(kShaderChannelTexCoord0, kChannelFormatSNorm8, dimension, vertices);
        Convert(kShaderChannelTexCoord0, source, half, vertices);
        Convert(kShaderChannelTexCoord0, source, unorm, vertices);
        Convert(kShaderChannelTexCoord0, source, snorm, vertices);
        for (uint32_t i = 0; i < n; ++i)
        {
            const FloatConversionCase& c = kFloatConversionCases[i];
            SCOPED_TRACE(testing::Message() << std::hex << "input 0x" << c.input << " dimension " << int(dimension));
            EXPECT_EQ(half.Get<uint16_t>(i / dimension, i % dimension), c.half);
            EXPECT_EQ(unorm.Get<uint8_t>(i / dimension, i % dimension), c.unorm8);
            EXPECT_EQ(snorm.Get<int8_t>(i / dimension, i % dimension), c.snorm8);
        }
    }
}

TEST(ConvertVertexChannels, EveryByteToFloatAndHalfMatchesTheOracle)
{
    SingleChannel unorm(kShaderChannelTexCoord0, kChannelFormatUNorm8, 4, 64);
    SingleChannel snorm(kShaderChannelTexCoord0, kChannelFormatSNorm8, 4, 64);
    for (uint32_t i = 0; i < 256; ++i)
    {
        unorm.Set<uint8_t>(i / 4, i % 4, uint8_t(i));
        snorm.Set<int8_t>(i / 4, i % 4, int8_t(int32_t(i) - 128));
    }
    SingleChannel unormFloat(kShaderChannelTexCoord0, kChannelFormatFloat, 4, 64);
    SingleChannel unormHalf(kShaderChannelTexCoord0, kChannelFormatFloat16, 4, 64);
    SingleChannel snormFloat(kShaderChannelTexCoord0, kChannelFormatFloat, 4, 64);
    SingleChannel snormHalf(kShaderChannelTexCoord0, kChannelFormatFloat16, 4, 64);
    Convert(kShaderChannelTexCoord0, unorm, unormFloat, 64);
    Convert(kShaderChannelTexCoord0, unorm, unormHalf, 64);
    Convert(kShaderChannelTexCoord0, snorm, snormFloat, 64);
    Convert(kShaderChannelTexCoord0, snorm, snormHalf, 64);
    for (uint32_t i = 0; i < 256; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(FloatAsBits(unormFloat.Get<float>(i / 4, i % 4)), kUNorm8ToFloatBits[i]);
        EXPECT_EQ(unormHalf.Get<uint16_t>(i / 4, i % 4), kUNorm8ToHalf[i]);
        EXPECT_EQ(FloatAsBits(snormFloat.Get<float>(i / 4, i % 4)), kSNorm8ToFloatBits[i]);
        EXPECT_EQ(snormHalf.Get<uint16_t>(i / 4, i % 4), kSNorm8ToHalf[i]);
    }
    EXPECT_FLOAT_EQ(unormFloat.Get<float>(32, 0), 0.5019608f);
    EXPECT_EQ(unormHalf.Get<uint16_t>(0, 1), 0x1C04);
    EXPECT_EQ(snormHalf.Get<uint16_t>(0, 0), 0xBC08); // -1.0078125
}

TEST(ConvertVertexChannels, HalfSourcesGoThroughFloat)
{
    SingleChannel half(kShaderChannelTexCoord0, kChannelFormatFloat16, 4, 1);
    const uint16_t values[4] = {0x3800, 0xB800, 0x7C00, 0x0001}; // 0.5, -0.5, inf, smallest subnormal
    for (uint32_t k = 0; k < 4; ++k)
        half.Set<uint16_t>(0, k, values[k]);
    SingleChannel asFloat(kShaderChannelTexCoord0, kChannelFormatFloat, 4, 1);
    SingleChannel unorm(kShaderChannelTexCoord0, kChannelFormatUNorm8, 4, 1);
    SingleChannel snorm(kShaderChannelTexCoord0, kChannelFormatSNorm8, 4, 1);
    Convert(kShaderChannelTexCoord0, half, asFloat, 1);
    Convert(kShaderChannelTexCoord0, half, unorm, 1);
    Convert(kShaderChannelTexCoord0, half, snorm, 1);
    EXPECT_EQ(asFloat.Get<float>(0, 0), 0.5f);
    EXPECT_EQ(asFloat.Get<float>(0, 1), -0.5f);
    EXPECT_EQ(FloatAsBits(asFloat.Get<float>(0, 2)), 0x7F800000u);
    EXPECT_EQ(asFloat.Get<float>(0, 3), 5.9604645e-8f);
    const uint8_t unormExpected[4] = {128, 0, 255, 0};
    const int8_t snormExpected[4] = {64, -64, 127, 0};
    for (uint32_t k = 0; k < 4; ++k)
    {
        EXPECT_EQ(unorm.Get<uint8_t>(0, k), unormExpected[k]) << k;
        EXPECT_EQ(snorm.Get<int8_t>(0, k), snormExpected[k]) << k;
    }
}

// The fourth component a narrower source lacks: 1 for positions in the converting paths, 0 otherwise.
TEST(ConvertVertexChannels, FillValuesOnlyInTheConvertingPaths)
{
    struct Case
    {
        uint32_t channel;
        uint8_t sourceFormat;
        uint8_t sourceDimension;
        uint8_t destinationFormat;
        uint32_t expectedW; // bits of component 3
        uint32_t expectedZ; // bits of component 2 (a filled non-w component is 0)
    };
    const Case cases[] = {
        {kShaderChannelVertex, kChannelFormatFloat16, 3, kChannelFormatFloat, 0x3F800000, 0x3F000000},
        {kShaderChannelNormal, kChannelFormatFloat16, 3, kChannelFormatFloat, 0, 0x3F000000},
        {kShaderChannelVertex, kChannelFormatFloat, 3, kChannelFormatFloat, 0, 0x3F000000}, // same format: w 0
        {kShaderChannelVertex, kChannelFormatFloat, 2, kChannelFormatFloat16, 0x3C00, 0},
        {kShaderChannelVertex, kChannelFormatFloat, 2, kChannelFormatUNorm8, 255, 0},
        {kShaderChannelVertex, kChannelFormatFloat, 2, kChannelFormatSNorm8, 127, 0},
        {kShaderChannelNormal, kChannelFormatFloat, 2, kChannelFormatFloat16, 0, 0},
        {kShaderChannelVertex, kChannelFormatUInt8, 3, kChannelFormatSInt32, 0, 9}, // integers: no fill
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "channel " << c.channel << " from " << int(c.sourceFormat) << " x "
                                        << int(c.sourceDimension) << " to " << int(c.destinationFormat));
        SingleChannel source(c.channel, c.sourceFormat, c.sourceDimension, 2);
        for (uint32_t v = 0; v < 2; ++v)
            for (uint32_t k = 0; k < c.sourceDimension; ++k)
            {
                if (c.sourceFormat == kChannelFormatFloat16)
                    source.Set<uint16_t>(v, k, 0x3800);
                else if (c.sourceFormat == kChannelFormatUInt8)
                    source.Set<uint8_t>(v, k, 9);
                else
                    source.Set<float>(v, k, 0.5f);
            }
        SingleChannel destination(c.channel, c.destinationFormat, 4, 2);
        Convert(c.channel, source, destination, 2);
        const uint32_t size = GetChannelFormatSize(c.destinationFormat);
        for (uint32_t v = 0; v < 2; ++v)
        {
            uint32_t w = 0;
            uint32_t z = 0;
            const uint8_t* bytes =
                destination.data.GetChannelData(c.channel) + v * destination.data.GetChannelStride(c.channel);
            std::memcpy(&w, bytes + 3 * size, size);
            std::memcpy(&z, bytes + 2 * size, size);
            EXPECT_EQ(w, c.expectedW);
            EXPECT_EQ(z, c.expectedZ);
        }
    }
}

TEST(ConvertVertexChannels, SameFormatCopiesTruncateOrZeroExtend)
{
    SingleChannel wide(kShaderChannelVertex, kChannelFormatFloat, 4, 2);
    for (uint32_t v = 0; v < 2; ++v)
        for (uint32_t k = 0; k < 4; ++k)
            wide.Set<float>(v, k, float(v * 10 + k + 1));
    SingleChannel narrow(kShaderChannelVertex, kChannelFormatFloat, 3, 2);
    Convert(kShaderChannelVertex, wide, narrow, 2);
    EXPECT_EQ(narrow.Get<float>(1, 0), 11.0f);
    EXPECT_EQ(narrow.Get<float>(1, 2), 13.0f);
    // One-byte units: three colour bytes into four leave the fourth zero (no fill in a copy).
    SingleChannel rgb(kShaderChannelColor, kChannelFormatColor, 3, 1);
    rgb.Set<uint8_t>(0, 0, 1);
    rgb.Set<uint8_t>(0, 1, 2);
    rgb.Set<uint8_t>(0, 2, 3);
    SingleChannel rgba(kShaderChannelColor, kChannelFormatColor, 4, 1);
    rgba.Set<uint8_t>(0, 3, 0xAA);
    Convert(kShaderChannelColor, rgb, rgba, 1);
    EXPECT_EQ(rgba.Get<uint32_t>(0, 0), 0x00030201u);
}

// A source without the channel reads as Float x 0: zeros, except a converted position w of 1.
TEST(ConvertVertexChannels, AnAbsentSourceChannelGivesZerosAndThePositionFill)
{
    SingleChannel empty(kShaderChannelNormal, kChannelFormatFloat, 3, 2);
    struct Case
    {
        uint32_t channel;
        uint8_t format;
        uint32_t expectedW;
    };
    const Case cases[] = {
        {kShaderChannelVertex, kChannelFormatFloat, 0},    {kShaderChannelVertex, kChannelFormatFloat16, 0x3C00},
        {kShaderChannelVertex, kChannelFormatColor, 255},  {kShaderChannelVertex, kChannelFormatUNorm8, 255},
        {kShaderChannelVertex, kChannelFormatSNorm8, 127}, {kShaderChannelTangent, kChannelFormatFloat16, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "channel " << c.channel << " format " << int(c.format));
        SingleChannel destination(c.channel, c.format, 4, 2);
        for (uint32_t v = 0; v < 2; ++v)
            std::memset(destination.data.GetChannelData(c.channel) + v * destination.data.GetChannelStride(c.channel),
                        0x5A, GetChannelFormatSize(c.format) * 4);
        Convert(c.channel, empty, destination, 2);
        const uint32_t size = GetChannelFormatSize(c.format);
        for (uint32_t v = 0; v < 2; ++v)
        {
            const uint8_t* bytes =
                destination.data.GetChannelData(c.channel) + v * destination.data.GetChannelStride(c.channel);
            for (uint32_t k = 0; k < 3 * size; ++k)
                EXPECT_EQ(bytes[k], 0) << "byte " << k;
            uint32_t w = 0;
            std::memcpy(&w, bytes + 3 * size, size);
            EXPECT_EQ(w, c.expectedW);
        }
    }
    CoreLogCapture log;
    SingleChannel integer(kShaderChannelVertex, kChannelFormatUInt16, 2, 2);
    Convert(kShaderChannelVertex, empty, integer, 2);
    EXPECT_EQ(log.Count("Unsupported conversion of vertex data (format 0 to 9, dimensions 0 to 2)"), 1u);
}

TEST(ConvertVertexChannels, UnsupportedPairsAreLoggedOncePerChannelAndLeaveTheDestination)
{
    struct Case
    {
        uint8_t from;
        uint8_t to;
    };
    const Case cases[] = {{kChannelFormatColor, kChannelFormatUNorm8},  {kChannelFormatUNorm8, kChannelFormatColor},
                          {kChannelFormatUNorm16, kChannelFormatFloat}, {kChannelFormatFloat, kChannelFormatUInt8},
                          {kChannelFormatSInt16, kChannelFormatFloat},  {kChannelFormatSNorm8, kChannelFormatUNorm8}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << int(c.from) << " to " << int(c.to));
        SingleChannel source(kShaderChannelColor, c.from, 4, 3);
        SingleChannel destination(kShaderChannelColor, c.to, 4, 3);
        std::memset(destination.data.GetData(), 0x77, destination.data.GetDataSize());
        CoreLogCapture log;
        Convert(kShaderChannelColor, source, destination, 3);
        const std::string text = "Unsupported conversion of vertex data (format " + std::to_string(c.from) + " to " +
                                 std::to_string(c.to) + ", dimensions 4 to 4)";
        EXPECT_EQ(log.Count(text), 1u);
        EXPECT_EQ(log.Lines().size(), 1u);
        for (uint32_t i = 0; i < destination.data.GetDataSize(); ++i)
            ASSERT_EQ(destination.data.GetData()[i], 0x77);
    }
    // Checked before any vertex: reported for a count of 0 too.
    SingleChannel color(kShaderChannelColor, kChannelFormatColor, 4, 1);
    SingleChannel unorm(kShaderChannelColor, kChannelFormatUNorm8, 4, 1);
    CoreLogCapture log;
    Convert(kShaderChannelColor, color, unorm, 0);
    EXPECT_EQ(log.Count("Unsupported conversion of vertex data (format 2 to 3, dimensions 4 to 4)"), 1u);
}

TEST(ConvertVertexChannels, IntegersExtendBySourceSignednessAndKeepLowBits)
{
    SingleChannel shorts(kShaderChannelTexCoord1, kChannelFormatSInt16, 2, 1);
    shorts.Set<int16_t>(0, 0, -1);
    shorts.Set<int16_t>(0, 1, 300);
    SingleChannel bytes(kShaderChannelTexCoord1, kChannelFormatUInt8, 2, 1);
    Convert(kShaderChannelTexCoord1, shorts, bytes, 1);
    EXPECT_EQ(bytes.Get<uint8_t>(0, 0), 255);
    EXPECT_EQ(bytes.Get<uint8_t>(0, 1), 44);

    SingleChannel unsignedBytes(kShaderChannelTexCoord1, kChannelFormatUInt8, 2, 1);
    unsignedBytes.Set<uint8_t>(0, 0, 200);
    unsignedBytes.Set<uint8_t>(0, 1, 200);
    SingleChannel signedBytes(kShaderChannelTexCoord1, kChannelFormatSInt8, 2, 1);
    signedBytes.Set<uint8_t>(0, 0, 200); // -56
    SingleChannel words(kShaderChannelTexCoord1, kChannelFormatSInt32, 3, 1);
    Convert(kShaderChannelTexCoord1, unsignedBytes, words, 1);
    EXPECT_EQ(words.Get<int32_t>(0, 0), 200);
    EXPECT_EQ(words.Get<int32_t>(0, 2), 0);
    Convert(kShaderChannelTexCoord1, signedBytes, words, 1);
    EXPECT_EQ(words.Get<int32_t>(0, 0), -56);
    SingleChannel unsignedWords(kShaderChannelTexCoord1, kChannelFormatUInt16, 2, 1);
    Convert(kShaderChannelTexCoord1, signedBytes, unsignedWords, 1);
    EXPECT_EQ(unsignedWords.Get<uint16_t>(0, 0), 0xFFC8);
}

TEST(RemapVertexDataChannels, CopiesTheListedVerticesInOrder)
{
    VertexData data;
    data.Resize(3, 0x7, 0, StreamLayout{{0x1, 0x6, 0, 0}}, DefaultChannelFormats());
    for (uint32_t v = 0; v < 3; ++v)
    {
        const float position[3] = {float(v), float(v) + 0.5f, -float(v)};
        std::memcpy(data.GetChannelData(0) + v * data.GetChannelStride(0), position, 12);
        const uint32_t color = 0x01010101u * (v + 1);
        std::memcpy(data.GetChannelData(2) + v * data.GetChannelStride(2), &color, 4);
    }
    const uint32_t indices[3] = {2, 0, 0};
    RemapVertexDataChannels(indices, 3, data);
    ASSERT_EQ(data.GetVertexCount(), 3u);
    const uint32_t expected[3] = {2, 0, 0};
    for (uint32_t i = 0; i < 3; ++i)
    {
        float x;
        uint32_t color;
        std::memcpy(&x, data.GetChannelData(0) + i * data.GetChannelStride(0), 4);
        std::memcpy(&color, data.GetChannelData(2) + i * data.GetChannelStride(2), 4);
        EXPECT_EQ(x, float(expected[i]));
        EXPECT_EQ(color, 0x01010101u * (expected[i] + 1));
    }

    CoreLogCapture log;
    const uint32_t bad[4] = {1, 3, 0, 1};
    RemapVertexDataChannels(bad, 4, data);
    // Three present channels, one bad index: one message each.
    EXPECT_EQ(log.Count("Index out of range in RemapVertexDataChannels()"), 3u);
    ASSERT_EQ(data.GetVertexCount(), 4u);
    for (uint32_t c : {0u, 1u, 2u})
    {
        const uint8_t* bytes = data.GetChannelData(c) + data.GetChannelStride(c);
        const uint32_t size = c == 2 ? 4 : 12;
        for (uint32_t k = 0; k < size; ++k)
            EXPECT_EQ(bytes[k], 0) << "channel " << c;
    }
    float x;
    std::memcpy(&x, data.GetChannelData(0) + 2 * data.GetChannelStride(0), 4);
    EXPECT_EQ(x, 2.0f); // index 0 of the remapped data was the original vertex 2
    data.Deallocate();
}
} // namespace
