#include "Runtime/Loading/LoadObjectsOperation.h"

#include "Runtime/Core/Memory/LabelledAllocation.h"
#include "Runtime/Loading/LoadingClock.h"
#include "Runtime/Loading/LoadingServices.h"
#include "Runtime/Loading/PreloadManager.h"
#include "Runtime/Loading/ResourceManager.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Serialization/ObjectStore/LoadProgress.h"
#include "Runtime/Serialization/ObjectStore/ObjectStore.h"

namespace
{
constexpr float kReadProgressScale = 0.9f;

bool DerivesFromNamed(const TypeRecord& type, const char* name)
{
    const TypeRecord* base = FindTypeByName(name);
    return base != nullptr && type.IsDerivedFrom(*base);
}

// Offered to the main thread as soon as they are read.
bool IsEarlyIntegratedType(const TypeRecord& type)
{
    return DerivesFromNamed(type, "AnimationClip") || DerivesFromNamed(type, "Texture") ||
           DerivesFromNamed(type, "AudioClip") || DerivesFromNamed(type, "Mesh");
}

// The store's hand-over into the ready queue.
class ReadyQueueFiller : public InstanceIDQueue
{
public:
    explicit ReadyQueueFiller(ChainedRingQueue<sizeof(InstanceID)>& queue) : m_Queue(queue) {}
    void Push(InstanceID id) override { m_Queue.Push(&id); }

private:
    ChainedRingQueue<sizeof(InstanceID)>& m_Queue;
};

// Integrates queued objects while the budget lasts; false when it stopped before the queue was empty.
template <class Queue, class Entry, class Ready>
bool IntegrateQueue(Queue& queue, int64_t start, int32_t budgetMs, Ready ready)
{
    ObjectStore* store = GetObjectStoreInstance();
    while (uint64_t(LoadingClockElapsedMilliseconds(start)) < uint64_t(uint32_t(budgetMs)))
    {
        const void* oldest = queue.Peek();
        if (oldest == nullptr)
            return true;
        Entry entry;
        std::memcpy(&entry, oldest, sizeof(Entry));
        if (!ready(entry))
            return false;
        Object* object = nullptr;
        InstanceID id;
        if constexpr (sizeof(Entry) == sizeof(InstanceID))
            id = entry;
        else
            id = entry.id;
        // The main thread never waits for the loading thread.
        if (store != nullptr && store->TryTakeCompletedPendingObject(id, object) == ObjectStore::TakeResult::kBusy)
            return false;
        queue.Pop();
    }
    return queue.Peek() == nullptr;
}
} // namespace

LoadObjectsOperation::LoadObjectsOperation(MemoryLabel label)
    : PreloadOperation(label), m_InstanceIDs(label), m_ReadyObjects(kReadyBlockSize, kLabelSerialization),
      m_UploadWaits(kUploadBlockSizeHint, kLabelSerialization), m_Name(kLabelString)
{
}

LoadObjectsOperation::~LoadObjectsOperation() = default;

ResourceRequestOperation::~ResourceRequestOperation() = default;

void LoadObjectsOperation::CompleteImmediately()
{
    SetProgress(1.0f);
    SetState(kPerformed);
    SetState(kDone);
}

void LoadObjectsOperation::OnObjectLoaded(Object* object, void* userData)
{
    LoadObjectsOperation& operation = *static_cast<LoadObjectsOperation*>(userData);
    AsyncUploadFence fence = GetUploadFenceOf(*object);
    if (fence.record != nullptr)
    {
        UploadWait wait{fence.record, fence.serial, object->GetInstanceID()};
        operation.m_UploadWaits.Push(&wait);
        return;
    }
    const TypeRecord* type = object->GetType();
    if (type != nullptr && IsEarlyIntegratedType(*type))
    {
        InstanceID id = object->GetInstanceID();
        operation.m_ReadyObjects.Push(&id);
    }
}

void LoadObjectsOperation::CollectObjectsToIntegrate(ObjectStore& store)
{
    ReadyQueueFiller filler(m_ReadyObjects);
    store.TakePendingForIntegration(filler);
}

void LoadObjectsOperation::Perform()
{
    if (ISubstanceSystem* substances = GetSubstanceSystem())
        substances->loadCounter.fetch_add(1, std::memory_order_relaxed);
    ObjectStore* store = GetObjectStoreInstance();
    if (store != nullptr)
    {
        LoadProgress progress;
        progress.progressOut = GetProgressAddress();
        progress.scale = kReadProgressScale;
        progress.total = float(m_InstanceIDs.size());
        progress.current = 0.0f;
        progress.callbacks.push_back(GetObjectLoadedCallback());
        store->LoadObjects(m_InstanceIDs.data(), m_InstanceIDs.size(), progress);
        CollectObjectsToIntegrate(*store);
    }
    m_InstanceIDs.clear();
    SetProgress(1.0f);
}

bool LoadObjectsOperation::IntegrateTimeSliced(int32_t budgetMs)
{
    if (m_UploadWaits.Peek() != nullptr || m_ReadyObjects.Peek() != nullptr)
    {
        int64_t start = LoadingClockNanoseconds();
        bool uploadsDone = IntegrateQueue<decltype(m_UploadWaits), UploadWait>(
            m_UploadWaits, start, budgetMs,
            [](const UploadWait& wait) {
                return IsUploadFenceComplete(AsyncUploadFence{wait.record, wait.serial});
            });
        if (!uploadsDone)
            return false;
        if (!IntegrateQueue<decltype(m_ReadyObjects), InstanceID>(m_ReadyObjects, start, budgetMs,
                                                                  [](InstanceID) { return true; }))
            return false;
    }
    ISubstanceSystem* substances = GetSubstanceSystem();
    return substances == nullptr || !substances->HasPendingWork();
}

void LoadObjectsOperation::IntegrateOnMainThread()
{
    m_ReadyObjects.FreeAllBlocks();
    m_UploadWaits.FreeAllBlocks();
}

// Resource requests are allocated at 16 bytes, as the script layer's requests are.
static_assert(alignof(ResourceRequestOperation) <= 16, "a resource request needs no more than 16-byte alignment");

ResourceRequestOperation* LoadResourceAsync(const EngineString& path)
{
    ResourceManager* resources = GetResourceManager();
    ResourceManager::Range entries;
    if (resources != nullptr)
        entries = path.empty() ? resources->GetAllResources() : resources->FindResourcesByPath(path);
    ResourceRequestOperation* operation = VELTO_NEW_ALIGNED(ResourceRequestOperation, kLabelFile, 16)(kLabelFile);
    if (operation == nullptr)
        return nullptr;
    operation->SetName(path);
    if (entries.empty())
    {
        operation->CompleteImmediately();
        return operation;
    }
    resources->CollectDependenciesOfEntries(entries, operation->GetInstanceIDs());
    GetPreloadManager().AddToQueue(operation);
    return operation;
}

bool IsPreloadedAssetType(const TypeRecord& type)
{
    return DerivesFromNamed(type, "Material") || DerivesFromNamed(type, "Sprite") || IsEarlyIntegratedType(type);
}
