#pragma once

// Objects that were loaded, cloned or activated together are awoken once each, in a fixed order of
// classes: managers, game objects, transforms, textures, shaders, materials, terrain data, other
// assets, canvases, rigid bodies, composite and other 2D colliders, other components, animators,
// sorting groups and scripts last. The queue sorts objects into 16 buckets by class when they are
// added and awakes bucket after bucket. One queue serves one operation on one thread; it has no lock.

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Memory/MemoryLabel.h"
#include "Runtime/Objects/InstanceID.h"
#include "Runtime/Objects/TypeRecord.h"

#include <cstdint>

class Object;

// AwakeAfterLoad modes.
constexpr int32_t kDidLoadFromCopy = 0;
constexpr int32_t kDidLoadFromDisk = 3;
constexpr int32_t kInstantiateOrCreateFromCode = 4;
constexpr int32_t kActivateHierarchy = 8;

struct AwakeQueueEntry
{
    // As queued; awaking goes through the id, so an object destroyed meanwhile is not touched.
    Object* object;
    InstanceID instanceID;
    const TypeRecord* type;
};

constexpr int32_t kAwakeBucketCount = 16;
constexpr int32_t kGameObjectAwakeBucket = 1;
constexpr int32_t kTransformAwakeBucket = 2;
constexpr int32_t kScriptAwakeBucket = 15;
constexpr uint32_t kBucketCacheSize = 1024;

class AwakeQueue
{
public:
    explicit AwakeQueue(MemoryLabel label);
    AwakeQueue(const AwakeQueue&) = delete;
    AwakeQueue& operator=(const AwakeQueue&) = delete;

    // Room for count entries in each of buckets 1 to 15 (managers are few).
    void Reserve(uint32_t count);
    void Add(Object& object);
    bool Contains(Object& object) const;
    // Enters every queued object into the instance-id map under one hold of the object lock, so other
    // threads see none or all of them.
    void RegisterAll();
    // The pass after loading: each bucket by ascending id, game objects with messages disallowed.
    void AwakeAllLoaded();
    // The pass after instantiation or activation: scripts by execution order, other buckets as added.
    void AwakeAll(int32_t mode, bool checkConsistency);
    void AwakeBucket(int32_t index, int32_t mode);
    // Ascending ids; unstable, as ids are unique.
    void SortByInstanceID(int32_t index);
    void ExtractInstanceIDs(dynamic_array<InstanceID>& ids) const;
    void ClearBucket(int32_t index);

    uint32_t GetBucketSize(int32_t index) const { return m_Buckets[index].size(); }
    const AwakeQueueEntry* GetBucket(int32_t index) const { return m_Buckets[index].data(); }
    int32_t GetBucketOfType(const TypeRecord& type) const
    {
        uint32_t index = type.runtimeTypeIndex;
        if (index < kBucketCacheSize && m_BucketOfTypeIndex[index] >= 0)
            return m_BucketOfTypeIndex[index];
        return ClassifyAndCache(type);
    }

private:
    int32_t ClassifyAndCache(const TypeRecord& type) const;
    int32_t ClassifyType(const TypeRecord& type) const;

    void AwakeSortedByInstanceID(int32_t index, int32_t mode);
    void SortByExecutionOrder(dynamic_array<AwakeQueueEntry>& bucket);

    // The classes that decide a bucket, resolved from the registry when the queue is made.
    struct BucketRule
    {
        const TypeRecord* type;
        // Exactly this class, else it or a class derived from it.
        bool exact;
        int8_t bucket;
    };
    static constexpr uint32_t kBucketRuleCount = 16;

    BucketRule m_Rules[kBucketRuleCount];
    // The bucket of each runtime type index met so far, -1 while unknown: a load adds many objects of
    // few classes.
    mutable int8_t m_BucketOfTypeIndex[kBucketCacheSize];
    dynamic_array<AwakeQueueEntry> m_Buckets[kAwakeBucketCount];
};

// The live object of an entry's id, else the one its file supplies; null for id 0 or neither.
Object* ResolveAwakeEntry(const AwakeQueueEntry& entry);
void AwakeObject(Object& object, int32_t mode);
void AwakeRange(const AwakeQueueEntry* entries, uint32_t count, int32_t mode);
void CheckConsistencyRange(const AwakeQueueEntry* entries, uint32_t count);
// RegisterAll for a plain range; the caller holds the object lock.
void RegisterRange(const AwakeQueueEntry* entries, uint32_t count);
