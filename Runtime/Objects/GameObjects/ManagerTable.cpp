#include "Runtime/Objects/GameObjects/ManagerTable.h"

#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Core/Text/FormatString.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObjects/GameManager.h"
#include "Runtime/Objects/GameObjects/GlobalGameManager.h"
#include "Runtime/Objects/GameObjects/IPreloadDataAssets.h"
#include "Runtime/Objects/GameObjects/LevelGameManager.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/Registration/CoreClassTable.h"
#include "Runtime/Serialization/ObjectStore/LoadProgress.h"
#include "Runtime/Serialization/ObjectStore/ObjectStore.h"

namespace detail
{
constinit ManagerTable g_ManagerTable = {};
}

namespace
{
constexpr const char* kSlotClassNames[kManagerSlotCount] = {
    "PlayerSettings",
    "InputManager",
    "TagManager",
    "AudioManager",
    "ScriptMapper",
    "MonoManager",
    "GraphicsSettings",
    "TimeManager",
    "DelayedCallManager",
    "PhysicsManager",
    "BuildSettings",
    "QualitySettings",
    "ResourceManager",
    "NetworkManager",
    "MasterServerInterface",
    "NavMeshProjectSettings",
    "Physics2DSettings",
    "ClusterInputManager",
    "RuntimeInitializeOnLoadManager",
    "CloudWebServicesManager",
    "VeltoAnalyticsManager",
    "VeltoConnectSettings",
    "CrashReportManager",
    "PerformanceReportingManager",
    "OcclusionCullingSettings",
    "RenderSettings",
    "LightmapSettings",
    "NavMeshSettings",
};

// The managers the engine needs before graphics exist, in loading order.
constexpr int32_t kFirstPassSlots[] = {
    kPlayerSettingsSlot,   kInputManagerSlot,    kBuildSettingsSlot,
    kGraphicsSettingsSlot, kQualitySettingsSlot, kRuntimeInitializeOnLoadManagerSlot,
};

constexpr const char* kPreloadDataMissing = "PreloadData is missing. It should always be there.";
constexpr const char* kAssetsLoadFailed = "PlayerInitEngineGraphics: Loading game manager assets failed";

bool IsValidSlot(int32_t slot)
{
    if (slot >= 0 && slot < kManagerSlotCount)
        return true;
    EngineString message = FormatString("Manager table slot %d is outside 0 to %d.", int(slot), kManagerSlotCount - 1);
    LogMessage(message.c_str(), 0, "", 0, kLogModeError);
    return false;
}

bool DerivesFrom(const Object& object, const TypeRecord* type)
{
    return type != nullptr && object.IsDerivedFrom(*type);
}

// The live or loaded object with the local identifier in the file, or null.
Object* ResolveStoredObject(const EngineString& path, int64_t localID)
{
    ObjectStore* store = GetObjectStoreInstance();
    if (store == nullptr)
        return nullptr;
    InstanceID id = store->GetInstanceIDFromPathAndLocalID(path, localID);
    return InstanceIdToObjectWithLoad(id);
}

Object* ResolveSlotObject(const EngineString& path, int32_t slot)
{
    return ResolveStoredObject(path, int64_t(slot) + 1);
}
} // namespace

const char* GetManagerSlotClassName(int32_t slot)
{
    return slot >= 0 && slot < kManagerSlotCount ? kSlotClassNames[slot] : nullptr;
}

void InitializeManagerTable()
{
    ManagerTable& table = GetManagerContext();
    for (int32_t slot = 0; slot < kManagerSlotCount; ++slot)
        table.classes[slot] = FindTypeByName(kSlotClassNames[slot]);
}

Object* GetManagerFromTable(int32_t slot)
{
    return IsValidSlot(slot) ? GetManagerContext().managers[slot] : nullptr;
}

void SetManagerInTable(int32_t slot, Object* manager)
{
    if (IsValidSlot(slot))
        GetManagerContext().managers[slot] = manager;
}

bool HasManagerInTable(int32_t slot)
{
    return IsValidSlot(slot) && GetManagerContext().managers[slot] != nullptr;
}

EngineString LoadGlobalGameManagers(const EngineString& path)
{
    ManagerTable& table = GetManagerContext();
    for (int32_t slot : kFirstPassSlots)
    {
        Object* object = ResolveSlotObject(path, slot);
        // An object of another class would reach callers through the slot's typed getter.
        if (object == nullptr || !DerivesFrom(*object, table.classes[slot]))
        {
            table.managers[slot] = nullptr;
            return FormatString("Failed to load %s (internal index #%i).\r\nMost likely data file is corrupted, or "
                                "built with mismatching\r\neditor and platform support versions.",
                                kSlotClassNames[slot], int(slot));
        }
        table.managers[slot] = object;
    }
    return EngineString();
}

EngineString LoadRemainingGlobalGameManagers(const EngineString& managersPath, const EngineString& assetsPath,
                                             uint32_t slotMask)
{
    ManagerTable& table = GetManagerContext();
    for (int32_t slot = 0; slot < kGlobalManagerSlotCount; ++slot)
    {
        if ((slotMask & (1u << slot)) == 0 || table.classes[slot] == nullptr)
            continue;
        Object* object = ResolveSlotObject(managersPath, slot);
        if (object != nullptr && !object->IsDerivedFrom(*table.classes[slot]))
        {
            EngineString message = FormatString(
                "The global settings object of manager slot %d is of class %s, not %s; the slot stays empty.",
                int(slot), object->GetType()->name, kSlotClassNames[slot]);
            LogMessage(message.c_str(), 0, "", 0, kLogModeError, object->GetInstanceID());
            object = nullptr;
        }
        table.managers[slot] = object;
    }

    Object* preload = ResolveStoredObject(assetsPath, 1);
    const IPreloadDataAssets* assets = nullptr;
    if (preload != nullptr && DerivesFrom(*preload, GetCoreClassType("PreloadData")))
        assets = dynamic_cast<const IPreloadDataAssets*>(preload);
    if (assets == nullptr)
        return EngineString(kPreloadDataMissing);

    ObjectStore* store = GetObjectStoreInstance();
    dynamic_array<InstanceID> ids(kLabelTempAlloc);
    assets->GetAssetInstanceIDs(ids);
    LoadProgress progress;
    store->LoadObjects(ids.data(), ids.size(), progress);
    // Hands over the listed objects together with the rest of the file.
    if (store->LoadFileCompletely(assetsPath))
        return EngineString(kAssetsLoadFailed);
    return EngineString();
}

void CollectLevelGameManagers(dynamic_array<InstanceID>& ids, bool onlyInUse)
{
    for (Object* manager : GetManagerContext().managers)
    {
        if (manager == nullptr || !manager->IsDerivedFrom(LevelGameManager::s_Type))
            continue;
        if (onlyInUse && !static_cast<const GameManager*>(manager)->IsInUse())
            continue;
        ids.push_back(manager->GetInstanceID());
    }
}

void CreateMissingGlobalGameManagers()
{
    ManagerTable& table = GetManagerContext();
    for (int32_t slot = 0; slot < kGlobalManagerSlotCount; ++slot)
    {
        if (table.managers[slot] != nullptr || table.classes[slot] == nullptr)
            continue;
        // A class of the build without a factory (not implemented yet) has nothing to produce.
        Object* manager = Object::Produce(table.classes[slot], 0, kLabelBaseObject, kCreateDefault);
        if (manager == nullptr)
            continue;
        manager->Reset();
        manager->AwakeAfterLoad(0);
        manager->SetName(kSlotClassNames[slot]);
        table.managers[slot] = manager;
    }
}

void RegisterGlobalGameManager(Object* manager)
{
    if (manager == nullptr || !manager->IsDerivedFrom(GlobalGameManager::s_Type))
        return;
    ManagerTable& table = GetManagerContext();
    const TypeRecord* type = manager->GetType();
    for (int32_t slot = 0; slot < kGlobalManagerSlotCount; ++slot)
    {
        if (table.classes[slot] != type)
            continue;
        if (table.managers[slot] != nullptr && table.managers[slot] != manager)
        {
            EngineString message = FormatString("GlobalGameManager of type '%s' already exists.", type->name);
            LogMessage(message.c_str(), 0, "", 0, kLogModeError, manager->GetInstanceID());
        }
        table.managers[slot] = manager;
        return;
    }
}

void VerifyGlobalGameManagers()
{
    dynamic_array<Object*> managers(kLabelTempAlloc);
    Object::FindObjectsOfType(GameManager::s_Type, managers, false);
    const ManagerTable& table = GetManagerContext();
    EngineString report(kLabelTempAlloc);
    for (int32_t slot = 0; slot < kGlobalManagerSlotCount; ++slot)
    {
        const TypeRecord* type = table.classes[slot];
        if (type == nullptr)
            continue;
        uint32_t count = 0;
        for (Object* manager : managers)
            count += manager->IsDerivedFrom(*type) ? 1 : 0;
        if (count == 0)
            report += FormatString("No managers are loaded of type: %s\n", kSlotClassNames[slot]);
        else if (count > 1)
            report += FormatString("Multiple managers are loaded of type: %s\n", kSlotClassNames[slot]);
    }
    if (!report.empty())
        LogMessage(report.c_str(), 0, "", 0, kLogModeError);
}
