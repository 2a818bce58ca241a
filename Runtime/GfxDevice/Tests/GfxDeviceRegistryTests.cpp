#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Tests/GfxDeviceTestSupport.h"
#include "Runtime/GfxDevice/TextureIdMap.h"

#include <gtest/gtest.h>

#include <thread>

using gfxtest::RecordingDevice;

namespace
{
template <typename F>
auto OnOtherThread(F function)
{
    decltype(function()) result{};
    std::thread thread([&] { result = function(); });
    thread.join();
    return result;
}

class SteppingBuffer : public DynamicGeometryBuffer
{
public:
    explicit SteppingBuffer(std::vector<int32_t>& frames) : m_Frames(frames) {}
    void NewFrame(int32_t frameNumber) override { m_Frames.push_back(frameNumber); }

private:
    std::vector<int32_t>& m_Frames;
};

class SteppedAtFrameCallbackDevice : public RecordingDevice
{
public:
    bool StepsDynamicGeometryAtEndOfFrame() const override { return false; }
    DynamicGeometryBuffer* CreateDynamicGeometryBuffer() override { return new SteppingBuffer(frames); }
    std::vector<int32_t> frames;
};
} // namespace

TEST(GfxDeviceRegistry, DirectModeLifecycle)
{
    ASSERT_FALSE(HasGfxDevice());
    EXPECT_EQ(CurrentGfxDeviceOrMain(), nullptr);
    EXPECT_EQ(GetBackendGfxDevice(), nullptr);
    EXPECT_TRUE(IsBackendGfxDeviceOwnerThread());

    CreateTextureIdMap();
    auto* device = new RecordingDevice;
    SetMainGfxDevice(device);
    GetGraphicsCaps().deviceName = "Null Device";
    GetGraphicsCaps().deviceVendor = "Velto Technologies";
    EXPECT_TRUE(HasGfxDevice());
    EXPECT_EQ(CurrentGfxDevice(), device);
    EXPECT_EQ(GetBackendGfxDevice(), device);
    EXPECT_TRUE(OnOtherThread([] { return IsBackendGfxDeviceOwnerThread(); }));
    EXPECT_EQ(OnOtherThread([] { return CurrentGfxDevice(); }), nullptr);
    EXPECT_EQ(OnOtherThread([] { return CurrentGfxDeviceOrMain(); }), device);

    DestroyMainGfxDevice();
    EXPECT_FALSE(HasGfxDevice());
    EXPECT_EQ(CurrentGfxDevice(), nullptr);
    EXPECT_TRUE(GetGraphicsCaps().deviceName.empty());
    EXPECT_TRUE(GetGraphicsCaps().deviceVendor.empty());
    EXPECT_FALSE(HasTextureIdMap());
}

TEST(GfxDeviceRegistry, BackendOwnershipFollowsTheOwningThread)
{
    auto* main = new RecordingDevice;
    auto* backend = new RecordingDevice;
    SetBackendGfxDevice(backend);
    SetMainGfxDevice(main);
    EXPECT_EQ(GetBackendGfxDevice(), backend);
    EXPECT_TRUE(IsBackendGfxDeviceOwnerThread());
    EXPECT_FALSE(OnOtherThread([] { return IsBackendGfxDeviceOwnerThread(); }));
    // A worker that takes ownership and binds the back end to itself.
    EXPECT_TRUE(OnOtherThread(
        [backend]
        {
            TakeBackendGfxDeviceOwnership();
            BindGfxDeviceToCurrentThread(backend);
            return IsBackendGfxDeviceOwnerThread() && CurrentGfxDevice() == backend;
        }));
    EXPECT_FALSE(IsBackendGfxDeviceOwnerThread());

    SetGfxThreadingMode(kGfxThreadingClientWithWorker);
    EXPECT_EQ(GetGfxThreadingMode(), 1);
    SetGfxThreadingMode(kGfxThreadingDirect);

    DestroyBackendGfxDevice();
    EXPECT_EQ(GetBackendGfxDevice(), main);
    EXPECT_TRUE(IsBackendGfxDeviceOwnerThread());
    DestroyMainGfxDevice();
    EXPECT_EQ(GetBackendGfxDevice(), nullptr);
}

TEST(GfxDeviceRegistry, EndOfFrameStepOnlyForDevicesThatDoNotStepThemselves)
{
    auto* device = new SteppedAtFrameCallbackDevice;
    SetMainGfxDevice(device);
    const uint32_t first = GetDynamicGeometryFrameNumber();
    EndOfFrameDynamicGeometryStep();
    EndOfFrameDynamicGeometryStep();
    ASSERT_EQ(device->frames.size(), 2u);
    EXPECT_EQ(device->frames[0], int32_t(first));
    EXPECT_EQ(device->frames[1], int32_t(first + 1));
    DestroyMainGfxDevice();

    auto* stepsItself = new RecordingDevice;
    SetMainGfxDevice(stepsItself);
    EndOfFrameDynamicGeometryStep();
    EXPECT_EQ(GetDynamicGeometryFrameNumber(), first + 2);
    DestroyMainGfxDevice();
}
