#include "Runtime/Graphics/Formats/TextureFormat.h"
#include "Runtime/Graphics/Image/Image.h"
#include "Runtime/Graphics/Image/ImageSizes.h"
#include "Tests/Support/CoreLogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
struct SizeCase
{
    int32_t width, height, format, bytes;
};

TEST(ImageSizes, SizeRuleCoversEveryFormatGroup)
{
    const SizeCase cases[] = {
        {0, 5, kTexFormatRGBA32, 0},
        {-1, 5, kTexFormatDXT1, 0},
        {5, 0, kTexFormatRGBA32, 0},
        {1, 1, kTexFormatDXT1, 8},
        {5, 5, kTexFormatDXT5, 64},
        {1, 1, kTexFormatPVRTC_RGB2, 32},
        {1, 1, kTexFormatPVRTC_RGB4, 32},
        {6, 6, kTexFormatETC_RGB4, 18},
        {6, 6, kTexFormatETC2_RGBA8, 36},
        {16, 16, kTexFormatDXT1Crunched, 0},
        {16, 16, kTexFormatDXT5Crunched, 0},
        // Whole blocks for BC and ASTC, bits per pixel over at least 4 x 4 for ETC and EAC.
        {7, 9, kTexFormatBC7, 16 * 2 * 3},
        {7, 9, kTexFormatBC4, 8 * 2 * 3},
        {11, 11, kTexFormatASTC_RGB_5x5, 16 * 9},
        {13, 1, kTexFormatASTC_RGBA_6x6, 16 * 3},
        {17, 9, kTexFormatASTC_RGB_8x8, 16 * 3 * 2},
        {21, 21, kTexFormatASTC_RGBA_10x10, 16 * 9},
        {25, 12, kTexFormatASTC_RGB_12x12, 16 * 3},
        {2, 2, kTexFormatEAC_R, 8},
        {2, 2, kTexFormatEAC_RG, 16},
        {20, 10, kTexFormatPVRTC_RGBA2, 50},
        {3, 3, kTexFormatYUV, 18},
        {3, 5, kTexFormatRGB24, 45},
        {2, 2, kTexFormatRGBAFloat, 64},
        {4, 4, kTexFormatARGB1555, 32},
        {4, 4, kTexFormatAlpha16, 32},
        {4, 4, 99, 0},
        // The rule wraps in 32 bits: 16384^2 RGBAFloat pixels are exactly 2^32 bytes.
        {16384, 16384, kTexFormatRGBAFloat, 0},
    };
    for (const SizeCase& c : cases)
        EXPECT_EQ(CalculateImageSize(c.width, c.height, c.format), c.bytes)
            << c.width << " x " << c.height << " format " << c.format;
}

TEST(ImageSizes, MipCountOffsetsAndChains)
{
    struct CountCase
    {
        int32_t w, h, d, count;
    };
    const CountCase counts[] = {{256, 1, 1, 9}, {257, 3, 1, 9}, {1, 1, 64, 7},  {0, 0, 0, 0},
                                {1, 1, 1, 1},   {5, 3, 1, 3},   {-1, 1, 1, 32}, {65536, 1, 1, 17}};
    for (const CountCase& c : counts)
        EXPECT_EQ(CalculateMipMapCount3D(c.w, c.h, c.d), c.count) << c.w << " " << c.h << " " << c.d;

    EXPECT_EQ(CalculateMipMapOffset(8, 4, kTexFormatRGBA32, 2), 8 * 4 * 4 + 4 * 2 * 4);
    EXPECT_EQ(CalculateMipMapOffset(8, 4, kTexFormatRGBA32, 0), 0);
    EXPECT_EQ(CalculateMipMapOffset(0, 4, kTexFormatRGBA32, 3), 0);
    EXPECT_EQ(CalculateMipChainSize(4, 4, kTexFormatDXT1), 24);
    EXPECT_EQ(CalculateMipChainSize(0, 4, kTexFormatDXT1), 0);
    EXPECT_EQ(CalculateMipChainSize(8, 2, kTexFormatRGB24), (16 + 4 + 2 + 1) * 3);
    EXPECT_EQ(CalculateMipMapSize(8, 2, kTexFormatRGB24, 2), 2 * 1 * 3);
    EXPECT_EQ(CalculateMipMapSize(8, 2, kTexFormatRGB24, 10), 3);
    // Shift amounts are taken modulo 32: level 32 is level 0 again.
    EXPECT_EQ(CalculateMipMapSize(8, 2, kTexFormatRGB24, 32), 48);
}

TEST(ImageSizes, CopyCompressedBlockRowsPadsOrLeavesTheRest)
{
    // 8 x 8 DXT5 source: 2 x 2 blocks of 16 bytes, copied into a 16 x 12 surface (4 x 3 blocks).
    std::vector<uint8_t> source(64);
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = uint8_t(i + 1);
    for (bool zero : {false, true})
    {
        std::vector<uint8_t> destination(4 * 3 * 16, 0xEE);
        ASSERT_TRUE(CopyCompressedBlockRows(kTexFormatDXT5, source.data(), 8, 8, destination.data(), 16, 12, zero));
        for (int32_t row = 0; row < 3; ++row)
            for (int32_t i = 0; i < 64; ++i)
            {
                const uint8_t got = destination[size_t(row * 64 + i)];
                const bool copied = row < 2 && i < 32;
                const uint8_t expected = copied ? source[size_t(row * 32 + i)] : (zero ? 0 : 0xEE);
                ASSERT_EQ(got, expected) << "row " << row << " byte " << i << " zero " << zero;
            }
    }
    // ASTC 5x5 and DXT1 block sizes come from the block table.
    EXPECT_EQ(CompressedBlockBytes(kTexFormatDXT1), 8);
    EXPECT_EQ(CompressedBlockBytes(kTexFormatASTC_RGB_4x4), 16);
    EXPECT_EQ(CompressedBlockEdge(kTexFormatASTC_RGBA_10x10), 10);
    EXPECT_EQ(CompressedBlockEdge(kTexFormatASTC_RGBA_4x4), 4);

    CoreLogCapture log;
    std::vector<uint8_t> narrow(16, 0xEE);
    EXPECT_FALSE(CopyCompressedBlockRows(kTexFormatDXT5, source.data(), 8, 8, narrow.data(), 4, 8, true));
    EXPECT_TRUE(log.Contains("narrower"));
    EXPECT_EQ(narrow, std::vector<uint8_t>(16, 0xEE));
}

TEST(ImageSizes, ExpandDXT1BlocksLeadsEachBlockWithOpaqueAlpha)
{
    // 5 x 5 pixels: 2 x 2 blocks, written into a destination 12 pixels (3 blocks) wide.
    std::vector<uint8_t> source(4 * 8);
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = uint8_t(0x10 + i);
    std::vector<uint8_t> destination(2 * 3 * 16, 0);
    ExpandDXT1BlocksToDXT5(source.data(), 5, 5, destination.data(), 12);
    for (int32_t by = 0; by < 2; ++by)
        for (int32_t bx = 0; bx < 3; ++bx)
        {
            const uint8_t* block = destination.data() + by * 48 + bx * 16;
            if (bx == 2)
            {
                EXPECT_EQ(std::vector<uint8_t>(block, block + 16), std::vector<uint8_t>(16, 0));
                continue;
            }
            EXPECT_EQ(std::vector<uint8_t>(block, block + 8), std::vector<uint8_t>(8, 0xFF));
            EXPECT_EQ(0, std::memcmp(block + 8, source.data() + (by * 2 + bx) * 8, 8)) << by << " " << bx;
        }
}

TEST(ImageSizes, PadEdgesReplicatesTheContentEdges)
{
    // 8 x 3 RGBA32, content 3 x 2: columns 3..7 copy column 2, row 2 copies row 1.
    uint32_t pixels[3][8] = {};
    for (uint32_t y = 0; y < 2; ++y)
        for (uint32_t x = 0; x < 3; ++x)
            pixels[y][x] = 0x01010101u * (10 * y + x + 1);
    const ImageSpan span(8, 3, 32, kTexFormatRGBA32, pixels);
    span.PadEdges(3, 2);
    for (uint32_t y = 0; y < 3; ++y)
        for (uint32_t x = 0; x < 8; ++x)
            EXPECT_EQ(pixels[y][x], 0x01010101u * (10 * std::min(y, 1u) + std::min(x, 2u) + 1)) << x << "," << y;

    CoreLogCapture log;
    uint32_t before[3][8];
    std::memcpy(before, pixels, sizeof(pixels));
    span.PadEdges(0, 2);
    span.PadEdges(3, 4);
    EXPECT_EQ(log.Count("Padding refused"), 2u);
    EXPECT_EQ(0, std::memcmp(before, pixels, sizeof(pixels)));
}
} // namespace
