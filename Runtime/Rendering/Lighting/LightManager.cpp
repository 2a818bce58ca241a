#include "Runtime/Rendering/Lighting/LightManager.h"

#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"

namespace
{
LightManager* s_Manager = nullptr;
TransformChangeSystemHandle s_SystemHandle = -1;

// The transform's node is watched only while the transform has one and the system exists.
void SetInterest(Light& light, bool interested)
{
    Transform* transform = light.GetLightTransform();
    if (transform == nullptr || !transform->HasHierarchy() || s_SystemHandle < 0)
        return;
    transform->SetChangeSystemInterested(s_SystemHandle, interested);
}
} // namespace

LightManager::LightManager()
{
    m_Head.previous = &m_Head;
    m_Head.next = &m_Head;
}

LightManager::~LightManager()
{
    m_FalloffSet.Clear();
    // Lights still linked keep no pointer into a freed head.
    LightListNode* node = m_Head.next;
    while (node != &m_Head)
    {
        LightListNode* next = node->next;
        node->previous = nullptr;
        node->next = nullptr;
        node = next;
    }
    m_Head.previous = nullptr;
    m_Head.next = nullptr;
}

void LightManager::Unlink(LightListNode& node)
{
    node.previous->next = node.next;
    node.next->previous = node.previous;
    node.previous = nullptr;
    node.next = nullptr;
}

void LightManager::AddLight(Light& light)
{
    LightListNode& node = light.GetListNode();
    if (node.previous != nullptr)
        Unlink(node);
    node.owner = &light;
    node.previous = m_Head.previous;
    node.next = &m_Head;
    m_Head.previous->next = &node;
    m_Head.previous = &node;
    SetInterest(light, true);
}

void LightManager::RemoveLight(Light& light)
{
    LightListNode& node = light.GetListNode();
    if (node.previous != nullptr)
        Unlink(node);
    SetInterest(light, false);
}

bool LightManager::IsTransformUnchanged(const Light& light) const
{
    if (!light.IsLinked())
        return false;
    const Transform* transform = light.GetLightTransform();
    if (transform == nullptr || !transform->HasHierarchy() || s_SystemHandle < 0)
        return true;
    const TransformHandle& handle = transform->GetHierarchyHandle();
    return (handle.hierarchy->changedSystemMasks[handle.index] & (1u << uint32_t(s_SystemHandle))) == 0;
}

void LightManager::UpdateChangedTransforms()
{
    TransformChangeDispatch* dispatch = TransformChangeDispatch::Get();
    if (dispatch == nullptr || s_SystemHandle < 0)
        return;
    dynamic_array<TransformHandle> changed(kLabelTempAlloc);
    dispatch->GetChangedTransforms(s_SystemHandle, changed);
    for (const TransformHandle& handle : changed)
    {
        Transform* transform = handle.hierarchy->transforms[handle.index];
        GameObject* gameObject = transform != nullptr ? transform->GetGameObjectPtr() : nullptr;
        if (gameObject == nullptr)
            continue;
        if (Component* light = gameObject->FindComponentByType(Light::s_Type))
            static_cast<Light*>(light)->UpdateTransform();
    }
}

dynamic_array<Light*> LightManager::GetLightsOfType(int32_t type, int32_t layer) const
{
    dynamic_array<Light*> lights(kLabelTempAlloc);
    const uint32_t layerBit = 1u << uint32_t(layer & 31);
    ForEachLight(
        [&](Light& light)
        {
            const LightRenderData& data = light.GetRenderData();
            if (data.m_Type == type && (data.m_CullingMask & layerBit) != 0)
                lights.push_back(&light);
        });
    return lights;
}

uint32_t LightManager::GetLightCount() const
{
    uint32_t count = 0;
    ForEachLight([&](Light&) { ++count; });
    return count;
}

LightManager* GetLightManager()
{
    return s_Manager;
}

void CreateLightManager()
{
    if (s_Manager != nullptr)
        return;
    s_Manager = new LightManager();
    SetSharedFalloffSet(&s_Manager->GetFalloffSet());
    if (TransformChangeDispatch* dispatch = TransformChangeDispatch::Get())
        s_SystemHandle = dispatch->RegisterSystem(LightManager::kTransformInterest);
}

void DestroyLightManager()
{
    if (s_Manager != nullptr)
    {
        SetSharedFalloffSet(nullptr);
        delete s_Manager;
    }
    s_Manager = nullptr;
    if (TransformChangeDispatch* dispatch = TransformChangeDispatch::Get())
        dispatch->UnregisterSystem(s_SystemHandle);
    s_SystemHandle = -1;
}

int32_t GetLightManagerTransformSystem()
{
    return s_SystemHandle;
}

void UpdateLightIfTransformChanged(Light& light)
{
    LightManager* manager = GetLightManager();
    if (manager != nullptr && !manager->IsTransformUnchanged(light))
        manager->UpdateChangedTransforms();
}
