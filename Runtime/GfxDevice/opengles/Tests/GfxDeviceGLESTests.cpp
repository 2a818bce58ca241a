// Device creation and contexts on the recording fake driver: the factory's levels and renderers, the
// forced level, a missing master context, the creation line, the level names, the announcements, what
// the device gives the window layer and the threaded client, the further displays, and the context
// operations.

#include "Runtime/Core/Memory/AllocationManager.h"
#include "Runtime/Core/Memory/LabelledAllocation.h"
#include "Runtime/Core/Registries/EngineCallbacks.h"
#include "Runtime/Core/Registries/InterfaceSlot.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/GfxDevice/opengles/GLContextLevel.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/Tests/Support/FakeGLDriver.h"
#include "Runtime/GfxDevice/opengles/Tests/Support/GLTestSupport.h"
#include "Runtime/Platform/Linux/Window/Displays.h"
#include "Runtime/Platform/Linux/Window/GLContextStore.h"
#include "Runtime/Platform/Linux/Window/WindowServices.h"
#include "Tests/Support/CoreLogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using gltest::CommandLineScope;
using gltest::ConsoleRecorder;
using gltest::FakeGLDriver;

char s_SecondContext;

// A fake driver with a registered master context of its own.
class FakeDeviceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gltest::ResetGraphicsCaps();
        m_Master = VELTO_NEW(GLContext, kLabelGfxDevice){nullptr, m_Fake.currentContext, 0};
        SetMasterGraphicsContext(m_Master);
    }
    void TearDown() override
    {
        SetMainGfxDevice(nullptr);
        if (HasMasterGraphicsContext())
            DestroyMasterGraphicsContext();
        SetCurrentGraphicsContext(nullptr);
    }
    // Scripts the fake as a driver of the level's API and version.
    void ScriptDriver(bool es, int32_t major, int32_t minor)
    {
        m_Fake.version = es ? "OpenGL ES " + std::to_string(major) + "." + std::to_string(minor) + " Fake"
                            : std::to_string(major) + "." + std::to_string(minor) + ".0 Fake";
        m_Fake.SetLimit(GL_MAJOR_VERSION, major);
        m_Fake.SetLimit(GL_MINOR_VERSION, minor);
    }

    FakeGLDriver m_Fake;
    GLContext* m_Master = nullptr;
};

struct FactoryCase
{
    int32_t renderer;
    bool es;
    int32_t major, minor;
    int32_t level;
    int32_t rendererAfter;
};

TEST_F(FakeDeviceTest, FactoryPicksTheRenderersDefaultLevelAndRenderer)
{
    const FactoryCase cases[] = {
        {8, true, 2, 0, 1, 8},
        {11, true, 3, 2, 4, 11},
        {17, false, 4, 5, 12, 17},
        {4, false, 4, 5, 0, 0},
    };
    for (const FactoryCase& c : cases)
    {
        SCOPED_TRACE(c.renderer);
        ScriptDriver(c.es, c.major, c.minor);
        if (!HasMasterGraphicsContext())
        {
            m_Master = VELTO_NEW(GLContext, kLabelGfxDevice){nullptr, m_Fake.currentContext, 0};
            SetMasterGraphicsContext(m_Master);
        }
        ConsoleRecorder console;
        GfxDevice* device = CreateGfxDeviceGLES(c.renderer);
        ASSERT_NE(device, nullptr);
        EXPECT_EQ(device->GetDeviceLevel(), c.level);
        EXPECT_EQ(device->GetRendererId(), c.rendererAfter);
        delete device;
        EXPECT_FALSE(HasMasterGraphicsContext()) << "the device destroys the master with itself";
    }
}

TEST_F(FakeDeviceTest, ForcedLevelOverridesTheRenderersDefault)
{
    CommandLineScope commandLine({"-force-glcore42"});
    ScriptDriver(false, 4, 5);
    GfxDevice* device = CreateGfxDeviceGLES(8);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->GetDeviceLevel(), 9);
    EXPECT_EQ(device->GetRendererId(), 17);
    delete device;
}

TEST_F(FakeDeviceTest, WithoutMasterContextTheFactoryLeavesNothingBehind)
{
    SetMasterGraphicsContext(nullptr);
    VELTO_DELETE(m_Master, kLabelGfxDevice);
    gltest::PluginEventRecorder plugins;
    // The allocator also serves the fake's own call log, which is emptied before each reading.
    MemoryAllocator* allocator = GetAllocationManager().GetAllocator(kLabelGfxDevice);
    std::vector<gltest::FakeGLCall>().swap(m_Fake.calls);
    const size_t before = allocator->GetAllocatedMemorySize();

    EXPECT_EQ(CreateGfxDeviceGLES(17), nullptr);
    size_t askedCount = 0;
    double askedLevel = -1.0;
    for (const gltest::FakeGLCall& call : m_Fake.calls)
        if (call.name == "createMasterContext")
        {
            ++askedCount;
            askedLevel = call.args[0];
        }
    std::vector<gltest::FakeGLCall>().swap(m_Fake.calls);
    EXPECT_EQ(allocator->GetAllocatedMemorySize(), before);
    EXPECT_EQ(askedCount, 1u);
    EXPECT_EQ(askedLevel, 12.0) << "asked with the effective level";
    EXPECT_TRUE(plugins.events.empty());
    EXPECT_EQ(CurrentGLWrapper(), nullptr);
}

TEST_F(FakeDeviceTest, CreationLineNamesTheESLevelAndTheContextHandle)
{
    ScriptDriver(true, 2, 0);
    ConsoleRecorder console;
    GfxDevice* device = CreateGfxDeviceGLES(8);
    ASSERT_NE(device, nullptr);
    char expected[160];
    std::snprintf(expected, sizeof(expected),
                  "OPENGL LOG: Creating OpenGL ES 2.0 graphics device ; Context level  <OpenGL ES 2.0> ; Context "
                  "handle %d\n",
                  int32_t(reinterpret_cast<uintptr_t>(m_Fake.currentContext)));
    EXPECT_NE(console.Text().find(expected), std::string::npos) << console.Text();
    delete device;
}

TEST(GLContextLevelNames, ClampedOptionSelectsTheNoExtensionsNames)
{
    EXPECT_STREQ(GetContextLevelName(0), " <OpenGL>");
    EXPECT_STREQ(GetContextLevelName(12), " <OpenGL 4.5>");
    EXPECT_STREQ(GetContextLevelName(4), " <OpenGL ES 3.1 AEP>");
    CommandLineScope commandLine({"-force-clamped"});
    EXPECT_STREQ(GetContextLevelName(0), " <OpenGL>");
    EXPECT_STREQ(GetContextLevelName(12), " <OpenGL 4.5 (no extensions)>");
    EXPECT_STREQ(GetContextLevelName(13), " <OpenGL>");
}

std::vector<int32_t> s_EngineEvents;

TEST_F(FakeDeviceTest, InitialisationAndShutdownAreAnnounced)
{
    s_EngineEvents.clear();
    gltest::PluginEventRecorder plugins;
    auto engine = [](int32_t event) { s_EngineEvents.push_back(event); };
    GetEngineCallbacks().graphicsDeviceEvent.Register(engine);
    ScriptDriver(false, 4, 5);
    GfxDevice* device = CreateGfxDeviceGLES(17);
    ASSERT_NE(device, nullptr);
    ASSERT_EQ(plugins.events.size(), 1u);
    EXPECT_EQ(plugins.events[0].renderer, 17);
    EXPECT_EQ(plugins.events[0].event, 0);
    EXPECT_EQ(GetPluginRenderer(), 17);
    delete device;
    GetEngineCallbacks().graphicsDeviceEvent.Unregister(engine);
    ASSERT_EQ(plugins.events.size(), 2u);
    EXPECT_EQ(plugins.events[1].event, 1);
    EXPECT_EQ(s_EngineEvents, (std::vector<int32_t>{0, 1}));
}

// A GL device that records which contexts it was told about.
class NotifiedGLDevice : public GfxDeviceGLES
{
public:
    void SetActiveContext(void* context) override
    {
        activated.push_back(context);
        GfxDeviceGLES::SetActiveContext(context);
    }
    bool AcceptsPreparedStageParams() const { return m_AcceptsPreparedStageParams; }
    std::vector<void*> activated;
};

// Index of the first recorded call of that name at or after `from`, or the call count.
size_t FindCall(const std::vector<gltest::FakeGLCall>& calls, const std::string& name, size_t from = 0)
{
    for (size_t i = from; i < calls.size(); ++i)
        if (calls[i].name == name)
            return i;
    return calls.size();
}

TEST_F(FakeDeviceTest, AnInitialisedDeviceServesTheWindowLayerUntilItGoes)
{
    ScriptDriver(false, 4, 5);
    auto* device = new NotifiedGLDevice();
    EXPECT_FALSE(device->AcceptsPreparedStageParams());
    EXPECT_EQ(InterfaceSlot<IGLWindowDevice>::Get(), nullptr);
    ASSERT_TRUE(device->Init(12));
    EXPECT_TRUE(device->AcceptsPreparedStageParams()) << "the threaded client hands it prepared parameters";
    IGLWindowDevice* window = InterfaceSlot<IGLWindowDevice>::Get();
    ASSERT_NE(window, nullptr);

    m_Fake.ClearCalls();
    window->Finish();
    EXPECT_EQ(m_Fake.Count("glFinish"), 1u);

    // The frame left depth writes off (the default state) and scissoring on: the clear opens both for
    // itself and puts them back.
    device->GetWrapper().EnableCapability(kGLCapScissorTest);
    m_Fake.ClearCalls();
    const float red[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    window->ClearDefaultFramebuffer(red);
    const std::vector<gltest::FakeGLCall>& calls = m_Fake.calls;
    const size_t clear = FindCall(calls, "glClear");
    ASSERT_LT(clear, calls.size());
    EXPECT_EQ(calls[clear].args[0], double(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT));
    const size_t scissorOff = FindCall(calls, "glDisable");
    const size_t depthOpen = FindCall(calls, "glDepthMask");
    ASSERT_LT(scissorOff, clear);
    EXPECT_EQ(calls[scissorOff].args[0], double(GL_SCISSOR_TEST));
    ASSERT_LT(depthOpen, clear);
    EXPECT_EQ(calls[depthOpen].args[0], 1.0);
    const size_t depthBack = FindCall(calls, "glDepthMask", clear);
    ASSERT_LT(depthBack, calls.size());
    EXPECT_EQ(calls[depthBack].args[0], 0.0);
    const size_t scissorBack = FindCall(calls, "glEnable", clear);
    ASSERT_LT(scissorBack, calls.size());
    EXPECT_EQ(calls[scissorBack].args[0], double(GL_SCISSOR_TEST));
    const std::vector<gltest::FakeGLCall> clearColor = m_Fake.CallsNamed("glClearColor");
    ASSERT_EQ(clearColor.size(), 1u);
    EXPECT_EQ(clearColor[0].args, (std::vector<double>{1.0, 0.0, 0.0, 1.0}));

    delete device;
    EXPECT_EQ(InterfaceSlot<IGLWindowDevice>::Get(), nullptr);
}

TEST_F(FakeDeviceTest, TheWindowLayersContextOperationsReachTheDevice)
{
    ScriptDriver(false, 4, 5);
    auto* device = new NotifiedGLDevice();
    ASSERT_TRUE(device->Init(12));
    SetMainGfxDevice(device);
    GLContext* other = VELTO_NEW(GLContext, kLabelGfxDevice){nullptr, &s_SecondContext, 0};
    SetCurrentGraphicsContext(other);
    device->activated.clear();
    m_Fake.ClearCalls();
    // Leaving a further context finishes its GL work first, then the device is told of the master.
    ReturnToMasterGraphicsContext();
    EXPECT_EQ(m_Fake.Count("glFinish"), 1u);
    EXPECT_LT(FindCall(m_Fake.calls, "glFinish"), FindCall(m_Fake.calls, "deleteContext"));
    EXPECT_EQ(device->activated, (std::vector<void*>{m_Master}));
    EXPECT_EQ(GetCurrentGraphicsContext(), m_Master);

    char window;
    m_Master->window = reinterpret_cast<SDL_Window*>(&window);
    PresentGraphicsContext(GetCurrentGraphicsContext());
    const std::vector<gltest::FakeGLCall> swaps = m_Fake.CallsNamed("swapWindow");
    ASSERT_EQ(swaps.size(), 1u);
    EXPECT_EQ(swaps[0].args[0], double(reinterpret_cast<uintptr_t>(&window)));
    m_Master->window = nullptr;
    SetMainGfxDevice(nullptr);
    delete device;
}

int ThreeDisplays()
{
    return 3;
}

int DisplayBounds(int, SDL_Rect* rect)
{
    *rect = {0, 0, 640, 480};
    return 0;
}

TEST_F(FakeDeviceTest, FurtherDisplayEntriesFollowThePlatformsDisplays)
{
    ScriptDriver(false, 4, 5);
    const SDLVideoFunctions previous = SetSDLVideoFunctions({nullptr, &ThreeDisplays, &DisplayBounds, nullptr});
    ASSERT_TRUE(InitDisplays());
    GfxDeviceGLES* device = static_cast<GfxDeviceGLES*>(CreateGfxDeviceGLES(17));
    ASSERT_NE(device, nullptr);
    DisplayContexts& displays = device->GetDisplayContexts();
    ASSERT_EQ(displays.Count(), 3u);
    for (uint32_t i = 0; i < displays.Count(); ++i)
    {
        EXPECT_EQ(displays[i].window, nullptr) << "windows open only when a display is taken into use";
        EXPECT_EQ(displays[i].context, nullptr);
    }
    ClearDisplays();
    displays.Resize();
    EXPECT_EQ(displays.Count(), 0u);
    SetSDLVideoFunctions(previous);
    delete device;
}

TEST_F(FakeDeviceTest, CachedSamplerObjectsAreDeletedWithTheDevice)
{
    for (const bool samplers : {true, false})
    {
        SCOPED_TRACE(samplers);
        ScriptDriver(!samplers, samplers ? 4 : 2, samplers ? 5 : 0);
        if (!HasMasterGraphicsContext())
        {
            m_Master = VELTO_NEW(GLContext, kLabelGfxDevice){nullptr, m_Fake.currentContext, 0};
            SetMasterGraphicsContext(m_Master);
        }
        auto* device = static_cast<GfxDeviceGLES*>(CreateGfxDeviceGLES(samplers ? 17 : 8));
        ASSERT_NE(device, nullptr);
        ASSERT_EQ(GetGraphicsCaps().gl.hasSamplerObjects, samplers);
        device->GetDeviceState().samplerSlots[5] = 41;
        device->GetDeviceState().samplerSlots[511] = 42;
        m_Fake.ClearCalls();
        delete device;
        EXPECT_EQ(m_Fake.Count("glDeleteSamplers"), samplers ? 2u : 0u);
    }
}

class NotifiedNullDevice : public NullGfxDevice
{
public:
    void SetActiveContext(void* context) override { activated.push_back(context); }
    std::vector<void*> activated;
};

TEST_F(FakeDeviceTest, FailedActivationIsPrintedAndTheDeviceStillTold)
{
    ScriptDriver(false, 4, 5);
    auto* device = new NotifiedGLDevice();
    ASSERT_TRUE(device->Init(12));
    SetMainGfxDevice(device);
    device->activated.clear();
    GLContext other = {nullptr, &s_SecondContext, 0};
    m_Fake.makeCurrentFails = true;
    ConsoleRecorder console;
    EXPECT_FALSE(ActivateGraphicsContext(other, false));
    char expected[64];
    std::snprintf(expected, sizeof(expected), "GLContext: failed to activate %p\n",
                  static_cast<void*>(&s_SecondContext));
    EXPECT_EQ(console.Text(), expected);
    EXPECT_EQ(device->activated, (std::vector<void*>{&other}));
    EXPECT_FALSE(ActivateGraphicsContext(other, true));
    EXPECT_EQ(device->activated.size(), 1u) << "skipped notification";
    m_Fake.makeCurrentFails = false;
    SetMainGfxDevice(nullptr);
    delete device;
}

TEST_F(FakeDeviceTest, NullDeviceIsNeverToldOfContexts)
{
    NotifiedNullDevice* device = new NotifiedNullDevice();
    SetMainGfxDevice(device);
    EXPECT_TRUE(ActivateGraphicsContext(*m_Master, false));
    EXPECT_TRUE(device->activated.empty());
    SetMainGfxDevice(nullptr);
    delete device;
}

TEST_F(FakeDeviceTest, DestroyingTheCurrentContextMakesTheMasterCurrent)
{
    GLContext* other = VELTO_NEW(GLContext, kLabelGfxDevice){nullptr, &s_SecondContext, 0};
    SetCurrentGraphicsContext(other);
    DestroyGraphicsContext(other);
    EXPECT_EQ(other, nullptr);
    EXPECT_EQ(GetCurrentGraphicsContext(), m_Master);
    ASSERT_EQ(m_Fake.CallsNamed("deleteContext").size(), 1u);
    EXPECT_EQ(m_Fake.CallsNamed("deleteContext")[0].args[0], double(reinterpret_cast<uintptr_t>(&s_SecondContext)));

    GLContext* none = nullptr;
    DestroyGraphicsContext(none);
    EXPECT_EQ(m_Fake.CallsNamed("deleteContext").size(), 1u);
}

TEST_F(FakeDeviceTest, TheMasterIsRefusedByDestroyGraphicsContext)
{
    CoreLogCapture log;
    GLContext* master = m_Master;
    DestroyGraphicsContext(master);
    EXPECT_TRUE(log.Contains("GetMasterGraphicsContext() == contextHandle"));
    EXPECT_EQ(GetMasterGraphicsContext(), m_Master) << "still registered and alive";
    EXPECT_TRUE(m_Fake.CallsNamed("deleteContext").empty());
}

TEST_F(FakeDeviceTest, ReturnToMasterDropsTheCurrentContext)
{
    GLContext* other = VELTO_NEW(GLContext, kLabelGfxDevice){nullptr, &s_SecondContext, 0};
    SetCurrentGraphicsContext(other);
    ReturnToMasterGraphicsContext();
    EXPECT_EQ(GetCurrentGraphicsContext(), m_Master);
    EXPECT_EQ(m_Fake.CallsNamed("deleteContext").size(), 1u);
    EXPECT_EQ(m_Fake.currentContext, m_Master->context);
}

TEST(GLContexts, RequestedLevelIsTwelveUntilTheDeviceStoresOne)
{
    EXPECT_EQ(GetRequestedContextLevel(), 12);
    CommandLineScope commandLine({"-force-glcore41"});
    EXPECT_EQ(GetRequestedContextLevel(), 8);
}

TEST(GLContexts, ActivationWithoutMasterOrCurrentFails)
{
    FakeGLDriver fake;
    CoreLogCapture log;
    EXPECT_FALSE(ActivateMasterGraphicsContext());
    EXPECT_TRUE(log.Contains("!ctx.IsValid()"));
    fake.ClearCalls();
    EXPECT_FALSE(ReactivateCurrentGraphicsContext());
    EXPECT_TRUE(fake.CallsNamed("makeCurrent").empty());
}
} // namespace
