#include "Runtime/Graphics/Formats/TextureFormat.h"
#include "Runtime/Graphics/Image/BlockDecoding.h"
#include "Runtime/Graphics/Image/DXTCompression.h"
#include "Runtime/Graphics/Image/Tests/ImageTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
// Records the 16 pixels of every block and writes the block's number into its output.
class RecordingEncoder : public IDXTBlockEncoder
{
public:
    RecordingEncoder() { InstallDXTBlockEncoder(this); }
    ~RecordingEncoder() override { InstallDXTBlockEncoder(nullptr); }
    void EncodeBlock(uint8_t* destination, const uint8_t* pixels, bool alpha, int32_t mode) override
    {
        std::array<uint8_t, 64> block;
        std::memcpy(block.data(), pixels, 64);
        blocks.push_back(block);
        modes.push_back(mode);
        std::memset(destination, int(blocks.size()), alpha ? 16 : 8);
    }
    std::vector<std::array<uint8_t, 64>> blocks;
    std::vector<int32_t> modes;
};

// Pixel (x, y) holds (x, y, 7, 255), so every recorded pixel names its source.
std::vector<uint8_t> CoordinateImage(int32_t width, int32_t height)
{
    std::vector<uint8_t> pixels(size_t(width) * height * 4);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
        {
            uint8_t* p = &pixels[(size_t(y) * width + x) * 4];
            p[0] = uint8_t(x), p[1] = uint8_t(y), p[2] = 7, p[3] = 255;
        }
    return pixels;
}

// The source column and row of each of the 16 pixels of a recorded block.
void ExpectBlockSources(const std::array<uint8_t, 64>& block, const int columns[4], const int rows[4])
{
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
        {
            EXPECT_EQ(block[(y * 4 + x) * 4 + 0], columns[x]) << x << "," << y;
            EXPECT_EQ(block[(y * 4 + x) * 4 + 1], rows[y]) << x << "," << y;
        }
}

TEST(DXTCompression, EmptyImagesWriteNothing)
{
    RecordingEncoder encoder;
    const std::vector<uint8_t> source = CoordinateImage(4, 4);
    std::vector<uint8_t> destination(64, 0xEE);
    CompressImageToDXT(4, 0, source.data(), destination.data(), true, false);
    CompressImageToDXT(0, 4, source.data(), destination.data(), true, false);
    CompressImageToDXT(-3, -1, source.data(), destination.data(), false, false);
    EXPECT_TRUE(encoder.blocks.empty());
    EXPECT_EQ(destination, std::vector<uint8_t>(64, 0xEE));
}

TEST(DXTCompression, EdgeBlocksRepeatTheirPixels)
{
    struct Case
    {
        int32_t size;
        bool alpha;
        std::vector<std::array<int, 8>> blocks; // per block: the four source columns, then the four rows
    };
    const Case cases[] = {
        {1, false, {{0, 0, 0, 0, 0, 0, 0, 0}}},
        {2, true, {{0, 1, 0, 1, 0, 1, 0, 1}}},
        {3, false, {{0, 1, 2, 1, 0, 1, 2, 0}}},
        {6,
         false,
         {{0, 1, 2, 3, 0, 1, 2, 3}, {4, 5, 4, 5, 0, 1, 2, 3}, {0, 1, 2, 3, 4, 5, 4, 5}, {4, 5, 4, 5, 4, 5, 4, 5}}},
        {6,
         true,
         {{0, 1, 2, 3, 0, 1, 2, 3}, {4, 5, 4, 5, 0, 1, 2, 3}, {0, 1, 2, 3, 4, 5, 4, 5}, {4, 5, 4, 5, 4, 5, 4, 5}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.size << (c.alpha ? " DXT5" : " DXT1"));
        RecordingEncoder encoder;
        const std::vector<uint8_t> source = CoordinateImage(c.size, c.size);
        const size_t bytes = c.blocks.size() * (c.alpha ? 16 : 8);
        std::vector<uint8_t> destination(bytes + 16, 0xEE);
        CompressImageToDXT(c.size, c.size, source.data(), destination.data(), c.alpha, true);
        ASSERT_EQ(encoder.blocks.size(), c.blocks.size());
        for (size_t b = 0; b < c.blocks.size(); ++b)
        {
            ExpectBlockSources(encoder.blocks[b], c.blocks[b].data(), c.blocks[b].data() + 4);
            EXPECT_EQ(encoder.modes[b], 1); // the encoder's dither mode
            EXPECT_EQ(destination[(b + 1) * (c.alpha ? 16 : 8) - 1], b + 1);
        }
        EXPECT_EQ(destination[bytes], 0xEE);
    }
}

TEST(DXTCompression, EncodedBlocksDecodeCloseToTheSource)
{
    // A 64 x 64 gradient with an alpha ramp, and an image of solid blocks.
    std::vector<uint8_t> gradient(64 * 64 * 4);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
        {
            uint8_t* p = &gradient[(y * 64 + x) * 4];
            p[0] = uint8_t(x * 4), p[1] = uint8_t(y * 4), p[2] = uint8_t(255 - x * 2 - y * 2), p[3] = uint8_t(x * 4);
        }
    const std::vector<uint8_t> palette = RandomBytes(16 * 16 * 4, 3);
    std::vector<uint8_t> solid(64 * 64 * 4);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            std::memcpy(&solid[(y * 64 + x) * 4], &palette[((y / 4) * 16 + x / 4) * 4], 4);

    for (bool alpha : {false, true})
    {
        SCOPED_TRACE(alpha ? "DXT5" : "DXT1");
        const int32_t format = alpha ? kTexFormatDXT5 : kTexFormatDXT1;
        std::vector<uint8_t> blocks(16 * 16 * (alpha ? 16 : 8));
        std::vector<uint8_t> decoded(64 * 64 * 4);

        CompressImageToDXT(64, 64, gradient.data(), blocks.data(), alpha, false);
        std::vector<uint8_t> dithered(blocks.size());
        CompressImageToDXT(64, 64, gradient.data(), dithered.data(), alpha, true);
        EXPECT_EQ(dithered, blocks); // this stb_dxt ignores the dither mode
        ASSERT_TRUE(DecompressTextureBlocks(format, kTexFormatRGBA32, 64, 64, blocks.data(), uint32_t(blocks.size()),
                                            64, decoded.data()));
        double error[4] = {};
        for (size_t i = 0; i < decoded.size(); ++i)
            error[i % 4] += std::abs(int(decoded[i]) - int(gradient[i]));
        for (int c = 0; c < (alpha ? 4 : 3); ++c)
            EXPECT_LT(error[c] / (64 * 64), 8.0) << "channel " << c;

        CompressImageToDXT(64, 64, solid.data(), blocks.data(), alpha, false);
        ASSERT_TRUE(DecompressTextureBlocks(format, kTexFormatRGBA32, 64, 64, blocks.data(), uint32_t(blocks.size()),
                                            64, decoded.data()));
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
            {
                const uint8_t* got = &decoded[(y * 64 + x) * 4];
                const uint8_t* want = &palette[((y / 4) * 16 + x / 4) * 4];
                // One colour per block, within the 5-6-5 quantisation.
                EXPECT_EQ(0, std::memcmp(got, &decoded[((y & ~3) * 64 + (x & ~3)) * 4], 4));
                for (int c = 0; c < 3; ++c)
                    EXPECT_LE(std::abs(int(got[c]) - int(want[c])), 8) << x << "," << y << " channel " << c;
                if (alpha)
                {
                    EXPECT_EQ(got[3], want[3]);
                }
            }
    }
}
} // namespace
