#include "Runtime/Serialization/ObjectStore/AwakeQueue.h"

#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/InstanceIdMap.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Serialization/ObjectStore/IExecutionOrderTable.h"

#include <algorithm>
#include <cstring>

namespace
{
struct OrderedEntry
{
    int32_t order;
    AwakeQueueEntry entry;
};

// A scene load queues tens of thousands of objects per bucket: three counting passes over 11-bit
// digits beat a comparison sort there. Ids are unique, so stability does not matter.
constexpr uint32_t kRadixSortThreshold = 512;
constexpr uint32_t kRadixBits = 11;
constexpr uint32_t kRadixSize = 1u << kRadixBits;

uint32_t RadixKey(const AwakeQueueEntry& entry)
{
    // Signed order: the sign bit flipped makes negative ids come first.
    return uint32_t(entry.instanceID) ^ 0x80000000u;
}

void RadixSortByInstanceID(dynamic_array<AwakeQueueEntry>& bucket)
{
    uint32_t count = bucket.size();
    dynamic_array<AwakeQueueEntry> scratch(kLabelTempAlloc);
    if (!scratch.resize_uninitialized(count))
    {
        std::sort(bucket.begin(), bucket.end(),
                  [](const AwakeQueueEntry& a, const AwakeQueueEntry& b) { return a.instanceID < b.instanceID; });
        return;
    }
    AwakeQueueEntry* source = bucket.data();
    AwakeQueueEntry* target = scratch.data();
    dynamic_array<uint32_t> offsets(kLabelTempAlloc);
    offsets.resize_uninitialized(kRadixSize);
    for (uint32_t shift = 0; shift < 32; shift += kRadixBits)
    {
        std::fill(offsets.begin(), offsets.end(), 0u);
        for (uint32_t i = 0; i < count; ++i)
            ++offsets[(RadixKey(source[i]) >> shift) & (kRadixSize - 1)];
        uint32_t total = 0;
        for (uint32_t& offset : offsets)
        {
            uint32_t digitCount = offset;
            offset = total;
            total += digitCount;
        }
        for (uint32_t i = 0; i < count; ++i)
            target[offsets[(RadixKey(source[i]) >> shift) & (kRadixSize - 1)]++] = source[i];
        std::swap(source, target);
    }
    // Three passes leave the result in the scratch array.
    if (source != bucket.data())
        std::memcpy(static_cast<void*>(bucket.data()), source, count * sizeof(AwakeQueueEntry));
}
} // namespace

AwakeQueue::AwakeQueue(MemoryLabel label)
{
    for (dynamic_array<AwakeQueueEntry>& bucket : m_Buckets)
        bucket.SetLabel(label);
    // Tested from the top; the first match decides.
    struct RuleName
    {
        const char* className;
        bool exact;
        int8_t bucket;
    };
    static const RuleName kRules[kBucketRuleCount] = {
        {"Transform", false, kTransformAwakeBucket},
        {"MonoBehaviour", true, kScriptAwakeBucket},
        {"GameObject", true, kGameObjectAwakeBucket},
        {"TerrainData", true, 6},
        {"Animator", true, 13},
        {"Rigidbody", true, 9},
        {"Rigidbody2D", true, 9},
        {"CompositeCollider2D", true, 10},
        {"Collider2D", false, 11},
        {"Canvas", true, 8},
        {"SortingGroup", true, 14},
        {"Component", false, 12},
        {"GameManager", false, 0},
        {"Material", true, 5},
        {"Shader", true, 4},
        {"Texture", false, 3},
    };
    for (uint32_t i = 0; i < kBucketRuleCount; ++i)
        m_Rules[i] = {FindTypeByName(kRules[i].className), kRules[i].exact, kRules[i].bucket};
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
    if (IExecutionOrderTable* table = InterfaceSlot<IExecutionOrderTable>::Get())
    {
        int32_t bucket = table->GetAwakeBucket(type);
        if (bucket >= 0 && bucket < kAwakeBucketCount)
            return bucket;
    }
    for (const BucketRule& rule : m_Rules)
    {
        // A class that is not registered matches nothing.
        if (rule.type != nullptr && (rule.exact ? &type == rule.type : type.IsDerivedFrom(*rule.type)))
            return rule.bucket;
    }
    // Meshes, clips and other assets.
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
    if (bucket.size() < kRadixSortThreshold)
    {
        std::sort(bucket.begin(), bucket.end(),
                  [](const AwakeQueueEntry& a, const AwakeQueueEntry& b) { return a.instanceID < b.instanceID; });
        return;
    }
    RadixSortByInstanceID(bucket);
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
    IExecutionOrderTable* table = InterfaceSlot<IExecutionOrderTable>::Get();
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
