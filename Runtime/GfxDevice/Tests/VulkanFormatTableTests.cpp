#include "Runtime/GfxDevice/VulkanFormatTable.h"

#include <gtest/gtest.h>

TEST(VulkanFormatTable, TellingRowsHoldTheirDefinitions)
{
    struct Case
    {
        uint32_t format;
        uint8_t blockWidth, blockHeight, blockSize, components, aspect;
        uint16_t numberType;
    };
    const Case cases[] = {
        {0, 0, 0, 0, 0, 0, 0},    {9, 1, 1, 1, 1, 0, 2},      {12, 1, 1, 1, 1, 0, 0},  {43, 1, 1, 4, 4, 0, 1},
        {97, 1, 1, 8, 4, 0, 64},  {122, 1, 1, 4, 3, 0, 32},   {124, 1, 1, 2, 1, 1, 2}, {127, 1, 1, 1, 1, 2, 8},
        {130, 1, 1, 5, 2, 3, 72}, {131, 4, 4, 8, 3, 4, 2},    {139, 4, 4, 8, 1, 4, 2}, {143, 4, 4, 16, 3, 4, 32},
        {157, 4, 4, 16, 4, 4, 2}, {184, 12, 12, 16, 4, 4, 1}, {2, 1, 1, 2, 4, 0, 2},   {129, 1, 1, 4, 2, 3, 10},
        {152, 4, 4, 16, 4, 4, 1}, {153, 4, 4, 8, 1, 4, 2},
    };
    for (const Case& c : cases)
    {
        const VulkanFormatInfo& info = GetVulkanFormatInfo(c.format);
        EXPECT_EQ(info.blockWidth, c.blockWidth) << c.format;
        EXPECT_EQ(info.blockHeight, c.blockHeight) << c.format;
        EXPECT_EQ(info.blockSize, c.blockSize) << c.format;
        EXPECT_EQ(info.components, c.components) << c.format;
        EXPECT_EQ(info.aspect, c.aspect) << c.format;
        EXPECT_EQ(info.numberType, c.numberType) << c.format;
    }
}

TEST(VulkanFormatTable, EveryDefinedFormatIsWholeAndOutsideNumbersAreUndefined)
{
    for (uint32_t format = 1; format < kVulkanFormatCount; ++format)
    {
        const VulkanFormatInfo& info = GetVulkanFormatInfo(format);
        EXPECT_GE(info.blockWidth, 1) << format;
        EXPECT_GE(info.blockSize, 1) << format;
        EXPECT_GE(info.components, 1) << format;
        EXPECT_LE(info.components, 4) << format;
        // Compressed formats and only they have blocks larger than a texel.
        EXPECT_EQ(info.aspect == kVulkanAspectCompressedColor, info.blockWidth > 1) << format;
    }
    EXPECT_EQ(&GetVulkanFormatInfo(185), &GetVulkanFormatInfo(0));
    EXPECT_EQ(GetVulkanImageRegionSize(185, 4, 4, 1), 0u);
}

TEST(VulkanFormatTable, RegionSizesCountWholeBlocks)
{
    struct Case
    {
        uint32_t format, width, height, depth;
        size_t bytes;
    };
    const Case cases[] = {
        {157, 5, 5, 1, 64}, // ASTC 4x4: 16 x 1 x 2 x 2
        {139, 4, 4, 1, 8},  // BC4
        {184, 13, 12, 2, 64}, {43, 3, 5, 2, 120}, {130, 2, 2, 1, 20},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetVulkanImageRegionSize(c.format, c.width, c.height, c.depth), c.bytes) << c.format;
}

TEST(VulkanFormatTable, AspectsTellDepthAndStencilAndFeaturesAreKept)
{
    EXPECT_TRUE(IsVulkanDepthFormat(124));
    EXPECT_FALSE(IsVulkanStencilFormat(124));
    EXPECT_TRUE(IsVulkanStencilFormat(127));
    EXPECT_TRUE(IsVulkanDepthFormat(130) && IsVulkanStencilFormat(130));
    EXPECT_FALSE(IsVulkanDepthFormat(131) || IsVulkanStencilFormat(131));

    SetVulkanFormatFeatures(37, 1, 2, 3);
    SetVulkanFormatFeatures(0, 9, 9, 9);
    EXPECT_EQ(GetVulkanFormatInfo(37).optimalTilingFeatures, 2u);
    EXPECT_EQ(GetVulkanFormatInfo(37).bufferFeatures, 3u);
    EXPECT_EQ(GetVulkanFormatInfo(0).linearTilingFeatures, 0u);
}
