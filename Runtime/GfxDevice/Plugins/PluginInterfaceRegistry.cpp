#include "Runtime/GfxDevice/Plugins/PluginInterfaceRegistry.h"

#include "Runtime/Core/Containers/LabelledStlAllocator.h"
#include "Runtime/Core/Memory/LabelledAllocation.h"
#include "Runtime/Core/Registries/EngineCallbacks.h"
#include "Runtime/Core/Registries/RuntimeInitializeAndCleanup.h"
#include "Runtime/Core/Threads/Mutex.h"

#include <atomic>
#include <map>

namespace
{
struct GUIDLess
{
    bool operator()(const PluginInterfaceGUID& a, const PluginInterfaceGUID& b) const
    {
        return a.high != b.high ? a.high < b.high : a.low < b.low;
    }
};

using InterfaceMap = std::map<PluginInterfaceGUID, void*, GUIDLess,
                              LabelledStlAllocator<std::pair<const PluginInterfaceGUID, void*>, kLabelPermanent>>;

// Plug-ins load on whichever thread the managed runtime resolves a foreign function, so their load entry
// points may publish interfaces while other code looks them up.
Mutex& MapMutex()
{
    static Mutex s_Mutex;
    return s_Mutex;
}
InterfaceMap* s_Map = nullptr;

std::atomic<int32_t> s_Renderer{4};
std::atomic<int32_t> s_NextEventID{7};

void* LookUp(const PluginInterfaceGUID& guid)
{
    MutexLock lock(MapMutex());
    if (s_Map == nullptr)
        return nullptr;
    InterfaceMap::const_iterator found = s_Map->find(guid);
    return found != s_Map->end() ? found->second : nullptr;
}

void Insert(const PluginInterfaceGUID& guid, void* instance)
{
    MutexLock lock(MapMutex());
    if (s_Map == nullptr)
        s_Map = VELTO_NEW(InterfaceMap, kLabelPermanent)();
    // The first registration of a GUID stands.
    s_Map->emplace(guid, instance);
}

void* GetInterface(const PluginInterfaceGUID* guid)
{
    return guid != nullptr ? LookUp(*guid) : nullptr;
}

void RegisterInterface(const PluginInterfaceGUID* guid, void* instance)
{
    if (guid != nullptr)
        Insert(*guid, instance);
}

void* GetInterfaceSplit(uint64_t high, uint64_t low)
{
    return LookUp(PluginInterfaceGUID{high, low});
}

void RegisterInterfaceSplit(uint64_t high, uint64_t low, void* instance)
{
    Insert(PluginInterfaceGUID{high, low}, instance);
}

constinit PluginInterfaceRegistry s_Registry = {&GetInterface, &RegisterInterface, &GetInterfaceSplit,
                                                &RegisterInterfaceSplit};

int32_t GetRenderer()
{
    return GetPluginRenderer();
}

void RegisterDeviceEventCallback(PluginDeviceEventCallback callback)
{
    // A null entry would be called by the next device event.
    if (callback != nullptr)
        GetEngineCallbacks().graphicsDeviceEvent.Register(callback);
}

void UnregisterDeviceEventCallback(PluginDeviceEventCallback callback)
{
    GetEngineCallbacks().graphicsDeviceEvent.Unregister(callback);
}

int32_t ReserveEventIDRange(int32_t count)
{
    return s_NextEventID.fetch_add(count, std::memory_order_relaxed) + count;
}

constinit PluginGraphicsInterface s_GraphicsInterface = {&GetRenderer, &RegisterDeviceEventCallback,
                                                         &UnregisterDeviceEventCallback, &ReserveEventIDRange};

void InitializeRegistryHook(void*)
{
    InitializePluginInterfaceRegistry();
}
void CleanupRegistryHook(void*)
{
    CleanupPluginInterfaceRegistry();
}
void RegisterGraphicsInterfaceHook(void*)
{
    RegisterPluginGraphicsInterface();
}

RegisterRuntimeInitializeAndCleanup s_RegistryHooks(&InitializeRegistryHook, &CleanupRegistryHook, -1);
RegisterRuntimeInitializeAndCleanup s_GraphicsInterfaceHook(&RegisterGraphicsInterfaceHook, nullptr, 0);
} // namespace

PluginInterfaceRegistry* GetPluginInterfaceRegistry()
{
    return &s_Registry;
}

void InitializePluginInterfaceRegistry()
{
    MutexLock lock(MapMutex());
    if (s_Map == nullptr)
        s_Map = VELTO_NEW(InterfaceMap, kLabelPermanent)();
}

void CleanupPluginInterfaceRegistry()
{
    MutexLock lock(MapMutex());
    VELTO_DELETE(s_Map, kLabelPermanent);
    s_Map = nullptr;
}

void RegisterPluginGraphicsInterface()
{
    s_Registry.RegisterInterface(&kPluginGraphicsInterfaceGUID, &s_GraphicsInterface);
}

int32_t GetPluginRenderer()
{
    return s_Renderer.load(std::memory_order_acquire);
}

void SetPluginRenderer(int32_t renderer)
{
    s_Renderer.store(renderer, std::memory_order_release);
}

void DispatchGraphicsDeviceEvent(void* device, int32_t deviceType, int32_t eventType)
{
    if (INativePluginEvents* plugins = InterfaceSlot<INativePluginEvents>::Get())
    {
        plugins->SendGraphicsDeviceEventToPlugins(device, deviceType, eventType);
        return;
    }
    RunDeviceEventCallbacks(deviceType, eventType);
}

void RunDeviceEventCallbacks(int32_t deviceType, int32_t eventType)
{
    if (eventType == kPluginDeviceEventInitialize)
        SetPluginRenderer(deviceType);
    GetEngineCallbacks().graphicsDeviceEvent.Invoke(eventType);
}
