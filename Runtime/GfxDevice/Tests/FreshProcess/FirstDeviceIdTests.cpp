// Runs in its own executable: nothing here may issue a texture or compute-buffer id in the parent
// process, so the forked child sees counters that have never been used.

#include "Runtime/GfxDevice/Tests/GfxDeviceTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

TEST(GfxDeviceIds, FreshProcessCountersStartAtElevenAndOne)
{
    EXPECT_EXIT(
        {
            gfxtest::RecordingDevice device;
            const bool ok = device.CreateTextureID() == 11 && device.CreateTextureID() == 12 &&
                            device.CreateComputeBufferID() == 1 && device.CreateComputeBufferID() == 2;
            std::exit(ok ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}
