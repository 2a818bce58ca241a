#include "Runtime/Loading/Scene.h"

#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Core/Memory/LabelledAllocation.h"
#include "Runtime/Core/Paths/PathUtilities.h"
#include "Runtime/Core/Registries/EngineCallbacks.h"
#include "Runtime/Core/Text/FormatString.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/GameObjects/ManagerTable.h"
#include "Runtime/Objects/GameObjects/ObjectDestruction.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/UnusedAssetScan.h"
#include "Runtime/Serialization/ObjectStore/AwakeQueue.h"

Scene::Scene(InstanceID handle, MemoryLabel label, const EngineString& path, const EngineString& sharedAssetsPath,
             const GUID& guid, int32_t buildIndex)
    : m_Label(label), m_Handle(handle), m_SharedAssetsPath(sharedAssetsPath), m_GUID(guid), m_BuildIndex(buildIndex)
{
    m_Roots.next = &m_Roots;
    m_Roots.previous = &m_Roots;
    SetPath(path);
}

Scene::~Scene()
{
    DetachAllRoots();
}

Scene* Scene::Create(MemoryLabel label, const EngineString& path, const EngineString& sharedAssetsPath,
                     int32_t buildIndex)
{
    return VELTO_NEW_ALIGNED(Scene, label, 16)(AllocateNextInstanceID(), label, path, sharedAssetsPath, GUID(),
                                               buildIndex);
}

void Scene::Release()
{
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    const MemoryLabel label = m_Label;
    this->~Scene();
    FreeWithLabel(this, label);
}

void Scene::SetPath(const EngineString& path)
{
    m_Path = path;
    m_Name = PathWithoutExtension(PathLastComponent(path));
}

// ---- Roots ----

void Scene::AppendLink(Transform& transform)
{
    SceneRootLink& link = transform.m_SceneRootLink;
    link.previous = m_Roots.previous;
    link.next = &m_Roots;
    m_Roots.previous->next = &link;
    m_Roots.previous = &link;
    transform.m_Scene = this;
}

void Scene::AddRoot(Transform& transform)
{
    SceneRootLink& link = transform.m_SceneRootLink;
    if (link.IsInList())
        return;
    link.owner = &transform;
    AppendLink(transform);
    if (GameObject* gameObject = transform.GetGameObjectPtr())
        GetEngineCallbacks().sceneRootAdded.Invoke(*gameObject);
}

void Scene::RemoveRoot(Transform& transform)
{
    SceneRootLink& link = transform.m_SceneRootLink;
    if (link.IsInList())
    {
        link.previous->next = link.next;
        link.next->previous = link.previous;
        link.next = nullptr;
        link.previous = nullptr;
    }
    transform.m_Scene = nullptr;
}

uint32_t Scene::GetRootCount() const
{
    uint32_t count = 0;
    for (const SceneRootLink* link = m_Roots.next; link != &m_Roots; link = link->next)
        ++count;
    return count;
}

Transform* Scene::GetFirstRoot() const
{
    return m_Roots.next != &m_Roots ? m_Roots.next->owner : nullptr;
}

void Scene::DetachAllRoots()
{
    while (Transform* root = GetFirstRoot())
        RemoveRoot(*root);
}

void Scene::DestroyRootGameObjects()
{
    while (Transform* root = GetFirstRoot())
    {
        DestroyObjectImmediate(root->GetGameObjectPtr());
        // A root whose destruction was refused would come first again for ever: it leaves the list.
        if (GetFirstRoot() == root)
            RemoveRoot(*root);
    }
}

void Scene::TakeRootsOf(Scene& source)
{
    while (Transform* root = source.GetFirstRoot())
    {
        RemoveRoot(*root);
        AppendLink(*root);
    }
}

// ---- Level managers ----

Object* Scene::GetLevelManager(int32_t slot) const
{
    if (slot < kFirstLevelManagerSlot || slot >= kFirstLevelManagerSlot + kLevelManagerCount)
        return nullptr;
    const InstanceID id = GetLevelManagerID(slot);
    return id != 0 ? InstanceIdToObjectWithLoad(id) : nullptr;
}

bool Scene::IsLevelManager(const Object* object) const
{
    for (int32_t slot = kFirstLevelManagerSlot; slot < kFirstLevelManagerSlot + kLevelManagerCount; ++slot)
    {
        if (GetLevelManager(slot) == object)
            return true;
    }
    return false;
}

void Scene::ActivateLevelManagers() const
{
    for (int32_t slot = kFirstLevelManagerSlot; slot < kFirstLevelManagerSlot + kLevelManagerCount; ++slot)
    {
        if (Object* manager = GetLevelManager(slot))
            SetManagerInTable(slot, manager);
    }
}

void Scene::DestroyLevelManagers()
{
    for (int32_t i = 0; i < kLevelManagerCount; ++i)
    {
        const InstanceID id = m_LevelManagers[i];
        m_LevelManagers[i] = 0;
        if (id == 0)
            continue;
        Object* manager = InstanceIdToObjectWithLoad(id);
        if (manager == nullptr)
            continue;
        // The table must not keep a pointer to a destroyed manager.
        if (GetManagerFromTable(kFirstLevelManagerSlot + i) == manager)
            SetManagerInTable(kFirstLevelManagerSlot + i, nullptr);
        DestroyObjectImmediate(manager);
    }
}

void Scene::MarkLevelManagersReachable(UnusedAssetScan& scan) const
{
    for (InstanceID id : m_LevelManagers)
        scan.MarkReachable(id);
}

void Scene::CollectLevelManagers(const AwakeQueue* queue)
{
    for (InstanceID& id : m_LevelManagers)
        id = 0;
    const TypeRecord* levelManagerType = FindTypeByName("LevelGameManager");
    const ManagerTable& table = GetManagerContext();
    for (int32_t i = 0; i < kLevelManagerCount; ++i)
    {
        const TypeRecord* required = table.classes[kFirstLevelManagerSlot + i];
        if (required == nullptr || queue == nullptr)
            continue;
        const AwakeQueueEntry* entries = queue->GetBucket(0);
        const uint32_t count = queue->GetBucketSize(0);
        for (uint32_t e = 0; e < count; ++e)
        {
            if (entries[e].type != required)
                continue;
            if (m_LevelManagers[i] != 0 && InstanceIdToObjectWithLoad(m_LevelManagers[i]) != nullptr)
            {
                EngineString message = FormatString("Multiple managers are loaded of type: %s", required->name);
                LogMessage(message.c_str(), 0, "", 0, kLogModeError);
                continue;
            }
            const bool isLevelManager = levelManagerType != nullptr && required->IsDerivedFrom(*levelManagerType);
            m_LevelManagers[i] = isLevelManager ? entries[e].instanceID : 0;
        }
    }
    for (int32_t i = 0; i < kLevelManagerCount; ++i)
    {
        const TypeRecord* required = table.classes[kFirstLevelManagerSlot + i];
        if (required == nullptr)
            continue;
        if (m_LevelManagers[i] != 0 && InstanceIdToObjectWithLoad(m_LevelManagers[i]) != nullptr)
            continue;
        Object* manager = Object::Produce(required, 0, kLabelBaseObject, kCreateDefault);
        if (manager == nullptr)
        {
            m_LevelManagers[i] = 0;
            continue;
        }
        manager->Reset();
        manager->AwakeAfterLoad(0);
        manager->SetName(required->name);
        m_LevelManagers[i] = manager->GetInstanceID();
    }
}
