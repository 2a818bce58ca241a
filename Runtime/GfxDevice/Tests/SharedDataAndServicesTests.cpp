#include "Runtime/GfxDevice/GfxDeviceServices.h"
#include "Runtime/GfxDevice/SharedDeviceData.h"
#include "Runtime/GfxDevice/Tests/GfxDeviceTestSupport.h"

#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Memory/LabelledAllocation.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace
{
std::atomic<int32_t> s_Destroyed{0};

template <typename Base>
class CountedData : public Base
{
public:
    CountedData() : Base(kLabelGfxDevice) {}
    ~CountedData() override { s_Destroyed.fetch_add(1); }
};

template <typename Base, typename Release>
void CheckLastReleaseFreesOnce(Release release)
{
    s_Destroyed = 0;
    auto* data = VELTO_NEW(CountedData<Base>, kLabelGfxDevice)();
    constexpr int32_t kThreads = 4;
    constexpr int32_t kPerThread = 500;
    for (int32_t i = 1; i < kThreads * kPerThread; ++i)
        data->Retain();
    // Holders on several threads drop their references at once; only the last one frees.
    std::vector<std::thread> threads;
    for (int32_t t = 0; t < kThreads; ++t)
        threads.emplace_back(
            [&]
            {
                for (int32_t i = 0; i < kPerThread; ++i)
                    release(data);
            });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(s_Destroyed, 1);
}
} // namespace

TEST(GfxDeviceSharedData, TheLastReleaseFreesOnceOnAnyThread)
{
    gfxtest::RecordingDevice device;
    CheckLastReleaseFreesOnce<SharedMeshData>([&](SharedMeshData* data) { device.ReleaseMeshDataBlock(data); });
    CheckLastReleaseFreesOnce<SharedTextureData>([&](SharedTextureData* data)
                                                 { device.ReleaseSharedTextureData(data); });
    CheckLastReleaseFreesOnce<ShaderPropertyTable>([&](ShaderPropertyTable* table)
                                                   { device.ReleaseSharedPropertyTable(table); });
    device.ReleaseMeshDataBlock(nullptr);
}

namespace
{
class RecordingVR : public IGfxVRDevice
{
public:
    void* SendDeviceEvent(int32_t eventCode, void* data) override
    {
        code = eventCode;
        return data;
    }
    int32_t code = -1;
};

class RecordingUploads : public IGfxAsyncUploadManager
{
public:
    void TimeSlice(GfxDevice& device, int32_t mode, uint32_t timeSliceMs, uint32_t bufferSizeMB) override
    {
        calls.push_back({&device, mode, timeSliceMs, bufferSizeMB});
        ++slices;
    }
    bool IsDone(uint32_t stamp, const void* asset) override
    {
        askedStamp = stamp;
        askedAsset = asset;
        return slices >= slicesUntilDone;
    }
    void Wait() override { ++waits; }

    struct Call
    {
        GfxDevice* device;
        int32_t mode;
        uint32_t timeSliceMs;
        uint32_t bufferSizeMB;
    };
    std::vector<Call> calls;
    int32_t slices = 0;
    int32_t slicesUntilDone = 3;
    int32_t waits = 0;
    uint32_t askedStamp = 0;
    const void* askedAsset = nullptr;
};
} // namespace

TEST(GfxDeviceServices, VREventsReachTheInstalledDevice)
{
    gfxtest::RecordingDevice device;
    int payload = 0;
    EXPECT_EQ(device.SendVRDeviceEvent(3, &payload), nullptr);
    RecordingVR vr;
    InterfaceSlot<IGfxVRDevice>::Set(&vr);
    EXPECT_EQ(device.SendVRDeviceEvent(3, &payload), &payload);
    EXPECT_EQ(vr.code, 3);
    InterfaceSlot<IGfxVRDevice>::Set(nullptr);
}

TEST(GfxDeviceServices, UploadsRunTimeSlicesUntilTheAssetIsDone)
{
    gfxtest::RecordingDevice device;
    int asset = 0;
    // Without a manager neither call waits for anything.
    device.AsyncUploadProcess(1, 2, 16);
    device.AsyncUploadWait(16, &asset, 7, 2);

    RecordingUploads uploads;
    InterfaceSlot<IGfxAsyncUploadManager>::Set(&uploads);
    device.AsyncUploadProcess(1, 4, 16);
    ASSERT_EQ(uploads.calls.size(), 1u);
    EXPECT_EQ(uploads.calls[0].device, &device);
    EXPECT_EQ(uploads.calls[0].mode, 1);
    EXPECT_EQ(uploads.calls[0].timeSliceMs, 4u);
    EXPECT_EQ(uploads.calls[0].bufferSizeMB, 16u);

    // Waiting runs mode-2 slices with the two words in the other order, each followed by a wait.
    device.AsyncUploadWait(16, &asset, 7, 2);
    EXPECT_EQ(uploads.slices, 3);
    EXPECT_EQ(uploads.waits, 2);
    EXPECT_EQ(uploads.calls.back().mode, 2);
    EXPECT_EQ(uploads.calls.back().timeSliceMs, 2u);
    EXPECT_EQ(uploads.calls.back().bufferSizeMB, 16u);
    EXPECT_EQ(uploads.askedStamp, 7u);
    EXPECT_EQ(uploads.askedAsset, &asset);
    // An upload already done takes no slice.
    device.AsyncUploadWait(16, &asset, 7, 2);
    EXPECT_EQ(uploads.slices, 3);
    InterfaceSlot<IGfxAsyncUploadManager>::Set(nullptr);
}

namespace
{
struct RecordingContext : GfxAsyncContext
{
    void JobDone() override { order->push_back(-index - 1); }
    std::vector<int32_t>* order = nullptr;
    int32_t index = 0;
};

std::atomic<bool> s_DependencyRan{false};
void RunDependency(void*)
{
    s_DependencyRan = true;
}

void RecordRun(GfxAsyncContext* context, void* userData)
{
    auto* recording = static_cast<RecordingContext*>(context);
    // The dependency finished first, and the context draws through the device that runs it.
    EXPECT_TRUE(s_DependencyRan);
    EXPECT_EQ(context->device, static_cast<GfxDevice*>(userData));
    recording->order->push_back(recording->index);
}
} // namespace

TEST(GfxDeviceServices, ExecuteAsyncRunsTheContextsInOrderAfterTheDependency)
{
    CreateJobSystem("Execute Async Tests", "Execute Worker", 2);
    gfxtest::RecordingDevice device;
    std::vector<int32_t> order;
    RecordingContext contexts[3];
    GfxAsyncContext* list[4] = {&contexts[0], &contexts[1], nullptr, &contexts[2]};
    for (int32_t i = 0; i < 3; ++i)
    {
        contexts[i].order = &order;
        contexts[i].index = i;
    }
    s_DependencyRan = false;
    JobTicket dependency;
    SubmitJob(dependency, &RunDependency, nullptr);
    device.ExecuteAsync(4, &RecordRun, list, &device, dependency);
    EXPECT_EQ(order, (std::vector<int32_t>{0, -1, 1, -2, 2, -3}));
    WaitForJobTicket(dependency);
    DestroyJobSystem();
}
