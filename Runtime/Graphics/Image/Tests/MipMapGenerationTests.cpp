#include "Runtime/Graphics/Formats/TextureFormat.h"
#include "Runtime/Graphics/Image/ImageSizes.h"
#include "Runtime/Graphics/Image/MipMapGeneration.h"
#include "Runtime/Math/HalfFloat.h"
#include "Tests/Support/CoreLogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
std::vector<uint8_t> Chain(int32_t w, int32_t h, int32_t d, int32_t format)
{
    size_t bytes = 0;
    for (int32_t i = 0; i < CalculateMipMapCount3D(w, h, d); ++i)
        bytes += size_t(std::max(1, w >> i)) * size_t(std::max(1, h >> i)) * size_t(std::max(1, d >> i)) *
                 size_t(TextureFormatBytesPerPixel(format));
    return std::vector<uint8_t>(bytes, 0xEE);
}

uint8_t HalveByte(uint8_t a, uint8_t b, uint8_t c, uint8_t d)
{
    return uint8_t((((a + b) >> 1) + ((c + d) >> 1)) >> 1);
}

TEST(MipMaps, TwoDimensionalLevelsHalveBilinearly)
{
    std::vector<uint8_t> data = Chain(4, 4, 1, kTexFormatRGBA32);
    ASSERT_EQ(data.size(), size_t(4 * (16 + 4 + 1)));
    for (size_t i = 0; i < 64; ++i)
        data[i] = uint8_t(i * 7 + 3);
    // The top-left block of channel 0: 0, 255 / 255, 255.
    data[0] = 0;
    data[4] = 255;
    data[16] = 255;
    data[20] = 255;
    CreateMipMapChain(data.data(), 4, 4, 1, kTexFormatRGBA32);
    const uint8_t* level1 = data.data() + 64;
    EXPECT_EQ(level1[0], 191);
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 2; ++x)
            for (int32_t c = 0; c < 4; ++c)
            {
                const auto at = [&](int32_t px, int32_t py) { return data[size_t((py * 4 + px) * 4 + c)]; };
                EXPECT_EQ(level1[(y * 2 + x) * 4 + c], HalveByte(at(2 * x, 2 * y), at(2 * x + 1, 2 * y),
                                                                 at(2 * x, 2 * y + 1), at(2 * x + 1, 2 * y + 1)));
            }
    const uint8_t* level2 = level1 + 16;
    for (int32_t c = 0; c < 4; ++c)
        EXPECT_EQ(level2[c], HalveByte(level1[c], level1[4 + c], level1[8 + c], level1[12 + c]));
}

TEST(MipMaps, OddAndThinSizesFillEveryLevel)
{
    struct Case
    {
        int32_t w, h;
        size_t levels;
    };
    for (const Case& c : {Case{5, 3, 3}, Case{1, 8, 4}})
    {
        std::vector<uint8_t> data = Chain(c.w, c.h, 1, kTexFormatAlpha8);
        ASSERT_EQ(size_t(CalculateMipMapCount3D(c.w, c.h, 1)), c.levels);
        for (int32_t i = 0; i < c.w * c.h; ++i)
            data[size_t(i)] = uint8_t(40 + i);
        CreateMipMapChain(data.data(), c.w, c.h, 1, kTexFormatAlpha8);
        for (uint8_t b : data)
            EXPECT_NE(b, 0xEE) << c.w << " x " << c.h; // every level written, nothing past the chain
    }
    // 1 x 8 halves vertically only: level 1 row j averages rows 2j and 2j + 1.
    std::vector<uint8_t> column = Chain(1, 8, 1, kTexFormatAlpha8);
    for (int32_t i = 0; i < 8; ++i)
        column[size_t(i)] = uint8_t(i * 30);
    CreateMipMapChain(column.data(), 1, 8, 1, kTexFormatAlpha8);
    EXPECT_EQ((std::vector<uint8_t>(column.begin() + 8, column.end())),
              (std::vector<uint8_t>{15, 75, 135, 195, 45, 165, 105}));
}

TEST(MipMaps, VolumeSlicesArePairedAndAveraged)
{
    // 4 x 4 x 4 RGBA32: slice s filled with 10 s + 1 in every byte; level 1 slice j averages 2j, 2j + 1.
    std::vector<uint8_t> data = Chain(4, 4, 4, kTexFormatRGBA32);
    for (int32_t s = 0; s < 4; ++s)
        std::memset(data.data() + s * 64, 10 * s + 1, 64);
    data[64] = 200; // one byte of slice 1 differs: its reduction is 200, 11 / 11, 11 -> 58
    CreateMipMapChain(data.data(), 4, 4, 4, kTexFormatRGBA32);
    const uint8_t* level1 = data.data() + 256;
    EXPECT_EQ(level1[0], (1 + HalveByte(200, 11, 11, 11)) >> 1);
    EXPECT_EQ(level1[1], (1 + 11) >> 1);
    EXPECT_EQ(level1[16 + 1], (21 + 31) >> 1);
    const uint8_t* level2 = level1 + 32;
    EXPECT_EQ(level2[1], (6 + 26) >> 1);
    EXPECT_EQ(level2 + 4, data.data() + data.size());

    // 4 x 4 x 3: one slice made of slices 0 and 1; slice 2 takes no part.
    std::vector<uint8_t> odd = Chain(4, 4, 3, kTexFormatAlpha8);
    std::memset(odd.data(), 10, 16);
    std::memset(odd.data() + 16, 20, 16);
    std::memset(odd.data() + 32, 250, 16);
    CreateMipMapChain(odd.data(), 4, 4, 3, kTexFormatAlpha8);
    EXPECT_EQ((std::vector<uint8_t>(odd.begin() + 48, odd.begin() + 52)), std::vector<uint8_t>(4, 15));
    EXPECT_EQ(odd[52], 15);
}

TEST(MipMaps, FloatAndHalfVolumesAverageInFloat)
{
    std::vector<uint8_t> half = Chain(2, 2, 2, kTexFormatRHalf);
    const uint16_t slices[8] = {0x3C00, 0x3C00, 0x3C00, 0x3C00, 0x4000, 0x4000, 0x4000, 0x4000}; // 1.0 and 2.0
    std::memcpy(half.data(), slices, 16);
    CreateMipMapChain(half.data(), 2, 2, 2, kTexFormatRHalf);
    uint16_t result;
    std::memcpy(&result, half.data() + 16, 2);
    EXPECT_EQ(result, 0x3E00);

    std::vector<uint8_t> floats = Chain(2, 2, 2, kTexFormatRFloat);
    const float values[8] = {1, 2, 3, 4, 10, 20, 30, 40};
    std::memcpy(floats.data(), values, 32);
    CreateMipMapChain(floats.data(), 2, 2, 2, kTexFormatRFloat);
    float average;
    std::memcpy(&average, floats.data() + 32, 4);
    const float a = (((1.0f * 0.5f + 2.0f * 0.5f) * 0.5f) + ((3.0f * 0.5f + 4.0f * 0.5f) * 0.5f));
    const float b = (((10.0f * 0.5f + 20.0f * 0.5f) * 0.5f) + ((30.0f * 0.5f + 40.0f * 0.5f) * 0.5f));
    EXPECT_EQ(average, (a + b) * 0.5f);
}

TEST(MipMaps, InvalidAndTrivialSizes)
{
    CoreLogCapture log;
    std::vector<uint8_t> data(64, 0xEE);
    CreateMipMapChain(data.data(), 0, 4, 1, kTexFormatRGBA32);
    const std::vector<CapturedLogLine> lines = log.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].text.find("Invalid width (0) or height (4) used for creating mipmaps."), std::string::npos);
    EXPECT_EQ(lines[0].mode & kLogModeWarning, kLogModeWarning);
    log.Clear();
    CreateMipMapChain(data.data(), 1, 1, 1, kTexFormatRGBA32);
    EXPECT_TRUE(log.Lines().empty());
    EXPECT_EQ(data, std::vector<uint8_t>(64, 0xEE));

    // A volume of a format whose spans hold no data keeps its lower levels, with one report.
    std::vector<uint8_t> alpha16 = Chain(2, 2, 2, kTexFormatAlpha16);
    CreateMipMapChain(alpha16.data(), 2, 2, 2, kTexFormatAlpha16);
    CreateMipMapChain(alpha16.data(), 2, 2, 2, kTexFormatAlpha16);
    EXPECT_EQ(log.Count("Mipmaps of volume textures in format 9"), 1u);
    EXPECT_EQ(alpha16, std::vector<uint8_t>(alpha16.size(), 0xEE));
}
} // namespace
