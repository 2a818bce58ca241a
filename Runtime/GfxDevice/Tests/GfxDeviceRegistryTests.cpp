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
    bool StepsDynamicGeometryAtEndOfFrame() const override { return stepsItself; }
    DynamicGeometryBuffer* CreateDynamicGeometryBuffer() override { return new SteppingBuffer(frames); }
    void ReleaseAllGeometryJobs() override { frames.push_back(-1); }
    void WaitAllGeometryJobFences() override { frames.push_back(-2); }
    bool IsNativeGraphicsJobs() const override { return nativeGraphicsJobs; }
    std::vector<int32_t> frames;
    bool stepsItself = false;
    bool nativeGraphicsJobs = false;
};

class DestructionFlagDevice : public RecordingDevice
{
public:
    explicit DestructionFlagDevice(bool& destroyed) : m_Destroyed(destroyed) {}
    ~DestructionFlagDevice() override { m_Destroyed = true; }

private:
    bool& m_Destroyed;
};
} // namespace

TEST(GfxDeviceRegistry, DirectModeLifecycle)
{
    ASSERT_FALSE(HasGfxDevice());
    EXPECT_EQ(CurrentGfxDeviceOrMain(), nullptr);
    EXPECT_EQ(GetBackendGfxDevice(), nullptr);
    EXPECT_TRUE(IsBackendGfxDeviceOwnerThread());

    CreateTextureIdMap();
    bool destroyed = false;
    auto* device = new DestructionFlagDevice(destroyed);
    SetMainGfxDevice(device);
    GraphicsCaps& caps = GetGraphicsCaps();
    for (std::string* text :
         {&caps.deviceName, &caps.deviceVendor, &caps.deviceVersionShort, &caps.deviceVersion, &caps.driverVersion})
        *text = "set";
    EXPECT_TRUE(HasGfxDevice());
    EXPECT_EQ(CurrentGfxDevice(), device);
    EXPECT_EQ(GetBackendGfxDevice(), device);
    EXPECT_TRUE(OnOtherThread([] { return IsBackendGfxDeviceOwnerThread(); }));
    EXPECT_EQ(OnOtherThread([] { return CurrentGfxDevice(); }), nullptr);
    EXPECT_EQ(OnOtherThread([] { return CurrentGfxDeviceOrMain(); }), device);

    DestroyMainGfxDevice();
    EXPECT_TRUE(destroyed);
    EXPECT_FALSE(HasGfxDevice());
    EXPECT_EQ(CurrentGfxDevice(), nullptr);
    for (const std::string* text :
         {&caps.deviceName, &caps.deviceVendor, &caps.deviceVersionShort, &caps.deviceVersion, &caps.driverVersion})
        EXPECT_TRUE(text->empty());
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
    EXPECT_EQ(device->frames, (std::vector<int32_t>{-2, int32_t(first), -2, int32_t(first + 1)}));
    DestroyMainGfxDevice();

    auto* stepsItself = new RecordingDevice;
    SetMainGfxDevice(stepsItself);
    EndOfFrameDynamicGeometryStep();
    EXPECT_EQ(GetDynamicGeometryFrameNumber(), first + 2);
    DestroyMainGfxDevice();
}

TEST(GfxDeviceRegistry, TheFrameEndReleasesJobsAndStepsDevicesThatStepThemselves)
{
    struct Case
    {
        bool stepsItself;
        bool nativeGraphicsJobs;
        std::vector<int32_t> calls; // -1 jobs released, -2 fences waited, else the frame stepped to
    };
    const uint32_t first = GetDynamicGeometryFrameNumber();
    const Case cases[] = {
        {false, false, {-1}},
        {true, false, {-1, int32_t(first)}},
        {true, true, {-1, -2, int32_t(first + 1)}},
    };
    FinishFrameGeometry(); // without a device: nothing
    for (const Case& c : cases)
    {
        auto* device = new SteppedAtFrameCallbackDevice;
        device->stepsItself = c.stepsItself;
        device->nativeGraphicsJobs = c.nativeGraphicsJobs;
        SetMainGfxDevice(device);
        FinishFrameGeometry();
        EXPECT_EQ(device->frames, c.calls) << c.stepsItself << c.nativeGraphicsJobs;
        DestroyMainGfxDevice();
    }
}
