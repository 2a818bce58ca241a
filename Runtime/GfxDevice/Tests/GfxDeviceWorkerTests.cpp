#include "Runtime/GfxDevice/Threaded/GfxDeviceWorker.h"

#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/GfxDevice/Tests/GfxDeviceTestSupport.h"
#include "Runtime/GfxDevice/Threaded/GfxCommandStream.h"

#include "Tests/Support/CoreLogCapture.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <chrono>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{
// A back end that logs each call it receives with its decoded arguments.
class CallLogDevice : public gfxtest::RecordingDevice
{
public:
    void SetViewport(const GfxRectInt& r) override
    {
        Log("SetViewport " + std::to_string(r.x) + " " + std::to_string(r.y) + " " + std::to_string(r.width) + " " +
            std::to_string(r.height));
    }
    void Clear(uint32_t flags, const float* color, float depth, uint32_t stencil) override
    {
        Log("Clear " + std::to_string(flags) + " " + std::to_string(color[0]) + " " + std::to_string(depth) + " " +
            std::to_string(stencil));
    }
    void PresentFramePlatform() override { Log("PresentFramePlatform"); }
    void PresentFrame(int32_t argument) override { Log("PresentFrame " + std::to_string(argument)); }
    void SetNegativeScaleWinding(bool negative) override { Log(negative ? "Winding 1" : "Winding 0"); }
    void FinishRendering() override { Log("FinishRendering"); }

    std::vector<std::string> Calls()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Calls;
    }

private:
    void Log(std::string call)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Calls.push_back(std::move(call));
    }
    std::mutex m_Mutex;
    std::vector<std::string> m_Calls;
};

void Words(CrossThreadCommandStream& stream, std::initializer_list<uint32_t> words)
{
    for (uint32_t word : words)
        stream.WriteValue(word);
}

int CountThreadsNamed(const std::string& name)
{
    int count = 0;
    DIR* tasks = opendir("/proc/self/task");
    if (tasks == nullptr)
        return -1;
    while (dirent* entry = readdir(tasks))
    {
        if (entry->d_name[0] == '.')
            continue;
        std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
        std::string line;
        std::getline(comm, line);
        count += line == name ? 1 : 0;
    }
    closedir(tasks);
    return count;
}

// A joined thread's task entry can outlive the join by a moment under emulation: poll briefly.
int ThreadsNamedAfterSettling(const std::string& name, int expected)
{
    int count = CountThreadsNamed(name);
    for (int i = 0; i < 200 && count != expected; ++i)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        count = CountThreadsNamed(name);
    }
    return count;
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
