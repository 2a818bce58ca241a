#include "Runtime/Core/Memory/AllocationManager.h"
#include "Runtime/Core/Memory/LabelledAllocation.h"
#include "Runtime/Graphics/Formats/TextureFormat.h"
#include "Runtime/Graphics/Image/Crunch/CrunchLayer.h"
#include "Runtime/Graphics/Image/CrunchDecoding.h"
#include "Runtime/Graphics/Image/ImageSizes.h"
#include "Runtime/Graphics/Image/Tests/ImageTestSupport.h"
#include "Tests/Support/CoreLogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
using Levels = std::vector<std::vector<std::vector<uint8_t>>>;

// Random packed levels for a container of the given shape.
Levels RandomLevels(uint32_t format, uint32_t width, uint32_t height, uint32_t levels, uint32_t faces)
{
    Levels out(levels);
    uint32_t seed = 1;
    for (uint32_t l = 0; l < levels; ++l)
        for (uint32_t f = 0; f < faces; ++f)
            out[l].push_back(RandomBytes(CrunchLevelBytes(format, width, height, l), seed++));
    return out;
}

size_t TempBytes()
{
    return GetAllocationManager().GetAllocator(kLabelTempAlloc)->GetAllocatedMemorySize();
}

struct Unpacked
{
    uint8_t* buffer;
    uint32_t size;
    int32_t format;
};

Unpacked Unpack(const std::vector<uint8_t>& data, int32_t levels, int32_t width, int32_t height, int32_t faces)
{
    Unpacked out = {nullptr, uint32_t(data.size()), kTexFormatDXT1Crunched};
    out.buffer =
        DecompressCrunchedTexture(data.data(), out.size, out.format, levels, width, height, faces, kLabelTempAlloc);
    return out;
}

TEST(CrunchDecoding, CubeChainIsFaceMajor)
{
    const Levels levels = RandomLevels(kCrunchFormatDXT1, 64, 64, 7, 6);
    const std::vector<uint8_t> data = WriteCrunchContainer(kCrunchFormatDXT1, 64, 64, 6, levels);
    const Unpacked out = Unpack(data, 7, 64, 64, 6);
    ASSERT_NE(out.buffer, nullptr);
    EXPECT_EQ(out.size, 16464u);
    EXPECT_EQ(out.format, kTexFormatDXT1);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(out.buffer) % 16, 0u);
    const uint32_t levelBytes[] = {2048, 512, 128, 32, 8, 8, 8};
    for (uint32_t f = 0; f < 6; ++f)
    {
        size_t at = f * 2744;
        for (uint32_t l = 0; l < 7; ++l)
        {
            ASSERT_EQ(levels[l][f].size(), levelBytes[l]);
            EXPECT_EQ(0, std::memcmp(out.buffer + at, levels[l][f].data(), levelBytes[l])) << f << " " << l;
            at += levelBytes[l];
        }
    }
    FreeWithLabel(out.buffer, kLabelTempAlloc);
}

TEST(CrunchDecoding, NoLevelsGivesTheWholeChainUnwritten)
{
    for (uint32_t faces : {1u, 6u})
    {
        const std::vector<uint8_t> data =
            WriteCrunchContainer(kCrunchFormatDXT5, 16, 8, faces, RandomLevels(kCrunchFormatDXT5, 16, 8, 1, faces));
        const Unpacked out = Unpack(data, 0, 16, 8, int32_t(faces));
        ASSERT_NE(out.buffer, nullptr);
        EXPECT_EQ(out.format, kTexFormatDXT5);
        EXPECT_EQ(out.size, uint32_t(CalculateMipChainSize(16, 8, kTexFormatDXT5)) * faces);
        FreeWithLabel(out.buffer, kLabelTempAlloc);
    }
}

TEST(CrunchDecoding, RefusalsLogOnceAndLeaveNothingAllocated)
{
    const Levels cube = RandomLevels(kCrunchFormatDXT1, 64, 64, 7, 6);
    const std::vector<uint8_t> good = WriteCrunchContainer(kCrunchFormatDXT1, 64, 64, 6, cube);
    std::vector<uint8_t> truncated = good;
    truncated.pop_back();
    auto withField = [&](int index, uint32_t value)
    {
        std::vector<uint8_t> data = good;
        for (int b = 0; b < 4; ++b)
            data[4 + index * 4 + b] = uint8_t(value >> (8 * b));
        return data;
    };
    const std::string info = "Failed getting crunch texture info.", level = "Failed unpacking crunch mip level.";
    struct Case
    {
        const char* name;
        std::vector<uint8_t> data;
        int32_t levels, width, height, faces;
        std::string message;
    };
    const Case cases[] = {
        {"not a container", RandomBytes(4096, 9), 1, 64, 64, 1, info},
        {"truncated", truncated, 7, 64, 64, 6, info},
        {"header too short", std::vector<uint8_t>(good.begin(), good.begin() + 20), 1, 64, 64, 6, info},
        {"unknown format", withField(0, 7), 1, 64, 64, 6, info},
        {"zero faces", withField(4, 0), 1, 64, 64, 6, info},
        {"levels past the limit", withField(3, 17), 1, 64, 64, 6, info},
        {"huge width", withField(1, 0x10000000), 1, 64, 64, 6, info},
        {"narrower caller", good, 7, 32, 64, 6, level},
        {"fewer caller faces", good, 1, 64, 64, 1, level},
        {"levels past the container", good, 8, 128, 128, 6, level},
        {"levels past the caller's chain", good, 8, 64, 64, 6, level},
        {"DXT3 data", WriteCrunchContainer(kCrunchFormatDXT3, 8, 8, 1, RandomLevels(kCrunchFormatDXT3, 8, 8, 1, 1)), 1,
         8, 8, 1, level},
        {"no faces asked", good, 1, 64, 64, 0, level},
        {"BC5 data", WriteCrunchContainer(kCrunchFormatBC5, 8, 8, 1, RandomLevels(kCrunchFormatBC5, 8, 8, 1, 1)), 0, 8,
         8, 1, level},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const size_t before = TempBytes();
        CoreLogCapture log;
        const Unpacked out = Unpack(c.data, c.levels, c.width, c.height, c.faces);
        EXPECT_EQ(out.buffer, nullptr);
        ASSERT_EQ(log.Lines().size(), 1u);
        EXPECT_EQ(log.Lines()[0].text, c.message);
        EXPECT_EQ(TempBytes(), before);
        if (c.message == info)
        {
            EXPECT_EQ(out.size, c.data.size());
            EXPECT_EQ(out.format, kTexFormatDXT1Crunched);
        }
    }
}

TEST(CrunchDecoding, SixteenLevelsAtMost)
{
    // 32768 x 4 has sixteen levels; asking for a seventeenth fails there.
    const std::vector<uint8_t> data =
        WriteCrunchContainer(kCrunchFormatDXT1, 32768, 4, 1, RandomLevels(kCrunchFormatDXT1, 32768, 4, 16, 1));
    const Unpacked all = Unpack(data, 16, 32768, 4, 1);
    ASSERT_NE(all.buffer, nullptr);
    FreeWithLabel(all.buffer, kLabelTempAlloc);
    const size_t before = TempBytes();
    CoreLogCapture log;
    EXPECT_EQ(Unpack(data, 17, 32768, 4, 1).buffer, nullptr);
    EXPECT_TRUE(log.Contains("Failed unpacking crunch mip level."));
    EXPECT_EQ(TempBytes(), before);
}
} // namespace
