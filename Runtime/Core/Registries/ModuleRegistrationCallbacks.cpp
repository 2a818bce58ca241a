#include "Runtime/Core/Registries/ModuleRegistrationCallbacks.h"

#include "Runtime/Core/Logging/CoreLogSink.h"
#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Core/Registries/RuntimeInitializeAndCleanup.h"

namespace
{
// Named by what each module's callbacks set up; rows 4, 6, 22, 25, 34 and 39 do nothing in this player.
constexpr const char* kModuleNames[kStaticModuleCount] = {
    "ClusterRenderer",
    "ClusterInput",
    "UI",
    "SpriteMaskEnd",
    "VNETTransport",
    "DirectorEnd",
    "HostBridge",
    "WebRequest",
    "WebRequestAudio",
    "WebRequestTexture",
    "WebRequestWWW",
    "Animation",
    "ParticleSystem",
    "ParticlesLegacy",
    "Terrain",
    "AI",
    "TerrainPhysics",
    "Physics",
    "Physics2D",
    "SpriteMask",
    "VeltoConnect",
    "VREnd",
    "VeltoAnalytics",
    "CrashReporting",
    "PerformanceReporting",
    "Audio",
    "Director",
    "TextRendering",
    "Umbra",
    "VR",
    "IMGUI",
    "JSONSerialize",
    "Video",
    "VNETConfigurationStart",
    "Vehicles",
    "Cloth",
    "ImageConversion",
    "ScreenCapture",
    "VideoBindingsEnd",
};

// Created by its first user; the cleanup pass frees it.
LazyStaticObject<ModuleRegistrationCallbacks> s_Record(kLabelManager, kLazyStaticCreateByOwner);
constinit StaticModuleTable s_Table;
} // namespace

ModuleRegistrationCallbacks& GetModuleRegistrationCallbacks()
{
    return s_Record.GetOrCreate();
}

const char* StaticModuleTable::GetModuleName(int32_t row)
{
    return row >= 1 && row <= kStaticModuleCount ? kModuleNames[row - 1] : nullptr;
}

bool StaticModuleTable::Install(int32_t row, const StaticModuleCallbacks& callbacks)
{
    if (row < 1 || row > kStaticModuleCount)
    {
        CoreLogReportFormat(kLogModeError, "", 0, "There is no static module row %d.", int(row));
        return false;
    }
    m_Rows[row - 1] = callbacks;
    return true;
}

bool StaticModuleTable::IsInstalled(int32_t row) const
{
    if (row < 1 || row > kStaticModuleCount)
        return false;
    const StaticModuleCallbacks& callbacks = m_Rows[row - 1];
    return callbacks.initialize != nullptr || callbacks.registerInternalCalls != nullptr ||
           callbacks.cleanup != nullptr;
}

void StaticModuleTable::RegisterAll(ModuleRegistrationCallbacks& record) const
{
    // A full list refuses the entry with its error; the module misses that callback and start-up goes on.
    for (const StaticModuleCallbacks& callbacks : m_Rows)
    {
        if (callbacks.registerInternalCalls != nullptr)
            record.registerInternalCalls.Register(callbacks.registerInternalCalls);
        if (callbacks.initialize != nullptr)
            record.initialize.Register(callbacks.initialize);
        if (callbacks.cleanup != nullptr)
            record.cleanup.Register(callbacks.cleanup);
    }
}

StaticModuleTable& GetStaticModuleTable()
{
    return s_Table;
}

void RegisterStaticModules(ModuleRegistrationCallbacks& record)
{
    s_Table.RegisterAll(record);
}

void EnsureStaticModulesRegistered(ModuleRegistrationCallbacks& record)
{
    if (record.staticModulesRegistered)
        return;
    // Set first: a callback of list 3 that asks again must not register the modules twice.
    record.staticModulesRegistered = true;
    RegisterStaticModules(record);
    ExecuteRuntimeInitializations();
    record.afterStaticRegistration.Invoke(record);
}
