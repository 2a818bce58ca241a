#include "Runtime/GfxDevice/RendererSelection.h"

#include "Runtime/Core/Logging/ConsoleStream.h"
#include "Runtime/Core/Registries/CommandLine.h"
#include "Runtime/Core/Registries/EngineCallbacks.h"
#include "Runtime/Core/Registries/PlayerLoopCallbacks.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Tests/Support/CoreLogCapture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Sets the command line for one case and restores an empty one and the parse results afterwards.
class CommandLineScope
{
public:
    explicit CommandLineScope(std::vector<const char*> arguments) : m_Arguments(std::move(arguments))
    {
        m_Arguments.insert(m_Arguments.begin(), "/opt/game/Player");
        SetupCommandLineArguments(int32_t(m_Arguments.size()), m_Arguments.data());
        ResetGfxDeviceCommandLineSettings();
    }
    ~CommandLineScope()
    {
        SetupCommandLineArguments(0, nullptr);
        ResetGfxDeviceCommandLineSettings();
    }

private:
    std::vector<const char*> m_Arguments;
};

bool SilenceConsole(LogKind, const char*, va_list)
{
    return false;
}
} // namespace

TEST(RendererSelection, DeviceTypeNames)
{
    EXPECT_STREQ(GetGraphicsDeviceTypeName(4), "Null");
    EXPECT_STREQ(GetGraphicsDeviceTypeName(17), "OpenGL Core");
    EXPECT_STREQ(GetGraphicsDeviceTypeName(21), "Vulkan");
    EXPECT_STREQ(GetGraphicsDeviceTypeName(22), "Nintendo Switch (NVN)");
    EXPECT_STREQ(GetGraphicsDeviceTypeName(3), "");
    EXPECT_STREQ(GetGraphicsDeviceTypeName(23), "Unknown device type");
    EXPECT_TRUE(IsThreadableRenderer(17));
    EXPECT_TRUE(IsThreadableRenderer(21));
    EXPECT_FALSE(IsThreadableRenderer(4));
    EXPECT_FALSE(IsThreadableRenderer(23));
}

TEST(RendererSelection, CommandLineOptions)
{
    struct Case
    {
        std::vector<const char*> arguments;
        int32_t threading;
        int32_t renderer;
        int32_t level;
    };
    const Case cases[] = {
        {{"-force-glcore41", "-force-vulkan"}, kGfxThreadingNotForced, 21, 8},
        {{"-force-glcore"}, kGfxThreadingNotForced, 17, 12},
        {{"-force-opengl", "-force-glcore33"}, kGfxThreadingNotForced, 17, 6},
        {{"-force-gfx-st", "-force-gfx-mt"}, kGfxForcedClientWithoutWorker, -1, 0},
        {{"-force-gfx-mt", "-force-gfx-direct"}, kGfxForcedDirect, -1, 0},
        {{}, kGfxThreadingNotForced, -1, 0},
    };
    for (const Case& c : cases)
    {
        CommandLineScope commandLine(c.arguments);
        ParseGfxDeviceCommandLine();
        EXPECT_EQ(GetForcedGfxThreading(), c.threading) << c.arguments.size();
        EXPECT_EQ(GetForcedRenderer(), c.renderer) << c.arguments.size();
        EXPECT_EQ(GetRequestedOpenGLLevel(), c.level) << c.arguments.size();
    }
}

TEST(RendererSelection, ThreadingFlags)
{
    EXPECT_EQ(ComputeGfxThreadingFlags(kGfxForcedClientWithoutWorker, 8, true), 0u);
    EXPECT_EQ(ComputeGfxThreadingFlags(kGfxForcedDirect, 1, true), kGfxCreateDirect);
    EXPECT_EQ(ComputeGfxThreadingFlags(kGfxForcedDirect, 8, false), kGfxCreateDirect);
    EXPECT_EQ(ComputeGfxThreadingFlags(kGfxForcedDirect, 8, true), kGfxCreateDirect | kGfxCreateWithWorker);
    EXPECT_EQ(ComputeGfxThreadingFlags(kGfxThreadingNotForced, 8, false), 0u);
    EXPECT_EQ(ComputeGfxThreadingFlags(kGfxThreadingNotForced, 8, true), kGfxCreateWithWorker);
    EXPECT_EQ(ComputeGfxThreadingFlags(kGfxThreadingNotForced, 1, true), 0u);
    EXPECT_EQ(ComputeGfxThreadingFlags(kGfxForcedClientWithWorker, 1, false), kGfxCreateWithWorker);
}

TEST(RendererSelection, GraphicsJobsOverride)
{
    struct Case
    {
        std::vector<const char*> arguments;
        bool enabled;
        int32_t mode;
    };
    const Case cases[] = {
        {{"-force-gfx-jobs", "fast"}, true, kGraphicsJobsLegacy},
        {{"-force-gfx-jobs", "native"}, true, kGraphicsJobsNative},
        {{"-force-gfx-jobs", "off"}, false, kGraphicsJobsLegacy},
        // The last word has no value to read: treated as any other value.
        {{"-force-gfx-jobs"}, true, kGraphicsJobsLegacy},
        {{}, false, kGraphicsJobsLegacy},
    };
    for (const Case& c : cases)
    {
        CommandLineScope commandLine(c.arguments);
        bool enabled = false;
        int32_t mode = kGraphicsJobsLegacy;
        ApplyGraphicsJobsCommandLine(enabled, mode);
        EXPECT_EQ(enabled, c.enabled) << c.arguments.size();
        EXPECT_EQ(mode, c.mode) << c.arguments.size();
    }
}

TEST(RendererSelection, BackendFactory)
{
    ConsoleHook previous = GetConsoleHook();
    SetConsoleHook(&SilenceConsole);
    std::unique_ptr<GfxDevice> null(CreateBackendGfxDevice(4));
    SetConsoleHook(previous);
    ASSERT_NE(null, nullptr);
    EXPECT_EQ(null->GetRendererId(), 4);
    for (int32_t renderer : {8, 11, 17, 21, 2, -1})
        EXPECT_EQ(CreateBackendGfxDevice(renderer), nullptr) << renderer;
}

namespace
{
std::string s_SelectionConsole;
std::vector<std::string> s_Events;

bool RecordSelectionConsole(LogKind, const char* format, va_list args)
{
    char text[512];
    std::vsnprintf(text, sizeof(text), format, args);
    s_SelectionConsole += text;
    return false;
}

void OnWillCreate()
{
    s_Events.push_back(HasGfxDevice() ? "13 after device" : "13 before device");
}

void OnCapsReady()
{
    s_Events.push_back(HasGfxDevice() ? "16 with device" : "16 without device");
}
} // namespace

TEST(RendererSelection, ForcedNullRunsDirect)
{
    CommandLineScope commandLine({"-batchmode", "-nographics"});
    SetForcedRenderer(4);
    s_Events.clear();
    s_SelectionConsole.clear();
    GetEngineCallbacks().willCreateGfxDevice.Register(&OnWillCreate);
    GetEngineCallbacks().graphicsCapsReady.Register(&OnCapsReady);
    ConsoleHook previous = GetConsoleHook();
    SetConsoleHook(&RecordSelectionConsole);
    GfxDevice* device = SelectAndCreateGfxDevice(0);
    SetConsoleHook(previous);
    GetEngineCallbacks().willCreateGfxDevice.Unregister(&OnWillCreate);
    GetEngineCallbacks().graphicsCapsReady.Unregister(&OnCapsReady);

    ASSERT_NE(device, nullptr);
    EXPECT_EQ(s_SelectionConsole, "Forcing GfxDevice: Null\nNullGfxDevice:\n    Version:  NULL 1.0 [1.0]\n    "
                                  "Renderer: Null Device\n    Vendor:   Velto Technologies\n");
    EXPECT_EQ(s_Events, (std::vector<std::string>{"13 before device", "16 with device"}));
    EXPECT_EQ(GetBackendGfxDevice(), device);
    EXPECT_EQ(CurrentGfxDevice(), device);
    EXPECT_TRUE(HasTextureIdMap());
    EXPECT_EQ(GetPlayerLoopCallbacks().GfxDeviceFrameUpdate, &EndOfFrameDynamicGeometryStep);
    GetPlayerLoopCallbacks().GfxDeviceFrameUpdate = nullptr;
    DestroyMainGfxDevice();
    EXPECT_FALSE(HasTextureIdMap());
}

TEST(RendererSelection, ForcedRendererOutsideTheBuildGivesNoDevice)
{
    CommandLineScope commandLine({"-force-vulkan"});
    ParseGfxDeviceCommandLine();
    ConsoleHook previous = GetConsoleHook();
    SetConsoleHook(&SilenceConsole);
    CoreLogCapture log;
    GfxDevice* device = SelectAndCreateGfxDevice(kGfxCreateOnly);
    SetConsoleHook(previous);
    EXPECT_EQ(device, nullptr);
    EXPECT_TRUE(log.Contains("Forced GfxDevice 'Vulkan' was not built from editor, shaders will not be available"));
}

namespace
{
int32_t s_ProbedLevel = -1;
void* s_ProbedWindow = nullptr;
bool s_OpenGLAnswer = false;
int32_t s_VulkanAnswer = 0;

bool RecordingOpenGLProbe(int32_t level, void* window)
{
    s_ProbedLevel = level;
    s_ProbedWindow = window;
    return s_OpenGLAnswer;
}

int32_t FixedVulkanProbe()
{
    return s_VulkanAnswer;
}
} // namespace

TEST(RendererSelection, SupportChecksAskTheInstalledProbes)
{
    int window = 0;
    EXPECT_TRUE(CheckRendererSupport(4, 0, nullptr));
    // Without probes neither back end can be shown to work.
    EXPECT_FALSE(CheckRendererSupport(17, 0, &window));
    EXPECT_FALSE(CheckRendererSupport(21, 0, nullptr));

    SetOpenGLCoreSupportProbe(&RecordingOpenGLProbe);
    SetVulkanSupportProbe(&FixedVulkanProbe);
    for (bool answer : {false, true})
    {
        s_OpenGLAnswer = answer;
        EXPECT_EQ(CheckRendererSupport(17, 8, &window), answer);
        EXPECT_EQ(s_ProbedLevel, 8);
        EXPECT_EQ(s_ProbedWindow, &window);
    }
    // Only full support counts.
    for (int32_t vulkan : {0, 1, 2})
    {
        s_VulkanAnswer = vulkan;
        EXPECT_EQ(CheckRendererSupport(21, 0, nullptr), vulkan == kVulkanFullySupported) << vulkan;
    }
    SetOpenGLCoreSupportProbe(nullptr);
    SetVulkanSupportProbe(nullptr);

    for (int32_t renderer : {2, 8, 11, -1, 23})
    {
        CoreLogCapture log;
        s_ProbedLevel = -1;
        EXPECT_FALSE(CheckRendererSupport(renderer, 0, nullptr)) << renderer;
        EXPECT_EQ(log.Count("Unknown renderer " + std::to_string(renderer)), 1u) << renderer;
    }
}
