// The PNG goldens of the scene tests: the tolerance of one step per channel, the image written beside
// the log when a comparison fails, and goldens larger than 64 x 64 refused.

#include "Runtime/GfxDevice/opengles/Tests/Support/GoldenImage.h"
#include "Tests/Support/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

namespace
{
using gltest::GoldenImage;

// The checker golden as GL reads it back: bottom row first.
std::vector<uint8_t> CheckerBottomUp(GoldenImage& golden)
{
    std::string error;
    EXPECT_TRUE(gltest::ReadGoldenPNG(
        SourceTreePath("Runtime/GfxDevice/opengles/Tests/Data/Goldens/UnlitTextureChecker.png"), golden, error))
        << error;
    std::vector<uint8_t> pixels(golden.pixels.size());
    const size_t row = size_t(golden.width) * 4;
    for (int32_t y = 0; y < golden.height; ++y)
        std::copy_n(golden.pixels.data() + (golden.height - 1 - y) * row, row, pixels.data() + y * row);
    return pixels;
}

TEST(GoldenImage, OneStepPerChannelPassesTwoStepsFailAndWriteTheImageGot)
{
    GoldenImage golden;
    std::vector<uint8_t> pixels = CheckerBottomUp(golden);
    ASSERT_EQ(golden.width, 64);
    ASSERT_EQ(golden.height, 64);
    // Bottom-left pixel, green channel: the dark texel (1, 0) is at column 16, so column 0 is white.
    pixels[1] = uint8_t(pixels[1] - 1);
    pixels[64 * 4 * 63 + 2] = uint8_t(pixels[64 * 4 * 63 + 2] + 1);
    EXPECT_EQ(gltest::CompareWithGolden("UnlitTextureChecker.png", pixels.data(), 64, 64), "");

    const std::string path = "GoldenImage.OneStepPerChannelPassesTwoStepsFailAndWriteTheImageGot.got.png";
    std::remove(path.c_str());
    pixels[1] = uint8_t(pixels[1] - 1);
    const std::string failure = gltest::CompareWithGolden("UnlitTextureChecker.png", pixels.data(), 64, 64);
    EXPECT_NE(failure.find("1 channels differ"), std::string::npos) << failure;
    EXPECT_NE(failure.find("column 0, row 63 from the top, channel 1: 253 against 255"), std::string::npos) << failure;
    EXPECT_NE(failure.find(path), std::string::npos) << failure;
    GoldenImage got;
    std::string error;
    ASSERT_TRUE(gltest::ReadGoldenPNG(path, got, error)) << error;
    // Written top row first, as PNG stores it: the changed pixel is in the last row.
    EXPECT_EQ(got.pixels[64 * 4 * 63 + 1], 253);
    EXPECT_EQ(got.pixels[2], uint8_t(golden.pixels[2] + 1));
    std::remove(path.c_str());
}

TEST(GoldenImage, GoldensLargerThan64PixelsAndMissingFilesAreRefused)
{
    ScratchDirectory folder;
    GoldenImage large;
    large.width = 65;
    large.height = 2;
    large.pixels.assign(65 * 2 * 4, 9);
    std::string error;
    ASSERT_TRUE(gltest::WriteGoldenPNG(folder.Join("large.png"), large, error)) << error;
    GoldenImage read;
    EXPECT_FALSE(gltest::ReadGoldenPNG(folder.Join("large.png"), read, error));
    EXPECT_NE(error.find("at most 64 x 64"), std::string::npos) << error;
    EXPECT_FALSE(gltest::ReadGoldenPNG(folder.Join("missing.png"), read, error));
    const std::vector<uint8_t> pixels(4 * 4 * 4, 0);
    const std::string failure = gltest::CompareWithGolden("NoSuchGolden.png", pixels.data(), 4, 4);
    EXPECT_NE(failure.find("NoSuchGolden.png"), std::string::npos) << failure;
    std::remove("GoldenImage.GoldensLargerThan64PixelsAndMissingFilesAreRefused.got.png");
}
} // namespace
