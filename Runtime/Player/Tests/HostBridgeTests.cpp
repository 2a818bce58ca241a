// The host bridge against a real host: a separate 32-bit process (Tests/NScreenHost) that creates and
// sizes the block, initialises its process-shared mutex, writes the header and reads the frame back,
// over a 1024 x 768 screen that records requests and a device whose capture writes a pattern.
#include "Runtime/Core/Registries/CommandLine.h"
#include "Runtime/Core/Registries/EngineCallbacks.h"
#include "Runtime/Core/Registries/ModuleRegistrationCallbacks.h"
#include "Runtime/Core/Registries/PlayerLoopCallbacks.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Objects/Registration/CoreClassTable.h"
#include "Runtime/Platform/Linux/Window/ScreenManager.h"
#include "Runtime/Platform/Linux/Window/Tests/WindowTestSupport.h"
#include "Runtime/Player/HostBridge/NScreenBridge.h"
#include "Runtime/Player/PlayerSetup.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cfloat>
#include <climits>
#include <csignal>
#include <cstddef>
#include <string>
#include <vector>

namespace
{
struct Request
{
    int32_t width;
    int32_t height;
    bool fullscreen;
    int32_t refreshRate;
    bool operator==(const Request&) const = default;
};

class RecordingScreen : public ScreenManager
{
public:
    void RequestResolution(int32_t width, int32_t height, bool fullscreen, int32_t refreshRate) override
    {
        requests.push_back({width, height, fullscreen, refreshRate});
    }
    int32_t GetWidth() const override { return width; }
    int32_t GetHeight() const override { return height; }

    int32_t width = 1024;
    int32_t height = 768;
    std::vector<Request> requests;
};

// Byte i of a capture is (seed + 7 i) mod 256, alpha bytes included (the exchange must force them).
uint8_t PatternByte(uint32_t seed, uint64_t i)
{
    return uint8_t(seed + 7 * i);
}

class PatternDevice : public NullGfxDevice
{
public:
    bool IsValidState() override { return valid; }
    bool CaptureScreenshot(int32_t x, int32_t y, int32_t width, int32_t height, uint8_t* destination) override
    {
        captures.push_back({x, y, width, height});
        for (uint64_t i = 0; i < uint64_t(width) * uint64_t(height) * 4; ++i)
            destination[i] = PatternByte(seed, i);
        return true;
    }

    bool valid = true;
    uint32_t seed = 1;
    std::vector<std::vector<int32_t>> captures;
};

// The host's "frame" answer for a picture the device captured with the seed.
std::string ExpectedFrame(uint32_t seed, uint32_t capturedPixels, uint32_t askedPixels)
{
    uint32_t hash = 2166136261u;
    for (uint64_t i = 0; i < uint64_t(askedPixels) * 4; ++i)
    {
        uint8_t byte = 0;
        if (i < uint64_t(capturedPixels) * 4)
            byte = i % 4 == 3 ? 255 : PatternByte(seed, i);
        hash = (hash ^ byte) * 16777619u;
    }
    return std::to_string(std::min(capturedPixels, askedPixels)) + " " + std::to_string(hash);
}

// The host program, under the emulator when the build runs target programs there.
class HostProcess
{
public:
    HostProcess()
    {
        int input[2];
        int output[2];
        if (pipe(input) != 0 || pipe(output) != 0)
            return;
        m_Pid = fork();
        if (m_Pid == 0)
        {
            dup2(input[0], 0);
            dup2(output[1], 1);
            close(input[1]);
            close(output[0]);
            const std::string runner = VELTO_NSCREEN_HOST_RUNNER;
            if (runner.empty())
                execl(VELTO_NSCREEN_HOST, VELTO_NSCREEN_HOST, static_cast<char*>(nullptr));
            else
                execl(runner.c_str(), runner.c_str(), VELTO_NSCREEN_HOST, static_cast<char*>(nullptr));
            _exit(127);
        }
        close(input[0]);
        close(output[1]);
        m_To = input[1];
        m_From = output[0];
    }
    ~HostProcess()
    {
        if (m_Pid > 0 && !m_Ended)
        {
            Send("quit");
            // End of input ends the host too, should it not have understood.
            close(m_To);
            m_To = -1;
            Wait();
        }
        if (m_To >= 0)
            close(m_To);
        close(m_From);
    }

    // One command and its answer line; "" when the host does not answer within a minute.
    std::string Send(const std::string& command)
    {
        const std::string line = command + "\n";
        if (write(m_To, line.data(), line.size()) != ssize_t(line.size()))
            return "";
        std::string answer;
        for (;;)
        {
            pollfd ready{m_From, POLLIN, 0};
            char c;
            if (poll(&ready, 1, 60000) != 1 || read(m_From, &c, 1) != 1)
                return "";
            if (c == '\n')
                return answer;
            answer += c;
        }
    }
    // After "die": the host has ended.
    void Wait()
    {
        int status = 0;
        waitpid(m_Pid, &status, 0);
        m_Ended = true;
    }
    std::string Set(size_t offset, int32_t value)
    {
        return Send("set " + std::to_string(offset) + " " + std::to_string(value));
    }
    int32_t Get(size_t offset) { return std::stoi(Send("get " + std::to_string(offset))); }

private:
    pid_t m_Pid = -1;
    int m_To = -1;
    int m_From = -1;
    bool m_Ended = false;
};

constexpr size_t kWidth = offsetof(NScreenHeaderFields, width);
constexpr size_t kHeight = offsetof(NScreenHeaderFields, height);
constexpr size_t kResetInput = offsetof(NScreenHeaderFields, resetInput);
constexpr size_t kMouseX = offsetof(NScreenHeaderFields, mouseX);
constexpr size_t kMouseY = offsetof(NScreenHeaderFields, mouseY);
constexpr size_t kMouseButton = offsetof(NScreenHeaderFields, mouseButton);
constexpr size_t kMouseButtonState = offsetof(NScreenHeaderFields, mouseButtonState);
constexpr size_t kKeyEventCount = offsetof(NScreenHeaderFields, keyEventCount);
size_t KeyCodeAt(int i)
{
    return offsetof(NScreenHeaderFields, keyCodes) + 4 * i;
}
size_t KeyTypeAt(int i)
{
    return offsetof(NScreenHeaderFields, keyEventTypes) + 4 * i;
}

class HostBridgeTest : public windowtest::WindowTest
{
protected:
    void SetUp() override
    {
        // The bridge's class joins the registry as a module class, before the indices are built.
        SetModuleClassRegistration(&RegisterNScreenModule);
        WindowTest::SetUp();
        // A name of this process alone: the tests run in parallel processes.
        id = int32_t(getpid());
        name = std::string(kNScreenNamePrefix) + std::to_string(id);
    }
    void TearDown() override
    {
        bridge.Disconnect();
        shm_unlink(("/" + name).c_str());
        SetModuleClassRegistration(nullptr);
        WindowTest::TearDown();
    }

    // A host with the block open and its fields cleared to "nothing to apply".
    void OpenHost()
    {
        ASSERT_EQ(host.Send("open " + name), "ok");
        ASSERT_EQ(host.Set(kMouseButtonState, kNScreenButtonNothing), "ok");
    }
    void Frame() { bridge.UpdateWith(&device, &screen); }
    // A frame and the end of the frame, as the player loop runs them.
    void WholeFrame()
    {
        Frame();
        input->InputEndFrame();
    }

    int32_t id = 0;
    std::string name;
    HostProcess host;
    RecordingScreen screen;
    PatternDevice device;
    NScreenBridge bridge{kLabelDefault, kCreateDefault};
};

using HostBridgeModuleTest = HostBridgeTest;
} // namespace

TEST_F(HostBridgeModuleTest, WithoutTheArgumentThereIsNoBridgeAndTheSlotStaysEmpty)
{
    const char* argv[] = {"player", "-batchmode"};
    SetupCommandLineArguments(2, argv);
    const uint32_t shutdownCount = GetEngineCallbacks().playerShutdown.GetCount();
    InitializeNScreen();
    EXPECT_EQ(GetNScreenBridge(), nullptr);
    EXPECT_EQ(GetPlayerLoopCallbacks().HostBridgeUpdate, nullptr);
    EXPECT_EQ(GetEngineCallbacks().playerShutdown.GetCount(), shutdownCount);
    CleanupNScreen();
    SetupCommandLineArguments(0, nullptr);
}

TEST_F(HostBridgeModuleTest, TheModuleRowAndTheClassAreRegistered)
{
    SetupPlayerLibrary();
    EXPECT_TRUE(GetStaticModuleTable().IsInstalled(7));
    const TypeRecord* type = FindTypeByPersistentId(280);
    ASSERT_NE(type, nullptr);
    EXPECT_STREQ(type->name, "NScreenBridge");
    EXPECT_EQ(type, &NScreenBridge::s_Type);
}

TEST_F(HostBridgeModuleTest, TheArgumentMakesAConnectedBridgeThatShutdownDisconnectsAndCleanupDestroys)
{
    struct Case
    {
        const char* value;
        int32_t id;
        const char* blockName;
    };
    // Text that is not a number is id 0; -1 opens but never exchanges.
    for (const Case& c : {Case{"abc", 0, "/VeltoRemoteGameNScreen0"}, Case{"-1", -1, "/VeltoRemoteGameNScreen-1"}})
    {
        const char* argv[] = {"player", "-nscreenid", c.value};
        SetupCommandLineArguments(3, argv);
        const uint32_t shutdownCount = GetEngineCallbacks().playerShutdown.GetCount();
        InitializeNScreen();
        NScreenBridge* made = GetNScreenBridge();
        ASSERT_NE(made, nullptr) << c.value;
        EXPECT_NE(made->GetInstanceID(), 0);
        EXPECT_EQ(made->GetHideFlags(), kNScreenBridgeHideFlags);
        EXPECT_EQ(made->GetId(), c.id);
        ASSERT_NE(made->GetChannel(), nullptr);
        EXPECT_EQ(std::string(made->GetChannel()->GetName().c_str()), c.blockName);
        EXPECT_TRUE(made->GetChannel()->IsMapped()) << "created when missing";
        // The "-1" block may be hosted by a test running beside this one.
        if (c.id == 0)
        {
            EXPECT_EQ(made->GetChannel()->GetObjectSize(), 0u) << "the player never sizes the block";
        }
        EXPECT_NE(GetPlayerLoopCallbacks().HostBridgeUpdate, nullptr);
        EXPECT_EQ(GetEngineCallbacks().playerShutdown.GetCount(), shutdownCount + 1);

        // The step runs without a screen or a host-sized block and changes nothing.
        GetPlayerLoopCallbacks().HostBridgeUpdate();
        EXPECT_EQ(made->GetId(), c.id);

        GetEngineCallbacks().playerShutdown.Invoke();
        EXPECT_EQ(made->GetId(), -1);
        EXPECT_EQ(made->GetChannel(), nullptr);
        const InstanceID instance = made->GetInstanceID();
        CleanupNScreen();
        EXPECT_EQ(GetNScreenBridge(), nullptr);
        EXPECT_EQ(InstanceIDToObject(instance), nullptr);
        EXPECT_EQ(GetPlayerLoopCallbacks().HostBridgeUpdate, nullptr);
        EXPECT_EQ(GetEngineCallbacks().playerShutdown.GetCount(), shutdownCount);
        // The "-1" block belongs to the test that hosts it.
        if (c.id == 0)
            shm_unlink(c.blockName);
    }
    SetupCommandLineArguments(0, nullptr);
}

TEST_F(HostBridgeTest, ABlockThatCannotBeOpenedIsReportedAndNeverTouched)
{
    windowtest::ConsoleCapture console;
    NScreenSharedMem channel(kNScreenFrameCapacity, false, EngineString("no/such/name"));
    EXPECT_FALSE(channel.Open());
    EXPECT_EQ(console.Lines(), std::vector<std::string>{
                                   "NScreenSharedMem: Unable to open shared memory: -1, errno: Invalid argument\n"});
    EXPECT_FALSE(channel.IsMapped());
    EXPECT_EQ(channel.Lock(kNScreenLockTimeoutMilliseconds), NScreenLockResult::kUnavailable);
}

TEST_F(HostBridgeTest, MinusOneNeverExchangesEvenWithAHost)
{
    ASSERT_EQ(host.Send("open VeltoRemoteGameNScreen-1"), "ok");
    ASSERT_EQ(host.Set(kWidth, 800), "ok");
    ASSERT_EQ(host.Set(kKeyEventCount, 1), "ok");
    bridge.Connect(-1);
    ASSERT_TRUE(bridge.GetChannel()->HoldsWholeBlock());
    Frame();
    EXPECT_TRUE(screen.requests.empty());
    EXPECT_TRUE(device.captures.empty());
    EXPECT_EQ(host.Get(kKeyEventCount), 1) << "the header is not touched";
}

TEST_F(HostBridgeTest, TheBlockIsNotTouchedUntilTheHostHasSizedIt)
{
    // The player comes first: it creates an empty object and must not touch its mapping.
    bridge.Connect(id);
    ASSERT_TRUE(bridge.GetChannel()->IsMapped());
    Frame();
    EXPECT_TRUE(screen.requests.empty());

    // The host starts later and sizes the block: the exchange begins.
    OpenHost();
    ASSERT_EQ(host.Set(kWidth, 800), "ok");
    ASSERT_EQ(host.Set(kHeight, 600), "ok");
    Frame();
    EXPECT_EQ(screen.requests, (std::vector<Request>{{800, 600, false, 0}}));

    // A block cut shorter than the layout stops it again.
    ASSERT_EQ(host.Send("truncate 1000"), "ok");
    Frame();
    EXPECT_EQ(screen.requests.size(), 1u);
}

TEST_F(HostBridgeTest, KeyEventsAreTakenOnceTheCountIsClampedAndCleared)
{
    OpenHost();
    bridge.Connect(id);
    input->SetKeyState(99, true);
    input->InputEndFrame();
    const int32_t codes[] = {97, 98, 99};
    const int32_t types[] = {4, 9, 5};
    for (int i = 0; i < 3; ++i)
    {
        ASSERT_EQ(host.Set(KeyCodeAt(i), codes[i]), "ok");
        ASSERT_EQ(host.Set(KeyTypeAt(i), types[i]), "ok");
    }
    ASSERT_EQ(host.Set(kKeyEventCount, 3), "ok");
    Frame();
    EXPECT_TRUE(input->GetKey(97));
    EXPECT_FALSE(input->GetKey(98));
    EXPECT_FALSE(input->GetKey(99));
    EXPECT_EQ(host.Get(kKeyEventCount), 0);

    // Counts past the arrays read the 32 entries; negative counts none; codes outside the table are ignored.
    for (int i = 0; i < 32; ++i)
    {
        ASSERT_EQ(host.Set(KeyCodeAt(i), i == 31 ? 600 : 100 + i), "ok");
        ASSERT_EQ(host.Set(KeyTypeAt(i), 4), "ok");
    }
    for (int32_t count : {-5, 1000, INT_MAX})
    {
        ASSERT_EQ(host.Set(kKeyEventCount, count), "ok");
        Frame();
        EXPECT_EQ(input->GetKey(100), count > 0) << count;
        EXPECT_EQ(input->GetKey(130), count > 0) << count;
        EXPECT_EQ(host.Get(kKeyEventCount), 0) << count;
    }
}

TEST_F(HostBridgeTest, TheMouseButtonStateAppliesEveryFrameUntilTheHostChangesIt)
{
    OpenHost();
    bridge.Connect(id);
    ASSERT_EQ(host.Set(kMouseButton, 1), "ok");
    ASSERT_EQ(host.Set(kMouseButtonState, kNScreenButtonDown), "ok");
    for (int frame = 0; frame < 3; ++frame)
    {
        Frame();
        EXPECT_TRUE(input->GetKey(324)) << frame;
        input->InputEndFrame();
        input->SetKeyState(324, false);
    }
    ASSERT_EQ(host.Set(kMouseButtonState, kNScreenButtonUp), "ok");
    Frame();
    EXPECT_FALSE(input->GetKey(324));

    // A button number far outside the key codes presses nothing.
    for (int32_t button : {INT_MAX, INT_MIN, 300})
    {
        ASSERT_EQ(host.Set(kMouseButton, button), "ok");
        ASSERT_EQ(host.Set(kMouseButtonState, kNScreenButtonDown), "ok");
        Frame();
        EXPECT_FALSE(input->GetAnyKey()) << button;
    }
}

TEST_F(HostBridgeTest, ResetInputForgetsEveryKeyAndAxisAndAnswersTheHost)
{
    OpenHost();
    bridge.Connect(id);
    input->SetKeyState(97, true);
    input->SetKeyState(323, true);
    input->GetAxes().resize(2);
    ASSERT_EQ(host.Set(kResetInput, 1), "ok");
    ASSERT_EQ(host.Set(kMouseButtonState, kNScreenButtonUp), "ok");
    Frame();
    EXPECT_FALSE(input->GetAnyKey());
    EXPECT_EQ(input->GetAxes().size(), 18u) << "the default axes again";
    for (const InputAxis& axis : input->GetAxes())
        EXPECT_EQ(axis.GetValue(), 0.0f);
    EXPECT_EQ(host.Get(kMouseButtonState), kNScreenButtonNothing);
    EXPECT_EQ(host.Get(kResetInput), 0);
    EXPECT_EQ(host.Get(kKeyEventCount), 0);
}

TEST_F(HostBridgeTest, TheFrameFollowsTheHostSizeOpaqueAndAnInvalidDeviceKeepsTheOldOne)
{
    OpenHost();
    bridge.Connect(id);
    ASSERT_EQ(host.Set(kWidth, 800), "ok");
    ASSERT_EQ(host.Set(kHeight, 600), "ok");
    Frame();
    Frame();
    EXPECT_EQ(screen.requests, (std::vector<Request>{{800, 600, false, 0}, {800, 600, false, 0}}));
    EXPECT_TRUE(device.captures.empty());

    screen.width = 800;
    screen.height = 600;
    Frame();
    EXPECT_EQ(screen.requests.size(), 2u);
    ASSERT_EQ(device.captures, (std::vector<std::vector<int32_t>>{{0, 0, 800, 600}}));
    // Exactly 800 x 600 x 4 bytes, every fourth 255; the next pixel untouched.
    EXPECT_EQ(host.Send("frame 480001"), ExpectedFrame(1, 480000, 480001));

    device.valid = false;
    device.seed = 5;
    ASSERT_EQ(host.Set(KeyCodeAt(0), 97), "ok");
    ASSERT_EQ(host.Set(KeyTypeAt(0), 4), "ok");
    ASSERT_EQ(host.Set(kKeyEventCount, 1), "ok");
    Frame();
    EXPECT_EQ(device.captures.size(), 1u);
    EXPECT_EQ(host.Send("frame 480000"), ExpectedFrame(1, 480000, 480000));
    EXPECT_TRUE(input->GetKey(97)) << "input is taken over all the same";
}

TEST_F(HostBridgeTest, AnOddPixelCountIsOpaqueToTheLastPixel)
{
    OpenHost();
    bridge.Connect(id);
    screen.width = 3;
    screen.height = 3;
    ASSERT_EQ(host.Set(kWidth, 3), "ok");
    ASSERT_EQ(host.Set(kHeight, 3), "ok");
    Frame();
    EXPECT_EQ(host.Send("frame 10"), ExpectedFrame(1, 9, 10));
}

TEST_F(HostBridgeTest, SizesTheFrameCannotHoldCopyNothingButInputIsTaken)
{
    OpenHost();
    bridge.Connect(id);
    struct Case
    {
        int32_t width;
        int32_t height;
    };
    // 65536 x 65536 is 0 in 32 bits.
    for (const Case& c : {Case{1281, 720}, Case{65536, 65536}, Case{0, 0}, Case{-4, 100}})
    {
        screen.width = c.width;
        screen.height = c.height;
        screen.requests.clear();
        input->SetKeyState(97, false);
        ASSERT_EQ(host.Set(kWidth, c.width), "ok");
        ASSERT_EQ(host.Set(kHeight, c.height), "ok");
        ASSERT_EQ(host.Set(KeyCodeAt(0), 97), "ok");
        ASSERT_EQ(host.Set(KeyTypeAt(0), 4), "ok");
        ASSERT_EQ(host.Set(kKeyEventCount, 1), "ok");
        Frame();
        EXPECT_TRUE(device.captures.empty()) << c.width << " x " << c.height;
        EXPECT_TRUE(screen.requests.empty()) << c.width << " x " << c.height;
        EXPECT_TRUE(input->GetKey(97)) << c.width << " x " << c.height;
    }
    // A size that differs and is not positive is not asked for either.
    screen.width = 1024;
    screen.height = 768;
    Frame();
    EXPECT_TRUE(screen.requests.empty());
}

TEST_F(HostBridgeTest, TheGUISeesMovesDragsPressesAndTwoReleases)
{
    OpenHost();
    bridge.Connect(id);
    ASSERT_EQ(host.Set(kMouseX, 100), "ok");
    ASSERT_EQ(host.Set(kMouseY, 200), "ok");
    ASSERT_EQ(host.Set(kMouseButton, 0), "ok");
    ASSERT_EQ(host.Set(kMouseButtonState, kNScreenButtonDown), "ok");
    WholeFrame();
    ASSERT_EQ(host.Set(kMouseX, 110), "ok");
    WholeFrame();
    ASSERT_EQ(host.Set(kMouseButtonState, kNScreenButtonUp), "ok");
    WholeFrame();

    const std::vector<InputEvent> events = DrainQueue();
    struct Expected
    {
        int32_t type;
        float x;
        float y;
        float dx;
        float dy;
    };
    const Expected expected[] = {{InputEvent::kMouseMove, 100, 568, 100, 200},
                                 {InputEvent::kMouseDown, 100, 568, 100, 200},
                                 {InputEvent::kMouseDrag, 110, 568, 10, 0},
                                 {InputEvent::kMouseUp, 110, 568, 0, 0},
                                 {InputEvent::kMouseUp, FLT_MAX, FLT_MAX, 0, 0}};
    ASSERT_EQ(events.size(), std::size(expected));
    for (size_t i = 0; i < events.size(); ++i)
    {
        const InputEvent& event = events[i];
        EXPECT_EQ(event.type, expected[i].type) << i;
        EXPECT_EQ(event.mousePosition.x, expected[i].x) << i;
        EXPECT_EQ(event.mousePosition.y, expected[i].y) << i;
        EXPECT_EQ(event.button, 0) << i;
        EXPECT_EQ(event.displayIndex, 0) << i;
        if (i < 4)
        {
            EXPECT_EQ(event.delta.x, expected[i].dx) << i;
            EXPECT_EQ(event.delta.y, expected[i].dy) << i;
            EXPECT_EQ(event.pressure, 1.0f) << i;
            EXPECT_EQ(event.clickCount, 1) << i;
        }
    }

    // Dragging with the second button held gives button 1.
    ASSERT_EQ(host.Set(kMouseButton, 1), "ok");
    ASSERT_EQ(host.Set(kMouseButtonState, kNScreenButtonDown), "ok");
    WholeFrame();
    ASSERT_EQ(host.Set(kMouseX, 130), "ok");
    WholeFrame();
    const std::vector<InputEvent> second = DrainQueue();
    ASSERT_EQ(second.size(), 2u);
    EXPECT_EQ(second[0].type, InputEvent::kMouseDown);
    EXPECT_EQ(second[0].button, 1);
    EXPECT_EQ(second[1].type, InputEvent::kMouseDrag);
    EXPECT_EQ(second[1].button, 1);
}

TEST_F(HostBridgeTest, AHostHoldingTheLockSkipsFramesAndOneThatDiesHoldingItDoesNotStopThePlayer)
{
    OpenHost();
    bridge.Connect(id);
    ASSERT_EQ(host.Set(kWidth, 800), "ok");
    ASSERT_EQ(host.Set(kHeight, 600), "ok");
    ASSERT_EQ(host.Send("hold"), "ok");
    Frame();
    Frame();
    EXPECT_TRUE(screen.requests.empty()) << "both frames skipped";
    ASSERT_EQ(host.Send("release"), "ok");
    Frame();
    EXPECT_EQ(screen.requests.size(), 1u);

    host.Send("die");
    host.Wait();
    // Every frame returns: at most the lock's time limit each.
    Frame();
    Frame();
    if (std::string(VELTO_NSCREEN_HOST_RUNNER).empty())
    {
        // The robust mutex hands the dead owner's lock over.
        EXPECT_EQ(screen.requests.size(), 3u);
    }
    else
    {
        // The emulator keeps no robust lists: the lock stays taken and each frame times out.
        EXPECT_EQ(screen.requests.size(), 1u);
    }
}
