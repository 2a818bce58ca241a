#include "Runtime/Graphics/Formats/TextureFormat.h"
#include "Runtime/Graphics/Image/FloatBlitter.h"
#include "Runtime/Graphics/Image/Image.h"
#include "Runtime/Math/HalfFloat.h"
#include "Tests/Support/CoreLogCapture.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

namespace
{
const float kByteScale = std::bit_cast<float>(0x3B808081u);

TEST(FloatBlitter, ChannelsMapByNameAndMissingOnesBecomeOne)
{
    const float r[2] = {0.25f, -3.0f};
    float rgba[8] = {};
    BlitSpans(ImageSpan(2, 1, 8, kTexFormatRFloat, const_cast<float*>(r)),
              ImageSpan(2, 1, 32, kTexFormatRGBAFloat, rgba), kBlitCopy);
    EXPECT_EQ((std::vector<float>(rgba, rgba + 8)), (std::vector<float>{0.25f, 1, 1, 1, -3.0f, 1, 1, 1}));

    const float rg[2] = {0.5f, 0.75f};
    float argb[4] = {};
    BlitSpans(ImageSpan(1, 1, 8, kTexFormatRGFloat, const_cast<float*>(rg)),
              ImageSpan(1, 1, 16, kTexFormatARGBFloat, argb), kBlitCopy);
    EXPECT_EQ((std::vector<float>(argb, argb + 4)), (std::vector<float>{1, 0.5f, 0.75f, 1}));

    uint16_t halves[2] = {};
    BlitSpans(ImageSpan(1, 1, 8, kTexFormatRGFloat, const_cast<float*>(rg)),
              ImageSpan(1, 1, 4, kTexFormatRGHalf, halves), kBlitCopy);
    EXPECT_EQ(halves[0], FloatToHalf(0.5f));
    uint16_t rgbaHalf[4] = {};
    BlitSpans(ImageSpan(1, 1, 4, kTexFormatRGHalf, halves), ImageSpan(1, 1, 8, kTexFormatRGBAHalf, rgbaHalf),
              kBlitCopy);
    EXPECT_EQ((std::vector<uint16_t>(rgbaHalf, rgbaHalf + 4)),
              (std::vector<uint16_t>{halves[0], halves[1], 0x3C00, 0x3C00}));
}

TEST(FloatBlitter, EightBitSidesConvertThroughARGB32)
{
    const float r[5] = {0.5f, 1.5f, -0.2f, 0.2f, std::nanf("")};
    uint8_t argb[20] = {};
    BlitSpans(ImageSpan(5, 1, 20, kTexFormatRFloat, const_cast<float*>(r)), ImageSpan(5, 1, 20, kTexFormatARGB32, argb),
              kBlitCopy);
    const uint8_t expected[5] = {128, 255, 0, 51, 0};
    for (int32_t i = 0; i < 5; ++i)
        EXPECT_EQ((std::vector<uint8_t>(argb + i * 4, argb + i * 4 + 4)),
                  (std::vector<uint8_t>{255, expected[i], 255, 255}))
            << i;

    const uint8_t source[4] = {7, 128, 9, 10}; // ARGB32: red 128
    float red = 0;
    BlitSpans(ImageSpan(1, 1, 4, kTexFormatARGB32, const_cast<uint8_t*>(source)),
              ImageSpan(1, 1, 4, kTexFormatRFloat, &red), kBlitCopy);
    EXPECT_EQ(red, 128.0f * kByteScale);
    uint16_t half = 0;
    BlitSpans(ImageSpan(1, 1, 4, kTexFormatARGB32, const_cast<uint8_t*>(source)),
              ImageSpan(1, 1, 2, kTexFormatRHalf, &half), kBlitCopy);
    EXPECT_EQ(half, FloatToHalf(128.0f * kByteScale));

    // Another 8-bit format goes in two steps: RGB24 blue into RGBAFloat alpha 1.
    const uint8_t rgb[3] = {255, 0, 51};
    float rgba[4] = {};
    BlitSpans(ImageSpan(1, 1, 3, kTexFormatRGB24, const_cast<uint8_t*>(rgb)),
              ImageSpan(1, 1, 16, kTexFormatRGBAFloat, rgba), kBlitCopy);
    EXPECT_EQ((std::vector<float>(rgba, rgba + 4)),
              (std::vector<float>{255 * kByteScale, 0, 51 * kByteScale, 255 * kByteScale}));
    uint8_t back[3] = {};
    BlitSpans(ImageSpan(1, 1, 16, kTexFormatRGBAFloat, rgba), ImageSpan(1, 1, 3, kTexFormatRGB24, back), kBlitCopy);
    EXPECT_EQ((std::vector<uint8_t>(back, back + 3)), (std::vector<uint8_t>{255, 0, 51}));
}

TEST(FloatBlitter, HalfRoundingOverflowAndNaN)
{
    const float values[3] = {65520.0f, std::nanf(""), 65504.0f};
    uint16_t halves[3] = {};
    BlitSpans(ImageSpan(3, 1, 12, kTexFormatRFloat, const_cast<float*>(values)),
              ImageSpan(3, 1, 6, kTexFormatRHalf, halves), kBlitCopy);
    EXPECT_EQ(halves[0], 0x7C00);
    EXPECT_EQ(halves[1] & 0x7C00, 0x7C00);
    EXPECT_NE(halves[1] & 0x3FF, 0);
    EXPECT_EQ(halves[2], 0x7BFF);
    float back[3] = {};
    BlitSpans(ImageSpan(3, 1, 6, kTexFormatRHalf, halves), ImageSpan(3, 1, 12, kTexFormatRFloat, back), kBlitCopy);
    EXPECT_TRUE(std::isinf(back[0]));
    EXPECT_TRUE(std::isnan(back[1]));
}

TEST(FloatBlitter, BilinearScalingInSinglePrecision)
{
    const float row[2] = {0.0f, 1.0f};
    const float expected[4] = {0.0f, 21845.0f / 65536, 43690.0f / 65536, 65535.0f / 65536};
    for (int32_t mode : {kBlitBilinear, kBlitPoint})
    {
        float out[4] = {};
        BlitSpans(ImageSpan(2, 1, 8, kTexFormatRFloat, const_cast<float*>(row)),
                  ImageSpan(4, 1, 16, kTexFormatRFloat, out), mode);
        EXPECT_EQ((std::vector<float>(out, out + 4)), (std::vector<float>(expected, expected + 4))) << mode;
    }
    const uint16_t halfRow[2] = {0, 0x3C00};
    uint16_t halfOut[4] = {};
    BlitSpans(ImageSpan(2, 1, 4, kTexFormatRHalf, const_cast<uint16_t*>(halfRow)),
              ImageSpan(4, 1, 8, kTexFormatRHalf, halfOut), kBlitBilinear);
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_EQ(halfOut[i], FloatToHalf(expected[i])) << i;

    // Two rows, 2 x 2 to 1 x 1: the average in the order top, bottom, blend.
    const float block[2][4] = {{0.1f, 0.2f, 0.3f, 0.4f}, {0.5f, 0.6f, 0.7f, 0.8f}};
    const float blockBelow[2][4] = {{0.9f, 1.0f, 1.1f, 1.2f}, {1.3f, 1.4f, 1.5f, 1.6f}};
    float rgba[2][2][4];
    std::memcpy(rgba[0], block, sizeof(block));
    std::memcpy(rgba[1], blockBelow, sizeof(blockBelow));
    for (int32_t mode : {kBlitBilinear, kBlitPoint})
    {
        float out[4] = {};
        BlitSpans(ImageSpan(2, 2, 32, kTexFormatRGBAFloat, rgba), ImageSpan(1, 1, 16, kTexFormatRGBAFloat, out), mode);
        for (int32_t c = 0; c < 4; ++c)
        {
            const float top = rgba[0][0][c] * 0.5f + rgba[0][1][c] * 0.5f;
            const float bottom = rgba[1][0][c] * 0.5f + rgba[1][1][c] * 0.5f;
            EXPECT_EQ(out[c], top * 0.5f + bottom * 0.5f) << c;
        }
    }
}

TEST(FloatBlitter, ScalingBetweenFloatFormatsIsRefusedButConversionWorks)
{
    CoreLogCapture log;
    const float r[4] = {1, 2, 3, 4};
    float rg[4] = {9, 9, 9, 9};
    BlitSpans(ImageSpan(4, 1, 16, kTexFormatRFloat, const_cast<float*>(r)), ImageSpan(2, 1, 16, kTexFormatRGFloat, rg),
              kBlitBilinear);
    EXPECT_TRUE(log.Contains("Bilinear floating-point blitter is not supported for different pixel formats"));
    EXPECT_EQ((std::vector<float>(rg, rg + 4)), (std::vector<float>{9, 9, 9, 9}));
    BlitSpans(ImageSpan(4, 1, 16, kTexFormatRFloat, const_cast<float*>(r)), ImageSpan(2, 1, 16, kTexFormatRGFloat, rg),
              kBlitCopy);
    EXPECT_EQ((std::vector<float>(rg, rg + 4)), (std::vector<float>{1, 1, 2, 1}));

    // A half or float blit whose other side has no 8-bit class is refused.
    uint8_t r8[2] = {3, 3};
    BlitSpans(ImageSpan(1, 1, 4, kTexFormatRFloat, const_cast<float*>(r)), ImageSpan(1, 1, 1, kTexFormatR8, r8),
              kBlitCopy);
    EXPECT_TRUE(log.Contains("Unsupported blit between texture formats 18 and 63"));
    EXPECT_EQ(r8[0], 3);
}

TEST(FloatBlitter, ScalingAcrossSidesConvertsAtTheRightSize)
{
    // RGBA32 4 x 2 into a smaller RGBAHalf: converted at the source size, then scaled.
    std::vector<uint8_t> rgba(4 * 2 * 4);
    for (size_t i = 0; i < rgba.size(); ++i)
        rgba[i] = uint8_t(i * 8);
    const ImageSpan source(4, 2, 16, kTexFormatRGBA32, rgba.data());
    Image converted(4, 2, kTexFormatRGBAHalf), expected(2, 1, kTexFormatRGBAHalf), got(2, 1, kTexFormatRGBAHalf);
    BlitSpans(source, converted, kBlitCopy);
    ScaleFloatBilinear(converted, expected);
    BlitSpans(source, got, kBlitBilinear);
    EXPECT_EQ(0, std::memcmp(got.GetData(), expected.GetData(), 16));

    // And back: scaled in the source's float format at the destination size, then converted.
    Image bytes(1, 1, kTexFormatARGB32), scaled(1, 1, kTexFormatRGBAHalf), expectedBytes(1, 1, kTexFormatARGB32);
    BlitSpans(converted, bytes, kBlitPoint);
    ScaleFloatBilinear(converted, scaled);
    BlitSpans(scaled, expectedBytes, kBlitCopy);
    EXPECT_EQ(0, std::memcmp(bytes.GetData(), expectedBytes.GetData(), 4));
}

TEST(FloatBlitter, AnOversizedTemporaryIsRefusedBeforeAnyPixelMoves)
{
    // Scaling 20000 x 20000 RGBA32 down to RGBAFloat needs a 6.4 GB float copy at the source size: refused,
    // so neither the (deliberately tiny) source is read nor the destination written.
    CoreLogCapture log;
    uint8_t tiny[16] = {};
    float destination[4] = {7, 7, 7, 7};
    BlitSpans(ImageSpan(20000, 20000, 80000, kTexFormatRGBA32, tiny),
              ImageSpan(1, 1, 16, kTexFormatRGBAFloat, destination), kBlitBilinear);
    EXPECT_TRUE(log.Contains("2 GiB"));
    EXPECT_EQ((std::vector<float>(destination, destination + 4)), (std::vector<float>{7, 7, 7, 7}));
}

TEST(FloatBlitter, RowFunctionTablesAreComplete)
{
    for (int32_t s = 0; s < kFloatFormatClassCount; ++s)
    {
        EXPECT_NE(GetFloatFromARGB32Function(s), nullptr);
        EXPECT_NE(GetFloatToARGB32Function(s), nullptr);
        EXPECT_NE(GetFloatBilinearFunction(s), nullptr);
        for (int32_t d = 0; d < kFloatFormatClassCount; ++d)
            EXPECT_EQ(GetFloatConverterFunction(s, d) == nullptr, s == d) << s << " " << d;
    }
    EXPECT_EQ(GetFloatFormatClass(kTexFormatRGBAFloat), kFloatClassRGBAFloat);
    EXPECT_EQ(GetFloatFormatClass(kTexFormatRGB9e5Float), -1);
}
} // namespace
