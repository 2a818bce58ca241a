#include "Runtime/GfxDevice/Tests/GfxDeviceTestSupport.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Tests/Support/CoreLogCapture.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace
{
struct MapScope
{
    MapScope() { CreateTextureIdMap(); }
    ~MapScope() { DestroyTextureIdMap(); }
};

void* Native(uintptr_t value)
{
    return reinterpret_cast<void*>(value);
}
} // namespace

TEST(TextureIdMap, RegisterLookUpUnregisterThroughTheDevice)
{
    MapScope map;
    gfxtest::RecordingDevice device;
    device.RegisterNativeTexture(11, Native(0x1000), 2);
    EXPECT_EQ(FindTextureIdMapEntry(11), Native(0x1000));
    device.RegisterNativeTexture(11, Native(0x2000), 2);
    EXPECT_EQ(FindTextureIdMapEntry(11), Native(0x2000));
    device.UnregisterNativeTexture(11);
    EXPECT_EQ(FindTextureIdMapEntry(11), nullptr);
    // Re-inserting after a deletion reuses the map normally.
    device.RegisterNativeTexture(11, Native(0x3000), 2);
    EXPECT_EQ(FindTextureIdMapEntry(11), Native(0x3000));
}

TEST(TextureIdMap, ReservedIdsAndAMissingMapAreRefused)
{
    {
        MapScope map;
        for (TextureID id : {0, -1, -2})
        {
            CoreLogCapture log;
            EXPECT_FALSE(RegisterTextureIdMapEntry(id, Native(0x10))) << id;
            EXPECT_TRUE(log.Contains("RegisterNativeTexture: invalid texture id")) << id;
            EXPECT_EQ(FindTextureIdMapEntry(id), nullptr);
        }
        // The reserved keys never disturb a real entry.
        ASSERT_TRUE(RegisterTextureIdMapEntry(5, Native(0x50)));
        UnregisterTextureIdMapEntry(-2);
        EXPECT_EQ(FindTextureIdMapEntry(5), Native(0x50));
    }
    EXPECT_FALSE(HasTextureIdMap());
    CoreLogCapture log;
    EXPECT_FALSE(RegisterTextureIdMapEntry(12, Native(0x10)));
    EXPECT_TRUE(log.Contains("RegisterNativeTexture: no texture id map exists"));
    EXPECT_EQ(FindTextureIdMapEntry(12), nullptr);
}

TEST(TextureIdMap, ConcurrentWritersAndReaders)
{
    MapScope map;
    constexpr int kThreads = 4;
    constexpr int kPerThread = 500;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back(
            [t]
            {
                for (int i = 1; i <= kPerThread; ++i)
                {
                    const TextureID id = t * kPerThread + i;
                    RegisterTextureIdMapEntry(id, Native(uintptr_t(id) * 16));
                    EXPECT_EQ(FindTextureIdMapEntry(id), Native(uintptr_t(id) * 16));
                }
            });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (TextureID id = 1; id <= kThreads * kPerThread; ++id)
        ASSERT_EQ(FindTextureIdMapEntry(id), Native(uintptr_t(id) * 16)) << id;
}
