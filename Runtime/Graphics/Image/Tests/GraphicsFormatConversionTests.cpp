#include "Runtime/Graphics/Formats/GraphicsFormat.h"
#include "Runtime/Graphics/Formats/TextureFormat.h"
#include "Runtime/Graphics/Image/BlockDecoding.h"
#include "Runtime/Graphics/Image/GraphicsFormatConversion.h"
#include "Runtime/Graphics/Image/Tests/ImageTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
TEST(GraphicsFormatConversion, UncompressedImagesAreBlittedOneByOne)
{
    const int32_t bgra = GetGraphicsFormat(kTexFormatBGRA32, kTexColorSpaceLinear);
    ASSERT_EQ(GetTextureFormat(bgra), kTexFormatBGRA32);
    const std::vector<uint8_t> source = RandomBytes(3 * 5 * 3 * 4, 11);
    std::vector<uint8_t> destination(source.size() + 8, 0xEE);
    ASSERT_TRUE(ConvertImageRows(kFormatRGBA8_UNorm, source.data(), bgra, destination.data(), 5, 3, 3));
    for (size_t p = 0; p < source.size() / 4; ++p)
    {
        const uint8_t* s = &source[p * 4];
        const uint8_t* d = &destination[p * 4];
        EXPECT_EQ(d[0], s[2]);
        EXPECT_EQ(d[1], s[1]);
        EXPECT_EQ(d[2], s[0]);
        EXPECT_EQ(d[3], s[3]);
    }
    EXPECT_EQ(destination[source.size()], 0xEE);

    // A wider destination row: each image lands at its own ComputeTextureSize step, rows 24 bytes apart.
    std::vector<uint8_t> wide(3 * 5 * 3 * 4 + 64, 0xEE);
    ASSERT_TRUE(ConvertImage(kFormatRGBA8_UNorm, source.data(), kFormatRGBA8_UNorm, wide.data(), 24, 5, 2, 1));
    EXPECT_EQ(0, std::memcmp(&wide[0], &source[0], 20));
    EXPECT_EQ(0, std::memcmp(&wide[24], &source[20], 20));
    EXPECT_EQ(wide[20], 0xEE);
}

TEST(GraphicsFormatConversion, CompressedSourceDecodesOneImage)
{
    const int32_t dxt1 = GetGraphicsFormat(kTexFormatDXT1, kTexColorSpaceLinear);
    ASSERT_TRUE(IsCompressedFormat(dxt1));
    for (int32_t size : {8, 6})
    {
        SCOPED_TRACE(size);
        const int32_t blocks = (size + 3) / 4;
        const std::vector<uint8_t> source = RandomBytes(size_t(blocks * blocks * 8) * 3, 12);
        std::vector<uint8_t> destination(size_t(size * size * 4) * 3, 0xEE);
        // Count 3 and a row pitch of 1000 bytes are ignored: one image, packed rows.
        ASSERT_TRUE(ConvertImage(dxt1, source.data(), kFormatRGBA8_UNorm, destination.data(), 1000, size, size, 3));
        std::vector<uint8_t> whole(size_t(blocks * 4) * blocks * 4 * 4);
        ASSERT_TRUE(DecompressTextureBlocks(kTexFormatDXT1, kTexFormatRGBA32, size, size, source.data(),
                                            uint32_t(source.size()), blocks * 4, whole.data()));
        for (int y = 0; y < size; ++y)
            EXPECT_EQ(
                0, std::memcmp(&destination[size_t(y) * size * 4], &whole[size_t(y) * blocks * 16], size_t(size) * 4));
        EXPECT_EQ(destination[size_t(size * size * 4)], 0xEE);
    }
    EXPECT_FALSE(ConvertImage(kFormatNone, nullptr, kFormatRGBA8_UNorm, nullptr, 0, 4, 4, 1));
}
} // namespace
