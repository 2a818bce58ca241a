#include "Runtime/Core/Memory/AllocationManager.h"
#include "Runtime/Graphics/Formats/TextureFormat.h"
#include "Runtime/Graphics/Image/BlockDecoding.h"
#include "Runtime/Graphics/Image/ImageSizes.h"
#include "Runtime/Graphics/Image/PixelAccess.h"
#include "Runtime/Graphics/Image/Tests/ImageTestSupport.h"
#include "Runtime/Math/HalfFloat.h"
#include "Tests/Support/CoreLogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace
{
const std::string kReadSide = "Unsupported texture format - needs to be ARGB32, RGBA32, BGRA32, RGB24, Alpha8, "
                              "RGBAFloat, RGBAHalf or one of supported compressed formats.";
const std::string kWriteSide =
    "Unsupported texture format - needs to be ARGB32, RGBA32, RGB24, Alpha8 or one of float formats";
const std::string kCrunch =
    "Cannot access pixel data of compressed texture formats which cannot be partially decompressed (such as Crunch).";

std::vector<uint8_t> Written(int32_t format, const ColorRGBA& color)
{
    std::vector<uint8_t> bytes(16, 0xEE);
    WritePixelFloat(bytes.data(), color, format);
    bytes.resize(size_t(TextureFormatBytesPerPixel(format)));
    return bytes;
}

std::vector<uint8_t> FloatBytes(std::initializer_list<float> values)
{
    std::vector<uint8_t> bytes(values.size() * 4);
    std::memcpy(bytes.data(), values.begin(), bytes.size());
    return bytes;
}

void ExpectColorNear(const ColorRGBA& actual, const ColorRGBA& expected, float tolerance)
{
    for (int c = 0; c < 4; ++c)
        EXPECT_NEAR(actual[c], expected[c], tolerance) << "channel " << c;
}

TEST(PixelAccess, WritesFollowTheFormatTable)
{
    struct Case
    {
        int32_t format;
        ColorRGBA color;
        std::vector<uint8_t> expected;
    };
    const ColorRGBA c(0.2f, 0.4f, 0.6f, 0.8f);
    const Case cases[] = {
        {kTexFormatRGBA32, c, {51, 102, 153, 204}},
        {kTexFormatARGB32, c, {204, 51, 102, 153}},
        {kTexFormatBGRA32, c, {153, 102, 51, 204}},
        {kTexFormatABGR32, c, {204, 153, 102, 51}},
        {kTexFormatRGB24, c, {51, 102, 153}},
        {kTexFormatBGR24, c, {153, 102, 51}},
        {kTexFormatAlpha8, c, {204}},
        {kTexFormatARGB4444, c, {0x69, 0xC3}},
        {kTexFormatRGBA4444, c, {0x9C, 0x36}},
        {kTexFormatRGB565, c, {0x33, 0x33}},                                    // r 6, g 25, b 19
        {kTexFormatARGB1555, ColorRGBA(0.2f, 0.4f, 0.6f, 0.49f), {0x93, 0x19}}, // r 6, g 12, b 19
        {kTexFormatARGB1555, ColorRGBA(0.2f, 0.4f, 0.6f, 0.5f), {0x93, 0x99}},
        {kTexFormatL8, ColorRGBA(1.0f, 0.0f, 0.0f, 0.0f), {76}},
        {kTexFormatRGBA32, ColorRGBA(1.5f, -1.0f, 0.5f, 1.0f), {255, 0, 128, 255}},
        {kTexFormatRFloat, ColorRGBA(1.5f, 0.0f, 0.0f, 0.0f), FloatBytes({1.5f})},
        {kTexFormatARGBFloat, c, FloatBytes({0.8f, 0.2f, 0.4f, 0.6f})},
        {kTexFormatRGBFloat, c, FloatBytes({0.2f, 0.4f, 0.6f})},
        {kTexFormatRGHalf, ColorRGBA(1.0f, -2.0f, 0.0f, 0.0f), {0x00, 0x3C, 0x00, 0xC0}},
    };
    for (const Case& t : cases)
        EXPECT_EQ(Written(t.format, t.color), t.expected) << "format " << t.format;
}

TEST(PixelAccess, ReadsInvertWritesWithinTheChannelPrecision)
{
    struct Case
    {
        int32_t format;
        float tolerance;    // half a quantisation step, 0 for exact formats
        ColorRGBA expected; // what comes back of (0.1, 0.2, 0.3, 0.4)
    };
    const ColorRGBA c(0.1f, 0.2f, 0.3f, 0.4f);
    const Case cases[] = {
        {kTexFormatRGBA32, 0.5f / 255, c},
        {kTexFormatARGB32, 0.5f / 255, c},
        {kTexFormatBGRA32, 0.5f / 255, c},
        {kTexFormatRGB24, 0.5f / 255, {0.1f, 0.2f, 0.3f, 1}},
        {kTexFormatARGB4444, 0.5f / 15, c},
        {kTexFormatRGBA4444, 0.5f / 15, c},
        {kTexFormatRGB565, 0.5f / 31, {0.1f, 0.2f, 0.3f, 1}},
        {kTexFormatARGB1555, 0.5f / 31, {0.1f, 0.2f, 0.3f, 0}},
        {kTexFormatAlpha8, 0.5f / 255, {1, 1, 1, 0.4f}},
        {kTexFormatARGBFloat, 0, c},
        {kTexFormatRGBAFloat, 0, c},
        {kTexFormatRFloat, 0, {0.1f, 1, 1, 1}},
        {kTexFormatRGHalf, 0.0003f, {0.1f, 0.2f, 1, 1}},
        {kTexFormatRGBAHalf, 0.0003f, c},
        {kTexFormatRGB9e5Float, 0.001f, {0.1f, 0.2f, 0.3f, 1}},
    };
    for (const Case& t : cases)
    {
        SCOPED_TRACE(t.format);
        uint8_t pixel[16] = {};
        WritePixelFloat(pixel, c, t.format);
        ExpectColorNear(ReadPixelFloat(pixel, t.format), t.expected, t.tolerance + 1e-6f);
        // Half, float and shared-exponent pixels are read as 8 bits by quantising the float read.
        if (IsHalfTextureFormat(t.format) || IsFloatTextureFormat(t.format) || t.format == kTexFormatRGB9e5Float)
        {
            EXPECT_EQ(ReadPixelRGBA8(pixel, t.format), ColorRGBA8(ReadPixelFloat(pixel, t.format)));
        }
    }
    EXPECT_EQ(DecodeRGB9E5(EncodeRGB9E5(1.0f, 0.5f, 0.25f)), ColorRGBA(1.0f, 0.5f, 0.25f, 1.0f));
}

TEST(PixelAccess, SharedExponentPacking)
{
    struct Case
    {
        float r, g, b;
        uint32_t red, green, blue, exponent;
    };
    const float inf = std::numeric_limits<float>::infinity(), nan = std::nanf("");
    const Case cases[] = {
        {0, 0, 0, 0, 0, 0, 0},
        {1, 1, 1, 256, 256, 256, 16},
        {1, 0.5f, 0.25f, 256, 128, 64, 16},
        {65408, 0, 0, 511, 0, 0, 31},
        {1e9f, 0, 0, 511, 0, 0, 31},
        {inf, 0, 0, 511, 0, 0, 31},
        {nan, 0.5f, 0, 0, 256, 0, 15},
        {-1, 0.25f, 0, 0, 256, 0, 14},
        {0.9995f, 0, 0, 256, 0, 0, 16},
        {0.999f, 0, 0, 511, 0, 0, 15},
        {std::ldexp(1.0f, -20), 0, 0, 16, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.r << " " << c.g << " " << c.b);
        const uint32_t word = EncodeRGB9E5(c.r, c.g, c.b);
        EXPECT_EQ(word & 0x1FFu, c.red);
        EXPECT_EQ((word >> 9) & 0x1FFu, c.green);
        EXPECT_EQ((word >> 18) & 0x1FFu, c.blue);
        EXPECT_EQ(word >> 27, c.exponent);
        // The pixel writer packs the same word and drops alpha.
        uint32_t pixel = 0;
        WriteImagePixel(&pixel, ColorRGBA(c.r, c.g, c.b, 0.3f), kTexFormatRGB9e5Float);
        EXPECT_EQ(pixel, word);
    }
}

TEST(PixelAccess, EightBitColoursExpandAndTruncate)
{
    // Reading: 4-bit n -> n * 17, 5-bit q -> (q << 3) | (q >> 2), 6-bit -> (q << 2) | (q >> 4).
    const uint8_t rgb565[] = {0x73, 0x36}; // r 6, g 51, b 19
    EXPECT_EQ(ReadPixelRGBA8(rgb565, kTexFormatRGB565), ColorRGBA8(49, 207, 156, 255));
    const uint8_t argb4444[] = {0x69, 0xC3};
    EXPECT_EQ(ReadPixelRGBA8(argb4444, kTexFormatARGB4444), ColorRGBA8(51, 102, 153, 204));
    const uint8_t l8[] = {77};
    EXPECT_EQ(ReadPixelRGBA8(l8, kTexFormatL8), ColorRGBA8(77, 77, 77, 255));

    // Writing keeps the top bits; float formats store byte / 255; L8 truncates the weighted sum.
    uint8_t out[16] = {};
    WritePixelRGBA8(out, ColorRGBA8(0xFF, 0x80, 0x7F, 0x80), kTexFormatARGB1555);
    EXPECT_EQ(out[0] | out[1] << 8, 0x8000 | 31 << 10 | 16 << 5 | 15);
    WritePixelRGBA8(out, ColorRGBA8(51, 0, 0, 255), kTexFormatRFloat);
    EXPECT_EQ(ReadPixelFloat(out, kTexFormatRFloat).r, 51 / 255.0f);
    WritePixelRGBA8(out, ColorRGBA8(100, 100, 101, 0), kTexFormatL8);
    EXPECT_EQ(out[0], 100);

    CoreLogCapture log;
    std::memset(out, 0xAB, sizeof(out));
    WritePixelRGBA8(out, ColorRGBA8(1, 2, 3, 4), kTexFormatARGBFloat);
    WritePixelRGBA8(out, ColorRGBA8(1, 2, 3, 4), kTexFormatRGB9e5Float);
    EXPECT_EQ(log.Count(kWriteSide), 2u);
    EXPECT_EQ(out[0], 0xAB);
    EXPECT_EQ(ReadPixelFloat(out, kTexFormatAlpha16), ColorRGBA(1, 1, 1, 1));
    EXPECT_EQ(ReadPixelRGBA8(out, kTexFormatR8), ColorRGBA8(255, 255, 255, 255));
    EXPECT_EQ(log.Count(kReadSide), 2u);
}

TEST(PixelAccess, CoordinateWrapping)
{
    struct Case
    {
        int32_t c, size, clamp, expected;
    };
    const Case cases[] = {{2, 4, 0, 2}, {-1, 4, 0, 3}, {-5, 4, 0, 3},       {-4, 4, 0, 0},
                          {9, 4, 0, 1}, {-1, 4, 1, 0}, {-5, 4, 1, 0},       {7, 4, 1, 3},
                          {3, 0, 0, 0}, {3, 0, 1, 0},  {INT32_MIN, 3, 0, 1}};
    for (const Case& t : cases)
        EXPECT_EQ(WrapPixelCoordinate(t.c, t.size, t.clamp), t.expected) << t.c << " on " << t.size;

    // Through GetImagePixel: x = -1 repeats to column 3, clamps to column 0.
    const uint8_t row[] = {10, 20, 30, 40};
    EXPECT_EQ(GetImagePixel32(row, 4, 1, kTexFormatAlpha8, 0, 0, -1, 0).a, 40);
    EXPECT_EQ(GetImagePixel32(row, 4, 1, kTexFormatAlpha8, 1, 0, -1, 0).a, 10);
}

TEST(PixelAccess, RectangleReadRefusals)
{
    std::vector<uint8_t> data(4 * 4 * 16, 0x3C);
    struct Case
    {
        int32_t format, x, y, w, h;
        std::string message;
    };
    const Case cases[] = {
        {kTexFormatRGBA32, -1, -2, 2, 2, "Texture rectangle is out of bounds (-2 < 0)"},
        {kTexFormatRGBA32, -1, 0, 2, 2, "Texture rectangle is out of bounds (-1 < 0)"},
        {kTexFormatRGBA32, 3, 0, 2, 2, "Texture rectangle is out of bounds (3 + 2 > 4)"},
        {kTexFormatRGBA32, 3, 3, 2, 2, "Texture rectangle is out of bounds (3 + 2 > 4)"},
        {kTexFormatRGBA32, 1, 1, INT32_MAX, 1, "Texture rectangle is out of bounds (1 + 2147483647 > 4)"},
        {kTexFormatRGBA32, 0, 0, 0, 2, "Width and height must be positive"},
        {kTexFormatRHalf, 0, 0, 2, 2, kReadSide},
        {kTexFormatDXT5Crunched, 0, 0, 2, 2, kCrunch},
        {kTexFormatETC2_RGBA8, 0, 0, 2, 2, kCrunch},
    };
    for (const Case& t : cases)
    {
        SCOPED_TRACE(t.message);
        CoreLogCapture log;
        std::vector<ColorRGBA> colors(4, ColorRGBA(7, 7, 7, 7));
        std::vector<ColorRGBA8> colors8(4, ColorRGBA8(7, 7, 7, 7));
        EXPECT_FALSE(GetImagePixels(data.data(), 4, 4, t.format, t.x, t.y, t.w, t.h, colors.data()));
        EXPECT_FALSE(GetImagePixels32(data.data(), 4, 4, t.format, t.x, t.y, t.w, t.h, colors8.data()));
        ASSERT_EQ(log.Lines().size(), 2u);
        EXPECT_EQ(log.Lines()[0].text, t.message);
        EXPECT_EQ(log.Lines()[0].mode & kLogModeError, kLogModeError);
        EXPECT_EQ(colors[0], ColorRGBA(7, 7, 7, 7));
        EXPECT_EQ(colors8[0], ColorRGBA8(7, 7, 7, 7));
    }

    // The single-pixel reads answer where the rectangle read refuses.
    CoreLogCapture log;
    EXPECT_EQ(GetImagePixel(data.data(), 4, 4, kTexFormatRHalf, 0, 0, 1, 1), ColorRGBA(HalfToFloat(0x3C3C), 1, 1, 1));
    EXPECT_TRUE(log.Lines().empty());
    EXPECT_EQ(GetImagePixel(data.data(), 4, 4, kTexFormatDXT5Crunched, 0, 0, 1, 1), ColorRGBA(1, 1, 1, 1));
    EXPECT_EQ(GetImagePixel32(data.data(), 4, 4, kTexFormatETC2_RGBA8, 0, 0, 1, 1), ColorRGBA8(255, 255, 255, 255));
    EXPECT_EQ(log.Count(kReadSide), 2u);
}

TEST(PixelAccess, RectangleWritesCheckInOrder)
{
    struct Case
    {
        int32_t format, x, y, w, h, arraySize;
        std::string message; // empty: written
    };
    const Case cases[] = {
        {kTexFormatDXT5, 0, 0, 0, 0, 0, kWriteSide},
        {kTexFormatBGRA32, 0, 0, 2, 2, 4, kWriteSide},
        {kTexFormatRGBA32, 0, 0, 0, 2, 4, "Width and height must be positive"},
        {kTexFormatRGBA32, 0, 0, 3, 3, 8, "Array size must be at least width*height"},
        {kTexFormatRGBA32, 0, 0, 65536, 65536, INT32_MAX, "Array size must be at least width*height"},
        {kTexFormatRGBA32, 3, 0, 2, 2, 4, "Texture rectangle is out of bounds"},
        {kTexFormatRGBA32, INT32_MAX, 0, 2, 2, 4, "Texture rectangle is out of bounds"},
        {kTexFormatRGBA32, 0, -1, 2, 2, 4, "Texture rectangle is out of bounds"},
        {kTexFormatRGBAHalf, 2, 2, 2, 2, 4, ""},
        {kTexFormatRGB9e5Float, 0, 1, 2, 3, 6, ""},
    };
    for (const Case& t : cases)
    {
        SCOPED_TRACE(t.format);
        std::vector<uint8_t> data(4 * 4 * 16, 0xEE);
        const std::vector<uint8_t> before = data;
        std::vector<ColorRGBA> colors(16, ColorRGBA(0.25f, 0.5f, 1.0f, 1.0f));
        CoreLogCapture log;
        const bool written =
            SetImagePixels(data.data(), 4, 4, t.format, t.x, t.y, t.w, t.h, t.arraySize, colors.data());
        EXPECT_EQ(written, t.message.empty());
        if (!written)
        {
            ASSERT_EQ(log.Lines().size(), 1u);
            EXPECT_EQ(log.Lines()[0].text, t.message);
            EXPECT_EQ(data, before);
            continue;
        }
        EXPECT_TRUE(log.Lines().empty());
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
            {
                const bool inside = x >= t.x && x < t.x + t.w && y >= t.y && y < t.y + t.h;
                const ColorRGBA c = GetImagePixel(data.data(), 4, 4, t.format, 0, 0, x, y);
                if (inside)
                    EXPECT_EQ(c, ColorRGBA(0.25f, 0.5f, 1.0f, 1.0f));
                else
                    EXPECT_EQ(0, std::memcmp(&data[(y * 4 + x) * TextureFormatBytesPerPixel(t.format)], &before[0],
                                             size_t(TextureFormatBytesPerPixel(t.format))));
            }
    }

    // SetImagePixel wraps like the reads.
    std::vector<uint8_t> pixels(4 * 2 * 4, 0);
    const ImageSpan span(4, 2, 16, kTexFormatRGBA32, pixels.data());
    span.SetPixel(-1, 0, 0, 0, ColorRGBA(1, 0, 0, 1));
    SetImagePixel(span, 9, 5, 1, 1, ColorRGBA(0, 1, 0, 1));
    EXPECT_EQ(GetImagePixel32(pixels.data(), 4, 2, kTexFormatRGBA32, 0, 0, 3, 0), ColorRGBA8(255, 0, 0, 255));
    EXPECT_EQ(GetImagePixel32(pixels.data(), 4, 2, kTexFormatRGBA32, 0, 0, 3, 1), ColorRGBA8(0, 255, 0, 255));
}

// A compressed level and its whole decode, for comparing rectangle reads with.
struct DecodedLevel
{
    std::vector<uint8_t> blocks;
    std::vector<uint8_t> pixels; // decodedWidth pixels per row
    int32_t decodedWidth;
};

DecodedLevel MakeLevel(int32_t format, int32_t width, int32_t height, uint32_t seed)
{
    DecodedLevel level;
    level.blocks = RandomBytes(size_t(CalculateImageSize(width, height, format)), seed);
    level.decodedWidth = (width + 3) / 4 * 4;
    const int32_t pixelBytes = format == kTexFormatBC6H ? 16 : 4;
    level.pixels.resize(size_t(level.decodedWidth) * ((height + 3) / 4 * 4) * pixelBytes);
    EXPECT_TRUE(DecompressTextureBlocks(format, kTexFormatRGBAFloat, width, height, level.blocks.data(),
                                        uint32_t(level.blocks.size()), level.decodedWidth, level.pixels.data()));
    return level;
}

TEST(PixelAccess, CompressedRectanglesDecodeOnlyTheirBlocks)
{
    const size_t tempBefore = GetAllocationManager().GetAllocator(kLabelTempAlloc)->GetAllocatedMemorySize();
    for (int32_t format : {kTexFormatDXT1, kTexFormatDXT5, kTexFormatBC4, kTexFormatBC5, kTexFormatBC7})
    {
        SCOPED_TRACE(format);
        const int32_t width = 14, height = 10;
        const DecodedLevel level = MakeLevel(format, width, height, uint32_t(format));
        auto expected = [&](int32_t x, int32_t y)
        {
            ColorRGBA8 c;
            std::memcpy(&c, &level.pixels[(size_t(y) * level.decodedWidth + x) * 4], 4);
            return c;
        };
        // A rectangle straddling block edges on both axes.
        const int32_t x = 3, y = 2, w = 6, h = 7;
        std::vector<ColorRGBA8> colors8(size_t(w * h));
        std::vector<ColorRGBA> colors(size_t(w * h));
        ASSERT_TRUE(GetImagePixels32(level.blocks.data(), width, height, format, x, y, w, h, colors8.data()));
        ASSERT_TRUE(GetImagePixels(level.blocks.data(), width, height, format, x, y, w, h, colors.data()));
        for (int32_t j = 0; j < h; ++j)
            for (int32_t i = 0; i < w; ++i)
            {
                EXPECT_EQ(colors8[j * w + i], expected(x + i, y + j));
                EXPECT_EQ(colors[j * w + i], ColorRGBA(expected(x + i, y + j)));
            }
        EXPECT_EQ(GetImagePixel32(level.blocks.data(), width, height, format, 0, 0, 13, 9), expected(13, 9));
        EXPECT_EQ(GetImagePixel32(level.blocks.data(), width, height, format, 0, 1, -1, 12), expected(13, 9));
    }

    // BC6H reads its floats unchanged, and quantised in the 8-bit reads.
    const DecodedLevel hdr = MakeLevel(kTexFormatBC6H, 9, 6, 77);
    std::vector<ColorRGBA> colors(4);
    std::vector<ColorRGBA8> colors8(4);
    ASSERT_TRUE(GetImagePixels(hdr.blocks.data(), 9, 6, kTexFormatBC6H, 3, 3, 2, 2, colors.data()));
    ASSERT_TRUE(GetImagePixels32(hdr.blocks.data(), 9, 6, kTexFormatBC6H, 3, 3, 2, 2, colors8.data()));
    for (int i = 0; i < 4; ++i)
    {
        ColorRGBA expected;
        std::memcpy(&expected, &hdr.pixels[(size_t(3 + i / 2) * hdr.decodedWidth + 3 + i % 2) * 16], 16);
        EXPECT_EQ(colors[i], expected);
        EXPECT_EQ(colors8[i], ColorRGBA8(expected));
        EXPECT_EQ(GetImagePixel(hdr.blocks.data(), 9, 6, kTexFormatBC6H, 0, 0, 3 + i % 2, 3 + i / 2), expected);
    }
    EXPECT_EQ(GetAllocationManager().GetAllocator(kLabelTempAlloc)->GetAllocatedMemorySize(), tempBefore);
}

TEST(PixelAccess, BilinearReads)
{
    // 4 x 2 RGBAFloat with distinct pixels, and the same pixels stored as BC4-free RGBA32.
    std::vector<float> data(4 * 2 * 4);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = float(i) / 32.0f;
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(data.data());
    auto pixel = [&](int x, int y) { return ReadPixelFloat(bytes + (y * 4 + x) * 16, kTexFormatRGBAFloat); };
    auto bilinear = [&](float u, float v, int32_t clampX)
    { return GetImagePixelBilinear(bytes, 4, 2, kTexFormatRGBAFloat, clampX, 0, u, v); };
    EXPECT_EQ(bilinear(0.0f, 0.0f, 0), pixel(0, 0));
    ExpectColorNear(bilinear(0.5f / 4, 0.0f, 0), (pixel(0, 0) + pixel(1, 0)) * 0.5f, 1e-6f);
    EXPECT_EQ(bilinear(1.0f, 0.0f, 0), pixel(0, 0));
    EXPECT_EQ(bilinear(1.0f, 0.0f, 1), pixel(3, 0));
    // Negative coordinates floor: u = -0.125 lies between column 3 (repeated) and column 0.
    ExpectColorNear(bilinear(-0.125f, 0.0f, 0), (pixel(3, 0) + pixel(0, 0)) * 0.5f, 1e-6f);

    // Compressed levels read the same way inside and at the repeating edge.
    const DecodedLevel level = MakeLevel(kTexFormatDXT1, 8, 8, 3);
    auto decoded = [&](int x, int y)
    {
        ColorRGBA8 c;
        std::memcpy(&c, &level.pixels[(size_t(y) * 8 + x) * 4], 4);
        return ColorRGBA(c);
    };
    ExpectColorNear(GetImagePixelBilinear(level.blocks.data(), 8, 8, kTexFormatDXT1, 0, 0, 3.5f / 8, 3.5f / 8),
                    (decoded(3, 3) + decoded(4, 3) + decoded(3, 4) + decoded(4, 4)) * 0.25f, 1e-6f);
    ExpectColorNear(GetImagePixelBilinear(level.blocks.data(), 8, 8, kTexFormatDXT1, 0, 0, 7.5f / 8, 0.0f),
                    (decoded(7, 0) + decoded(0, 0)) * 0.5f, 1e-6f);
}
} // namespace
