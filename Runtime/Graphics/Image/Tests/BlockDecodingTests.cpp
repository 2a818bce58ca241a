#include "Runtime/Graphics/Formats/TextureFormat.h"
#include "Runtime/Graphics/Image/BC6HBC7Decoding.h"
#include "Runtime/Graphics/Image/BlockDecoding.h"
#include "Runtime/Graphics/Image/Tests/ImageTestSupport.h"
#include "Runtime/Math/HalfFloat.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
using Pixel = std::array<uint8_t, 4>;

// Decodes one 4 x 4 block into RGBA32 pixels.
std::vector<Pixel> DecodeOneBlock(int32_t format, const uint8_t* block, size_t blockBytes)
{
    std::vector<Pixel> pixels(16);
    EXPECT_TRUE(DecompressTextureBlocks(format, kTexFormatRGBA32, 4, 4, block, uint32_t(blockBytes), 4, pixels.data()));
    return pixels;
}

// A colour block whose 16 pixels all use the one index.
std::array<uint8_t, 8> ColorBlock(uint16_t c0, uint16_t c1, int index)
{
    const uint8_t row = uint8_t(index * 0x55);
    return {uint8_t(c0), uint8_t(c0 >> 8), uint8_t(c1), uint8_t(c1 >> 8), row, row, row, row};
}

// An interpolated channel block whose 16 pixels all use the one index.
std::array<uint8_t, 8> ChannelBlock(uint8_t e0, uint8_t e1, int index)
{
    std::array<uint8_t, 8> block = {e0, e1};
    uint64_t bits = 0;
    for (int pixel = 0; pixel < 16; ++pixel)
        bits |= uint64_t(index) << (3 * pixel);
    for (int i = 0; i < 6; ++i)
        block[2 + i] = uint8_t(bits >> (8 * i));
    return block;
}

TEST(BlockDecoding, ColorPaletteRules)
{
    struct Case
    {
        uint16_t c0, c1;
        int index;
        Pixel expected;
    };
    const Case cases[] = {
        {0xF800, 0x001F, 0, {255, 0, 0, 255}},
        {0xF800, 0x001F, 1, {0, 0, 255, 255}},
        {0xF800, 0x001F, 2, {170, 0, 85, 255}},
        {0xF800, 0x001F, 3, {85, 0, 170, 255}},
        {0x001F, 0xF800, 2, {127, 0, 127, 255}},
        {0x001F, 0xF800, 3, {0, 0, 0, 0}},
        {0x7BEF, 0x7BEF, 2, {123, 125, 123, 255}},
        {0x7BEF, 0x7BEF, 3, {0, 0, 0, 0}},
        // Bit replication of a mid value: r5 = 0x10 -> 0x84, g6 = 0x20 -> 0x82.
        {0x8400, 0x0000, 0, {132, 130, 0, 255}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << std::hex << c.c0 << " " << c.c1 << " index " << c.index);
        const auto block = ColorBlock(c.c0, c.c1, c.index);
        EXPECT_EQ(DecodeOneBlock(kTexFormatDXT1, block.data(), 8)[5], c.expected);

        // DXT3 and DXT5 colour halves follow the same rule; their alpha replaces the palette's.
        uint8_t dxt3[16];
        std::memset(dxt3, 0xFF, 8);
        std::memcpy(dxt3 + 8, block.data(), 8);
        const Pixel fromDxt3 = DecodeOneBlock(kTexFormatDXT3, dxt3, 16)[5];
        EXPECT_EQ(fromDxt3, (Pixel{c.expected[0], c.expected[1], c.expected[2], 255}));
    }
}

TEST(BlockDecoding, InterpolatedChannelTables)
{
    struct Case
    {
        uint8_t e0, e1;
        int index;
        uint8_t expected;
    };
    const Case cases[] = {
        {255, 0, 0, 255}, {255, 0, 1, 0},  {255, 0, 2, 219}, {255, 0, 7, 36},  {200, 100, 4, 157}, {90, 90, 6, 0},
        {90, 90, 7, 255}, {90, 90, 3, 90}, {0, 255, 2, 51},  {0, 255, 5, 204}, {10, 20, 6, 0},     {10, 20, 7, 255},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << int(c.e0) << " " << int(c.e1) << " index " << c.index);
        const auto channel = ChannelBlock(c.e0, c.e1, c.index);
        uint8_t dxt5[16] = {};
        std::memcpy(dxt5, channel.data(), 8);
        EXPECT_EQ(DecodeOneBlock(kTexFormatDXT5, dxt5, 16)[9][3], c.expected);
        EXPECT_EQ(DecodeOneBlock(kTexFormatBC4, channel.data(), 8)[9], (Pixel{c.expected, 0, 0, 0}));
        uint8_t bc5[16];
        std::memcpy(bc5, ChannelBlock(7, 7, 0).data(), 8);
        std::memcpy(bc5 + 8, channel.data(), 8);
        EXPECT_EQ(DecodeOneBlock(kTexFormatBC5, bc5, 16)[9], (Pixel{7, c.expected, 0, 0}));
    }
}

TEST(BlockDecoding, ExplicitAlphaAndIndexLayout)
{
    // DXT3: row 1 holds nibbles F, 1, 0, 8; colour indices of row 2 are 0, 1, 2, 3.
    uint8_t block[16] = {0x00, 0x00, 0x1F, 0x80};
    const auto colors = ColorBlock(0xF800, 0x001F, 0);
    std::memcpy(block + 8, colors.data(), 8);
    block[14] = 0xE4;
    const std::vector<Pixel> pixels = DecodeOneBlock(kTexFormatDXT3, block, 16);
    EXPECT_EQ(pixels[4][3], 255);
    EXPECT_EQ(pixels[5][3], 17);
    EXPECT_EQ(pixels[6][3], 0);
    EXPECT_EQ(pixels[7][3], 136);
    EXPECT_EQ(pixels[0][3], 0);
    EXPECT_EQ(pixels[8], (Pixel{255, 0, 0, 0}));
    EXPECT_EQ(pixels[9], (Pixel{0, 0, 255, 0}));
    EXPECT_EQ(pixels[10], (Pixel{170, 0, 85, 0}));
    EXPECT_EQ(pixels[11], (Pixel{85, 0, 170, 0}));

    // Interpolated indices run across the byte boundary of the 48-bit field: pixel 5 uses bits 15 to 17.
    uint8_t bc4[8] = {255, 0};
    const uint64_t bits = uint64_t(2) << 15;
    for (int i = 0; i < 6; ++i)
        bc4[2 + i] = uint8_t(bits >> (8 * i));
    const std::vector<Pixel> values = DecodeOneBlock(kTexFormatBC4, bc4, 8);
    for (int pixel = 0; pixel < 16; ++pixel)
        EXPECT_EQ(values[pixel][0], pixel == 5 ? 219 : 255) << pixel;
}

TEST(BlockDecoding, SizesPitchAndRefusals)
{
    const std::vector<uint8_t> source = RandomBytes(64, 5);
    std::vector<uint8_t> destination(16 * 16 * 4, 0xCD);
    const std::vector<uint8_t> untouched = destination;

    EXPECT_TRUE(
        DecompressTextureBlocks(kTexFormatDXT1, kTexFormatRGBA32, 0, 4, source.data(), 64, 16, destination.data()));
    EXPECT_TRUE(
        DecompressTextureBlocks(kTexFormatBC7, kTexFormatRGBA32, 4, 0, source.data(), 64, 16, destination.data()));
    EXPECT_EQ(destination, untouched);

    for (int32_t format : {kTexFormatETC_RGB4, kTexFormatDXT1Crunched, kTexFormatASTC_RGB_4x4, kTexFormatRGBA32})
        EXPECT_FALSE(DecompressTextureBlocks(format, kTexFormatRGBA32, 4, 4, source.data(), 64, 16, destination.data()))
            << format;
    // A source shorter than the level, a pitch narrower than the decoded rows, a negative size.
    EXPECT_FALSE(
        DecompressTextureBlocks(kTexFormatDXT1, kTexFormatRGBA32, 5, 5, source.data(), 31, 16, destination.data()));
    EXPECT_FALSE(
        DecompressTextureBlocks(kTexFormatDXT5, kTexFormatRGBA32, 5, 5, source.data(), 64, 7, destination.data()));
    EXPECT_FALSE(
        DecompressTextureBlocks(kTexFormatDXT1, kTexFormatRGBA32, -4, 4, source.data(), 64, 16, destination.data()));
    EXPECT_EQ(destination, untouched);

    // 5 x 5 DXT1 is 2 x 2 blocks: exactly 8 rows of 8 pixels are written, at a pitch of 16.
    ASSERT_TRUE(
        DecompressTextureBlocks(kTexFormatDXT1, kTexFormatRGBA32, 5, 5, source.data(), 32, 16, destination.data()));
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
        {
            const uint8_t* pixel = &destination[(y * 16 + x) * 4];
            const bool written = std::memcmp(pixel, &untouched[(y * 16 + x) * 4], 4) != 0;
            EXPECT_EQ(written, x < 8 && y < 8) << x << "," << y;
        }
    // Block (1, 1) is the fourth block: its pixels equal those of that block decoded alone.
    const std::vector<Pixel> alone = DecodeOneBlock(kTexFormatDXT1, source.data() + 24, 8);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(0, std::memcmp(&destination[((4 + y) * 16 + 4 + x) * 4], alone[y * 4 + x].data(), 4));
}

TEST(BlockDecoding, BC7SpecialBlocksAndOutputFormat)
{
    const uint8_t zero[16] = {};
    for (const Pixel& pixel : DecodeOneBlock(kTexFormatBC7, zero, 16))
        EXPECT_EQ(pixel, (Pixel{0, 0, 0, 0}));

    // Mode 6: seven bits per endpoint channel plus a p-bit; 127 with p-bit 1 is 255.
    BlockBitWriter mode6;
    mode6.Put(1u << 6, 7);
    for (int i = 0; i < 8; ++i)
        mode6.Put(127, 7);
    mode6.Put(1, 1).Put(1, 1).Put(0x5A5A, 16);
    for (const Pixel& pixel : DecodeOneBlock(kTexFormatBC7, mode6.Data(), 16))
        EXPECT_EQ(pixel, (Pixel{255, 255, 255, 255}));

    // Asked for RGBAFloat, BC7 still writes four-byte pixels.
    std::vector<uint8_t> out(4 * 4 * 16, 0xCD);
    ASSERT_TRUE(DecompressTextureBlocks(kTexFormatBC7, kTexFormatRGBAFloat, 4, 4, mode6.Data(), 16, 4, out.data()));
    for (size_t i = 0; i < out.size(); ++i)
        EXPECT_EQ(out[i], i < 64 ? 255 : 0xCD) << i;
}

TEST(BlockDecoding, BC6HReservedModesAndHdrValues)
{
    struct Output
    {
        int32_t format;
        int pixelBytes;
    };
    for (uint8_t reserved : {0x13, 0x17, 0x1B, 0x1F})
    {
        uint8_t block[16];
        std::memset(block, 0xA7, 16);
        block[0] = uint8_t(0xE0 | reserved);
        uint8_t rgba[64];
        float floats[64];
        uint16_t halves[64];
        ASSERT_TRUE(DecompressTextureBlocks(kTexFormatBC6H, kTexFormatRGBA32, 4, 4, block, 16, 4, rgba));
        ASSERT_TRUE(DecompressTextureBlocks(kTexFormatBC6H, kTexFormatRGBAFloat, 4, 4, block, 16, 4, floats));
        ASSERT_TRUE(DecompressTextureBlocks(kTexFormatBC6H, kTexFormatRGBAHalf, 4, 4, block, 16, 4, halves));
        for (int i = 0; i < 64; ++i)
        {
            const bool alpha = i % 4 == 3;
            EXPECT_EQ(rgba[i], alpha ? 255 : 0);
            EXPECT_EQ(floats[i], alpha ? 1.0f : 0.0f);
            EXPECT_EQ(halves[i], alpha ? 0x3C00 : 0);
        }
    }

    // Mode 0x03 (one region, ten bits, no transform) with every endpoint channel at 528: a value of
    // about 2.0, above what RGBA32 holds.
    BlockBitWriter bright;
    bright.Put(0x03, 5);
    for (int i = 0; i < 6; ++i)
        bright.Put(528, 10);
    float colors[64];
    DecodeBC6HBlock(colors, bright.Data());
    const float expected = HalfToFloat(0x3FFF); // 528 unquantised to 33824, scaled by 31/64
    EXPECT_FLOAT_EQ(expected, 1.9990234f);
    uint8_t rgba[64];
    float floats[64];
    uint16_t halves[64];
    ASSERT_TRUE(DecompressTextureBlocks(kTexFormatBC6H, kTexFormatRGBA32, 4, 4, bright.Data(), 16, 4, rgba));
    ASSERT_TRUE(DecompressTextureBlocks(kTexFormatBC6H, kTexFormatRGBAFloat, 4, 4, bright.Data(), 16, 4, floats));
    ASSERT_TRUE(DecompressTextureBlocks(kTexFormatBC6H, kTexFormatRGBAHalf, 4, 4, bright.Data(), 16, 4, halves));
    for (int i = 0; i < 64; ++i)
    {
        const bool alpha = i % 4 == 3;
        EXPECT_EQ(colors[i], alpha ? 1.0f : expected);
        EXPECT_EQ(rgba[i], 255);
        EXPECT_EQ(floats[i], colors[i]);
        EXPECT_EQ(halves[i], FloatToHalf(colors[i]));
    }
}

TEST(BlockDecoding, FloatColorToRGBA32ClampsAndTruncates)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float cases[][4] = {{-1.0f, nan, 1.0f, 7.5f}, {0.5f, 1.0f / 255.0f, 254.0f / 255.0f, 0.0039f}};
    const Pixel expected[] = {{0, 0, 255, 255}, {127, 1, 254, 0}};
    for (int i = 0; i < 2; ++i)
    {
        Pixel out;
        FloatColorToRGBA32(out.data(), cases[i]);
        EXPECT_EQ(out, expected[i]) << i;
    }
}
} // namespace
