#pragma once

// Unloading what nothing in the running game reaches: a mark and sweep over every live engine object.
// The roots are scene components, objects whose hide flags ask to be kept, the global managers, objects
// held by finished asset requests, roots other modules add through list 8 of EngineCallbacks and, with
// the managed flag, every object whose managed wrapper is bound (the runtime cannot tell which of
// those scripts still reach, so a bound wrapper keeps its object). Marked objects are visited: their
// references are marked in turn. Unmarked objects are deleted; those from files stay known to the
// object store and load again on their next use. Main thread only.

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Utility/JenkinsIntegerHash.h"
#include "Runtime/Loading/PreloadOperation.h"
#include "Runtime/Objects/InstanceID.h"
#include "Runtime/Objects/UnusedAssetScan.h"
#include "Runtime/Serialization/Transfer/ReferenceRemapper.h"

#include <sparsehash/dense_hash_map>

#include <atomic>
#include <cstdint>

// The operation behind Resources.UnloadUnusedAssets and behind single-mode scene loads. The loading
// thread drops unused files and then waits: nothing loads while the collection runs.
class UnloadUnusedAssetsOperation : public PreloadOperation
{
public:
    UnloadUnusedAssetsOperation(MemoryLabel label, bool managedScan);
    ~UnloadUnusedAssetsOperation() override;

    void Perform() override;
    void IntegrateOnMainThread() override;
    bool AllowLoadAhead() override { return false; }
    EngineString GetDebugName() override { return EngineString("UnloadUnusedAssets"); }

    bool GetManagedScan() const { return m_ManagedScan; }

private:
    bool m_ManagedScan;
};

// Creates and queues the operation; the caller holds the returned reference.
UnloadUnusedAssetsOperation* UnloadUnusedAssetsAsync(bool managedScan);

// What one collection did, as it prints it.
struct UnloadUnusedAssetsResult
{
    int32_t unloadedCount = 0;
    int32_t liveCountAfter = 0;
    // The phases' times in milliseconds.
    double totalMs = 0;
    double findLiveObjectsMs = 0;
    double createObjectMappingMs = 0;
    double markObjectsMs = 0;
    double deleteObjectsMs = 0;
};

// The collection itself.
UnloadUnusedAssetsResult UnloadUnusedAssets(bool managedScan);

// Fills the set of types whose references the scan never follows (the types that carry the
// no-reference-scan attribute): once at engine start, after every class is numbered.
void BuildUnscannedTypeSet();
bool IsUnscannedTypeIndex(uint32_t runtimeTypeIndex);

// Deletes the live objects of the ids in batches of 256 per object-lock hold; ids without a live
// object are skipped. Objects from files stay known to the object store.
void DeleteObjectsByInstanceID(const InstanceID* ids, uint32_t count);
// The same for objects known to be alive (no object was deleted since they were found).
void DeleteLiveObjects(Object* const* objects, uint32_t count);

// The state of one collection, and the marking context other modules receive in their root callbacks.
class UnusedAssetCollection : public UnusedAssetScan, private RemapFunctor
{
public:
    struct Entry
    {
        Object* object;
        // Bits 0-28 runtime type index, 29 marked, 30 persistent, 31 keep.
        uint32_t bits;
    };
    static constexpr uint32_t kTypeIndexMask = 0x1FFFFFFFu;
    static constexpr uint32_t kMarkedBit = 1u << 29;
    static constexpr uint32_t kPersistentBit = 1u << 30;
    static constexpr uint32_t kKeepBit = 1u << 31;

    explicit UnusedAssetCollection(bool managedScan);
    ~UnusedAssetCollection() override;

    // Marks the object of the id when it is a candidate not marked yet, and queues it for a visit unless
    // its type is unscanned. Id 0 and ids outside the table are ignored.
    void MarkReachable(InstanceID id) override;
    void MarkObject(Object* object);

    // The phases, in order.
    void FindLiveObjects();
    void CreateObjectMapping();
    void MarkObjects();
    // The unmarked objects and their ids, the script behaviours' ids apart as well.
    void CollectUnmarked(dynamic_array<Object*>& objects, dynamic_array<InstanceID>& unmarked,
                         dynamic_array<InstanceID>& behaviours) const;

    uint32_t GetEntryCount() const { return m_Entries.size(); }
    int32_t GetLiveCount() const { return m_LiveCount; }

private:
    InstanceID Remap(InstanceID id, uint32_t metaFlags) override;
    void MarkRoot(uint32_t index);
    void MarkEntry(int32_t index);
    void ScanObject(int32_t index);
    void DrainWorkStack();

    using IdMap = google::dense_hash_map<InstanceID, int32_t, JenkinsIntegerHash>;

    dynamic_array<Entry> m_Entries;
    // Each entry's id, beside it: the mapping and the sweep need no object read.
    dynamic_array<InstanceID> m_EntryIDs;
    dynamic_array<int32_t> m_Roots;
    std::atomic<int32_t> m_RootCursor{0};
    IdMap m_IdMap;
    int32_t m_LiveCount = 0;
    bool m_ManagedScan;
    dynamic_array<int32_t> m_WorkStack;
    ReferenceRemapper m_Remapper;
    const TypeRecord* m_GameObjectType = nullptr;
    const TypeRecord* m_TransformType = nullptr;
};
