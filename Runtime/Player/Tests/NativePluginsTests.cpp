#include "Runtime/Player/NativePlugins.h"

#include "Runtime/Core/Registries/EngineCallbacks.h"
#include "Runtime/Files/Tests/FilesTestSupport.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/GfxDevice/Plugins/PluginInterfaceRegistry.h"
#include "Tests/Support/CoreLogCapture.h"
#include "Tests/Support/TestFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <vector>

// Each test runs in a process of its own: the plug-in list, the path cache and the loaded libraries start
// empty.
namespace
{
class NativePluginTest : public ScratchDataFolderTest
{
protected:
    void SetUp() override
    {
        ScratchDataFolderTest::SetUp();
        m_Record = m_Data.Join("record.txt");
        ::setenv("VELTO_PLUGIN_RECORD", m_Record.c_str(), 1);
    }
    void TearDown() override
    {
        ::unsetenv("VELTO_PLUGIN_RECORD");
        ScratchDataFolderTest::TearDown();
    }

    // Copies a built recording plug-in ("full", "render", "device") to a path below the data folder.
    void Install(const char* variant, const std::string& relative)
    {
        std::string bytes =
            ReadFileBytes(std::string(VELTO_RECORDING_PLUGINS) + "/librec" + std::string(variant) + ".so");
        ASSERT_FALSE(bytes.empty()) << variant;
        MakeFolders(relative);
        ASSERT_TRUE(WriteFileBytes(m_Data.Join(relative), bytes.data(), bytes.size()));
    }
    void MakeFolders(const std::string& relative)
    {
        for (size_t slash = relative.find('/'); slash != std::string::npos; slash = relative.find('/', slash + 1))
            ::mkdir(m_Data.Join(relative.substr(0, slash)).c_str(), 0700);
    }
    std::vector<std::string> Recorded() const
    {
        std::vector<std::string> lines;
        std::string text = ReadFileBytes(m_Record);
        size_t start = 0;
        for (size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start))
        {
            lines.push_back(text.substr(start, end - start));
            start = end + 1;
        }
        return lines;
    }

    std::string m_Record;
};

// Entry points of statically registered plug-ins, recording into one list.
std::vector<std::string> s_Calls;
void FirstDevice(void*, int32_t type, int32_t event)
{
    s_Calls.push_back("first device " + std::to_string(type) + " " + std::to_string(event));
}
void FirstRender(int32_t id)
{
    s_Calls.push_back("first render " + std::to_string(id));
}
void SecondDevice(void*, int32_t type, int32_t event)
{
    s_Calls.push_back("second device " + std::to_string(type) + " " + std::to_string(event));
}
void ListedEvent(int32_t event)
{
    s_Calls.push_back("listed " + std::to_string(event));
}
void ListedEventWithData(const void* data, int32_t event)
{
    s_Calls.push_back(std::string(static_cast<const char*>(data)) + " " + std::to_string(event));
}
// Registers the second plug-in from inside the first one's device event.
void RegisteringDevice(void*, int32_t, int32_t event)
{
    s_Calls.push_back("registering " + std::to_string(event));
    NativePluginEntryPoints second{};
    second.setGraphicsDevice = &SecondDevice;
    RegisterStaticNativePlugin(reinterpret_cast<void*>(2), second);
}

int s_EffectsA;
void* s_Effects[1] = {&s_EffectsA};
int32_t OneEffect(void*** definitions)
{
    *definitions = s_Effects;
    return 1;
}

// A null device that notes the plug-in event brackets.
class BracketRecordingDevice : public NullGfxDevice
{
public:
    void BeforePluginEvent() override
    {
        s_Calls.push_back("before");
        NullGfxDevice::BeforePluginEvent();
    }
    void AfterPluginEvent() override
    {
        s_Calls.push_back("after");
        NullGfxDevice::AfterPluginEvent();
    }
};
} // namespace

TEST_F(NativePluginTest, ANameResolvedTwiceIsRegisteredAndLoadedOnce)
{
    Install("full", "Plugins/x86/libfoo.so");
    void* handle = nullptr;
    std::string first = FindAndLoadNativePlugin("foo", &handle);
    EXPECT_EQ(first, m_Data.Join("Plugins/x86/libfoo.so"));
    EXPECT_NE(handle, nullptr);
    void* again = nullptr;
    std::string second = FindAndLoadNativePlugin("foo", &again);
    EXPECT_EQ(second, first);
    EXPECT_EQ(again, handle);
    EXPECT_EQ(GetNativePluginCount(), 1);
    EXPECT_EQ(Recorded(), std::vector<std::string>{"full load 1"});
}

TEST_F(NativePluginTest, TheEmbeddedRuntimeFolderWinsOverThePluginsFolder)
{
    Install("render", "Mono/MonoEmbedRuntime/x86/foo");
    Install("full", "Plugins/x86/libfoo.so");
    EXPECT_EQ(std::string(FindPluginInEmbedRuntimeFolder("foo").c_str()), m_Data.Join("Mono/MonoEmbedRuntime/x86/foo"));
    EXPECT_EQ(std::string(FindAndLoadNativePlugin("foo")), m_Data.Join("Mono/MonoEmbedRuntime/x86/foo"));
    EXPECT_EQ(GetNativePluginCount(), 1);
    // The render-only library has no load entry point: nothing of the full one ran.
    EXPECT_TRUE(Recorded().empty());
}

TEST_F(NativePluginTest, AnUnknownNameComesBackUnchangedAndRegistersNothing)
{
    void* handle = reinterpret_cast<void*>(1);
    const char* name = "nowhere";
    EXPECT_STREQ(FindAndLoadNativePlugin(name, &handle), "nowhere");
    EXPECT_EQ(handle, nullptr);
    EXPECT_STREQ(FindAndLoadNativePlugin(name), "nowhere");
    EXPECT_EQ(GetNativePluginCount(), 0);
}

TEST_F(NativePluginTest, ALibraryThatCannotOpenIsReportedOnEveryRequest)
{
    MakeFolders("Plugins/libbroken.so");
    ASSERT_TRUE(WriteFileBytes(m_Data.Join("Plugins/libbroken.so"), "not a library", 13));
    CoreLogCapture log;
    const char* name = "broken";
    EXPECT_EQ(FindAndLoadNativePlugin(name), name);
    EXPECT_EQ(FindAndLoadNativePlugin(name), name);
    std::string expected = "Couldn't open " + m_Data.Join("Plugins/libbroken.so") + ", error: ";
    EXPECT_EQ(log.Count(expected), 2u);
    EXPECT_EQ(GetNativePluginCount(), 0);
}

TEST_F(NativePluginTest, PreloadedNamesGiveEveryPluginANullRendererEventPerName)
{
    Install("full", "Plugins/libfirst.so");
    Install("device", "Plugins/libsecond.so");
    SetPluginRenderer(17);
    const EngineString names[] = {EngineString("first"), EngineString("second")};
    LoadPreloadedPluginNames(names, 2);
    EXPECT_EQ(GetPluginRenderer(), 4);
    EXPECT_EQ(Recorded(), (std::vector<std::string>{"full load 1", "full device 0 4 0", "full device 0 4 0",
                                                    "device device 0 4 0"}));
}

TEST_F(NativePluginTest, UnloadingRunsInRegistrationOrderAndEmptiesTheList)
{
    Install("full", "Plugins/libone.so");
    Install("full", "Plugins/libtwo.so");
    FindAndLoadNativePlugin("one");
    FindAndLoadNativePlugin("two");
    ASSERT_EQ(GetNativePluginCount(), 2);
    NativePluginEntryPoints linkedIn{};
    RegisterStaticNativePlugin(reinterpret_cast<void*>(7), linkedIn);
    UnloadAllNativePlugins();
    EXPECT_EQ(GetNativePluginCount(), 0);
    EXPECT_EQ(Recorded(), (std::vector<std::string>{"full load 1", "full load 1", "full unload", "full unload"}));
    // The cache went too: the name resolves and loads again.
    FindAndLoadNativePlugin("one");
    EXPECT_EQ(GetNativePluginCount(), 1);
}

TEST_F(NativePluginTest, EntryPointsReceiveOnlyTheirOwnEvents)
{
    Install("render", "Plugins/librender.so");
    Install("device", "Plugins/libdevice.so");
    FindAndLoadNativePlugin("render");
    FindAndLoadNativePlugin("device");
    NullGfxDevice device;
    SetMainGfxDevice(&device);
    SendGraphicsDeviceEventToPlugins(nullptr, 17, 0);
    SendRenderEventToPlugins(5);
    SetMainGfxDevice(nullptr);
    EXPECT_EQ(Recorded(), (std::vector<std::string>{"device device 0 17 0", "render render 5"}));
}

TEST_F(NativePluginTest, DeviceEventsReachTheCallbackListAndFollowTheRenderer)
{
    s_Calls.clear();
    CallbackList<int32_t>& list = GetEngineCallbacks().graphicsDeviceEvent;
    static const char kData[] = "with data";
    list.Register(&ListedEvent);
    list.Register(&ListedEventWithData, kData);
    NativePluginEntryPoints first{};
    first.setGraphicsDevice = &FirstDevice;
    RegisterStaticNativePlugin(reinterpret_cast<void*>(1), first);

    SendGraphicsDeviceEventToPlugins(nullptr, 21, 0);
    EXPECT_EQ(GetPluginRenderer(), 21);
    SendGraphicsDeviceEventToPlugins(nullptr, 17, 1);
    EXPECT_EQ(GetPluginRenderer(), 21);
    list.Clear();
    EXPECT_EQ(s_Calls, (std::vector<std::string>{"listed 0", "with data 0", "first device 21 0", "listed 1",
                                                 "with data 1", "first device 17 1"}));
}

TEST_F(NativePluginTest, APluginRegisteredDuringAWalkIsReached)
{
    s_Calls.clear();
    NativePluginEntryPoints first{};
    first.setGraphicsDevice = &RegisteringDevice;
    RegisterStaticNativePlugin(reinterpret_cast<void*>(1), first);
    SendGraphicsDeviceEventToPlugins(nullptr, 4, 1);
    EXPECT_EQ(s_Calls, (std::vector<std::string>{"registering 1", "second device 4 1"}));
    EXPECT_EQ(GetNativePluginCount(), 2);
}

TEST_F(NativePluginTest, RenderEventsNeedADeviceAndAreBracketedByIt)
{
    s_Calls.clear();
    NativePluginEntryPoints first{};
    first.renderEvent = &FirstRender;
    RegisterStaticNativePlugin(reinterpret_cast<void*>(1), first);
    SendRenderEventToPlugins(3);
    EXPECT_TRUE(s_Calls.empty());

    BracketRecordingDevice device;
    SetMainGfxDevice(&device);
    // The device's own legacy event reaches the plug-ins once the player's sender is installed.
    InstallNativePluginServices();
    device.IssueLegacyPluginEvent(9);
    SetMainGfxDevice(nullptr);
    InterfaceSlot<INativePluginEvents>::Set(nullptr);
    EXPECT_EQ(s_Calls, (std::vector<std::string>{"before", "first render 9", "after"}));
}

TEST_F(NativePluginTest, AudioEffectDefinitionsComeFromKnownPluginsOnly)
{
    NativePluginEntryPoints withEffects{};
    withEffects.getAudioEffectDefinitions = &OneEffect;
    NativePluginEntryPoints without{};
    RegisterStaticNativePlugin(reinterpret_cast<void*>(1), withEffects);
    RegisterStaticNativePlugin(reinterpret_cast<void*>(2), without);

    int sentinel;
    void** definitions = reinterpret_cast<void**>(&sentinel);
    EXPECT_EQ(GetPluginAudioEffectDefinitions(0, &definitions), 1);
    EXPECT_EQ(definitions, s_Effects);
    struct Case
    {
        int32_t number;
    };
    for (Case c : {Case{1}, Case{GetNativePluginCount()}, Case{-1}})
    {
        void** untouched = reinterpret_cast<void**>(&sentinel);
        EXPECT_EQ(GetPluginAudioEffectDefinitions(c.number, &untouched), 0) << c.number;
        EXPECT_EQ(untouched, reinterpret_cast<void**>(&sentinel)) << c.number;
    }
}

TEST_F(NativePluginTest, AStaticValueRegisteredTwiceKeepsItsNumber)
{
    NativePluginEntryPoints entryPoints{};
    EXPECT_EQ(RegisterStaticNativePlugin(reinterpret_cast<void*>(5), entryPoints), 0);
    EXPECT_EQ(RegisterStaticNativePlugin(reinterpret_cast<void*>(6), entryPoints), 1);
    EXPECT_EQ(RegisterStaticNativePlugin(reinterpret_cast<void*>(5), entryPoints), 0);
    EXPECT_EQ(GetNativePluginCount(), 2);
}
