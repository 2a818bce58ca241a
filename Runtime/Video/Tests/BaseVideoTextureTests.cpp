#include "Runtime/Video/BaseVideoTexture.h"

#include "Runtime/Core/Registries/InterfaceSlot.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// A video texture whose Update records that it ran.
class CountingVideoTexture : public BaseVideoTexture
{
public:
    CountingVideoTexture() : BaseVideoTexture(kLabelBaseObject, kCreateDefault) {}
    void Update() override { ++updates; }
    int updates = 0;
};

// Records what reaches the device, and the image size each call saw.
class RecordingDevice : public IVideoTextureDevice
{
public:
    RecordingDevice() { InterfaceSlot<IVideoTextureDevice>::Set(this); }
    ~RecordingDevice() override { InterfaceSlot<IVideoTextureDevice>::Set(nullptr); }
    void CreateTexture(BaseVideoTexture& t) override { Record("create", t); }
    void UploadTexture(BaseVideoTexture& t) override { Record("upload", t); }
    void DeleteTexture(BaseVideoTexture& t) override { Record("delete", t); }
    void Record(const char* what, BaseVideoTexture& t)
    {
        calls.push_back(std::string(what) + " " + std::to_string(t.GetDataWidth()) + "x" +
                        std::to_string(t.GetDataHeight()) + (t.GetImageBuffer() != nullptr ? " image" : ""));
    }
    std::vector<std::string> calls;
};

uint32_t PixelAt(const BaseVideoTexture& t, int32_t x, int32_t y)
{
    const uint8_t* p = t.GetImageBuffer() + (size_t(y) * size_t(t.GetDataWidth()) + size_t(x)) * 4;
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}
} // namespace

TEST(BaseVideoTextureTest, ANewTextureIsSixteenSquareWithoutImage)
{
    CountingVideoTexture texture;
    EXPECT_EQ(texture.GetDataWidth(), 16);
    EXPECT_EQ(texture.GetDataHeight(), 16);
    EXPECT_EQ(texture.GetRuntimeMemorySize(), 1024u);
    EXPECT_EQ(texture.GetImageBuffer(), nullptr);
    EXPECT_FALSE(texture.IsPlaying());

    // Nothing to upload: the texture does not count as updated.
    RecordingDevice device;
    texture.UploadTextureData();
    EXPECT_FALSE(texture.DidUpdateThisFrame());
    EXPECT_TRUE(device.calls.empty());
}

TEST(BaseVideoTextureTest, VideoMemoryIsOpaqueBlackAndReachesTheDevice)
{
    RecordingDevice device;
    CountingVideoTexture texture;
    ASSERT_TRUE(texture.InitVideoMemory(3, 2));
    EXPECT_EQ(texture.GetImageBufferSize(), 24u);
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 3; ++x)
            EXPECT_EQ(PixelAt(texture, x, y), 0xFF000000u) << x << "," << y;

    // A second size replaces the buffer.
    ASSERT_TRUE(texture.InitVideoMemory(4, 4));
    EXPECT_EQ(texture.GetImageBufferSize(), 64u);
    texture.ClearDidUpdateThisFrame();
    texture.UploadTextureData();
    EXPECT_TRUE(texture.DidUpdateThisFrame());
    texture.CleanupBeforeDelete();
    EXPECT_EQ(device.calls, (std::vector<std::string>{"create 3x2 image", "create 4x4 image", "upload 4x4 image",
                                                      "delete 4x4 image"}));

    texture.ReleaseVideoMemory();
    EXPECT_EQ(texture.GetImageBuffer(), nullptr);
    texture.ReleaseVideoMemory();
}

TEST(BaseVideoTextureTest, SizesWithoutPixelsOrBeyondThirtyTwoBitsAllocateNothing)
{
    struct Case
    {
        int32_t width, height;
    };
    for (Case c : {Case{0, 16}, Case{16, 0}, Case{-1, 4}, Case{65536, 16384}, Case{16, 2147483647}})
    {
        CountingVideoTexture texture;
        EXPECT_FALSE(texture.InitVideoMemory(c.width, c.height)) << c.width << " x " << c.height;
        EXPECT_EQ(texture.GetImageBuffer(), nullptr);
        EXPECT_EQ(texture.GetDataWidth(), 16);
    }
}

TEST(BaseVideoTextureTest, YUYVRowsLandBottomRowFirstWithinTheirStride)
{
    CountingVideoTexture texture;
    ASSERT_TRUE(texture.InitVideoMemory(2, 2));
    // Row 0: white then black (one pair shares its chroma); row 1: pure red; 4 bytes of padding a row.
    const uint8_t source[] = {235, 128, 16, 128, 9, 9, 9, 9, 81, 90, 81, 240, 9, 9, 9, 9};
    texture.ConvertYUYVToImage(source, 8);
    EXPECT_EQ(PixelAt(texture, 0, 1), 0xFFFFFFFFu);
    EXPECT_EQ(PixelAt(texture, 1, 1), 0xFF000000u);
    EXPECT_EQ(PixelAt(texture, 0, 0), 0xFFFF0000u);
    EXPECT_EQ(PixelAt(texture, 1, 0), 0xFFFF0000u);
}

TEST(BaseVideoTextureTest, AnOddWidthReadsNoFurtherThanItsRow)
{
    CountingVideoTexture texture;
    ASSERT_TRUE(texture.InitVideoMemory(3, 1));
    // Exactly one row of three pixels: the last has luma and Cb but no Cr of its own.
    std::vector<uint8_t> source{235, 128, 235, 128, 16, 128};
    texture.ConvertYUYVToImage(source.data(), uint32_t(source.size()));
    EXPECT_EQ(PixelAt(texture, 0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(PixelAt(texture, 2, 0), 0xFF000000u);
}

TEST(BaseVideoTextureTest, TheFrameUpdateClearsEveryMarkAndUpdatesOnlyThePlayingOnes)
{
    CountingVideoTexture playing, paused, unlisted;
    const uint32_t before = GetVideoTextureCount();
    playing.AwakeAfterLoad(0);
    playing.AwakeAfterLoad(0);
    paused.AwakeAfterLoad(0);
    EXPECT_EQ(GetVideoTextureCount(), before + 2);
    for (CountingVideoTexture* t : {&playing, &paused, &unlisted})
        ASSERT_TRUE(t->InitVideoMemory(2, 2)); // marks them updated
    playing.Play();
    unlisted.Play();

    UpdateVideoTextures();
    EXPECT_EQ(playing.updates, 1);
    EXPECT_EQ(paused.updates, 0);
    EXPECT_EQ(unlisted.updates, 0);
    EXPECT_FALSE(playing.DidUpdateThisFrame());
    EXPECT_FALSE(paused.DidUpdateThisFrame());
    EXPECT_TRUE(unlisted.DidUpdateThisFrame());

    playing.CleanupBeforeDelete();
    EXPECT_EQ(GetVideoTextureCount(), before + 1);
    UpdateVideoTextures();
    EXPECT_EQ(playing.updates, 1);
}

TEST(BaseVideoTextureTest, ATextureDeletedWithoutItsCleanUpLeavesTheList)
{
    const uint32_t before = GetVideoTextureCount();
    CountingVideoTexture kept;
    kept.AwakeAfterLoad(0);
    kept.Play();
    {
        CountingVideoTexture gone;
        gone.AwakeAfterLoad(0);
        gone.Play();
    }
    EXPECT_EQ(GetVideoTextureCount(), before + 1);
    UpdateVideoTextures(); // would touch the destroyed texture if it stayed listed
    EXPECT_EQ(kept.updates, 1);
}
