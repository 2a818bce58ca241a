#include "Runtime/Graphics/Formats/TextureFormat.h"
#include "Runtime/Graphics/Image/Image.h"
#include "Runtime/Graphics/Image/ResizeFilter.h"
#include "Runtime/Graphics/Image/Tests/ImageTestSupport.h"
#include "Runtime/Graphics/Image/Tests/PositiveMitchellTable.h"

#include <gtest/gtest.h>

#include <stb_image_resize.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace
{
TEST(ResizeFilter, PositiveMitchellKeyValuesAndShape)
{
    EXPECT_EQ(ResizeFilterPositiveMitchell(0.0f, 1.0f), float(26.0 / 35.0));
    EXPECT_EQ(ResizeFilterPositiveMitchell(1.0f, 1.0f), 0.1f);
    EXPECT_NEAR(ResizeFilterPositiveMitchell(1.999f, 1.0f), 0.0571427f, 1e-7f);
    EXPECT_NEAR(ResizeFilterPositiveMitchell(10.0f / 7.0f, 1.0f), 0.0291545f, 1e-7f);
    for (float t : {2.0f, 2.5f, 100.0f, -2.0f, std::nanf("")})
        EXPECT_EQ(ResizeFilterPositiveMitchell(t, 1.0f), 0.0f) << t;
    // Symmetric and never negative, and the scale argument plays no part.
    double integral = 0;
    for (int32_t i = 0; i <= 4000; ++i)
    {
        const float t = float(i) / 1000.0f;
        const float k = ResizeFilterPositiveMitchell(t, 1.0f);
        EXPECT_EQ(k, ResizeFilterPositiveMitchell(-t, 0.25f)) << t;
        EXPECT_GE(k, 0.0f) << t;
        if (i < 2000)
            integral += 2.0 * 0.001 * (k + ResizeFilterPositiveMitchell(float(i + 1) / 1000.0f, 1.0f)) / 2;
    }
    EXPECT_NEAR(integral, 1.0, 1e-4);
}

TEST(ResizeFilter, PositiveMitchellEqualsTheIndependentTable)
{
    for (int32_t i = 0; i < kPositiveMitchellPointCount; ++i)
    {
        const float t = float(-2.0 + 4.0 * i / (kPositiveMitchellPointCount - 1));
        ASSERT_EQ(std::bit_cast<uint32_t>(ResizeFilterPositiveMitchell(t, 1.0f)), kPositiveMitchellTable[i])
            << "t = " << t;
    }
}

TEST(ResizeFilter, FilterChoicePerAxis)
{
    struct Case
    {
        int32_t from, to, format, filter;
    };
    const Case cases[] = {
        {8, 4, kTexFormatRGBAFloat, 6}, {8, 4, kTexFormatRHalf, 6},  {8, 4, kTexFormatRGB9e5Float, 6},
        {8, 4, kTexFormatRGBA32, 5},    {8, 4, kTexFormatAlpha8, 5}, {4, 4, kTexFormatRGBAFloat, 3},
        {4, 8, kTexFormatRGBAFloat, 3}, {4, 8, kTexFormatRGB24, 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChooseResizeFilter(c.from, c.to, c.format), c.filter) << c.from << "->" << c.to << " " << c.format;
}

// The resize of the blit entry equals a direct call of the unmodified library with the same arguments.
TEST(ResizeFilter, ResizeMatchesTheLibraryByteForByte)
{
    struct Case
    {
        int32_t format, channels, alpha, sw, sh, dw, dh, colorSpace;
    };
    const Case cases[] = {
        {kTexFormatRGBA32, 4, 3, 17, 13, 7, 5, 0},  // shrink both axes: Mitchell
        {kTexFormatARGB32, 4, 0, 9, 6, 20, 15, 0},  // enlarge: cubic B-spline
        {kTexFormatRGB24, 3, -1, 16, 16, 5, 24, 1}, // Mitchell across, B-spline down, sRGB
        {kTexFormatAlpha8, 1, -1, 31, 7, 12, 7, 0}, // equal height: B-spline vertically
    };
    for (const Case& c : cases)
    {
        const int32_t pixel = c.channels;
        std::vector<uint8_t> input = RandomBytes(size_t(c.sw * c.sh * pixel), uint32_t(c.format));
        std::vector<uint8_t> expected(size_t(c.dw * c.dh * pixel), 0);
        const stbir_filter fh = c.dw < c.sw ? STBIR_FILTER_MITCHELL : STBIR_FILTER_CUBICBSPLINE;
        const stbir_filter fv = c.dh < c.sh ? STBIR_FILTER_MITCHELL : STBIR_FILTER_CUBICBSPLINE;
        ASSERT_TRUE(stbir_resize(input.data(), c.sw, c.sh, c.sw * pixel, expected.data(), c.dw, c.dh, c.dw * pixel,
                                 STBIR_TYPE_UINT8, c.channels, c.alpha, STBIR_FLAG_ALPHA_PREMULTIPLIED,
                                 STBIR_EDGE_CLAMP, STBIR_EDGE_CLAMP, fh, fv,
                                 c.colorSpace ? STBIR_COLORSPACE_SRGB : STBIR_COLORSPACE_LINEAR, nullptr));
        Image destination(c.dw, c.dh, c.format);
        BlitImage(destination, ImageSpan(c.sw, c.sh, c.sw * pixel, c.format, input.data()), c.colorSpace, kBlitResize);
        EXPECT_EQ(0, std::memcmp(destination.GetData(), expected.data(), expected.size())) << "format " << c.format;
    }
}

// A float image shrunk in width only: filter 6 across, 3 down. The reference weighs the source columns with
// the kernel itself, the way a separable resize with support 2 does.
TEST(ResizeFilter, FloatShrinkUsesTheOwnKernelAcross)
{
    const int32_t sw = 8, dw = 4, h = 3;
    std::vector<float> input(size_t(sw * h * 3));
    for (size_t i = 0; i < input.size(); ++i)
        input[i] = float((i * 37) % 11) / 10.0f;
    Image destination(dw, h, kTexFormatRGBFloat);
    BlitImage(destination, ImageSpan(sw, h, sw * 12, kTexFormatRGBFloat, input.data()), kBlitResize);

    // Across: a normalised sum over the kernel scaled to the 2:1 reduction, edges clamped. Down, at equal
    // heights, the cubic B-spline still weighs the neighbour rows 1/6, 2/3, 1/6.
    auto across = [&](int32_t y, int32_t x, int32_t c)
    {
        const double center = (x + 0.5) * 2.0;
        double sum = 0, weights = 0;
        for (int32_t s = -4; s < sw + 4; ++s)
        {
            const double w = ResizeFilterPositiveMitchell(float((s + 0.5 - center) / 2.0), 0.5f);
            sum += w * input[size_t((y * sw + std::min(std::max(s, 0), sw - 1)) * 3 + c)];
            weights += w;
        }
        return sum / weights;
    };
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < dw; ++x)
            for (int32_t c = 0; c < 3; ++c)
            {
                const double expected =
                    (across(std::max(y - 1, 0), x, c) + 4 * across(y, x, c) + across(std::min(y + 1, h - 1), x, c)) / 6;
                const float got = reinterpret_cast<const float*>(destination.GetRowPtr(y))[x * 3 + c];
                EXPECT_NEAR(got, expected, 2e-5) << x << "," << y << "," << c;
            }

    // The same image through filter 5 differs: the kernel really is the engine's own.
    std::vector<float> mitchell(size_t(dw * h * 3));
    stbir_resize(input.data(), sw, h, sw * 12, mitchell.data(), dw, h, dw * 12, STBIR_TYPE_FLOAT, 3, -1,
                 STBIR_FLAG_ALPHA_PREMULTIPLIED, STBIR_EDGE_CLAMP, STBIR_EDGE_CLAMP, STBIR_FILTER_MITCHELL,
                 STBIR_FILTER_CUBICBSPLINE, STBIR_COLORSPACE_LINEAR, nullptr);
    EXPECT_NE(0, std::memcmp(mitchell.data(), destination.GetData(), mitchell.size() * 4));
}
} // namespace
