#include "Runtime/GfxDevice/Plugins/PluginInterfaceRegistry.h"

#include "Runtime/Core/Registries/EngineCallbacks.h"
#include "Tests/Support/CoreLogCapture.h"

#include <gtest/gtest.h>

#include <cstring>

// Each test runs in a process of its own: the renderer, the event-id counter and the map start fresh.
namespace
{
class PluginInterfaceRegistryTest : public testing::Test
{
protected:
    void SetUp() override
    {
        InitializePluginInterfaceRegistry();
        RegisterPluginGraphicsInterface();
        m_Registry = GetPluginInterfaceRegistry();
    }
    void TearDown() override
    {
        GetEngineCallbacks().graphicsDeviceEvent.Clear();
        CleanupPluginInterfaceRegistry();
    }

    PluginInterfaceRegistry* m_Registry = nullptr;
};

int s_Events = 0;
void CountEvent(int32_t)
{
    ++s_Events;
}
} // namespace

TEST_F(PluginInterfaceRegistryTest, TheGraphicsInterfaceIsFoundByItsGUIDInBothForms)
{
    // The GUID as a plug-in writes it: four 32-bit words in memory order.
    const uint32_t words[4] = {0xa4ddb544u, 0x7cba0a9cu, 0x6eb17b11u, 0x8c5ad492u};
    PluginInterfaceGUID guid;
    std::memcpy(&guid, words, sizeof(guid));
    void* found = m_Registry->GetInterface(&guid);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(m_Registry->GetInterfaceSplit(guid.high, guid.low), found);

    const PluginInterfaceGUID unknown = {1, 2};
    EXPECT_EQ(m_Registry->GetInterface(&unknown), nullptr);
    EXPECT_EQ(m_Registry->GetInterfaceSplit(2, 1), nullptr);

    PluginGraphicsInterface* graphics = static_cast<PluginGraphicsInterface*>(found);
    EXPECT_EQ(graphics->GetRenderer(), 4);
    SetPluginRenderer(21);
    EXPECT_EQ(graphics->GetRenderer(), 21);
}

TEST_F(PluginInterfaceRegistryTest, TheFirstRegistrationOfAGUIDStandsInEitherForm)
{
    int first = 0;
    int second = 0;
    const PluginInterfaceGUID guid = {0x1111222233334444ull, 0x5555666677778888ull};
    m_Registry->RegisterInterfaceSplit(guid.high, guid.low, &first);
    m_Registry->RegisterInterface(&guid, &second);
    EXPECT_EQ(m_Registry->GetInterface(&guid), &first);
    // Halves are ordered as unsigned values: a GUID differing only in the low half is its own entry.
    const PluginInterfaceGUID neighbour = {guid.high, 0x8555666677778888ull};
    m_Registry->RegisterInterface(&neighbour, &second);
    EXPECT_EQ(m_Registry->GetInterfaceSplit(neighbour.high, neighbour.low), &second);
    EXPECT_EQ(m_Registry->GetInterface(&guid), &first);
}

TEST_F(PluginInterfaceRegistryTest, EventIdRangesAreReservedUpwardsFromSeven)
{
    PluginGraphicsInterface* graphics =
        static_cast<PluginGraphicsInterface*>(m_Registry->GetInterface(&kPluginGraphicsInterfaceGUID));
    ASSERT_NE(graphics, nullptr);
    EXPECT_EQ(graphics->ReserveEventIDRange(3), 10);
    EXPECT_EQ(graphics->ReserveEventIDRange(3), 13);
}

TEST_F(PluginInterfaceRegistryTest, DeviceEventCallbacksJoinTheListUpToItsCapacity)
{
    PluginGraphicsInterface* graphics =
        static_cast<PluginGraphicsInterface*>(m_Registry->GetInterface(&kPluginGraphicsInterfaceGUID));
    ASSERT_NE(graphics, nullptr);
    CallbackList<int32_t>& list = GetEngineCallbacks().graphicsDeviceEvent;
    graphics->RegisterDeviceEventCallback(nullptr);
    EXPECT_EQ(list.GetCount(), 0u);

    CoreLogCapture log;
    for (uint32_t i = 0; i <= kMaxCallback; ++i)
        graphics->RegisterDeviceEventCallback(&CountEvent);
    EXPECT_EQ(list.GetCount(), kMaxCallback);
    EXPECT_EQ(log.Count("Callback registration failed. Increase kMaxCallback."), 1u);
    list.Invoke(0);
    EXPECT_EQ(s_Events, int(kMaxCallback));

    graphics->UnregisterDeviceEventCallback(&CountEvent);
    EXPECT_EQ(list.GetCount(), kMaxCallback - 1);
}

TEST(PluginInterfaceRegistryLifetime, LookUpsBeforeStartUpAnswerNullAndCleanUpForgetsEverything)
{
    PluginInterfaceRegistry* registry = GetPluginInterfaceRegistry();
    ASSERT_NE(registry, nullptr);
    EXPECT_EQ(registry->GetInterface(&kPluginGraphicsInterfaceGUID), nullptr);
    int value = 0;
    registry->RegisterInterfaceSplit(3, 4, &value);
    EXPECT_EQ(registry->GetInterfaceSplit(3, 4), &value);
    CleanupPluginInterfaceRegistry();
    EXPECT_EQ(registry->GetInterfaceSplit(3, 4), nullptr);
}

namespace
{
struct RecordingPluginEvents : INativePluginEvents
{
    int deviceEvents = 0;
    void SendGraphicsDeviceEventToPlugins(void*, int32_t, int32_t) override { ++deviceEvents; }
    void SendRenderEventToPlugins(int32_t) override {}
};
} // namespace

TEST_F(PluginInterfaceRegistryTest, DeviceEventsGoThroughThePluginListOnceItIsInstalled)
{
    GetEngineCallbacks().graphicsDeviceEvent.Register(&CountEvent);
    s_Events = 0;
    DispatchGraphicsDeviceEvent(nullptr, 17, kPluginDeviceEventInitialize);
    DispatchGraphicsDeviceEvent(nullptr, 21, kPluginDeviceEventShutdown);
    EXPECT_EQ(s_Events, 2);
    EXPECT_EQ(GetPluginRenderer(), 17);

    RecordingPluginEvents plugins;
    InterfaceSlot<INativePluginEvents>::Set(&plugins);
    DispatchGraphicsDeviceEvent(nullptr, 21, kPluginDeviceEventInitialize);
    InterfaceSlot<INativePluginEvents>::Set(nullptr);
    EXPECT_EQ(plugins.deviceEvents, 1);
    EXPECT_EQ(s_Events, 2);
}
