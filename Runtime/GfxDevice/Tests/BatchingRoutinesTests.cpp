#include "Runtime/GfxDevice/BatchingRoutines.h"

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
    const uint16_t indices[3] = {0, 1, 65000};
    std::vector<uint16_t> out(8, 0xEEEE);
    CoreLogCapture log;
    EXPECT_EQ(CopyIndicesRebased(out.data(), indices, 0, 3, 0, 1000, false), 0);
    EXPECT_EQ(out[0], 0xEEEE);
    EXPECT_EQ(CopyIndicesRebased(out.data(), indices, 0, 3, 1, 0, false), 0);
    EXPECT_EQ(log.Count("rebased mesh indices exceed 65535"), 1u);
}
