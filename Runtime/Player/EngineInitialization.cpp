#include "Runtime/Player/EngineInitialization.h"

#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Logging/ConsoleStream.h"
#include "Runtime/Core/Paths/PathUtilities.h"
#include "Runtime/Core/Registries/EngineCallbacks.h"
#include "Runtime/Core/Registries/ModuleRegistrationCallbacks.h"
#include "Runtime/Core/Text/StringUtility.h"
#include "Runtime/Core/Text/VersionTexts.h"
#include "Runtime/Core/Threads/ThreadIdentity.h"
#include "Runtime/Files/AsyncReadManager.h"
#include "Runtime/Files/FileUtilities.h"
#include "Runtime/Files/StandardFolders.h"
#include "Runtime/Graphics/Mesh/VertexFormat.h"
#include "Runtime/Mono/ExecutionOrderTable.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObjects/GameManager.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/GameObjects/ManagerTable.h"
#include "Runtime/Objects/GameObjects/ObjectDestruction.h"
#include "Runtime/Objects/GameObjects/TransformBase.h"
#include "Runtime/Objects/IScriptBridge.h"
#include "Runtime/Objects/Messages/MessageDispatchTable.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/Registration/CoreClassTable.h"
#include "Runtime/Player/BuildSettings.h"
#include "Runtime/Player/HardwareCursors.h"
#include "Runtime/Player/PlayerGraphicsEntryPoints.h"
#include "Runtime/Serialization/ObjectStore/IExecutionOrderTable.h"
#include "Runtime/Serialization/ObjectStore/ObjectStore.h"

#include <algorithm>

namespace
{
bool s_EngineGraphicsInitialized = false;
ScreenManagerLinux* s_ScreenManager = nullptr;
DataArchiveMounter s_DataArchiveMounter = nullptr;

const PlayerGraphicsEntryPoints& Graphics()
{
    return GetPlayerGraphicsEntryPoints();
}

bool HasDevice()
{
    return Graphics().hasGfxDevice != nullptr && Graphics().hasGfxDevice();
}

// The live game objects' ids, ascending: destroying one takes its subtree, so each is looked up again.
dynamic_array<InstanceID> CollectGameObjectIDs()
{
    dynamic_array<InstanceID> ids(kLabelTempAlloc);
    Object::FindInstanceIDsOfType(GameObject::s_Type, ids, true);
    return ids;
}

bool IsRootGameObject(const GameObject& gameObject)
{
    TransformBase* transform = gameObject.GetTransform();
    return transform == nullptr || transform->GetParent() == nullptr;
}

void DestroyRootGameObjects(bool includePersistent)
{
    for (InstanceID id : CollectGameObjectIDs())
    {
        Object* object = GetInstanceIdMap().Find(id);
        if (object == nullptr)
            continue;
        GameObject& gameObject = static_cast<GameObject&>(*object);
        if (gameObject.IsBeingDestroyed())
            continue;
        if (includePersistent)
        {
            // The second pass takes roots with a transform only, persistent ones too.
            TransformBase* transform = gameObject.GetTransform();
            if (transform == nullptr || transform->GetParent() != nullptr)
                continue;
        }
        else if (gameObject.IsPersistent() || !IsRootGameObject(gameObject))
        {
            continue;
        }
        DestroyObjectImmediate(&gameObject);
    }
}

void CleanupScriptsInExecutionOrder()
{
    const TypeRecord* behaviourType = GetCoreClassType("MonoBehaviour");
    IScriptBridge* bridge = GetScriptBridge();
    if (behaviourType == nullptr || bridge == nullptr)
        return;
    dynamic_array<InstanceID> ids(kLabelTempAlloc);
    Object::FindInstanceIDsOfType(*behaviourType, ids, true);
    // Stable over ascending ids: scripts of one order keep their instance-id order.
    std::stable_sort(ids.begin(), ids.end(), CompareScriptExecutionOrder);
    for (InstanceID id : ids)
    {
        if (Object* behaviour = InstanceIdToObjectWithLoad(id))
            bridge->CleanupBehaviourAtShutdown(behaviour);
    }
}

enum class DeletePass
{
    kNonPersistentNonManagers,
    kNonManagers,
    kEverything,
};

// Under the object lock. Ids are looked up again one by one: a destructor may delete other objects.
void DeleteObjectsOfPass(DeletePass pass)
{
    dynamic_array<InstanceID> ids(kLabelTempAlloc);
    Object::FindInstanceIDsOfType(Object::s_Type, ids, true);
    for (InstanceID id : ids)
    {
        Object* object = GetInstanceIdMap().Find(id);
        if (object == nullptr)
            continue;
        bool isManager = object->IsDerivedFrom(GameManager::s_Type);
        if (pass != DeletePass::kEverything && isManager)
            continue;
        if (pass == DeletePass::kNonPersistentNonManagers && object->IsPersistent())
            continue;
        DeleteObjectWithoutLock(object);
    }
}

void DeleteGlobalManagersDownToSlotOne()
{
    ObjectStore* store = GetObjectStoreInstance();
    for (int32_t slot = kManagerSlotCount - 1; slot >= 1; --slot)
    {
        Object* manager = GetManagerFromTable(slot);
        if (manager == nullptr)
            continue;
        if (store != nullptr)
            store->MakeObjectUnpersistent(manager->GetInstanceID(), UnpersistKind::kForget);
        DeleteObjectWithoutLock(manager);
        SetManagerInTable(slot, nullptr);
    }
}
} // namespace

void SetDataArchiveMounter(DataArchiveMounter mounter)
{
    s_DataArchiveMounter = mounter;
}

bool PlayerInitEngineNoGraphics(const EngineString& dataFolder)
{
    SetCurrentDirectory(dataFolder);
    ObjectStore* store = GetObjectStoreInstance();
    if (store == nullptr)
        store = CreateObjectStore();
    store->SetPathRemap(EngineString("library/velto default resources"),
                        AppendPathName(dataFolder, EngineString("Resources/velto default resources")));
    EngineString extra("Resources/velto_builtin_extra");
    store->SetPathRemap(ToLower(extra), extra);

    if (!InitializeEngine())
    {
        PrintToConsole("PlayerInitEngineNoGraphics: InitializeEngine failed\n");
        return false;
    }

    if (s_DataArchiveMounter != nullptr)
        s_DataArchiveMounter(dataFolder, AppendPathName(dataFolder, EngineString("data.velto3d")));

    EngineString managersPath = AppendPathName(dataFolder, EngineString("globalgamemanagers"));
    if (!FileExists(managersPath))
    {
        PrintToConsole("No GlobalGameManagers file was found at %s, quitting player!\n", dataFolder.c_str());
        return false;
    }
    EngineString error = LoadGlobalGameManagers(EngineString("globalgamemanagers"));
    if (!error.empty())
    {
        PrintToConsole("PlayerInitEngineNoGraphics settings: %s\n", error.c_str());
        return false;
    }
    // Build settings of an engine too old to read were refused while loading.
    Object* buildSettings = GetManagerFromTable(kBuildSettingsSlot);
    if (buildSettings != nullptr && buildSettings->GetType() == &BuildSettings::s_Type &&
        static_cast<BuildSettings*>(buildSettings)->IsIncompatible())
    {
        PrintToConsole("PlayerInitEngineNoGraphics settings: %s\n", "Incompatible build settings.");
        return false;
    }
    GetEngineCallbacks().initEngineNoGraphicsFinished.Invoke();
    return true;
}

bool InitializeEngine()
{
    RecordMainThreadId();
    RegisterAllCoreClasses();
    ClassRegistry::BuildRuntimeTypeIndices();
    // Sized for the classes registered now; modules set their entries when they register below.
    CreateExecutionOrderTable();
    if (GetAsyncReadManager() == nullptr)
        CreateAsyncReadManager();

    GetMessageDispatchTable().Initialize(Object::s_Type);
    InitializeManagerTable();

    EnsureStaticModulesRegistered();
    GetModuleRegistrationCallbacks().initialize.Invoke();

    if (s_ScreenManager == nullptr && Graphics().createScreenManager != nullptr)
        s_ScreenManager = Graphics().createScreenManager();
    if (Graphics().detectDisplays != nullptr)
        Graphics().detectDisplays();
    if (Graphics().clearEventPumpCounters != nullptr)
        Graphics().clearEventPumpCounters();

    ClassRegistry::InitializeAllClasses();
    return true;
}

bool InitializeEngineGraphics(bool batchMode)
{
    if (s_EngineGraphicsInitialized)
        return true;
    PrintToConsole("Initialize engine version: %s\n", GetVersionWithRevision());
    if (Graphics().recordBatchMode != nullptr)
        Graphics().recordBatchMode(batchMode);
    if (Graphics().selectAndCreateGfxDevice == nullptr || !Graphics().selectAndCreateGfxDevice())
        return false;
    // The vertex formats modules asked for before main, now that there is a device to declare them.
    InitializeStaticVertexFormats();

    InitializeJobSystems();
    ClassRegistry::PostInitializeAllClasses();
    GetMessageDispatchTable().BuildMessageBits();

    s_EngineGraphicsInitialized = true;
    GetEngineCallbacks().initEngineGraphics.Invoke();
    return true;
}

bool IsEngineGraphicsInitialized()
{
    return s_EngineGraphicsInitialized;
}

bool PlayerInitEngineGraphics(bool batchMode)
{
    if (!InitializeEngineGraphics(batchMode))
    {
        PrintToConsole("PlayerInitEngineGraphics: InitializeEngineGraphics failed\n");
        return false;
    }
    if (Graphics().checkGraphicsCapsMinimum != nullptr)
    {
        EngineString error = Graphics().checkGraphicsCapsMinimum();
        if (!error.empty())
        {
            PrintToConsole("PlayerInitEngineGraphics: GPU not supported; %s\n", error.c_str());
            return false;
        }
    }
    EngineString error = LoadRemainingGlobalGameManagers(EngineString("globalgamemanagers"),
                                                         EngineString("globalgamemanagers.assets"), ~0u);
    if (!error.empty())
    {
        PrintToConsole("PlayerInitEngineGraphics: %s\n", error.c_str());
        return false;
    }
    GetEngineCallbacks().initEngineGraphicsFinished.Invoke();
    return true;
}

void ShutdownEngine()
{
    if (HasDevice())
    {
        if (Graphics().waitAllGeometryJobFences != nullptr)
            Graphics().waitAllGeometryJobFences();
        if (Graphics().finishRendering != nullptr)
            Graphics().finishRendering();
    }
    CleanupAllObjects();
    // After the scripts were torn down in execution order.
    DestroyExecutionOrderTable();
    GetMessageDispatchTable().Cleanup();
    ClassRegistry::CleanupAllClasses();
    EnsureStaticModulesRegistered();
    GetModuleRegistrationCallbacks().cleanup.Invoke();

    if (s_EngineGraphicsInitialized)
    {
        if (Graphics().destroyMainGfxDevice != nullptr)
            Graphics().destroyMainGfxDevice();
        s_EngineGraphicsInitialized = false;
    }
    ShutdownHardwareCursors();
    if (s_ScreenManager != nullptr && Graphics().destroyScreenManager != nullptr)
        Graphics().destroyScreenManager(s_ScreenManager);
    s_ScreenManager = nullptr;
}

void CleanupAllObjects()
{
    EngineCallbacks& callbacks = GetEngineCallbacks();
    callbacks.engineShutdownBegin.Invoke();
    DestroyRootGameObjects(false);
    DestroyRootGameObjects(true);
    CleanupScriptsInExecutionOrder();

    LockObjectMap();
    DeleteObjectsOfPass(DeletePass::kNonPersistentNonManagers);
    callbacks.engineShutdownObjectsDestroyed.Invoke();
    DeleteObjectsOfPass(DeletePass::kNonManagers);
    // The player settings (slot 0) outlive every other manager: what is left below is deleted last.
    DeleteGlobalManagersDownToSlotOne();
    DeleteObjectsOfPass(DeletePass::kEverything);
    UnlockObjectMap();
    callbacks.engineShutdownManagersDestroyed.Invoke();
}

bool CompareScriptExecutionOrder(InstanceID a, InstanceID b)
{
    IExecutionOrderTable* table = InterfaceSlot<IExecutionOrderTable>::Get();
    if (table == nullptr)
        return false;
    auto orderOf = [table](InstanceID id)
    {
        Object* object = GetInstanceIdMap().Find(id);
        const TypeRecord* type = object != nullptr ? object->GetType() : GetCoreClassType("MonoBehaviour");
        return table->GetObjectExecutionOrder(id, *type);
    };
    return orderOf(a) < orderOf(b);
}

ScreenManagerLinux* GetPlayerScreenManager()
{
    return s_ScreenManager;
}

ScreenManagerLinux* ExchangePlayerScreenManager(ScreenManagerLinux* screen)
{
    ScreenManagerLinux* previous = s_ScreenManager;
    s_ScreenManager = screen;
    return previous;
}

int32_t GetRuntimePlatform()
{
    return kRuntimePlatformLinuxPlayer;
}
