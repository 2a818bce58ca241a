#include "Runtime/GfxDevice/GraphicsCaps.h"

#include <gtest/gtest.h>

TEST(GraphicsCaps, AFormatUsageQueryWalksTheFallbackChain)
{
    GraphicsCaps caps;
    // R16 SFloat falls back to RGBA16 SFloat, then RGBA32 SFloat.
    caps.formatUsage[52] = kUsageSample | kUsageRender;
    caps.formatUsage[48] = kUsageSample;
    EXPECT_EQ(caps.GetSupportedFormat(45, kUsageSample), 48);
    EXPECT_EQ(caps.GetSupportedFormat(45, kUsageRender), 52);
    EXPECT_EQ(caps.GetSupportedFormat(45, kUsageSample | kUsageRender), 52);
    EXPECT_TRUE(caps.IsFormatSupported(48, kUsageSample));
    EXPECT_FALSE(caps.IsFormatSupported(45, kUsageSample));

    // No format on the chain has the bit.
    EXPECT_EQ(caps.GetSupportedFormat(45, kUsageMSAA4x), 0);
    EXPECT_EQ(caps.GetSupportedFormat(5, kUsageSample), 0);
    caps.formatUsage[5] = kUsageSample;
    EXPECT_EQ(caps.GetSupportedFormat(5, kUsageSample), 5);

    for (int32_t format : {0, -1, 142})
        EXPECT_EQ(caps.GetSupportedFormat(format, kUsageSample), 0) << format;
}
