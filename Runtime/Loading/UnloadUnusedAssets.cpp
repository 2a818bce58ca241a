#include "Runtime/Loading/UnloadUnusedAssets.h"

#include "Runtime/Core/Logging/ConsoleStream.h"
#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Core/Memory/LabelledAllocation.h"
#include "Runtime/Core/Registries/EngineCallbacks.h"
#include "Runtime/Core/Utility/JenkinsIntegerHash.h"
#include "Runtime/Loading/AssetBundles/AssetBundleManager.h"
#include "Runtime/Loading/LoadingClock.h"
#include "Runtime/Loading/PreloadManager.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObjects/BatchDelete.h"
#include "Runtime/Objects/GameObjects/Component.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/GameObjects/ManagerTable.h"
#include "Runtime/Objects/GameObjects/TransformBase.h"
#include "Runtime/Objects/IScriptBridge.h"
#include "Runtime/Objects/InstanceIdMap.h"
#include "Runtime/Objects/Registration/CoreClassTable.h"
#include "Runtime/Serialization/ObjectStore/ObjectStore.h"

#include <bitset>
#include <ctime>

namespace
{
constexpr uint32_t kUnscannedTypeCapacity = 1024;
std::bitset<kUnscannedTypeCapacity> s_UnscannedTypes;

// The hide flag that keeps an object through every collection.
constexpr uint32_t kHideFlagDontUnloadUnusedAsset = 32;
// The remapper's flags of a reference walk that only looks.
constexpr uint32_t kMarkingRemapperFlags = 0x2002000;

double Milliseconds(int64_t nanoseconds)
{
    return double(nanoseconds) / 1000000.0;
}

// The classes the walk tells apart, looked up once per collection (tests register them anew).
struct ScanTypes
{
    const TypeRecord* gameObject;
    const TypeRecord* transform;
    const TypeRecord* component;
    const TypeRecord* monoBehaviour;
    const TypeRecord* assetBundle;

    ScanTypes()
        : gameObject(FindTypeByName("GameObject")), transform(FindTypeByName("Transform")),
          component(FindTypeByName("Component")), monoBehaviour(FindTypeByName("MonoBehaviour")),
          assetBundle(FindTypeByName("AssetBundle"))
    {
    }
};

bool IsOfType(uint32_t typeIndex, const TypeRecord* type)
{
    return type != nullptr && typeIndex - type->runtimeTypeIndex < type->descendantCount;
}
} // namespace

// ---- The operation ----

UnloadUnusedAssetsOperation::UnloadUnusedAssetsOperation(MemoryLabel label, bool managedScan)
    : PreloadOperation(label), m_ManagedScan(managedScan)
{
}

UnloadUnusedAssetsOperation::~UnloadUnusedAssetsOperation() = default;

void UnloadUnusedAssetsOperation::Perform()
{
    if (ObjectStore* store = GetObjectStoreInstance())
        store->UnloadUnusedFiles();
}

void UnloadUnusedAssetsOperation::IntegrateOnMainThread()
{
    UnloadUnusedAssets(m_ManagedScan);
    SetProgress(1.0f);
}

UnloadUnusedAssetsOperation* UnloadUnusedAssetsAsync(bool managedScan)
{
    auto* operation = VELTO_NEW_ALIGNED(UnloadUnusedAssetsOperation, kLabelDefault, 16)(kLabelDefault, managedScan);
    if (operation == nullptr)
        return nullptr;
    GetPreloadManager().AddToQueue(operation);
    return operation;
}

// ---- The unscanned types ----

void BuildUnscannedTypeSet()
{
    s_UnscannedTypes.reset();
    const uint32_t count = GetRuntimeTypeCount();
    for (uint32_t index = 0; index < count && index < kUnscannedTypeCapacity; ++index)
    {
        const TypeRecord* type = GetTypeByRuntimeTypeIndex(index);
        if (type == nullptr)
            continue;
        for (int32_t i = 0; i < type->attributeCount; ++i)
        {
            if (type->attributes[i].type == &NoReferenceScanAttribute::s_Type && type->attributes[i].data != nullptr)
                s_UnscannedTypes.set(index);
        }
    }
}

bool IsUnscannedTypeIndex(uint32_t runtimeTypeIndex)
{
    return runtimeTypeIndex < kUnscannedTypeCapacity && s_UnscannedTypes.test(runtimeTypeIndex);
}

// ---- Deletion ----

void DeleteObjectsByInstanceID(const InstanceID* ids, uint32_t count)
{
    BatchDelete batch;
    uint32_t done = 0;
    while (done < count)
    {
        const uint32_t n = count - done < BatchDelete::kMaxCapacity ? count - done : BatchDelete::kMaxCapacity;
        batch.Reset(n);
        for (uint32_t i = 0; i < n; ++i)
        {
            // Live objects only: an id whose object went meanwhile is skipped, nothing loads.
            if (Object* object = GetInstanceIdMap().Find(ids[done + i]))
                batch.Add(object);
        }
        if (batch.count != 0)
            batch.Flush();
        done += n;
    }
}

void DeleteLiveObjects(Object* const* objects, uint32_t count)
{
    BatchDelete batch;
    for (uint32_t done = 0; done < count;)
    {
        const uint32_t n = count - done < BatchDelete::kMaxCapacity ? count - done : BatchDelete::kMaxCapacity;
        batch.Reset(n);
        for (uint32_t i = 0; i < n; ++i)
            batch.Add(objects[done + i]);
        batch.Flush();
        done += n;
    }
}

// ---- The collection ----

UnusedAssetCollection::UnusedAssetCollection(bool managedScan)
    : m_Entries(kLabelTempAlloc), m_EntryIDs(kLabelTempAlloc), m_Roots(kLabelDynamicArray), m_ManagedScan(managedScan),
      m_WorkStack(kLabelDynamicArray), m_Remapper(kMarkingRemapperFlags, false)
{
    m_GameObjectType = FindTypeByName("GameObject");
    m_TransformType = FindTypeByName("Transform");
    m_IdMap.set_empty_key(-1);
    m_IdMap.set_deleted_key(-2);
    m_Remapper.SetFunctor(this);
}

UnusedAssetCollection::~UnusedAssetCollection() = default;

void UnusedAssetCollection::MarkRoot(uint32_t index)
{
    Entry& entry = m_Entries[index];
    entry.bits |= kMarkedBit;
    if (!IsUnscannedTypeIndex(entry.bits & kTypeIndexMask))
        m_Roots.push_back(int32_t(index));
}

void UnusedAssetCollection::FindLiveObjects()
{
    const ScanTypes types;
    m_LiveCount = int32_t(GetInstanceIdMap().GetSize());
    m_Entries.reserve(uint32_t(m_LiveCount));
    m_EntryIDs.reserve(uint32_t(m_LiveCount));
    GetInstanceIdMap().ForEach(
        [this](InstanceID id, Object* object)
        {
            uint32_t bits = object->GetCachedTypeIndex() & kTypeIndexMask;
            if (object->IsPersistent())
                bits |= kPersistentBit;
            if ((object->GetHideFlags() & kHideFlagDontUnloadUnusedAsset) != 0)
                bits |= kKeepBit;
            m_Entries.push_back(Entry{object, bits});
            m_EntryIDs.push_back(id);
        });

    uint32_t index = 0;
    while (index < m_Entries.size())
    {
        Entry& entry = m_Entries[index];
        const uint32_t typeIndex = entry.bits & kTypeIndexMask;
        const bool persistent = (entry.bits & kPersistentBit) != 0;
        bool remove = false;
        bool root = (entry.bits & kKeepBit) != 0;
        if (!persistent && (IsOfType(typeIndex, types.gameObject) || IsOfType(typeIndex, types.transform)))
            remove = true;
        else if (IsOfType(typeIndex, types.assetBundle))
            remove = true;
        else if (!persistent && IsOfType(typeIndex, types.monoBehaviour))
            root = root || static_cast<Component*>(entry.object)->GetGameObjectPtr() != nullptr;
        else if (!persistent && IsOfType(typeIndex, types.component))
            root = true;
        if (remove)
        {
            // The last entry takes the place and is examined next.
            entry = m_Entries.back();
            m_Entries.pop_back();
            m_EntryIDs[index] = m_EntryIDs.back();
            m_EntryIDs.pop_back();
            continue;
        }
        if (root)
            MarkRoot(index);
        ++index;
    }
}

void UnusedAssetCollection::CreateObjectMapping()
{
    uint32_t unmarked = 0;
    for (const Entry& entry : m_Entries)
        unmarked += (entry.bits & kMarkedBit) == 0 ? 1 : 0;
    m_IdMap.resize(unmarked < 32 ? 32 : unmarked);
    for (uint32_t i = 0; i < m_Entries.size(); ++i)
    {
        if ((m_Entries[i].bits & kMarkedBit) == 0)
            m_IdMap.insert(std::make_pair(m_EntryIDs[i], int32_t(i)));
    }
}

void UnusedAssetCollection::MarkEntry(int32_t index)
{
    Entry& entry = m_Entries[uint32_t(index)];
    if ((entry.bits & kMarkedBit) != 0)
        return;
    entry.bits |= kMarkedBit;
    if (!IsUnscannedTypeIndex(entry.bits & kTypeIndexMask))
        m_WorkStack.push_back(index);
}

void UnusedAssetCollection::MarkReachable(InstanceID id)
{
    if (id == 0 || m_IdMap.empty())
        return;
    IdMap::const_iterator found = m_IdMap.find(id);
    if (found != m_IdMap.end())
        MarkEntry(found->second);
}

void UnusedAssetCollection::MarkObject(Object* object)
{
    if (object != nullptr)
        MarkReachable(object->GetInstanceID());
}

InstanceID UnusedAssetCollection::Remap(InstanceID id, uint32_t)
{
    MarkReachable(id);
    return id;
}

void UnusedAssetCollection::ScanObject(int32_t index)
{
    const Entry& entry = m_Entries[uint32_t(index)];
    Object& object = *entry.object;
    const uint32_t typeIndex = entry.bits & kTypeIndexMask;
    // The hierarchy types walk their links directly; everything else through its serialization.
    if (IsOfType(typeIndex, m_GameObjectType))
    {
        static_cast<GameObject&>(object).MarkComponentsReachable(*this);
        return;
    }
    if (IsOfType(typeIndex, m_TransformType))
    {
        auto& transform = static_cast<TransformBase&>(object);
        transform.MarkGameObjectReachable(*this);
        MarkObject(transform.GetParent());
        for (uint32_t i = 0; i < transform.GetChildCount(); ++i)
            MarkObject(transform.GetChild(i));
        return;
    }
    object.RemapReferences(m_Remapper);
}

void UnusedAssetCollection::DrainWorkStack()
{
    while (!m_WorkStack.empty())
    {
        const int32_t index = m_WorkStack.back();
        m_WorkStack.pop_back();
        ScanObject(index);
    }
}

void UnusedAssetCollection::MarkObjects()
{
    ManagerTable& managers = GetManagerContext();
    for (int32_t slot = 0; slot < kGlobalManagerSlotCount; ++slot)
    {
        if (Object* manager = managers.managers[slot])
            MarkObject(manager);
    }
    if (AssetBundleManager* bundles = GetAssetBundleManager())
    {
        dynamic_array<InstanceID> held(kLabelTempAlloc);
        bundles->CollectLoadRequestObjects(held);
        for (InstanceID id : held)
            MarkReachable(id);
    }
    // Without a liveness walk of the managed heap every bound wrapper counts as reachable: only the
    // runtime knows what scripts still hold, and keeping too much is safe where freeing is not.
    if (m_ManagedScan && GetScriptBridge() != nullptr)
    {
        for (uint32_t i = 0; i < m_Entries.size(); ++i)
        {
            if ((m_Entries[i].bits & kMarkedBit) == 0 && !m_Entries[i].object->GetManagedHandle().IsEmpty())
                MarkEntry(int32_t(i));
        }
    }
    // What the managers and wrappers marked joins the roots, ahead of the callbacks' marks.
    for (int32_t index : m_WorkStack)
        m_Roots.push_back(index);
    m_WorkStack.clear();

    m_RootCursor.store(int32_t(m_Roots.size()), std::memory_order_relaxed);
    GetEngineCallbacks().unloadUnusedAssetsMarkRoots.Invoke(*this);

    while (true)
    {
        const int32_t next = m_RootCursor.fetch_sub(1, std::memory_order_relaxed) - 1;
        if (next < 0)
            break;
        ScanObject(m_Roots[uint32_t(next)]);
        DrainWorkStack();
    }
    DrainWorkStack();
}

void UnusedAssetCollection::CollectUnmarked(dynamic_array<Object*>& objects, dynamic_array<InstanceID>& unmarked,
                                            dynamic_array<InstanceID>& behaviours) const
{
    const TypeRecord* monoBehaviour = FindTypeByName("MonoBehaviour");
    for (uint32_t i = 0; i < m_Entries.size(); ++i)
    {
        const Entry& entry = m_Entries[i];
        if ((entry.bits & kMarkedBit) != 0)
            continue;
        objects.push_back(entry.object);
        unmarked.push_back(m_EntryIDs[i]);
        if (IsOfType(entry.bits & kTypeIndexMask, monoBehaviour))
            behaviours.push_back(m_EntryIDs[i]);
    }
}

UnloadUnusedAssetsResult UnloadUnusedAssets(bool managedScan)
{
    const int64_t start = WallClockNanoseconds();
    const int32_t liveAtStart = int32_t(GetInstanceIdMap().GetSize());
    const uint32_t deletionsAtStart = GetObjectDeletionCount();

    UnusedAssetCollection collection(managedScan);
    const int64_t findStart = WallClockNanoseconds();
    collection.FindLiveObjects();
    const int64_t mappingStart = WallClockNanoseconds();
    collection.CreateObjectMapping();
    const int64_t markStart = WallClockNanoseconds();
    collection.MarkObjects();
    const int64_t markEnd = WallClockNanoseconds();

    if (int32_t(GetInstanceIdMap().GetSize()) != collection.GetLiveCount())
        LogMessage(
            "UnloadUnusedAssets incorrect caused some assets to load. This can easily cause deadlocks or crashes.", 0,
            "", 0, kLogModeError);

    const int64_t deleteStart = WallClockNanoseconds();
    dynamic_array<Object*> objects(kLabelTempAlloc);
    dynamic_array<InstanceID> unmarked(kLabelTempAlloc);
    dynamic_array<InstanceID> behaviours(kLabelTempAlloc);
    collection.CollectUnmarked(objects, unmarked, behaviours);
    if (IScriptBridge* bridge = GetScriptBridge())
    {
        for (InstanceID id : behaviours)
        {
            if (Object* behaviour = GetInstanceIdMap().Find(id))
                bridge->ReleaseBehaviourScriptInstance(behaviour);
        }
    }
    // Script code or a callback that destroyed anything meanwhile leaves only the ids to go by.
    if (GetObjectDeletionCount() == deletionsAtStart)
        DeleteLiveObjects(objects.data(), objects.size());
    else
        DeleteObjectsByInstanceID(unmarked.data(), unmarked.size());
    const int64_t end = WallClockNanoseconds();

    UnloadUnusedAssetsResult result;
    result.liveCountAfter = int32_t(GetInstanceIdMap().GetSize());
    result.unloadedCount = liveAtStart - result.liveCountAfter;
    result.totalMs = Milliseconds(end - start);
    result.findLiveObjectsMs = Milliseconds(mappingStart - findStart);
    result.createObjectMappingMs = Milliseconds(markStart - mappingStart);
    result.markObjectsMs = Milliseconds(markEnd - markStart);
    result.deleteObjectsMs = Milliseconds(end - deleteStart);
    PrintToConsole("\nUnloading %d unused Assets to reduce memory usage. Loaded Objects now: %d.\n",
                   result.unloadedCount, result.liveCountAfter);
    PrintToConsole("Total: %f ms (FindLiveObjects: %f ms CreateObjectMapping: %f ms MarkObjects: %f ms  "
                   "DeleteObjects: %f ms)\n\n",
                   result.totalMs, result.findLiveObjectsMs, result.createObjectMappingMs, result.markObjectsMs,
                   result.deleteObjectsMs);
    return result;
}
