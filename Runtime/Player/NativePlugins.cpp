#include "Runtime/Player/NativePlugins.h"

#include "Runtime/Core/Containers/LabelledStlAllocator.h"
#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Core/Memory/LabelledAllocation.h"
#include "Runtime/Core/Paths/PathUtilities.h"
#include "Runtime/Core/Registries/InterfaceSlot.h"
#include "Runtime/Core/Registries/RuntimeInitializeAndCleanup.h"
#include "Runtime/Core/Text/FormatString.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Files/FileUtilities.h"
#include "Runtime/Files/PlayerFolderSources.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/GfxDevice/Plugins/PluginInterfaceRegistry.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Platform/Linux/PluginLibrarySearch.h"
#include "Runtime/Player/BuildSettings.h"

#include <atomic>
#include <cstring>
#include <dlfcn.h>
#include <map>

namespace
{
using PathCache = std::map<EngineString, EngineString, std::less<EngineString>,
                           LabelledStlAllocator<std::pair<const EngineString, EngineString>, kLabelManager>>;

// Both registries are process-wide; the hooks below release their storage at the final clean-up.
struct RegisteredPlugin
{
    NativePlugin record;
    // Statically registered plug-ins carry the caller's value, which is no loader handle to close.
    bool opened;
};

// The registered plug-ins in blocks that never move once made: device and render threads walk the list
// without a lock while the resolver thread appends under the registries' mutex. A record is written
// before the count that covers it is published.
class NativePluginList
{
public:
    static constexpr uint32_t kBlockSize = 32;
    static constexpr uint32_t kMaxBlocks = 64;

    // Under the append lock: the number of the handle, or -1.
    int32_t Find(void* handle) const
    {
        const uint32_t count = m_Count.load(std::memory_order_relaxed);
        for (uint32_t i = 0; i < count; ++i)
        {
            if (At(i).record.handle == handle)
                return int32_t(i);
        }
        return -1;
    }
    // Under the append lock: the new number, or -1 when the list is full.
    int32_t Append(const RegisteredPlugin& plugin)
    {
        const uint32_t count = m_Count.load(std::memory_order_relaxed);
        const uint32_t block = count / kBlockSize;
        if (block >= kMaxBlocks)
            return -1;
        if (m_Blocks[block] == nullptr)
        {
            m_Blocks[block] = static_cast<RegisteredPlugin*>(
                MallocWithLabel(kBlockSize * sizeof(RegisteredPlugin), alignof(RegisteredPlugin), kLabelManager));
            if (m_Blocks[block] == nullptr)
                return -1;
        }
        m_Blocks[block][count % kBlockSize] = plugin;
        m_Count.store(count + 1, std::memory_order_release);
        return int32_t(count);
    }
    // Any thread: the record, which stays where it is and as it is, or null past the end.
    const RegisteredPlugin* Get(uint32_t index) const
    {
        return index < m_Count.load(std::memory_order_acquire) ? &At(index) : nullptr;
    }
    uint32_t Count() const { return m_Count.load(std::memory_order_acquire); }
    // Under the append lock, with no walk running.
    void Clear()
    {
        m_Count.store(0, std::memory_order_release);
        for (RegisteredPlugin*& block : m_Blocks)
        {
            FreeWithLabel(block, kLabelManager);
            block = nullptr;
        }
    }

private:
    const RegisteredPlugin& At(uint32_t index) const { return m_Blocks[index / kBlockSize][index % kBlockSize]; }

    RegisteredPlugin* m_Blocks[kMaxBlocks] = {};
    std::atomic<uint32_t> m_Count{0};
};

// Walked on every device and render event: constant-initialised, so no first-use guard stands in the way.
constinit NativePluginList s_Plugins;

struct NativePluginRegistries
{
    Mutex listMutex;
    Mutex cacheMutex;
    PathCache cache;
};

NativePluginRegistries& Registries()
{
    static NativePluginRegistries s_Registries;
    return s_Registries;
}

void ReleaseRegistriesHook(void*)
{
    NativePluginRegistries& registries = Registries();
    {
        MutexLock lock(registries.listMutex);
        s_Plugins.Clear();
    }
    MutexLock lock(registries.cacheMutex);
    registries.cache.clear();
}

RegisterRuntimeInitializeAndCleanup s_RegistriesHook(nullptr, &ReleaseRegistriesHook, 0);

const NativePlugin* PluginAt(uint32_t index)
{
    const RegisteredPlugin* plugin = s_Plugins.Get(index);
    return plugin != nullptr ? &plugin->record : nullptr;
}

bool IsGLRenderer(int32_t renderer)
{
    return renderer == 8 || renderer == 11 || renderer == 17;
}

GfxDevice* MainDevice()
{
    return HasGfxDevice() ? CurrentGfxDeviceOrMain() : nullptr;
}

// Holds graphics back-end ownership for the calling thread while a plug-in may touch the device.
class ScopedBackendOwnership
{
public:
    explicit ScopedBackendOwnership(GfxDevice* device)
        : m_Device(device != nullptr && !IsBackendGfxDeviceOwnerThread() ? device : nullptr)
    {
        if (m_Device != nullptr)
            m_Device->AcquireThreadOwnership();
    }
    ~ScopedBackendOwnership()
    {
        if (m_Device != nullptr)
            m_Device->ReleaseThreadOwnership();
    }
    ScopedBackendOwnership(const ScopedBackendOwnership&) = delete;
    ScopedBackendOwnership& operator=(const ScopedBackendOwnership&) = delete;

private:
    GfxDevice* m_Device;
};

int32_t RegisterPluginRecord(const NativePlugin& plugin, bool opened)
{
    NativePluginRegistries& registries = Registries();
    int32_t number;
    {
        MutexLock lock(registries.listMutex);
        number = s_Plugins.Find(plugin.handle);
        if (number >= 0)
            return number;
        number = s_Plugins.Append(RegisteredPlugin{plugin, opened});
    }
    if (number < 0)
    {
        LogMessage("The native plug-in list is full; the plug-in is not registered.", 0, "", 0, kLogModeSevereError);
        return -1;
    }

    if (plugin.entryPoints.load != nullptr)
    {
        GfxDevice* device = MainDevice();
        ScopedBackendOwnership ownership(device);
        plugin.entryPoints.load(GetPluginInterfaceRegistry());
        // The plug-in may have changed GL state behind the device's cache.
        if (device != nullptr && IsGLRenderer(device->GetRendererId()))
            device->InvalidateState();
    }
    if (plugin.entryPoints.setGraphicsDevice != nullptr)
    {
        if (GfxDevice* device = MainDevice())
        {
            ScopedBackendOwnership ownership(device);
            plugin.entryPoints.setGraphicsDevice(device->GetNativeDevicePointer(), device->GetRendererId(),
                                                 kPluginDeviceEventInitialize);
        }
    }
    if (IPluginExtensionRegistry* extensions = InterfaceSlot<IPluginExtensionRegistry>::Get())
    {
        if (plugin.entryPoints.renderingExtEvent != nullptr || plugin.entryPoints.renderingExtQuery != nullptr)
            extensions->RegisterRenderingExtPlugin(plugin.handle, plugin.entryPoints.renderingExtEvent,
                                                   plugin.entryPoints.renderingExtQuery);
        if (plugin.entryPoints.shaderCompilerExtEvent != nullptr)
            extensions->RegisterShaderCompilerExtPlugin(plugin.handle, plugin.entryPoints.shaderCompilerExtEvent);
    }
    return number;
}

template <typename Function>
Function Symbol(void* handle, const char* name)
{
    return reinterpret_cast<Function>(LookupPluginSymbol(handle, name));
}

// Steps shared by the resolver and the preloading: resolve (cached), open, register. The cached path
// text, or the name when it resolves to itself or does not open.
const char* ResolveAndLoad(const char* name, void** handleOut)
{
    NativePluginRegistries& registries = Registries();
    const char* path;
    {
        MutexLock lock(registries.cacheMutex);
        if (handleOut != nullptr)
            *handleOut = nullptr;
        EngineString key(name);
        PathCache::iterator found = registries.cache.find(key);
        if (found == registries.cache.end())
        {
            EngineString resolved = FindPluginInEmbedRuntimeFolder(name);
            if (resolved == key)
                resolved = FindPluginLibrary(name);
            found = registries.cache.emplace(key, resolved).first;
        }
        // Entries are never replaced or erased while the player runs, so the text stays valid.
        path = found->second.c_str();
    }
    if (path[0] == '\0' || std::strcmp(path, name) == 0)
        return path;
    void* handle = dlopen(path, RTLD_NOW);
    if (handle == nullptr)
    {
        const char* error = dlerror();
        LogMessage(FormatString("Couldn't open %s, error: %s", path, error != nullptr ? error : "").c_str(), 0, "", 0,
                   kLogModeError);
        return name;
    }
    RegisterNativePlugin(handle);
    if (handleOut != nullptr)
        *handleOut = handle;
    return path;
}

class NativePluginServices final : public INativePluginFinder, public INativePluginEvents
{
public:
    const char* FindNativePluginPath(const char* name, void** handle) override
    {
        return FindAndLoadNativePlugin(name, handle);
    }
    void SendGraphicsDeviceEventToPlugins(void* device, int32_t deviceType, int32_t eventType) override
    {
        ::SendGraphicsDeviceEventToPlugins(device, deviceType, eventType);
    }
    void SendRenderEventToPlugins(int32_t eventId) override { ::SendRenderEventToPlugins(eventId); }
};

NativePluginServices s_Services;
} // namespace

EngineString FindPluginInEmbedRuntimeFolder(const char* name)
{
    EngineString path = AppendPathName(GetDataFolder(), EngineString("Mono"));
    path = AppendPathName(path, EngineString("MonoEmbedRuntime"));
    path = AppendPathName(path, EngineString("x86"));
    path = AppendPathName(path, EngineString(name));
    if (!path.empty() && FileExists(path))
        return path;
    return EngineString(name);
}

const char* FindAndLoadNativePlugin(const char* name, void** handle)
{
    if (name == nullptr)
    {
        if (handle != nullptr)
            *handle = nullptr;
        return nullptr;
    }
    return ResolveAndLoad(name, handle);
}

void* LookupPluginSymbol(void* handle, const char* name)
{
    return handle != nullptr ? dlsym(handle, name) : nullptr;
}

int32_t RegisterNativePlugin(void* handle)
{
    NativePlugin plugin{};
    plugin.handle = handle;
    plugin.entryPoints.setGraphicsDevice = Symbol<PluginSetGraphicsDeviceFunction>(handle, "VeltoSetGraphicsDevice");
    plugin.entryPoints.renderEvent = Symbol<PluginRenderEventFunction>(handle, "VeltoRenderEvent");
    plugin.entryPoints.getAudioEffectDefinitions =
        Symbol<PluginGetAudioEffectDefinitionsFunction>(handle, "VeltoGetAudioEffectDefinitions");
    plugin.entryPoints.load = Symbol<PluginLoadFunction>(handle, "VeltoPluginLoad");
    plugin.entryPoints.unload = Symbol<PluginUnloadFunction>(handle, "VeltoPluginUnload");
    plugin.entryPoints.renderingExtEvent = Symbol<PluginRenderingExtEvent>(handle, "VeltoRenderingExtEvent");
    plugin.entryPoints.renderingExtQuery = Symbol<PluginRenderingExtQuery>(handle, "VeltoRenderingExtQuery");
    plugin.entryPoints.shaderCompilerExtEvent =
        Symbol<PluginShaderCompilerExtEvent>(handle, "VeltoShaderCompilerExtEvent");
    return RegisterPluginRecord(plugin, true);
}

int32_t RegisterStaticNativePlugin(void* identifier, const NativePluginEntryPoints& entryPoints)
{
    NativePlugin plugin{identifier, entryPoints};
    return RegisterPluginRecord(plugin, false);
}

void LoadPreloadedPluginNames(const EngineString* names, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        ResolveAndLoad(names[i].c_str(), nullptr);
        // Every plug-in hears of the null renderer again, not only the one just loaded.
        SetPluginRenderer(4);
        SendGraphicsDeviceEventToPlugins(nullptr, 4, kPluginDeviceEventInitialize);
    }
}

void LoadPreloadedPlugins()
{
    const BuildSettings* settings = GetBuildSettings();
    if (settings == nullptr || settings->preloadedPlugins.empty())
        return;
    LoadPreloadedPluginNames(settings->preloadedPlugins.data(), uint32_t(settings->preloadedPlugins.size()));
}

void UnloadAllNativePlugins()
{
    NativePluginRegistries& registries = Registries();
    for (uint32_t i = 0; const RegisteredPlugin* plugin = s_Plugins.Get(i); ++i)
    {
        if (plugin->record.entryPoints.unload != nullptr)
            plugin->record.entryPoints.unload();
        if (plugin->opened)
            dlclose(plugin->record.handle);
    }
    {
        MutexLock lock(registries.listMutex);
        s_Plugins.Clear();
    }
    MutexLock lock(registries.cacheMutex);
    registries.cache.clear();
}

int32_t GetNativePluginCount()
{
    return int32_t(s_Plugins.Count());
}

void SendGraphicsDeviceEventToPlugins(void* device, int32_t deviceType, int32_t eventType)
{
    RunDeviceEventCallbacks(deviceType, eventType);
    // The count is read again after every call: a plug-in registered meanwhile is reached too.
    for (uint32_t i = 0; const NativePlugin* plugin = PluginAt(i); ++i)
    {
        if (plugin->entryPoints.setGraphicsDevice != nullptr)
            plugin->entryPoints.setGraphicsDevice(device, deviceType, eventType);
    }
}

void SendRenderEventToPlugins(int32_t eventId)
{
    if (!HasGfxDevice())
        return;
    GfxDevice* device = GetBackendGfxDevice();
    if (device == nullptr)
        return;
    for (uint32_t i = 0; const NativePlugin* plugin = PluginAt(i); ++i)
    {
        if (plugin->entryPoints.renderEvent == nullptr)
            continue;
        device->BeforePluginEvent();
        plugin->entryPoints.renderEvent(eventId);
        device->AfterPluginEvent();
    }
}

int32_t GetPluginAudioEffectDefinitions(int32_t pluginNumber, void*** definitions)
{
    const NativePlugin* plugin = pluginNumber >= 0 ? PluginAt(uint32_t(pluginNumber)) : nullptr;
    if (plugin == nullptr || plugin->entryPoints.getAudioEffectDefinitions == nullptr)
        return 0;
    return plugin->entryPoints.getAudioEffectDefinitions(definitions);
}

void InstallNativePluginServices()
{
    InterfaceSlot<INativePluginFinder>::Set(&s_Services);
    InterfaceSlot<INativePluginEvents>::Set(&s_Services);
    SetPreloadedPluginLoader(&LoadPreloadedPlugins);
}
