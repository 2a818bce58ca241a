#include "Runtime/Core/Memory/AllocationManager.h"
#include "Runtime/Core/Memory/LabelledAllocation.h"
#include "Runtime/Graphics/Formats/TextureFormat.h"
#include "Runtime/Graphics/Image/Blitter.h"
#include "Runtime/Graphics/Image/Image.h"
#include "Runtime/Graphics/Image/Tests/ImageTestSupport.h"
#include "Tests/Support/CoreLogCapture.h"

#include <gtest/gtest.h>

#include <stb_image_resize.h>

#include <cstring>
#include <random>
#include <vector>

namespace
{
size_t NewDeleteBytes()
{
    return GetAllocationManager().GetAllocator(kLabelNewDelete)->GetAllocatedMemorySize();
}

// What the allocator counts for one block of the given size.
size_t AccountedSize(size_t size)
{
    const size_t before = NewDeleteBytes();
    void* p = MallocWithLabel(size, 16, kLabelNewDelete);
    const size_t accounted = NewDeleteBytes() - before;
    FreeWithLabel(p, kLabelNewDelete);
    return accounted;
}

std::vector<uint8_t> Bytes(const ImageSpan& span)
{
    return std::vector<uint8_t>(span.GetData(), span.GetData() + size_t(span.GetRowBytes()) * span.GetHeight());
}

TEST(ImageSpan, HasDataOnlyForReadableFormatsAndPositiveSizes)
{
    uint8_t pixels[64];
    std::memset(pixels, 0x5A, sizeof(pixels));
    for (int32_t format : {int32_t(kTexFormatAlpha16), int32_t(kTexFormatDXT1), int32_t(kTexFormatDXT1Crunched),
                           int32_t(kTexFormatL8), 0, -3})
    {
        const ImageSpan span(2, 2, 8, format, pixels);
        EXPECT_EQ(span.GetData(), nullptr) << format;
        EXPECT_FALSE(span.HasReadableData());
        // A blit into it writes nothing.
        uint32_t source[4] = {1, 2, 3, 4};
        BlitImage(span, ImageSpan(2, 2, 8, kTexFormatRGBA32, source), kBlitCopy);
    }
    EXPECT_EQ(std::vector<uint8_t>(pixels, pixels + 64), std::vector<uint8_t>(64, 0x5A));
    for (int32_t format : {1, 8, 13, 23, 62, 63, 1000, 1002})
        EXPECT_TRUE(ImageSpan(2, 2, 8, format, pixels).HasReadableData()) << format;
    EXPECT_EQ(ImageSpan(0, 2, 8, kTexFormatRGBA32, pixels).GetData(), nullptr);
    EXPECT_FALSE(IsReadableImageDescription(4, 0, kTexFormatRGBA32));
    EXPECT_EQ(ImageSpan(5, 3, kTexFormatRGB24).GetRowBytes(), 15);
}

TEST(ImageSpan, ClipRectMovesNegativeStartsAndClipsTheRest)
{
    std::vector<uint8_t> pixels(100 * 50 * 4);
    const ImageSpan span(100, 50, 400, kTexFormatRGBA32, pixels.data());
    struct Case
    {
        int32_t x, y, w, h;
        int32_t width, height, column, row;
    };
    const Case cases[] = {
        {-5, 0, 10, 4, 10, 4, 0, 0}, {95, 0, 10, 4, 5, 4, 95, 0},    {120, 0, 10, 4, 0, 4, 100, 0},
        {3, 48, 4, 9, 4, 2, 3, 48},  {0, -10, 100, 5, 100, 5, 0, 0},
    };
    for (const Case& c : cases)
    {
        const ImageSpan clip = span.ClipRect(c.x, c.y, c.w, c.h);
        EXPECT_EQ(clip.GetWidth(), c.width) << c.x;
        EXPECT_EQ(clip.GetHeight(), c.height) << c.x;
        EXPECT_EQ(clip.GetRowBytes(), 400);
        if (c.width == 0)
            EXPECT_EQ(clip.GetData(), nullptr);
        else
            EXPECT_EQ(clip.GetData(), pixels.data() + c.row * 400 + c.column * 4);
    }
    const ImageSpan empty = ImageSpan(4, 4, 16, kTexFormatDXT5, pixels.data()).ClipRect(0, 0, 2, 2);
    EXPECT_EQ(empty.GetWidth() + empty.GetHeight() + empty.GetRowBytes(), 0);
    EXPECT_EQ(empty.GetFormat(), kTexFormatDXT5);
}

TEST(ImageSpan, EqualsComparesDescriptionThenBytes)
{
    std::vector<uint8_t> a = RandomBytes(6 * 3 * 3, 1), b = a;
    const ImageSpan sa(6, 3, 18, kTexFormatRGB24, a.data()), sb(6, 3, 18, kTexFormatRGB24, b.data());
    EXPECT_TRUE(sa.Equals(sb));
    b.back() ^= 1; // the trailing bytes after the four-byte words count too
    EXPECT_FALSE(sa.Equals(sb));
    EXPECT_FALSE(sa.Equals(ImageSpan(6, 3, 18, kTexFormatBGR24, a.data())));
    EXPECT_FALSE(sa.Equals(ImageSpan(6, 3, 18, kTexFormatRGB24, nullptr)));
    EXPECT_TRUE(ImageSpan(6, 3, kTexFormatRGB24).Equals(ImageSpan(6, 3, kTexFormatRGB24)));
}

TEST(Image, AllocatesPixelsAndZeroedGuardBytes)
{
    const size_t before = NewDeleteBytes();
    {
        Image image(4, 4, kTexFormatRGBA32);
        ASSERT_NE(image.GetData(), nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(image.GetData()) % 16, 0u);
        EXPECT_EQ(NewDeleteBytes() - before, AccountedSize(80));
        EXPECT_EQ(std::vector<uint8_t>(image.GetData() + 64, image.GetData() + 80), std::vector<uint8_t>(16, 0));
    }
    EXPECT_EQ(NewDeleteBytes(), before);
    Image compressed(4, 4, kTexFormatDXT1);
    EXPECT_EQ(compressed.GetData(), nullptr);
    EXPECT_EQ(NewDeleteBytes(), before);

    // Moving keeps one owner.
    Image a(2, 2, kTexFormatRGB24);
    uint8_t* data = a.GetData();
    Image b(std::move(a));
    EXPECT_EQ(a.GetData(), nullptr);
    EXPECT_EQ(b.GetData(), data);
    a = std::move(b);
    EXPECT_EQ(a.GetData(), data);

    const std::vector<uint8_t> rows = RandomBytes(3 * 2 * 4 + 8, 7);
    const Image copied(3, 2, 16, kTexFormatRGBA32, rows.data());
    for (int32_t y = 0; y < 2; ++y)
        EXPECT_EQ(0, std::memcmp(copied.GetRowPtr(y), rows.data() + y * 16, 12));
}

TEST(Image, OversizedImagesAllocateNothingAndSayWhy)
{
    CoreLogCapture log;
    const Image huge(16384, 16384, kTexFormatRGBAFloat);
    EXPECT_EQ(huge.GetData(), nullptr);
    EXPECT_TRUE(log.Contains("2 GiB"));
}

TEST(Image, ReformatKeepsOrReplacesTheBlockByItsMeasure)
{
    for (bool exact : {false, true})
    {
        Image image(4, 4, kTexFormatRGBA32); // measure 68
        std::memset(image.GetData(), 0x33, 64);
        const size_t before = NewDeleteBytes();
        image.Reformat(8, 2, kTexFormatRGB24, exact); // measure 51
        EXPECT_EQ(image.GetRowBytes(), 24);
        ASSERT_NE(image.GetData(), nullptr);
        if (!exact)
        {
            EXPECT_EQ(NewDeleteBytes(), before);
            EXPECT_EQ(image.GetData()[47], 0x33); // the kept block keeps its bytes
        }
        else
            EXPECT_EQ(NewDeleteBytes() + AccountedSize(80), before + AccountedSize(64));
    }
    Image alpha16(100, 100, kTexFormatAlpha16);        // no data, measure 20002
    alpha16.Reformat(10, 10, kTexFormatRGBA32, false); // measure 404: kept, that is still nothing
    EXPECT_EQ(alpha16.GetData(), nullptr);
    Image exactAlpha16(100, 100, kTexFormatAlpha16);
    exactAlpha16.Reformat(10, 10, kTexFormatRGBA32, true);
    EXPECT_NE(exactAlpha16.GetData(), nullptr);
}

TEST(Image, CopyFromAndResizeAndConvert)
{
    const std::vector<uint8_t> rgba = RandomBytes(4 * 4 * 4, 3);
    Image image(4, 4, 16, kTexFormatRGBA32, rgba.data());
    image.CopyFrom(image, true);
    EXPECT_EQ(Bytes(image), rgba);

    Image other(1, 1, kTexFormatAlpha8);
    other.CopyFrom(image, false);
    EXPECT_EQ(other.GetFormat(), kTexFormatRGBA32);
    EXPECT_EQ(Bytes(other), rgba);

    // From itself, to ARGB32 at half size with point sampling: pixels (1, 1), (3, 1), (1, 3), (3, 3).
    image.ResizeAndConvertIfChanged(2, 2, kTexFormatARGB32, kBlitPoint);
    ASSERT_EQ(image.GetWidth(), 2);
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 2; ++x)
        {
            const uint8_t* s = rgba.data() + ((2 * y + 1) * 4 + 2 * x + 1) * 4;
            const uint8_t* d = image.GetRowPtr(y) + x * 4;
            EXPECT_EQ((std::vector<uint8_t>{d[0], d[1], d[2], d[3]}), (std::vector<uint8_t>{s[3], s[0], s[1], s[2]}));
        }
    uint8_t* kept = image.GetData();
    image.ResizeAndConvertIfChanged(2, 2, kTexFormatARGB32, kBlitPoint);
    EXPECT_EQ(image.GetData(), kept);
}

TEST(ImageBlit, OffsetCopiesWhateverTheModeAndBadModesDoNothing)
{
    const uint32_t source[4] = {0x11111111, 0x22222222, 0x33333333, 0x44444444};
    for (int32_t mode : {kBlitCopy, kBlitBilinear, kBlitResize})
    {
        uint32_t destination[3][3] = {};
        BlitImageCore(ImageSpan(3, 3, 12, kTexFormatRGBA32, destination), 1, 1,
                      ImageSpan(2, 2, 8, kTexFormatRGBA32, const_cast<uint32_t*>(source)), 0, mode, false);
        EXPECT_EQ(destination[1][1], source[0]);
        EXPECT_EQ(destination[2][2], source[3]);
        EXPECT_EQ(destination[0][0], 0u);
    }
    uint32_t destination[4] = {};
    for (int32_t mode : {-1, 4})
        BlitImage(ImageSpan(2, 2, 8, kTexFormatRGBA32, destination),
                  ImageSpan(2, 2, 8, kTexFormatRGBA32, const_cast<uint32_t*>(source)), mode);
    EXPECT_EQ(destination[0] | destination[3], 0u);
    // Flipped modes 0 to 2 read the source bottom-up; the flipped offset copy too.
    BlitImageFlipped(ImageSpan(2, 2, 8, kTexFormatRGBA32, destination),
                     ImageSpan(2, 2, 8, kTexFormatRGBA32, const_cast<uint32_t*>(source)), kBlitCopy);
    EXPECT_EQ((std::vector<uint32_t>(destination, destination + 4)),
              (std::vector<uint32_t>{source[2], source[3], source[0], source[1]}));
    uint32_t wide[2][3] = {};
    BlitImageAtOffsetFlipped(ImageSpan(3, 2, 12, kTexFormatRGBA32, wide), 1, 1,
                             ImageSpan(2, 2, 8, kTexFormatRGBA32, const_cast<uint32_t*>(source)));
    EXPECT_EQ(wide[1][1], source[2]);
    EXPECT_EQ(wide[1][2], source[3]);
}

TEST(ImageBlit, ResizeWorkingFormats)
{
    struct Case
    {
        int32_t source, destination, working;
    };
    const Case cases[] = {
        {kTexFormatRGBA32, kTexFormatRGB24, kTexFormatRGBA32},    // alpha kept: the source's format
        {kTexFormatRGB24, kTexFormatRGBA32, kTexFormatRGB24},     // the first listed of either
        {kTexFormatARGB4444, kTexFormatRGB565, kTexFormatARGB32}, // 4444 before 565
        {kTexFormatRGBA4444, kTexFormatRGB565, kTexFormatRGBA32},
        {kTexFormatRGB565, kTexFormatRGB565, kTexFormatRGB24},
        {kTexFormatBGRA32, kTexFormatRGB565, kTexFormatBGRA32},
        {kTexFormatBGRA32, kTexFormatAlpha8, kTexFormatAlpha8}, // both have alpha: the first of either
        {kTexFormatAlpha8, kTexFormatRGBAFloat, kTexFormatAlpha8},
        {kTexFormatRGBAHalf, kTexFormatRHalf, 0},
        {kTexFormatRFloat, kTexFormatRGB9e5Float, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChooseResizeWorkingFormat(c.source, c.destination), c.working) << c.source << "->" << c.destination;
}

TEST(ImageBlit, ResizeConvertsAroundTheLibraryAndFlipsAfter)
{
    // ARGB4444 to RGB565 resizes in ARGB32: the same as converting, resizing with the library, converting.
    const std::vector<uint8_t> source = RandomBytes(9 * 7 * 2, 11);
    const ImageSpan sourceSpan(9, 7, 18, kTexFormatARGB4444, const_cast<uint8_t*>(source.data()));
    Image argb(9, 7, kTexFormatARGB32), resized(4, 3, kTexFormatARGB32), expected(4, 3, kTexFormatRGB565);
    BlitImage(argb, sourceSpan, kBlitCopy);
    ASSERT_TRUE(stbir_resize(argb.GetData(), 9, 7, 36, resized.GetData(), 4, 3, 16, STBIR_TYPE_UINT8, 4, 0,
                             STBIR_FLAG_ALPHA_PREMULTIPLIED, STBIR_EDGE_CLAMP, STBIR_EDGE_CLAMP, STBIR_FILTER_MITCHELL,
                             STBIR_FILTER_MITCHELL, STBIR_COLORSPACE_LINEAR, nullptr));
    BlitImage(expected, resized, kBlitCopy);

    Image destination(4, 3, kTexFormatRGB565);
    BlitImage(destination, sourceSpan, kBlitResize);
    EXPECT_EQ(Bytes(destination), Bytes(expected));

    Image flipped(4, 3, kTexFormatRGB565);
    BlitImageFlipped(flipped, sourceSpan, kBlitResize);
    FlipImageY(expected);
    EXPECT_EQ(Bytes(flipped), Bytes(expected));

    // Equal sizes only convert.
    Image same(9, 7, kTexFormatARGB32);
    BlitImage(same, sourceSpan, kBlitResize);
    EXPECT_EQ(Bytes(same), Bytes(argb));
}

TEST(ImageBlit, ResizeWithoutWorkingFormatIsSkippedAndLoggedOnce)
{
    CoreLogCapture log;
    Image source(4, 4, kTexFormatRHalf), destination(2, 2, kTexFormatRGHalf);
    std::memset(source.GetData(), 0x3C, 32);
    std::memset(destination.GetData(), 0x77, 16);
    BlitImage(destination, source, kBlitResize);
    BlitImage(destination, source, kBlitResize);
    EXPECT_EQ(log.Count("Filtered resize between texture formats 15 and 16"), 1u);
    EXPECT_EQ(Bytes(destination), std::vector<uint8_t>(16, 0x77));
}

TEST(ImageOperations, ConvertRowsAndImages)
{
    const uint8_t rgb[6] = {10, 20, 30, 40, 50, 60};
    uint8_t argb[8] = {};
    ConvertPixelRow(rgb, kTexFormatRGB24, argb, kTexFormatARGB32, 2);
    EXPECT_EQ((std::vector<uint8_t>(argb, argb + 8)), (std::vector<uint8_t>{255, 10, 20, 30, 255, 40, 50, 60}));
    uint8_t copy[6] = {};
    ConvertPixelRow(rgb, kTexFormatRGB24, copy, kTexFormatRGB24, 2);
    EXPECT_EQ(0, std::memcmp(copy, rgb, 6));

    // "Alpha 16 bit" takes its high byte; rows of the destination are its own row bytes apart.
    const uint16_t alpha16[4] = {0x12FF, 0xAB00, 0x0001, 0xFFFF};
    uint8_t rgba[2][12] = {};
    ConvertImageToRGBA32(alpha16, kTexFormatAlpha16, rgba, 2, 2, 12);
    EXPECT_EQ((std::vector<uint8_t>(rgba[0], rgba[0] + 8)),
              (std::vector<uint8_t>{0x12, 0x12, 0x12, 255, 0xAB, 0xAB, 0xAB, 255}));
    EXPECT_EQ((std::vector<uint8_t>(rgba[1], rgba[1] + 8)),
              (std::vector<uint8_t>{0, 0, 0, 255, 0xFF, 0xFF, 0xFF, 255}));
    uint8_t fromRgb[2][12] = {};
    ConvertImageToRGBA32(rgb, kTexFormatRGB24, fromRgb, 1, 2, 12);
    EXPECT_EQ((std::vector<uint8_t>(fromRgb[1], fromRgb[1] + 4)), (std::vector<uint8_t>{40, 50, 60, 255}));
}

TEST(ImageOperations, PremultiplyAndChannelEdits)
{
    uint8_t rgba[8] = {200, 100, 50, 128, 255, 255, 255, 0};
    PremultiplyAlpha(ImageSpan(2, 1, 8, kTexFormatRGBA32, rgba));
    EXPECT_EQ((std::vector<uint8_t>(rgba, rgba + 8)), (std::vector<uint8_t>{100, 50, 25, 128, 0, 0, 0, 0}));
    uint8_t argb[4] = {51, 255, 10, 0};
    PremultiplyAlpha(ImageSpan(1, 1, 4, kTexFormatARGB32, argb));
    EXPECT_EQ((std::vector<uint8_t>(argb, argb + 4)), (std::vector<uint8_t>{51, 51, 2, 0}));

    CoreLogCapture log;
    uint8_t rgb[3] = {9, 9, 9};
    PremultiplyAlpha(ImageSpan(1, 1, 3, kTexFormatRGB24, rgb));
    EXPECT_TRUE(log.Contains("Unsupported"));
    EXPECT_EQ(rgb[0], 9);

    // Words of BGRA32 (B, G, R, A in memory): alpha at bits 24-31, red at 16-23.
    uint8_t bgra[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    SetAlphaChannel(1, 2, bgra, 4, kTexFormatBGRA32, 200);
    EXPECT_EQ((std::vector<uint8_t>(bgra, bgra + 8)), (std::vector<uint8_t>{1, 2, 3, 200, 5, 6, 7, 200}));
    CopyRedToAlpha(2, 1, bgra, 8, kTexFormatBGRA32);
    EXPECT_EQ((std::vector<uint8_t>(bgra, bgra + 8)), (std::vector<uint8_t>{1, 2, 3, 3, 5, 6, 7, 7}));
    // s = factor x alpha; each colour becomes min(255, s x c / 510); alpha 255.
    uint8_t pixel[4] = {100, 200, 255, 128}; // RGBA32
    PremultiplyAndMakeOpaque(1, 1, pixel, 4, kTexFormatRGBA32, 3);
    EXPECT_EQ((std::vector<uint8_t>(pixel, pixel + 4)),
              (std::vector<uint8_t>{uint8_t(3 * 128 * 100 / 510), 150, 192, 255}));
}
} // namespace
