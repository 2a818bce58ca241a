#include "Runtime/Graphics/Formats/TextureFormat.h"
#include "Runtime/Graphics/Image/Blitter.h"
#include "Runtime/Graphics/Image/Image.h"
#include "Tests/Support/CoreLogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace
{
std::vector<uint8_t> Row(const ImageSpan& span, int32_t y)
{
    return std::vector<uint8_t>(span.GetRowPtr(y),
                                span.GetRowPtr(y) + span.GetWidth() * TextureFormatBytesPerPixel(span.GetFormat()));
}

// One-channel blits of a single row: the expected values of the sampling rules.
TEST(Blitter, PointAndBilinearSamplingOfOneRow)
{
    struct Case
    {
        int32_t mode;
        std::vector<uint8_t> source, expected;
    };
    const Case cases[] = {
        {kBlitPoint, {10, 11, 12, 13}, {11, 13}},
        {kBlitPoint, {10, 11}, {10, 10, 11, 11}},
        {kBlitPoint, {10, 11, 12}, {10, 12}},
        {kBlitBilinear, {0, 255}, {0, 84, 169, 254}},
        {kBlitBilinear, {0, 100, 200, 255}, {150}},
        {kBlitBilinear, {9, 200, 31}, {9, 104, 200, 115, 31}}, // enlarge: weights of (S-1)/(D-1)
    };
    for (const Case& c : cases)
    {
        std::vector<uint8_t> out(c.expected.size(), 0xEE);
        BlitSpans(ImageSpan(int32_t(c.source.size()), 1, 0, kTexFormatAlpha8, const_cast<uint8_t*>(c.source.data())),
                  ImageSpan(int32_t(out.size()), 1, 0, kTexFormatAlpha8, out.data()), c.mode);
        EXPECT_EQ(out, c.expected) << "mode " << c.mode << " from " << c.source.size();
    }
}

TEST(Blitter, BilinearHalvingTruncatesAtEachStageInEveryLayout)
{
    // The block 0, 255 / 255, 255 halves to 191 in 8-bit channels; packed formats blend in their own widths.
    const uint8_t block[4] = {0, 255, 255, 255};
    uint8_t out = 0;
    BlitSpans(ImageSpan(2, 2, 2, kTexFormatAlpha8, const_cast<uint8_t*>(block)),
              ImageSpan(1, 1, 1, kTexFormatAlpha8, &out), kBlitBilinear);
    EXPECT_EQ(out, 191);

    // RGB565: red 0 / 31 / 31 / 31 -> ((0 + 31) >> 1 = 15, (31 + 31) >> 1 = 31) -> 23.
    const uint16_t rgb565[4] = {0x0000, 0xF800, 0xF800, 0xF800};
    uint16_t out565 = 0;
    BlitSpans(ImageSpan(2, 2, 4, kTexFormatRGB565, const_cast<uint16_t*>(rgb565)),
              ImageSpan(1, 1, 2, kTexFormatRGB565, &out565), kBlitBilinear);
    EXPECT_EQ(out565, 23u << 11);

    // RGBA4444 nibbles 0 / 15 / 15 / 15 -> (7, 15) -> 11 in every field.
    const uint16_t rgba4444[4] = {0x0000, 0xFFFF, 0xFFFF, 0xFFFF};
    uint16_t out4444 = 0;
    BlitSpans(ImageSpan(2, 2, 4, kTexFormatRGBA4444, const_cast<uint16_t*>(rgba4444)),
              ImageSpan(1, 1, 2, kTexFormatRGBA4444, &out4444), kBlitBilinear);
    EXPECT_EQ(out4444, 0xBBBB);
}

TEST(Blitter, ARGB1555ScalesThroughARGB32)
{
    // Half opaque, half transparent: alpha 127 in ARGB32, stored as 0 in one bit.
    const uint16_t source[2] = {0xFFFF, 0x7FFF};
    uint8_t argb[4] = {};
    BlitSpans(ImageSpan(2, 1, 4, kTexFormatARGB1555, const_cast<uint16_t*>(source)),
              ImageSpan(1, 1, 4, kTexFormatARGB32, argb), kBlitBilinear);
    EXPECT_EQ(argb[0], 127);
    EXPECT_EQ(argb[1], 255);
    uint16_t out = 0xFFFF;
    BlitSpans(ImageSpan(2, 1, 4, kTexFormatARGB1555, const_cast<uint16_t*>(source)),
              ImageSpan(1, 1, 2, kTexFormatARGB1555, &out), kBlitBilinear);
    EXPECT_EQ(out, 0x7FFF);
}

TEST(Blitter, ConversionsDecodeAndEncodeThroughBytes)
{
    struct Case
    {
        int32_t from, to;
        std::vector<uint8_t> source, expected;
    };
    const Case cases[] = {
        {kTexFormatARGB32, kTexFormatL8, {255, 255, 255, 255}, {254}},
        {kTexFormatL8, kTexFormatAlpha8, {0}, {255}},
        {kTexFormatAlpha8, kTexFormatRGB24, {200}, {0, 0, 0}},
        {kTexFormatRGB565, kTexFormatRGB24, {0x1F, 0xF8}, {255, 0, 255}},
        {kTexFormatRGB24, kTexFormatRGB565, {0x87, 0x43, 0x21}, {0x04, 0x82}},
        {kTexFormatARGB4444, kTexFormatRGBA32, {0x21, 0x43}, {51, 34, 17, 68}},
        {kTexFormatRGBA32, kTexFormatARGB1555, {255, 0, 8, 128}, {0x01, 0xFC}},
        {kTexFormatBGRA32, kTexFormatABGR32, {1, 2, 3, 4}, {4, 1, 2, 3}},
        {kTexFormatRGB24, kTexFormatBGRA32, {1, 2, 3}, {3, 2, 1, 255}},
        {kTexFormatL8, kTexFormatRGBA4444, {0x9A}, {0x9F, 0x99}},
    };
    for (const Case& c : cases)
    {
        // L8 belongs to no readable span: its conversions are reached through the row plans.
        std::vector<uint8_t> out(c.expected.size(), 0xEE);
        if (c.from == kTexFormatL8 || c.to == kTexFormatL8)
        {
            PixelConverter plan = MakePixelConverter(c.from, c.to);
            ASSERT_TRUE(plan.ConvertRow(out.data(), c.source.data(), 1));
            ReleasePixelConverter(plan);
        }
        else
            BlitSpans(ImageSpan(1, 1, 4, c.from, const_cast<uint8_t*>(c.source.data())),
                      ImageSpan(1, 1, 4, c.to, out.data()), kBlitCopy);
        EXPECT_EQ(out, c.expected) << c.from << " -> " << c.to;
    }
}

int32_t FormatOfClass(int32_t formatClass)
{
    for (int32_t format : {1001, 1, 7, 3, 1002, 2, 5, 8, 1000, 13, 14, 4})
        if (GetFormatClass(format) == formatClass)
            return format;
    return -1;
}

uint32_t DirectCount()
{
    uint32_t count = 0;
    for (int32_t s = 1; s < kFormatClassCount; ++s)
        for (int32_t d = 1; d < kFormatClassCount; ++d)
            count += GetBlitRowFunction(FormatOfClass(s), FormatOfClass(d), kBlitRowConvert) != nullptr ? 1 : 0;
    return count;
}

// Every direct converter equals the two steps through ARGB32: all values of 1- and 2-byte pixels and
// 2^16 random values of the others.
TEST(Blitter, DirectConvertersEqualTheTwoStepPath)
{
    std::mt19937 random(1234);
    uint32_t checked = 0;
    for (int32_t s = 1; s < kFormatClassCount; ++s)
        for (int32_t d = 1; d < kFormatClassCount; ++d)
        {
            const int32_t from = FormatOfClass(s), to = FormatOfClass(d);
            const BlitRowFunction direct = GetBlitRowFunction(from, to, kBlitRowConvert);
            if (direct == nullptr || from == kTexFormatARGB32 || to == kTexFormatARGB32)
                continue;
            const uint32_t size = uint32_t(TextureFormatBytesPerPixel(from));
            const uint32_t count = size <= 2 ? (1u << (8 * size)) : 65536u;
            std::vector<uint8_t> source(count * size);
            for (uint32_t i = 0; i < count; ++i)
            {
                const uint32_t value = size <= 2 ? i : uint32_t(random());
                std::memcpy(source.data() + i * size, &value, size);
            }
            const uint32_t outSize = uint32_t(TextureFormatBytesPerPixel(to));
            std::vector<uint8_t> once(count * outSize), twice(count * outSize), argb(count * 4);
            BlitRowArgs args{};
            args.count = count;
            args.destination = once.data();
            args.source0 = source.data();
            direct(args);
            args.destination = argb.data();
            GetBlitRowFunction(from, kTexFormatARGB32, kBlitRowConvert)(args);
            args.destination = twice.data();
            args.source0 = argb.data();
            GetBlitRowFunction(kTexFormatARGB32, to, kBlitRowConvert)(args);
            ASSERT_EQ(once, twice) << from << " -> " << to;
            ++checked;
        }
    EXPECT_EQ(DirectCount(), 41u);
    EXPECT_EQ(checked, 41u - 11u - 11u); // the pairs with ARGB32 on one side are the two steps themselves
}

TEST(Blitter, PlansAreDirectOrTwoStepAndUnknownFormatsAreRefused)
{
    const PixelConverter direct = MakePixelConverter(kTexFormatRGB24, kTexFormatRGB565);
    EXPECT_FALSE(direct.twoStep);
    const PixelConverter twoStep = MakePixelConverter(kTexFormatBGR24, kTexFormatRGB565);
    EXPECT_TRUE(twoStep.twoStep);
    EXPECT_TRUE(twoStep.IsValid());
    EXPECT_EQ(twoStep.intermediatePixelSize, 4u);
    EXPECT_FALSE(MakePixelConverter(kTexFormatR8, kTexFormatRGB24).IsValid());
    EXPECT_EQ(GetBlitRowFunction(kTexFormatRGBA32, kTexFormatRGBA32, 7), nullptr);
    EXPECT_NE(GetBlitRowFunction(kTexFormatYUV, kTexFormatYUV, kBlitRowPoint), nullptr);
    EXPECT_EQ(GetBlitRowFunction(kTexFormatARGB1555, kTexFormatARGB1555, kBlitRowBilinear), nullptr);

    CoreLogCapture log;
    uint8_t r8[4] = {1, 2, 3, 4}, rgb[12] = {};
    BlitSpans(ImageSpan(4, 1, 4, kTexFormatR8, r8), ImageSpan(4, 1, 12, kTexFormatRGB24, rgb), kBlitCopy);
    BlitSpans(ImageSpan(4, 1, 4, kTexFormatR8, r8), ImageSpan(2, 1, 2, kTexFormatR8, rgb), kBlitBilinear);
    EXPECT_EQ(log.Count("Unsupported blit between texture formats 63 and 3"), 1u);
    EXPECT_EQ(log.Count("Unsupported blit between texture formats 63 and 63"), 1u);
    EXPECT_EQ(std::vector<uint8_t>(rgb, rgb + 12), std::vector<uint8_t>(12, 0));
    // Point scaling and copies of such formats work by pixel size.
    BlitSpans(ImageSpan(4, 1, 4, kTexFormatR8, r8), ImageSpan(2, 1, 2, kTexFormatR8, rgb), kBlitPoint);
    EXPECT_EQ(rgb[0], 2);
    EXPECT_EQ(rgb[1], 4);
}

TEST(Blitter, CopyModeTouchesOnlyTheOverlap)
{
    std::vector<uint8_t> source(5 * 2 * 3);
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = uint8_t(i + 1);
    std::vector<uint8_t> destination(3 * 4 * 4, 0xEE);
    const ImageSpan to(3, 4, 12, kTexFormatRGBA32, destination.data());
    BlitSpans(ImageSpan(5, 2, 15, kTexFormatRGB24, source.data()), to, kBlitCopy);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 3; ++x)
        {
            const uint8_t* d = to.GetRowPtr(y) + x * 4;
            if (y < 2)
            {
                const uint8_t* s = source.data() + y * 15 + x * 3;
                EXPECT_EQ((std::vector<uint8_t>(d, d + 4)), (std::vector<uint8_t>{s[0], s[1], s[2], 255}));
            }
            else
                EXPECT_EQ((std::vector<uint8_t>(d, d + 4)), std::vector<uint8_t>(4, 0xEE));
        }
}

TEST(Blitter, OffsetBlitsClipToTheDestination)
{
    const uint8_t source[3][3] = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
    struct Case
    {
        int32_t x, y;
        std::vector<uint8_t> expected; // 3 x 3 destination
    };
    const Case cases[] = {
        {3, 0, std::vector<uint8_t>(9, 0)},
        {0, -3, std::vector<uint8_t>(9, 0)},
        {-1, -2, {8, 9, 0, 0, 0, 0, 0, 0, 0}},
        {2, 1, {0, 0, 0, 0, 0, 1, 0, 0, 4}},
    };
    for (const Case& c : cases)
    {
        std::vector<uint8_t> destination(9, 0);
        ImageSpan(3, 3, 3, kTexFormatAlpha8, const_cast<uint8_t*>(&source[0][0]))
            .BlitAtOffset(ImageSpan(3, 3, 3, kTexFormatAlpha8, destination.data()), c.x, c.y);
        EXPECT_EQ(destination, c.expected) << c.x << "," << c.y;
    }
}

TEST(Blitter, FlipsAndFlippedBlits)
{
    uint8_t rows[3][2] = {{1, 2}, {3, 4}, {5, 6}};
    const ImageSpan span(2, 3, 2, kTexFormatAlpha8, rows);
    FlipImageRows(span);
    EXPECT_EQ((std::vector<uint8_t>(&rows[0][0], &rows[0][0] + 6)), (std::vector<uint8_t>{5, 6, 3, 4, 1, 2}));
    FlipImageRows(span.BottomUpView()); // negative row bytes: unchanged
    FlipImageRows(ImageSpan(2, 1, 2, kTexFormatAlpha8, rows));
    EXPECT_EQ((std::vector<uint8_t>(&rows[0][0], &rows[0][0] + 6)), (std::vector<uint8_t>{5, 6, 3, 4, 1, 2}));

    // RGBAFloat rows swap whole.
    float floats[2][4] = {{1, 2, 3, 4}, {5, 6, 7, 8}};
    FlipImageRows(ImageSpan(1, 2, 16, kTexFormatRGBAFloat, floats));
    EXPECT_EQ(floats[0][0], 5.0f);
    EXPECT_EQ(floats[1][3], 4.0f);

    // One row flipped equals the plain blit.
    uint8_t one[2] = {};
    span.ClipRect(0, 1, 2, 1).BlitFlipped(ImageSpan(2, 1, 2, kTexFormatAlpha8, one), kBlitCopy);
    EXPECT_EQ(one[0], 3);
    uint8_t all[3][2] = {};
    span.BlitFlipped(ImageSpan(2, 3, 2, kTexFormatAlpha8, all), kBlitBilinear);
    EXPECT_EQ((std::vector<uint8_t>(&all[0][0], &all[0][0] + 6)), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6}));
}

TEST(Blitter, ClearWritesUnderTheChannelMask)
{
    uint16_t rgb565[2] = {0x1234, 0x1234};
    const ImageSpan span565(2, 1, 4, kTexFormatRGB565, rgb565);
    span565.Clear({255, 0, 0, 0}, 0);
    EXPECT_EQ(rgb565[0], 0x1234);
    span565.Clear({255, 0, 0, 0}, kClearAlpha); // no alpha: nothing
    EXPECT_EQ(rgb565[0], 0x1234);
    span565.Clear({255, 0, 0, 0}, kClearColor);
    EXPECT_EQ(rgb565[0], 0xF800);
    EXPECT_EQ(rgb565[1], 0xF800);

    uint8_t argb[4] = {};
    ClearImage(ImageSpan(1, 1, 4, kTexFormatARGB32, argb), {10, 20, 30, 40}, kClearColor | kClearAlpha);
    EXPECT_EQ((std::vector<uint8_t>(argb, argb + 4)), (std::vector<uint8_t>{40, 10, 20, 30}));
    ClearImage(ImageSpan(1, 1, 4, kTexFormatARGB32, argb), {0, 0, 0, 99}, kClearAlpha);
    EXPECT_EQ((std::vector<uint8_t>(argb, argb + 4)), (std::vector<uint8_t>{99, 10, 20, 30}));
    uint16_t argb4444 = 0;
    ClearImage(ImageSpan(1, 1, 2, kTexFormatARGB4444, &argb4444), {0x10, 0x20, 0x30, 0xF0}, 3);
    EXPECT_EQ(argb4444, 0xF123);

    CoreLogCapture log;
    float value = 0.5f;
    ImageSpan(1, 1, 4, kTexFormatRFloat, &value).Clear({255, 255, 255, 255}, 3);
    EXPECT_TRUE(log.Contains("Clearing float images not supported in player"));
    EXPECT_EQ(value, 0.5f);
}

TEST(Blitter, ScalingPastTheFixedPointRangeIsRefused)
{
    CoreLogCapture log;
    std::vector<uint8_t> wide(32768 * 2, 7);
    uint8_t out[2] = {0xEE, 0xEE};
    BlitSpans(ImageSpan(32768, 1, 32768, kTexFormatAlpha8, wide.data()), ImageSpan(2, 1, 2, kTexFormatAlpha8, out),
              kBlitBilinear);
    EXPECT_TRUE(log.Contains("32767"));
    EXPECT_EQ(out[0], 0xEE);
    // 32767 is served.
    BlitSpans(ImageSpan(32767, 1, 32767, kTexFormatAlpha8, wide.data()), ImageSpan(2, 1, 2, kTexFormatAlpha8, out),
              kBlitBilinear);
    EXPECT_EQ(out[0], 7);
}

TEST(Blitter, ScaledConversionUsesTheWorkingFormatRows)
{
    // BGR24 4 x 4 to RGB565 2 x 2 bilinear: scaled in BGR24 (first listed), then encoded.
    std::vector<uint8_t> source(4 * 4 * 3);
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = uint8_t(i * 5);
    Image expected24(2, 2, kTexFormatBGR24), expected(2, 2, kTexFormatRGB565), got(2, 2, kTexFormatRGB565);
    const ImageSpan from(4, 4, 12, kTexFormatBGR24, source.data());
    BlitSpans(from, expected24, kBlitBilinear);
    BlitSpans(expected24, expected, kBlitCopy);
    BlitSpans(from, got, kBlitBilinear);
    EXPECT_EQ(Row(got, 0), Row(expected, 0));
    EXPECT_EQ(Row(got, 1), Row(expected, 1));
    // The 8-bit halving: each byte the truncated average of its 2 x 2 block.
    for (int32_t c = 0; c < 3; ++c)
    {
        const auto at = [&](int32_t x, int32_t y) { return uint32_t(source[size_t(y * 12 + x * 3 + c)]); };
        const uint32_t top = (at(2, 0) + at(3, 0)) >> 1, bottom = (at(2, 1) + at(3, 1)) >> 1;
        EXPECT_EQ(expected24.GetRowPtr(0)[3 + c], (top + bottom) >> 1);
    }
}
} // namespace
