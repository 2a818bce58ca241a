#pragma once

// The operation that loads a list of objects on the loading thread and integrates them on the main
// thread in time slices. Textures, meshes, audio and animation clips are offered to the main thread as
// soon as they are read; a texture waits for its upload first and holds back every later object. The
// rest follows in awake order once Perform has read everything.

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Text/EngineString.h"
#include "Runtime/Loading/ChainedRingQueue.h"
#include "Runtime/Loading/PreloadOperation.h"
#include "Runtime/Objects/InstanceID.h"
#include "Runtime/Serialization/ObjectStore/LoadProgress.h"

#include <cstdint>

struct TypeRecord;
class ObjectStore;

// An entry of the upload waits: the object's fence and id, 12 bytes on the 32-bit target.
struct UploadWait
{
    const void* record;
    int32_t serial;
    InstanceID id;
};
static_assert(sizeof(void*) != 4 || sizeof(UploadWait) == 12, "the upload queue holds 12-byte entries");

class LoadObjectsOperation : public PreloadOperation
{
public:
    static constexpr uint32_t kReadyBlockSize = 4096;
    static constexpr uint32_t kUploadBlockSizeHint = 12288;

    explicit LoadObjectsOperation(MemoryLabel label);
    ~LoadObjectsOperation() override;

    void Perform() override;
    bool IntegrateTimeSliced(int32_t budgetMs) override;
    void IntegrateOnMainThread() override;
    EngineString GetDebugName() override { return m_Name; }

    // For an operation with nothing to load that is never queued.
    void CompleteImmediately();

    dynamic_array<InstanceID>& GetInstanceIDs() { return m_InstanceIDs; }
    void SetName(const EngineString& name) { m_Name = name; }

protected:
    // The callback an object load reports each read object to, for the time-sliced integration.
    LoadProgressCallback GetObjectLoadedCallback() { return {&LoadObjectsOperation::OnObjectLoaded, this}; }
    // The store's pending objects into the integration queues.
    void CollectObjectsToIntegrate(ObjectStore& store);

private:
    static void OnObjectLoaded(Object* object, void* operation);

    dynamic_array<InstanceID> m_InstanceIDs;
    ChainedRingQueue<sizeof(InstanceID)> m_ReadyObjects;
    ChainedRingQueue<sizeof(UploadWait)> m_UploadWaits;
    EngineString m_Name;
};

// The operation behind Resources.LoadAsync; allocated with the label "File".
class ResourceRequestOperation : public LoadObjectsOperation
{
public:
    explicit ResourceRequestOperation(MemoryLabel label) : LoadObjectsOperation(label) {}
    ~ResourceRequestOperation() override;
};

// The creator's reference of an operation loading the container entries under the path (every entry for
// ""), with their dependencies; a path with no entries gives an operation that is done at once.
ResourceRequestOperation* LoadResourceAsync(const EngineString& path);

// Whether objects of the type are assets a scene load integrates ahead of its scene objects: those
// derived from Material, Sprite, AnimationClip, Texture, AudioClip or Mesh, as far as they are registered.
bool IsPreloadedAssetType(const TypeRecord& type);
