#include "Runtime/GfxDevice/Threaded/GfxDeviceWorker.h"

#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/GfxDevice/SharedDeviceData.h"
#include "Runtime/GfxDevice/Tests/GfxCallLogDevice.h"
#include "Runtime/GfxDevice/Tests/GfxThreadCounting.h"
#include "Runtime/GfxDevice/Threaded/GfxCommandStream.h"

#include "Runtime/Core/Memory/LabelledAllocation.h"
#include "Tests/Support/CoreLogCapture.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{
using gfxtest::CallLogDevice;
using gfxtest::CountThreadsNamed;
using gfxtest::ThreadsNamedAfterSettling;

void Words(CrossThreadCommandStream& stream, std::initializer_list<uint32_t> words)
{
    for (uint32_t word : words)
        stream.WriteValue(word);
}

class WorkerTest : public testing::Test
{
protected:
    void TearDown() override { SetBackendGfxDevice(nullptr); }
};
} // namespace

TEST_F(WorkerTest, CommandsReachTheBackEndWithTheirArguments)
{
    CrossThreadCommandStream stream(CrossThreadCommandStream::kModeGrowable, 0, kLabelGfxThread);
    GfxDeviceWorker worker(4, &stream);
    auto* device = new CallLogDevice();
    ASSERT_EQ(worker.StartupWithDevice(device, false), device);
    EXPECT_FALSE(worker.HasThread());

    Words(stream, {kGfxCmd_SetViewport, 1, 2, 3, 4});
    Words(stream, {kGfxCmd_Clear, 7, 0x3F800000u, 0, 0, 0, 0x3F000000u, 5});
    Words(stream, {kGfxCmd_SetNegativeScaleWinding, 0xFFFFFF00u}); // only the low byte counts
    Words(stream, {kGfxCmd_PresentFrame, 0, uint32_t(-1), 9});
    Words(stream, {kGfxCmd_PresentFrame, 1, 3, 10});
    Words(stream, {kGfxCmd_FinishRendering});
    stream.PublishWrites();
    worker.Run();

    EXPECT_EQ(device->Calls(),
              (std::vector<std::string>{"SetViewport 1 2 3 4", "Clear 7 1.000000 0.500000 5", "Winding 0",
                                        "PresentFramePlatform", "PresentFrame 3", "FinishRendering"}));
    EXPECT_TRUE(worker.WaitForPresentDone()); // the second present asked for the signal
    EXPECT_TRUE(worker.WaitForCommandDone());
    EXPECT_EQ(worker.GetLastCommand(), uint32_t(kGfxCmd_FinishRendering));
}

TEST_F(WorkerTest, AnUnknownIdIsReportedOnceAndLosesTheDevice)
{
    CrossThreadCommandStream stream(CrossThreadCommandStream::kModeGrowable, 0, kLabelGfxThread);
    GfxDeviceWorker worker(4, &stream);
    auto* device = new CallLogDevice();
    worker.StartupWithDevice(device, false);
    Words(stream, {kGfxCmd_SetViewport, 0, 0, 8, 8, 9999, kGfxCmd_SetViewport, 1, 1, 1, 1});
    stream.PublishWrites();

    CoreLogCapture capture;
    worker.Run();
    ASSERT_EQ(capture.Lines().size(), 1u);
    EXPECT_EQ(capture.Lines()[0].text, "Gfx command not handled: 9999 (Last command: 10027)");
    EXPECT_TRUE(worker.IsDeviceLost());
    EXPECT_EQ(device->Calls().size(), 1u);     // nothing after the unknown id runs
    EXPECT_FALSE(worker.WaitForCommandDone()); // answers at once
}

TEST_F(WorkerTest, FencesSkipZeroAndReachedFencesReturnAtOnce)
{
    CrossThreadCommandStream stream(CrossThreadCommandStream::kModeGrowable, 0, kLabelGfxThread);
    GfxDeviceWorker worker(4, &stream);
    worker.StartupWithDevice(new CallLogDevice(), false);
    worker.SetFenceCounter(0xFFFFFFFFu);
    Words(stream, {kGfxCmd_InsertCPUFence, kGfxCmd_InsertCPUFence});
    stream.PublishWrites();
    worker.Run();
    EXPECT_EQ(worker.GetFenceCounter(), 2u);
    worker.WaitOnCPUFence(1);
    worker.WaitOnCPUFence(2);
}

TEST_F(WorkerTest, TheRenderThreadIsNamedAndStopsWithoutAQuitFromTheClient)
{
    const int before = CountThreadsNamed("VeltoGfxDeviceW");
    ASSERT_GE(before, 0);
    {
        CrossThreadCommandStream ring(CrossThreadCommandStream::kModeRing, 4096, kLabelGfxThread);
        GfxDeviceWorker worker(4, &ring);
        auto* device = new CallLogDevice();
        ASSERT_EQ(worker.StartupWithDevice(device, true), device);
        ASSERT_TRUE(worker.HasThread());
        // Enough viewports to wrap the 4 KiB ring several times, published in batches as a client
        // publishes at its draws.
        for (int i = 0; i < 1000; ++i)
        {
            // The payload is one 16-byte block, as the reader takes it: split words would break at a wrap.
            WriteGfxCommand(ring, kGfxCmd_SetViewport);
            const uint32_t rect[4] = {uint32_t(i), 0, 1, 1};
            WriteGfxWords(ring, rect, 4);
            if (i % 50 == 49)
                ring.PublishWrites();
        }
        Words(ring, {kGfxCmd_InsertCPUFence});
        ring.PublishWrites();
        worker.WaitOnCPUFence(1);
        EXPECT_EQ(CountThreadsNamed("VeltoGfxDeviceW"), before + 1);
        std::vector<std::string> calls = device->Calls();
        ASSERT_EQ(calls.size(), 1000u);
        EXPECT_EQ(calls.back(), "SetViewport 999 0 1 1");
        // Destroyed without a quit command: the join must not hang.
    }
    EXPECT_EQ(ThreadsNamedAfterSettling("VeltoGfxDeviceW", before), before);
}

TEST_F(WorkerTest, StartupCreatesTheBackEndOrLeavesNothingBehind)
{
    const int before = CountThreadsNamed("VeltoGfxDeviceW");
    {
        CrossThreadCommandStream ring(CrossThreadCommandStream::kModeRing, 4096, kLabelGfxThread);
        GfxDeviceWorker worker(4, &ring);
        // No OpenGL back end is registered in this program: creation fails and nothing changes.
        EXPECT_EQ(worker.Startup(17, true), nullptr);
        EXPECT_FALSE(worker.HasThread());
        EXPECT_EQ(worker.GetDevice(), nullptr);
        EXPECT_EQ(CountThreadsNamed("VeltoGfxDeviceW"), before);
    }
    {
        CrossThreadCommandStream ring(CrossThreadCommandStream::kModeRing, 4096, kLabelGfxThread);
        GfxDeviceWorker worker(4, &ring);
        GfxRealDevice* device = worker.Startup(4, true);
        ASSERT_NE(device, nullptr);
        EXPECT_EQ(device->GetRendererId(), 4);
        EXPECT_EQ(GetBackendGfxDevice(), device);
        // The thread names itself as it starts: once it has run a command the name is there.
        WriteGfxCommand(ring, kGfxCmd_InsertCPUFence);
        ring.PublishWrites();
        worker.WaitOnCPUFence(1);
        EXPECT_EQ(CountThreadsNamed("VeltoGfxDeviceW"), before + 1);
    }
    EXPECT_EQ(ThreadsNamedAfterSettling("VeltoGfxDeviceW", before), before);
    EXPECT_EQ(GetBackendGfxDevice(), nullptr);
}

namespace
{
int s_SharedDestroyed = 0;

template <typename Base>
class CountedShared : public Base
{
public:
    CountedShared() : Base(kLabelGfxThread) {}
    ~CountedShared() override { ++s_SharedDestroyed; }
};

template <typename Base>
void CheckLastReleaseFreesWithoutTheBackEnd(uint32_t command)
{
    CrossThreadCommandStream stream(CrossThreadCommandStream::kModeGrowable, 0, kLabelGfxThread);
    GfxDeviceWorker worker(4, &stream);
    auto* device = new CallLogDevice();
    worker.StartupWithDevice(device, false);
    s_SharedDestroyed = 0;
    auto* shared = VELTO_NEW(CountedShared<Base>, kLabelGfxThread)();
    shared->Retain(); // the main thread's holder and the worker's
    const auto word = uint32_t(reinterpret_cast<uintptr_t>(shared));
    Words(stream, {command, word});
    stream.PublishWrites();
    worker.Run();
    EXPECT_EQ(s_SharedDestroyed, 0) << command;
    Words(stream, {command, word, command, 0}); // the last reference, then a null one
    stream.PublishWrites();
    worker.Run();
    EXPECT_EQ(s_SharedDestroyed, 1) << command;
    EXPECT_TRUE(device->Calls().empty()) << command;
}
} // namespace

TEST_F(WorkerTest, TheLastReleaseOfSharedDataFreesItWithoutABackEndCall)
{
    CheckLastReleaseFreesWithoutTheBackEnd<SharedMeshData>(kGfxCmd_ReleaseMeshDataBlock);
    CheckLastReleaseFreesWithoutTheBackEnd<SharedTextureData>(kGfxCmd_ReleaseSharedTextureData);
    CheckLastReleaseFreesWithoutTheBackEnd<ShaderPropertyTable>(kGfxCmd_ReleaseSharedPropertyTable);
}

TEST_F(WorkerTest, NothingAfterTheQuitCommandRuns)
{
    CrossThreadCommandStream stream(CrossThreadCommandStream::kModeGrowable, 0, kLabelGfxThread);
    GfxDeviceWorker worker(4, &stream);
    auto* device = new CallLogDevice();
    worker.StartupWithDevice(device, false);
    Words(stream, {kGfxCmd_SetViewport, 1, 1, 1, 1, kGfxCmd_Quit, kGfxCmd_SetViewport, 2, 2, 2, 2});
    stream.PublishWrites();
    worker.Run();
    EXPECT_TRUE(worker.IsQuitRequested());
    EXPECT_EQ(device->Calls(), (std::vector<std::string>{"SetViewport 1 1 1 1"}));
    EXPECT_TRUE(worker.WaitForCommandDone()); // the quit answered its sender
}

TEST_F(WorkerTest, PassProgramsClearTheBuiltinMatrixFlagsAndQueuedProgramsAreMade)
{
    CrossThreadCommandStream stream(CrossThreadCommandStream::kModeGrowable, 0, kLabelGfxThread);
    GfxDeviceWorker worker(4, &stream);
    auto* device = new CallLogDevice();
    ASSERT_EQ(worker.StartupWithDevice(device, false), device);
    Matrix4x4f view;
    view.MakeIdentity();
    device->SetViewMatrix(view);
    ASSERT_NE(device->GetMatrixChangeFlags(), 0u);

    // No program in any stage: the 48-byte block alone.
    stream.WriteValue(uint32_t(kGfxCmd_SetShadersMainThread));
    for (int i = 0; i < 12; ++i)
        stream.WriteValue(0u);
    GpuProgram* program = nullptr;
    GpuProgramRequest* request =
        EnqueueGpuProgramRequest(worker.GetGpuProgramRequests(), 4, "source", 6, nullptr, &program);
    ASSERT_NE(request, nullptr);
    Words(stream, {kGfxCmd_CreateGpuProgram, kGfxCmd_FinishRendering});
    stream.PublishWrites();
    worker.Run();

    EXPECT_EQ(device->GetMatrixChangeFlags(), 0u);
    EXPECT_TRUE(request->done.TryWait());
    ASSERT_NE(program, nullptr);
    EXPECT_EQ(program->GetProgramKind(), 4);
    DestroyGpuProgramRequest(request);
    device->DestroyGpuProgram(program);
}

TEST_F(WorkerTest, QueuedProgramsAreAnsweredWhenTheDeviceIsLost)
{
    CrossThreadCommandStream stream(CrossThreadCommandStream::kModeGrowable, 0, kLabelGfxThread);
    GfxDeviceWorker worker(4, &stream);
    ASSERT_NE(worker.StartupWithDevice(new CallLogDevice(), false), nullptr);
    GpuProgram* program = reinterpret_cast<GpuProgram*>(1);
    GpuProgramRequest* request =
        EnqueueGpuProgramRequest(worker.GetGpuProgramRequests(), 4, "source", 6, nullptr, &program);
    ASSERT_NE(request, nullptr);
    CoreLogCapture log;
    Words(stream, {9999});
    stream.PublishWrites();
    worker.Run();
    EXPECT_TRUE(worker.IsDeviceLost());
    EXPECT_TRUE(request->done.TryWait()); // the waiter wakes, with no program
    EXPECT_EQ(program, nullptr);
    DestroyGpuProgramRequest(request);
}
