#include "Runtime/Serialization/AwakeQueue.h"

#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Serialization/IExecutionOrderTable.h"

#include <algorithm>
#include <cstring>

namespace
{
bool IsExactly(const TypeRecord& type, const TypeRecord* candidate)
{
    return candidate != nullptr && &type == candidate;
}

bool IsDerived(const TypeRecord& type, const TypeRecord* base)
{
    return base != nullptr && type.IsDerivedFrom(*base);
}

struct OrderedEntry
{
    int32_t order;
    AwakeQueueEntry entry;
};
} // namespace

AwakeQueue::AwakeQueue(MemoryLabel label)
{
    for (dynamic_array<AwakeQueueEntry>& bucket : m_Buckets)
        bucket.SetLabel(label);
    m_Classes.transform = FindTypeByName("Transform");
    m_Classes.monoBehaviour = FindTypeByName("MonoBehaviour");
    m_Classes.gameObject = FindTypeByName("GameObject");
    m_Classes.terrainData = FindTypeByName("TerrainData");
    m_Classes.animator = FindTypeByName("Animator");
    m_Classes.rigidbody = FindTypeByName("Rigidbody");
    m_Classes.rigidbody2D = FindTypeByName("Rigidbody2D");
    m_Classes.compositeCollider2D = FindTypeByName("CompositeCollider2D");
    m_Classes.collider2D = FindTypeByName("Collider2D");
    m_Classes.canvas = FindTypeByName("Canvas");
    m_Classes.sortingGroup = FindTypeByName("SortingGroup");
    m_Classes.component = FindTypeByName("Component");
    m_Classes.gameManager = FindTypeByName("GameManager");
    m_Classes.material = FindTypeByName("Material");
    m_Classes.shader = FindTypeByName("Shader");
    m_Classes.texture = FindTypeByName("Texture");
    std::memset(m_BucketOfTypeIndex, -1, sizeof(m_BucketOfTypeIndex));
}

int32_t AwakeQueue::ClassifyAndCache(const TypeRecord& type) const
{
    int32_t bucket = ClassifyType(type);
    if (type.runtimeTypeIndex < kBucketCacheSize)
        m_BucketOfTypeIndex[type.runtimeTypeIndex] = int8_t(bucket);
    return bucket;
}

int32_t AwakeQueue::ClassifyType(const TypeRecord& type) const
{
    if (IExecutionOrderTable* table = GetInstalledExecutionOrderTable())
    {
        int32_t bucket = table->GetAwakeBucket(type);
        if (bucket >= 0 && bucket < kAwakeBucketCount)
            return bucket;
    }
    const ClassRecords& c = m_Classes;
    if (IsDerived(type, c.transform))
        return kTransformAwakeBucket;
    if (IsExactly(type, c.monoBehaviour))
        return kScriptAwakeBucket;
    if (IsExactly(type, c.gameObject))
        return kGameObjectAwakeBucket;
    if (IsExactly(type, c.terrainData))
        return 6;
    if (IsExactly(type, c.animator))
        return 13;
    if (IsExactly(type, c.rigidbody) || IsExactly(type, c.rigidbody2D))
        return 9;
    if (IsExactly(type, c.compositeCollider2D))
        return 10;
    if (IsDerived(type, c.collider2D))
        return 11;
    if (IsExactly(type, c.canvas))
        return 8;
    if (IsExactly(type, c.sortingGroup))
        return 14;
    if (IsDerived(type, c.component))
        return 12;
    if (IsDerived(type, c.gameManager))
        return 0;
    if (IsExactly(type, c.material))
        return 5;
    if (IsExactly(type, c.shader))
        return 4;
    if (IsDerived(type, c.texture))
        return 3;
    return 7;
}

void AwakeQueue::Reserve(uint32_t count)
{
    for (int32_t i = 1; i < kAwakeBucketCount; ++i)
        m_Buckets[i].reserve(count);
}

void AwakeQueue::Add(Object& object)
{
    const TypeRecord* type = object.GetType();
    m_Buckets[GetBucketOfType(*type)].push_back({&object, object.GetInstanceID(), type});
}

bool AwakeQueue::Contains(Object& object) const
{
    const dynamic_array<AwakeQueueEntry>& bucket = m_Buckets[GetBucketOfType(*object.GetType())];
    InstanceID id = object.GetInstanceID();
    return std::any_of(bucket.begin(), bucket.end(),
                       [id](const AwakeQueueEntry& entry) { return entry.instanceID == id; });
}

void AwakeQueue::RegisterAll()
{
    ObjectMapLock hold;
    for (const dynamic_array<AwakeQueueEntry>& bucket : m_Buckets)
        RegisterRange(bucket.data(), bucket.size());
}

void AwakeQueue::SortByInstanceID(int32_t index)
{
    dynamic_array<AwakeQueueEntry>& bucket = m_Buckets[index];
    std::sort(bucket.begin(), bucket.end(),
              [](const AwakeQueueEntry& a, const AwakeQueueEntry& b) { return a.instanceID < b.instanceID; });
}

void AwakeQueue::AwakeSortedByInstanceID(int32_t index, int32_t mode)
{
    SortByInstanceID(index);
    const dynamic_array<AwakeQueueEntry>& bucket = m_Buckets[index];
    // Game objects must not receive messages while they awake: their components are not awake yet.
    bool gameObjects = index == kGameObjectAwakeBucket;
    uint32_t previousFlags = gameObjects ? SetDisallowedOperationFlags(kDisallowSendMessage) : 0;
    AwakeRange(bucket.data(), bucket.size(), mode);
    if (gameObjects)
        SetDisallowedOperationFlags(previousFlags);
}

void AwakeQueue::AwakeAllLoaded()
{
    for (int32_t i = 0; i < kAwakeBucketCount; ++i)
        AwakeSortedByInstanceID(i, kDidLoadFromDisk);
}

void AwakeQueue::AwakeBucket(int32_t index, int32_t mode)
{
    AwakeSortedByInstanceID(index, mode);
}

void AwakeQueue::SortByExecutionOrder(dynamic_array<AwakeQueueEntry>& bucket)
{
    if (bucket.size() < 2)
        return;
    // The order may load an object, so it is asked once per entry, not once per comparison.
    IExecutionOrderTable* table = GetInstalledExecutionOrderTable();
    dynamic_array<OrderedEntry> ordered(kLabelTempAlloc);
    ordered.resize_uninitialized(bucket.size());
    for (uint32_t i = 0; i < bucket.size(); ++i)
    {
        const AwakeQueueEntry& entry = bucket[i];
        int32_t order = table != nullptr && entry.type != nullptr
                            ? table->GetObjectExecutionOrder(entry.instanceID, *entry.type)
                            : 0;
        ordered[i] = {order, entry};
    }
    std::sort(ordered.begin(), ordered.end(),
              [](const OrderedEntry& a, const OrderedEntry& b)
              {
                  if (a.order != b.order)
                      return a.order < b.order;
                  return a.entry.instanceID > b.entry.instanceID;
              });
    for (uint32_t i = 0; i < bucket.size(); ++i)
        bucket[i] = ordered[i].entry;
}

void AwakeQueue::AwakeAll(int32_t mode, bool checkConsistency)
{
    if (checkConsistency)
    {
        CheckConsistencyRange(m_Buckets[kGameObjectAwakeBucket].data(), m_Buckets[kGameObjectAwakeBucket].size());
        CheckConsistencyRange(m_Buckets[kTransformAwakeBucket].data(), m_Buckets[kTransformAwakeBucket].size());
    }
    for (int32_t i = 0; i < kAwakeBucketCount; ++i)
    {
        dynamic_array<AwakeQueueEntry>& bucket = m_Buckets[i];
        if (i == kScriptAwakeBucket)
            SortByExecutionOrder(bucket);
        if (checkConsistency && i != kGameObjectAwakeBucket && i != kTransformAwakeBucket)
            CheckConsistencyRange(bucket.data(), bucket.size());
        AwakeRange(bucket.data(), bucket.size(), mode);
    }
}

void AwakeQueue::ExtractInstanceIDs(dynamic_array<InstanceID>& ids) const
{
    uint32_t total = 0;
    for (const dynamic_array<AwakeQueueEntry>& bucket : m_Buckets)
        total += bucket.size();
    ids.reserve(ids.size() + total);
    for (const dynamic_array<AwakeQueueEntry>& bucket : m_Buckets)
    {
        for (const AwakeQueueEntry& entry : bucket)
            ids.push_back(entry.instanceID);
    }
}

void AwakeQueue::ClearBucket(int32_t index)
{
    m_Buckets[index].clear();
}

Object* ResolveAwakeEntry(const AwakeQueueEntry& entry)
{
    if (entry.instanceID == 0)
        return nullptr;
    if (Object* object = GetInstanceIdMap().Find(entry.instanceID))
        return object;
    return LoadPersistentObject(entry.instanceID);
}

void AwakeObject(Object& object, int32_t mode)
{
    object.AwakeAfterLoad(mode);
}

void AwakeRange(const AwakeQueueEntry* entries, uint32_t count, int32_t mode)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        if (Object* object = ResolveAwakeEntry(entries[i]))
            AwakeObject(*object, mode);
    }
}

void CheckConsistencyRange(const AwakeQueueEntry* entries, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        if (Object* object = ResolveAwakeEntry(entries[i]))
            object->CheckConsistency();
    }
}

void RegisterRange(const AwakeQueueEntry* entries, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        if (entries[i].object != nullptr)
            RegisterDeferredObjectInMap(entries[i].object);
    }
}
