// The preload collection of the bundle registry: the closure of the preload slices across bundle
// dependencies, and the load order of its result.

#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Loading/AssetBundles/AssetBundleManager.h"
#include "Runtime/Objects/InstanceIdMap.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Serialization/AssetFiles/SerializedObjectID.h"
#include "Runtime/Serialization/ObjectStore/ObjectStore.h"

#include <algorithm>
#include <climits>

namespace
{
constexpr int32_t kMonoScriptTypeID = 115;

struct PendingPreloadEntry
{
    InstanceID id;
    const AssetBundle* bundle;
    const AssetBundleManager::DependencyNames* dependencies;
};

struct LoadOrderRecord
{
    InstanceID id;
    int32_t fileIndex;
    int64_t localIdentifier;
    // -1 for a MonoScript: scripts load first.
    int32_t scriptKey;
};

using VisitedSet = google::dense_hash_set<InstanceID, JenkinsIntegerHash, std::equal_to<InstanceID>,
                                          LabelledStlAllocator<InstanceID, kLabelTempAlloc>>;

constexpr InstanceID kVisitedEmptyKey = INT32_MIN;
constexpr InstanceID kVisitedDeletedKey = INT32_MIN + 1;

VisitedSet MakeVisitedSet()
{
    VisitedSet set;
    // Nothing is erased; the deleted key is set first only so that no key is ever read unset.
    set.set_deleted_key(kVisitedDeletedKey);
    set.set_empty_key(kVisitedEmptyKey);
    return set;
}

class ClosureWalk
{
public:
    // Marks each new id visited and queues those not in memory with the bundle and dependencies that
    // named them.
    void Push(const InstanceID* ids, uint32_t count, const AssetBundle* bundle,
              const AssetBundleManager::DependencyNames* dependencies)
    {
        InstanceIdMap& objects = GetInstanceIdMap();
        for (uint32_t i = 0; i < count; ++i)
        {
            InstanceID id = ids[i];
            // The set's two reserved keys are no instance ids.
            if (id == kVisitedEmptyKey || id == kVisitedDeletedKey || !m_Visited.insert(id).second)
                continue;
            m_Order.push_back(id);
            if (objects.Find(id) == nullptr)
                m_Pending.push_back({id, bundle, dependencies});
        }
    }

    dynamic_array<PendingPreloadEntry>& Pending() { return m_Pending; }
    dynamic_array<InstanceID>& Visited() { return m_Order; }

private:
    VisitedSet m_Visited = MakeVisitedSet();
    dynamic_array<InstanceID> m_Order{kLabelTempAlloc};
    dynamic_array<PendingPreloadEntry> m_Pending{kLabelTempAlloc};
};

bool IsExactlyMonoScript(const TypeRecord* type)
{
    return type != nullptr && type->persistentTypeID == kMonoScriptTypeID;
}
} // namespace

void AssetBundleManager::CollectPreloadClosure(const AssetBundle* bundle, const DependencyNames* dependencies,
                                               dynamic_array<InstanceID>& ids, bool lockHeld)
{
    ClosureWalk walk;
    walk.Push(ids.data(), ids.size(), bundle, dependencies);
    dynamic_array<InstanceID> scratch(kLabelTempAlloc);
    while (!walk.Pending().empty())
    {
        // Depth first.
        PendingPreloadEntry entry = walk.Pending().back();
        walk.Pending().pop_back();

        // Taken around each single lookup so that a collection never holds a registration up for long.
        if (!lockHeld)
            m_Lock.ReadLock();
        const AssetBundle* holder = nullptr;
        if (entry.bundle != nullptr && entry.bundle->CollectPreloadData(entry.id, scratch))
            holder = entry.bundle;
        else if (entry.dependencies != nullptr)
        {
            for (const SharedString& name : *entry.dependencies)
            {
                const AssetBundle* candidate = FindLoadedBundle(name.c_str());
                if (candidate != nullptr && candidate->CollectPreloadData(entry.id, scratch))
                {
                    holder = candidate;
                    break;
                }
            }
        }
        if (!lockHeld)
            m_Lock.ReadUnlock();

        if (holder != nullptr)
            walk.Push(scratch.data(), scratch.size(), holder, &holder->m_Dependencies);
        scratch.clear();
    }

    dynamic_array<InstanceID>& visited = walk.Visited();
    std::sort(visited.begin(), visited.end());
    ids.assign(visited.begin(), visited.end());
}

void AssetBundleManager::SortForLoading(dynamic_array<InstanceID>& ids, bool scriptsOnly)
{
    dynamic_array<const TypeRecord*> types(kLabelTempAlloc);
    dynamic_array<SerializedObjectID> objectIDs(kLabelTempAlloc);
    ObjectStore* store = GetObjectStoreInstance();
    if (store != nullptr && !ids.empty())
        store->GetStoredTypesAndIDs(ids.data(), ids.size(), types, objectIDs);

    dynamic_array<LoadOrderRecord> records(kLabelTempAlloc);
    records.reserve(ids.size());
    for (uint32_t i = 0; i < ids.size(); ++i)
    {
        bool isScript = i < types.size() && IsExactlyMonoScript(types[i]);
        if (scriptsOnly && !isScript)
            continue;
        SerializedObjectID objectID = i < objectIDs.size() ? objectIDs[i] : SerializedObjectID();
        records.push_back({ids[i], objectID.serializedFileIndex, objectID.localIdentifierInFile, isScript ? -1 : 0});
    }
    std::sort(records.begin(), records.end(),
              [](const LoadOrderRecord& a, const LoadOrderRecord& b)
              {
                  if (a.scriptKey != b.scriptKey)
                      return a.scriptKey < b.scriptKey;
                  if (a.fileIndex != b.fileIndex)
                      return a.fileIndex < b.fileIndex;
                  return a.localIdentifier < b.localIdentifier;
              });
    ids.resize_uninitialized(records.size());
    for (uint32_t i = 0; i < records.size(); ++i)
        ids[i] = records[i].id;
}

void AssetBundleManager::CollectAndSortPreloadObjects(const AssetBundle* bundle, const DependencyNames* dependencies,
                                                      dynamic_array<InstanceID>& ids, bool scriptsOnly, bool lockHeld)
{
    CollectPreloadClosure(bundle, dependencies, ids, lockHeld);
    SortForLoading(ids, scriptsOnly);
}

void AssetBundleManager::CollectPreloadObjectsOfBundle(PPtr<AssetBundle> bundle, dynamic_array<InstanceID>& ids,
                                                       bool scriptsOnly)
{
    ReadLockScope hold(m_Lock);
    InstanceID id = bundle.GetInstanceID();
    Object* object = id != 0 ? GetInstanceIdMap().Find(id) : nullptr;
    if (object == nullptr || !object->IsDerivedFrom(AssetBundle::s_Type))
    {
        LogMessage("Asset bundle was already unloaded.", 0, "", 0, kLogModeWarning);
        return;
    }
    const AssetBundle* loaded = static_cast<const AssetBundle*>(object);
    CollectPreloadClosure(loaded, &loaded->m_Dependencies, ids, true);
    SortForLoading(ids, scriptsOnly);
}
