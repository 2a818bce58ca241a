#include "Runtime/Graphics/Formats/TextureFormat.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
struct FormatRow
{
    int32_t id;
    const char* display;
    int32_t bytes;
    int32_t block;
    int32_t multiple;
    bool alpha;
    const char* compression;
    int32_t graphics;
    int32_t graphicsSRGB;
};

// Every row of the format table, as published for the format vocabulary.
const FormatRow kFormatRows[] = {
    {1, "Alpha 8", 1, 1, 1, true, "Uncompressed", 61, 0},
    {2, "ARGB 16 bit", 2, 1, 1, true, "Uncompressed", 75, 0},
    {3, "RGB 24 bit", 3, 1, 1, false, "Uncompressed", 7, 3},
    {4, "RGBA 32 bit", 4, 1, 1, true, "Uncompressed", 8, 4},
    {5, "ARGB 32 bit", 4, 1, 1, true, "Uncompressed", 81, 80},
    {6, "ARGB float", 16, 1, 1, true, "Uncompressed", 82, 0},
    {7, "RGB 16 bit", 2, 1, 1, false, "Uncompressed", 53, 0},
    {8, "BGR 24 bit", 3, 1, 1, false, "Uncompressed", 65, 63},
    {9, "Alpha 16 bit", 2, 1, 1, true, "Uncompressed", 62, 0},
    {10, "RGB Compressed DXT1", 0, 4, 4, false, "DXT1", 90, 89},
    {11, "RGBA Compressed DXT3", 0, 4, 4, true, "DXT3", 92, 91},
    {12, "RGBA Compressed DXT5", 0, 4, 4, true, "DXT5", 94, 93},
    {13, "RGBA 16 bit", 2, 1, 1, true, "Uncompressed", 55, 0},
    {14, "BGRA 32 bit", 4, 1, 1, true, "Uncompressed", 66, 64},
    {15, "R Half", 2, 1, 1, false, "Uncompressed", 45, 0},
    {16, "RG Half", 4, 1, 1, false, "Uncompressed", 46, 0},
    {17, "RGBA Half", 8, 1, 1, true, "Uncompressed", 48, 0},
    {18, "R Float", 4, 1, 1, false, "Uncompressed", 49, 0},
    {19, "RG Float", 8, 1, 1, false, "Uncompressed", 50, 0},
    {20, "RGBA Float", 16, 1, 1, true, "Uncompressed", 52, 0},
    {21, "Unsupported", 2, 1, 1, false, "Uncompressed", 136, 0},
    {22, "Unsupported", 4, 1, 1, false, "Uncompressed", 59, 0},
    {23, "Unsupported", 12, 1, 1, false, "Uncompressed", 51, 0},
    {24, "RGB HDR Compressed BC6H", 0, 4, 4, false, "BC6H", 99, 0},
    {25, "RGB(A) Compressed BC7", 0, 4, 4, true, "BC7", 102, 101},
    {26, "R Compressed BC4", 0, 4, 4, false, "BC4", 95, 0},
    {27, "RG Compressed BC5", 0, 4, 4, false, "BC5", 97, 0},
    {28, "RGB Crunched DXT1", 0, 4, 1, false, "Crunch", 90, 89},
    {29, "RGBA Crunched DXT5", 0, 4, 1, true, "Crunch", 94, 93},
    {30, "RGB Compressed PVRTC 2 bits", 0, 1, 16, false, "PVRTC", 104, 103},
    {31, "RGBA Compressed PVRTC 2 bits", 0, 1, 16, true, "PVRTC", 108, 107},
    {32, "RGB Compressed PVRTC 4 bits", 0, 1, 8, false, "PVRTC", 106, 105},
    {33, "RGBA Compressed PVRTC 4 bits", 0, 1, 8, true, "PVRTC", 110, 109},
    {34, "RGB Compressed ETC 4 bits", 0, 4, 4, false, "ETC1", 113, 114},
    {35, "RGB Compressed ATC 4 bits", 0, 4, 4, false, "ATC", 111, 0},
    {36, "RGBA Compressed ATC 8 bits", 0, 4, 4, true, "ATC", 112, 0},
    {41, "11-bit R Compressed EAC 4 bit", 0, 4, 4, false, "EAC", 120, 0},
    {42, "11-bit signed R Compressed EAC 4 bit", 0, 4, 4, false, "EAC", 121, 0},
    {43, "11-bit RG Compressed EAC 8 bit", 0, 4, 4, false, "EAC", 122, 0},
    {44, "11-bit signed RG Compressed EAC 8 bit", 0, 4, 4, false, "EAC", 123, 0},
    {45, "RGB Compressed ETC2 4 bits", 0, 4, 4, false, "ETC2", 115, 114},
    {46, "RGB + 1-bit Alpha Compressed ETC2 4 bits", 0, 4, 4, true, "ETC2", 117, 116},
    {47, "RGBA Compressed ETC2 8 bits", 0, 4, 4, true, "ETC2", 119, 118},
    {48, "RGB Compressed ASTC 4x4 block", 0, 1, 1, false, "ASTC", 125, 124},
    {49, "RGB Compressed ASTC 5x5 block", 0, 1, 1, false, "ASTC", 127, 126},
    {50, "RGB Compressed ASTC 6x6 block", 0, 1, 1, false, "ASTC", 129, 128},
    {51, "RGB Compressed ASTC 8x8 block", 0, 1, 1, false, "ASTC", 131, 130},
    {52, "RGB Compressed ASTC 10x10 block", 0, 1, 1, false, "ASTC", 133, 132},
    {53, "RGB Compressed ASTC 12x12 block", 0, 1, 1, false, "ASTC", 135, 134},
    {54, "RGBA Compressed ASTC 4x4 block", 0, 1, 1, true, "ASTC", 125, 124},
    {55, "RGBA Compressed ASTC 5x5 block", 0, 1, 1, true, "ASTC", 127, 126},
    {56, "RGBA Compressed ASTC 6x6 block", 0, 1, 1, true, "ASTC", 129, 128},
    {57, "RGBA Compressed ASTC 8x8 block", 0, 1, 1, true, "ASTC", 131, 130},
    {58, "RGBA Compressed ASTC 10x10 block", 0, 1, 1, true, "ASTC", 133, 132},
    {59, "RGBA Compressed ASTC 12x12 block", 0, 1, 1, true, "ASTC", 135, 134},
    {60, "RGB Compressed ETC 4 bits (3DS)", 0, 1, 8, false, "ETC1 (3DS)", 113, 0},
    {61, "RGBA Compressed ETC 8 bits (3DS)", 0, 1, 8, true, "ETC1 (3DS)", 119, 0},
    {62, "Unsupported", 2, 1, 1, false, "Uncompressed", 6, 2},
    {63, "Unsupported", 1, 1, 1, false, "Uncompressed", 5, 1},
    {1000, "Unsupported", 4, 1, 1, false, "Uncompressed", 0, 0},
    {1001, "Unsupported", 1, 1, 1, false, "Uncompressed", 0, 0},
    {1002, "Unsupported", 2, 1, 1, false, "Uncompressed", 0, 0},
};

// Ids outside every table: each accessor gives the neutral answer.
const int32_t kOutsideIds[] = {-1000, -1, 0, 37, 40, 64, 999, 1003, 0x7FFFFFFF};
} // namespace

TEST(TextureFormat, EveryRowOfTheFormatTable)
{
    for (const FormatRow& row : kFormatRows)
    {
        SCOPED_TRACE(row.id);
        EXPECT_STREQ(GetTextureFormatString(row.id), row.display);
        EXPECT_EQ(TextureFormatBytesPerPixel(row.id), row.bytes);
        EXPECT_EQ(GetTextureFormatBlockSize(row.id), row.block);
        EXPECT_EQ(TextureFormatDecodeBlockSize(row.id), row.block);
        EXPECT_EQ(TextureFormatSizeMultiple(row.id), row.multiple);
        EXPECT_EQ(TextureFormatHasAlpha(row.id), row.alpha);
        EXPECT_STREQ(GetCompressionTypeName(row.id), row.compression);
        EXPECT_EQ(GetGraphicsFormat(row.id, 0), row.graphics);
        EXPECT_EQ(GetGraphicsFormat(row.id, 1), row.graphicsSRGB != 0 ? row.graphicsSRGB : row.graphics);
        EXPECT_EQ(TextureFormatImagePadding(row.id), 16);
    }
    EXPECT_EQ(TextureImagePadding(), 16);
}

TEST(TextureFormat, ValuesOutsideTheTablesGetTheNeutralAnswer)
{
    for (int32_t id : kOutsideIds)
    {
        SCOPED_TRACE(id);
        EXPECT_EQ(TextureFormatBytesPerPixel(id), 0);
        EXPECT_EQ(TextureFormatRowBytes(10, id), 0);
        EXPECT_EQ(GetGraphicsFormat(id, 0), 0);
        EXPECT_EQ(GetGraphicsFormat(id, 1), 0);
        EXPECT_STREQ(GetTextureFormatString(id), "Unsupported");
        EXPECT_STREQ(GetCompressionTypeName(id), "Uncompressed");
        EXPECT_FALSE(IsValidTextureFormat(id));
        EXPECT_FALSE(TextureFormatHasAlpha(id));
        EXPECT_EQ(&GetBlitterPixelFormat(id), &GetBlitterPixelFormat(kTexFormatRGBA32));
    }
}

TEST(TextureFormat, SizesOfRowsAndTheCpuOnlyFormats)
{
    EXPECT_EQ(TextureFormatRowBytes(10, kTexFormatDXT5), 0);
    EXPECT_EQ(TextureFormatRowBytes(10, kTexFormatRGB24), 30);
    EXPECT_EQ(TextureFormatBytesPerPixel(kTexFormatRGBFloat), 12);
    EXPECT_EQ(TextureFormatBytesPerPixel(kTexFormatABGR32), 4);
    EXPECT_EQ(TextureFormatBytesPerPixel(kTexFormatGray8), 1);
    EXPECT_EQ(TextureFormatBytesPerPixel(kTexFormatL8), 1);
    EXPECT_EQ(TextureFormatBytesPerPixel(kTexFormatARGB1555), 2);
    for (int32_t id = 0; id < 64; ++id)
    {
        if (IsCompressedTextureFormat(id) || id == 60 || id == 61)
        {
            EXPECT_EQ(TextureFormatBytesPerPixel(id), 0) << id;
        }
    }
}

TEST(TextureFormat, ThePredicateTable)
{
    struct Predicate
    {
        const char* name;
        bool (*test)(int32_t);
        std::vector<int32_t> trueFor;
    };
    auto range = [](std::vector<int32_t> ids, int32_t first, int32_t last)
    {
        for (int32_t id = first; id <= last; ++id)
            ids.push_back(id);
        return ids;
    };
    const Predicate predicates[] = {
        {"valid", IsValidTextureFormat, range(range({}, 1, 36), 41, 63)},
        {"half", IsHalfTextureFormat, {15, 16, 17}},
        {"float", IsFloatTextureFormat, {6, 18, 19, 20, 23}},
        {"hdr", IsHDRTextureFormat, {6, 15, 16, 17, 18, 19, 20, 22, 23, 24}},
        {"alpha", TextureFormatHasAlpha,
         range({1, 2, 4, 5, 6, 9, 11, 12, 13, 14, 17, 20, 25, 29, 31, 33, 36, 46, 47, 61}, 54, 59)},
        {"compressed", IsCompressedTextureFormat, range(range(range({}, 10, 12), 24, 36), 41, 59)},
    };
    std::vector<int32_t> probe = range({-1, 1000, 1001, 1002, 1003}, 0, 64);
    for (const Predicate& predicate : predicates)
        for (int32_t id : probe)
        {
            const bool expected =
                std::find(predicate.trueFor.begin(), predicate.trueFor.end(), id) != predicate.trueFor.end();
            EXPECT_EQ(predicate.test(id), expected) << predicate.name << " " << id;
        }
}

TEST(TextureFormat, NamesOfFormatsOutsideTheirRanges)
{
    for (int32_t id : {0, 21, 37, 62, 1000})
        EXPECT_STREQ(GetTextureFormatString(id), "Unsupported") << id;
    EXPECT_STREQ(GetTextureFormatString(kTexFormatBC7), "RGB(A) Compressed BC7");
    for (int32_t id : {9, 37, 38, 39, 40, 62})
        EXPECT_STREQ(GetCompressionTypeName(id), "Uncompressed") << id;
    for (int32_t id = 48; id <= 59; ++id)
        EXPECT_STREQ(GetCompressionTypeName(id), "ASTC") << id;
}

TEST(TextureFormat, ReadPixelsTargetsDependOnTheRenderer)
{
    const int32_t renderers[] = {4, 8, 11, 16, 17, 18, 21};
    for (int32_t renderer : renderers)
    {
        for (int32_t format : {3, 4, 5, 6, 17, 20})
            EXPECT_TRUE(IsReadPixelsTargetFormat(format, renderer)) << format << " on " << renderer;
        for (int32_t format : {0, 2, 7, 9, 12, 14, 18, 1000})
            EXPECT_FALSE(IsReadPixelsTargetFormat(format, renderer)) << format << " on " << renderer;
        EXPECT_EQ(IsReadPixelsTargetFormat(kTexFormatAlpha8, renderer),
                  renderer == 8 || renderer == 11 || renderer == 16)
            << renderer;
    }
}

TEST(TextureFormat, EveryBlitterLayout)
{
    struct Channel
    {
        int32_t count, shift;
    };
    struct LayoutRow
    {
        int32_t format;
        int32_t bytes;
        char kind; // 'i' integer, 'f' float, 'h' half
        Channel a, r, g, b;
    };
    const Channel no = {0, 0};
    const LayoutRow rows[] = {
        {1, 1, 'i', {8, 0}, no, no, no},
        {2, 2, 'i', {4, 12}, {4, 8}, {4, 4}, {4, 0}},
        {3, 3, 'i', no, {8, 0}, {8, 8}, {8, 16}},
        {4, 4, 'i', {8, 24}, {8, 0}, {8, 8}, {8, 16}},
        {5, 4, 'i', {8, 0}, {8, 8}, {8, 16}, {8, 24}},
        {6, 16, 'f', {1, 0}, {1, 1}, {1, 2}, {1, 3}},
        {7, 2, 'i', no, {5, 11}, {6, 5}, {5, 0}},
        {8, 3, 'i', no, {8, 16}, {8, 8}, {8, 0}},
        {13, 2, 'i', {4, 0}, {4, 12}, {4, 8}, {4, 4}},
        {14, 4, 'i', {8, 24}, {8, 16}, {8, 8}, {8, 0}},
        {15, 2, 'h', no, {1, 0}, no, no},
        {16, 4, 'h', no, {1, 0}, {1, 1}, no},
        {17, 8, 'h', {1, 3}, {1, 0}, {1, 1}, {1, 2}},
        {18, 4, 'f', no, {1, 0}, no, no},
        {19, 8, 'f', no, {1, 0}, {1, 1}, no},
        {20, 16, 'f', {1, 3}, {1, 0}, {1, 1}, {1, 2}},
        {21, 2, 'i', no, {8, 8}, {8, 0}, no},
        {23, 12, 'f', no, {1, 0}, {1, 1}, {1, 2}},
        {62, 2, 'i', no, {8, 8}, {8, 0}, no},
        {63, 1, 'i', no, {8, 0}, no, no},
        {1000, 4, 'i', {8, 0}, {8, 24}, {8, 16}, {8, 8}},
        {1002, 2, 'i', {1, 15}, {5, 10}, {5, 5}, {5, 0}},
    };
    auto expectChannel = [](const TextureFormatChannel& got, Channel want, char kind, const char* which)
    {
        EXPECT_EQ(got.count, want.count) << which;
        EXPECT_EQ(got.shift, want.shift) << which;
        const uint32_t mask = want.count == 0 ? 0u
                              : kind == 'i'   ? ((1u << want.count) - 1u) << want.shift
                                              : 1u << want.shift;
        EXPECT_EQ(static_cast<uint32_t>(got.mask), mask) << which;
    };
    for (const LayoutRow& row : rows)
    {
        SCOPED_TRACE(row.format);
        const TextureFormatLayout& layout = GetBlitterPixelFormat(row.format);
        EXPECT_EQ(layout.pixelSize, row.bytes);
        EXPECT_EQ(layout.isInteger, row.kind == 'i' ? 1 : 0);
        EXPECT_EQ(layout.isFloat, row.kind == 'f' ? 1 : 0);
        EXPECT_EQ(layout.isHalf, row.kind == 'h' ? 1 : 0);
        expectChannel(layout.luminance, no, row.kind, "L");
        expectChannel(layout.a, row.a, row.kind, "A");
        expectChannel(layout.r, row.r, row.kind, "R");
        expectChannel(layout.g, row.g, row.kind, "G");
        expectChannel(layout.b, row.b, row.kind, "B");
    }
    // Formats without a layout of their own read as RGBA32.
    for (int32_t id : {9, 10, 22, 24, 25, 48, 61, 1001})
        EXPECT_EQ(GetTextureFormatLayout(id), GetTextureFormatLayout(kTexFormatRGBA32)) << id;
    const TextureFormatLayout* argb4444 = GetTextureFormatLayout(kTexFormatARGB4444);
    EXPECT_EQ(argb4444->a.mask, 0xF000);
    EXPECT_EQ(argb4444->r.mask, 0x0F00);
    EXPECT_EQ(argb4444->g.mask, 0x00F0);
    EXPECT_EQ(argb4444->b.mask, 0x000F);
    EXPECT_EQ(GetTextureFormatLayout(kTexFormatRGBA32)->a.mask, static_cast<int32_t>(0xFF000000u));
}

TEST(TextureFormat, RenderTexturePredicatesDimensionsAndColorSpaces)
{
    for (int32_t format = -1; format <= 27; ++format)
    {
        EXPECT_EQ(IsDepthRenderTextureFormat(format), format == 1 || format == 3) << format;
        EXPECT_EQ(IsHalfRenderTextureFormat(format), format == 2 || format == 13 || format == 15) << format;
        EXPECT_EQ(IsFloatRenderTextureFormat(format), format == 11 || format == 12 || format == 14) << format;
        const bool halfOrFloat = format == 2 || (format >= 11 && format <= 15) || format == 22;
        EXPECT_EQ(IsHalfOrFloatRenderTextureFormat(format), halfOrFloat) << format;
    }
    const char* dimensions[] = {"NONE", "any", "2D", "3D", "cubemap", "texarray", "cubearray"};
    for (int32_t i = 0; i < 7; ++i)
        EXPECT_STREQ(GetTextureDimensionString(i), dimensions[i]);
    EXPECT_STREQ(GetTextureDimensionString(7), "Unsupported");
    EXPECT_STREQ(GetTextureColorSpaceString(0), "Linear");
    EXPECT_STREQ(GetTextureColorSpaceString(1), "sRGB");
    EXPECT_STREQ(GetTextureColorSpaceString(2), "Unsupported");
    EXPECT_STREQ(GetTextureColorSpaceString(-1), "Unsupported");
}
