#include "Runtime/GfxDevice/BatchingRoutines.h"

#include "Runtime/Math/Matrix/Matrix4x4f.h"
#include "Tests/Support/CoreLogCapture.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
constexpr uint32_t kColor = 1u << kBatchChannelColor;
uint32_t TexCoord(int n)
{
    return 1u << (kBatchChannelTexCoord0 + n);
}
} // namespace

TEST(BatchingRoutines, ExpandColorTexcoordMask)
{
    struct Case
    {
        uint32_t mask;
        uint32_t expected;
    };
    const Case cases[] = {
        {0x83, 0x83},
        {kColor | TexCoord(2), kColor | TexCoord(0) | TexCoord(1) | TexCoord(2)},
        {1 | TexCoord(1) | TexCoord(3), 1 | TexCoord(1) | TexCoord(2) | TexCoord(3)},
        {kColor, kColor},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExpandColorTexcoordMask(c.mask), c.expected) << c.mask;
}

TEST(BatchingRoutines, BatchableLayouts)
{
    BatchChannelInfo halfPosition[kBatchChannelCount] = {};
    halfPosition[kBatchChannelPosition] = {0, 0, 1, 3};
    EXPECT_FALSE(IsVertexLayoutBatchable(halfPosition));

    BatchChannelInfo typical[kBatchChannelCount] = {};
    typical[kBatchChannelPosition] = {0, 0, 0, 3};
    typical[kBatchChannelNormal] = {0, 12, 0, 3};
    typical[kBatchChannelColor] = {0, 24, 2, 4};
    typical[kBatchChannelTexCoord0] = {0, 28, 0, 2};
    typical[kBatchChannelTexCoord0 + 1] = {0, 36, 0, 2};
    EXPECT_TRUE(IsVertexLayoutBatchable(typical));
    // A half-float colour does not count.
    typical[kBatchChannelColor] = {0, 24, 1, 3};
    EXPECT_TRUE(IsVertexLayoutBatchable(typical));

    BatchChannelInfo uneven[kBatchChannelCount] = {};
    uneven[kBatchChannelPosition] = {0, 0, 0, 3};
    uneven[kBatchChannelTexCoord0] = {0, 12, 0, 2};
    uneven[kBatchChannelTexCoord0 + 1] = {0, 20, 1, 3};
    EXPECT_FALSE(IsVertexLayoutBatchable(uneven));
}

TEST(BatchingRoutines, CopyIndicesRebasedStitchesStrips)
{
    const uint16_t strip[3] = {10, 11, 12};
    std::vector<uint16_t> out(16, 0xEEEE);
    out[3] = 7; // the last index already written
    EXPECT_EQ(CopyIndicesRebased(out.data() + 4, strip, 0, 3, 10, 4, true), 6);
    const uint16_t expected[6] = {7, 4, 4, 5, 6, 6};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(out[4 + i], expected[i]) << i;

    // At output base 0 no leading degenerates; an even strip is not padded.
    const uint16_t even[4] = {0, 5, 6, 7};
    std::vector<uint16_t> first(8, 0xEEEE);
    EXPECT_EQ(CopyIndicesRebased(first.data(), even, 0, 4, 0, 0, true), 4);
    EXPECT_EQ(first[1], 5);
    EXPECT_EQ(CopyIndicesRebased(first.data(), even, 0, 0, 0, 0, true), 0);
}

TEST(BatchingRoutines, CopyIndicesRebasedMatchesPlainArithmetic)
{
    std::vector<uint16_t> source;
    for (int i = 0; i < 101; ++i)
        source.push_back(uint16_t(500 + (i * 37) % 300));
    for (int32_t outputBase : {0, 123, 499})
    {
        std::vector<uint16_t> out(source.size() + 4);
        // Skip the first index through the byte offset.
        const int32_t written =
            CopyIndicesRebased(out.data(), source.data(), 2, int32_t(source.size() - 1), 500, outputBase, false);
        ASSERT_EQ(written, int32_t(source.size() - 1));
        for (size_t i = 1; i < source.size(); ++i)
            ASSERT_EQ(out[i - 1], uint16_t(source[i] - 500 + outputBase)) << outputBase << " " << i;
    }
}

TEST(BatchingRoutines, CopyIndicesRebasedRefusesResultsBeyondSixteenBits)
{
    // Each case is copied as is and compared with 32-bit arithmetic: all results in 0..65535 are copied
    // exactly, any other refuses the mesh. The cases sit where the quick bound of the copy cannot decide.
    struct Case
    {
        std::vector<uint16_t> indices;
        int32_t firstVertex;
        int32_t outputBase;
    };
    const Case cases[] = {
        {{0, 1, 65000}, 0, 1000},              // the high half of a pair overflows
        {{65000, 1, 2}, 0, 1000},              // the low half overflows into the high one
        {{3, 4, 65535}, 0, 1},                 // the odd last index alone overflows
        {{30000, 32767, 32768}, 0, 32767},     // fits to the last value, the bound is too coarse
        {{40000, 40001, 50000, 65535}, 10, 0}, // subtracting: fits, large results
        {{499, 500, 700, 800}, 500, 0},        // one index below the first vertex
        {{500, 501, 502, 499}, 500, 0},        // the same in the high half
        {{0, 1}, 70000, 0},                    // a delta beyond 16 bits
        {{65535, 65535}, 0, 0},                // delta 0
    };
    CoreLogCapture log;
    int refused = 0;
    for (const Case& c : cases)
    {
        const int32_t count = int32_t(c.indices.size());
        bool fits = true;
        for (uint16_t index : c.indices)
            fits = fits && int32_t(index) - c.firstVertex + c.outputBase >= 0 &&
                   int32_t(index) - c.firstVertex + c.outputBase <= 65535;
        refused += fits ? 0 : 1;
        std::vector<uint16_t> out(size_t(count) + 3, 0xEEEE);
        const int32_t written =
            CopyIndicesRebased(out.data(), c.indices.data(), 0, count, c.firstVertex, c.outputBase, false);
        ASSERT_EQ(written, fits ? count : 0) << c.indices[0] << " " << c.firstVertex << " " << c.outputBase;
        for (int32_t i = 0; i < written; ++i)
            EXPECT_EQ(out[size_t(i)], uint16_t(c.indices[size_t(i)] - c.firstVertex + c.outputBase)) << i;
    }
    EXPECT_EQ(refused, 6);
    // Logged once for the process, however many meshes are refused.
    EXPECT_LE(log.Count("rebased mesh indices exceed 65535"), 1u);
}

namespace
{
std::vector<BatchTransformInput> s_Transformed;
void RecordTransform(const BatchTransformInput& input)
{
    s_Transformed.push_back(input);
}

// Ten vertices: stream 0 holds float3 position and normal (stride 24), stream 1 after it holds a 4-byte
// colour, a float2 texcoord0 and a half2 texcoord1 (stride 16); the tangent sits in stream 0 too.
BatchVertexSource MakeSource(const uint8_t* data)
{
    BatchVertexSource source{};
    source.channels[kBatchChannelPosition] = {0, 0, 0, 3};
    source.channels[kBatchChannelNormal] = {0, 12, 0, 3};
    source.channels[kBatchChannelColor] = {1, 0, 2, 4};
    source.channels[kBatchChannelTexCoord0] = {1, 4, 0, 2};
    source.channels[kBatchChannelTexCoord0 + 1] = {1, 12, 1, 2};
    source.channels[kBatchChannelTangent] = {0, 20, 0, 1};
    source.streams[0] = {0x83, 0, 0, 24, 0};
    source.streams[1] = {0x1c, 240, 0, 16, 0};
    source.data = data;
    source.dataSize = 400;
    source.vertexCount = 10;
    return source;
}
} // namespace

TEST(BatchingRoutines, TransformBatchVerticesLocatesTheEntry)
{
    static uint8_t data[400];
    const BatchVertexSource source = MakeSource(data);
    Matrix4x4f matrix;
    matrix.MakeIdentity();
    uint8_t output[64];

    struct Case
    {
        uint32_t mask;
        int32_t normalOffset;
        int32_t tangentOffset;
        ptrdiff_t blockStart; // -1: no block
        uint32_t blockStride;
        uint32_t blockSize;
    };
    const int32_t first = 3;
    const Case cases[] = {
        {0x01, -1, -1, -1, 0, 0},
        {0x03, 12, -1, -1, 0, 0},
        {0x87, 12, 20, 240 + first * 16, 16, 4},
        // The first requested of colour and texcoords fixes the start; the sizes add up.
        {0x0d, -1, -1, 240 + first * 16, 16, 12},
        {0x19, -1, -1, 240 + 4 + first * 16, 16, 12},
        {0x11, -1, -1, 240 + 12 + first * 16, 16, 4},
    };
    SetBatchVertexTransformer(&RecordTransform);
    for (const Case& c : cases)
    {
        s_Transformed.clear();
        EXPECT_EQ(TransformBatchVertices(output, matrix, source, first, 5, c.mask, kBatchWriteDefaultColor, ~0u), 5);
        ASSERT_EQ(s_Transformed.size(), 1u) << c.mask;
        const BatchTransformInput& input = s_Transformed[0];
        EXPECT_EQ(input.output, output);
        EXPECT_EQ(input.matrix, &matrix);
        EXPECT_EQ(input.vertexCount, 5);
        EXPECT_EQ(input.positions, data + first * 24) << c.mask;
        EXPECT_EQ(input.positionStride, 24u);
        EXPECT_EQ(input.normalOffset, c.normalOffset) << c.mask;
        EXPECT_EQ(input.tangentOffset, c.tangentOffset) << c.mask;
        EXPECT_EQ(input.block, c.blockStart < 0 ? nullptr : data + c.blockStart) << c.mask;
        EXPECT_EQ(input.blockStride, c.blockStride) << c.mask;
        EXPECT_EQ(input.blockSize, c.blockSize) << c.mask;
        EXPECT_EQ(input.entryFlags, uint32_t(kBatchWriteDefaultColor));
        EXPECT_EQ(input.defaultColor, ~0u);
    }

    // A channel naming a stream the record does not have is not transformed.
    BatchVertexSource broken = source;
    broken.channels[kBatchChannelColor].stream = 4;
    s_Transformed.clear();
    EXPECT_EQ(TransformBatchVertices(output, matrix, broken, 0, 5, 0x05, 0, ~0u), 0);
    EXPECT_TRUE(s_Transformed.empty());

    SetBatchVertexTransformer(nullptr);
    EXPECT_EQ(TransformBatchVertices(output, matrix, source, 0, 5, 0x05, 0, ~0u), 0);
    EXPECT_TRUE(s_Transformed.empty());
}
