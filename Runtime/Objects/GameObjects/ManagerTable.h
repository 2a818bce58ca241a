#pragma once

// The one table through which all code finds the game managers: 28 slots, each with its manager (null
// when empty; the table does not own it) and the class the manager must derive from (null when that
// class is not part of the build). Slots 0 to 23 hold the project-wide managers, loaded from the global
// settings file in two passes at start-up (the manager of slot N is the object with local identifier
// N + 1); slots 24 to 27 hold the current scene's managers. Main thread only, no lock.
//
// Each slot's getter lives with its manager's class (GetTagManager with TagManager) and reads the slot
// without a check: it returns null while the slot is empty or unbound.

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Text/EngineString.h"
#include "Runtime/Objects/Object.h"

#include <cstdint>

constexpr int32_t kManagerSlotCount = 28;
constexpr int32_t kGlobalManagerSlotCount = 24;

enum ManagerSlot : int32_t
{
    kPlayerSettingsSlot = 0,
    kInputManagerSlot = 1,
    kTagManagerSlot = 2,
    kAudioManagerSlot = 3,
    kScriptMapperSlot = 4,
    kMonoManagerSlot = 5,
    kGraphicsSettingsSlot = 6,
    kTimeManagerSlot = 7,
    kDelayedCallManagerSlot = 8,
    kPhysicsManagerSlot = 9,
    kBuildSettingsSlot = 10,
    kQualitySettingsSlot = 11,
    kResourceManagerSlot = 12,
    kNetworkManagerSlot = 13,
    kMasterServerInterfaceSlot = 14,
    kNavMeshProjectSettingsSlot = 15,
    kPhysics2DSettingsSlot = 16,
    kClusterInputManagerSlot = 17,
    kRuntimeInitializeOnLoadManagerSlot = 18,
    kCloudWebServicesManagerSlot = 19,
    kVeltoAnalyticsManagerSlot = 20,
    kVeltoConnectSettingsSlot = 21,
    kCrashReportManagerSlot = 22,
    kPerformanceReportingManagerSlot = 23,
    kOcclusionCullingSettingsSlot = 24,
    kRenderSettingsSlot = 25,
    kLightmapSettingsSlot = 26,
    kNavMeshSettingsSlot = 27,
};

struct ManagerTable
{
    Object* managers[kManagerSlotCount];
    const TypeRecord* classes[kManagerSlotCount];
};

namespace detail
{
extern ManagerTable g_ManagerTable;
}

inline ManagerTable& GetManagerContext()
{
    return detail::g_ManagerTable;
}

// The slot's manager for its getter: one load, no check.
template <class Manager>
inline Manager* GetManagerInSlot(ManagerSlot slot)
{
    return static_cast<Manager*>(detail::g_ManagerTable.managers[slot]);
}

// The name of the class a slot is bound to (exact case); null outside 0 to 27.
const char* GetManagerSlotClassName(int32_t slot);

// Binds every slot to the registered class of its name, or null; the managers are not touched. Once,
// after every class (the modules' included) is registered and numbered, before any manager loads.
void InitializeManagerTable();

// A slot outside 0 to 27 is reported as an error and answers null, false or nothing.
Object* GetManagerFromTable(int32_t slot);
// Stores a manager (null empties the slot) without checking its class.
void SetManagerInTable(int32_t slot, Object* manager);
bool HasManagerInTable(int32_t slot);

// The first pass: slots 0, 1, 10, 6, 11 and 18 from the global settings file. Empty on success; else
// the message naming the first slot whose object is missing or not of the slot's class, which stays
// empty, and the slots after it are not loaded.
EngineString LoadGlobalGameManagers(const EngineString& path);
// The second pass: every bound slot 0 to 23 whose bit is set in slotMask, then the global assets with
// their preload list. A missing object leaves its slot empty silently; an object of another class is
// reported and its slot left empty. Empty on success, else the message.
EngineString LoadRemainingGlobalGameManagers(const EngineString& managersPath, const EngineString& assetsPath,
                                             uint32_t slotMask);

// Maintenance operations; nothing in the player's start-up, loop or shutdown calls them.
// Appends the ids of the scene managers in the table, with onlyInUse those whose IsInUse is true.
void CollectLevelGameManagers(dynamic_array<InstanceID>& ids, bool onlyInUse);
// Makes a manager (reset, awoken, named after its class) for every empty bound slot 0 to 23.
void CreateMissingGlobalGameManagers();
// Stores a global manager in the slot bound to exactly its class (a base class does not match),
// reporting another manager already there. Null and other objects are ignored.
void RegisterGlobalGameManager(Object* manager);
// Reports, in one error, each bound slot 0 to 23 with no live manager of its class or with several.
void VerifyGlobalGameManagers();
