#include "Runtime/Objects/GameObjects/GameObject.h"

#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Core/Memory/LabelledAllocation.h"
#include "Runtime/Core/Text/FormatString.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObjects/GameObjectSubtreeWalk.h"
#include "Runtime/Objects/GameObjects/ISceneManager.h"
#include "Runtime/Objects/GameObjects/TransformBase.h"
#include "Runtime/Objects/Messages/BuiltinMessages.h"
#include "Runtime/Objects/Messages/GameObjectMessages.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/Registration/CoreClassRegistration.h"
#include "Runtime/Objects/UnusedAssetScan.h"

#include <cstring>
#include <utility>

TypeRecord& GameObject::s_Type = g_GameObjectTypeRecord;

namespace
{
ActiveGameObjectLists* s_ActiveLists = nullptr;

// The rows' records, settled when the class initialises; looked up on first use before that.
const TypeRecord* s_TransformType = nullptr;
const TypeRecord* s_RectTransformType = nullptr;
const TypeRecord* s_BehaviourType = nullptr;
const TypeRecord* s_MonoBehaviourType = nullptr;

const TypeRecord& RowRecord(const TypeRecord*& cache, const char* name)
{
    if (cache == nullptr)
        cache = GetCoreClassType(name);
    return *cache;
}

void EraseAt(dynamic_array<ComponentPair>& list, uint32_t index)
{
    std::memmove(static_cast<void*>(list.data() + index), list.data() + index + 1,
                 (list.size() - index - 1) * sizeof(ComponentPair));
    list.pop_back();
}

void InitializeListHead(GameObjectListNode& head)
{
    head.previous = &head;
    head.next = &head;
    head.owner = nullptr;
}

// The position of the child in its parent's children, or -1.
int32_t FindChild(TransformBase& parent, const TransformBase* child)
{
    for (uint32_t i = 0; i < parent.GetChildCount(); ++i)
    {
        if (parent.GetChild(i) == child)
            return int32_t(i);
    }
    return -1;
}

// Puts replacement in previous's place among its parent's children and gives it that parent.
void TakeChildPlace(TransformBase& previous, TransformBase& replacement)
{
    TransformBase* father = previous.GetParent();
    int32_t index = FindChild(*father, &previous);
    if (index >= 0)
        father->GetChildrenInternal()[uint32_t(index)] = &replacement;
    else
        father->GetChildrenInternal().push_back(&replacement);
    replacement.SetParentInternal(father);
    previous.SetParentInternal(nullptr);
}

Scene* SceneOf(TransformBase& transform)
{
    ISceneManager* scenes = GetSceneManagerInterface();
    return scenes != nullptr ? scenes->GetScene(transform) : nullptr;
}
} // namespace

const TypeRecord& GetTransformTypeRecord()
{
    return RowRecord(s_TransformType, "Transform");
}
const TypeRecord& GetRectTransformTypeRecord()
{
    return RowRecord(s_RectTransformType, "RectTransform");
}
const TypeRecord& GetBehaviourTypeRecord()
{
    return RowRecord(s_BehaviourType, "Behaviour");
}
const TypeRecord& GetMonoBehaviourTypeRecord()
{
    return RowRecord(s_MonoBehaviourType, "MonoBehaviour");
}

// ---- Active-list nodes ----

void GameObjectListNode::Unlink()
{
    if (next == nullptr)
        return;
    previous->next = next;
    next->previous = previous;
    previous = nullptr;
    next = nullptr;
}

void GameObjectListNode::InsertBefore(GameObjectListNode& position)
{
    previous = position.previous;
    next = &position;
    position.previous->next = this;
    position.previous = this;
}

ActiveGameObjectLists* GetActiveGameObjectLists()
{
    return s_ActiveLists;
}

// ---- Construction and class hooks ----

GameObject::GameObject(MemoryLabel label, CreationMode mode) : EditorExtension(label, mode), m_Component(label)
{
    m_Name.Clear();
    m_ActiveListNode.owner = this;
}

GameObject::~GameObject()
{
    // A node left linked would leave the list pointing at freed memory.
    m_ActiveListNode.Unlink();
}

void GameObject::RegisterClass()
{
    TypeRegistration registration = MakeCoreClassRegistrationOf<GameObject>("GameObject", CoreClassFactory::Default);
    registration.initializeClass = &GameObject::InitializeClass;
    registration.cleanupClass = &GameObject::CleanupClass;
    ClassRegistry::RegisterType(registration);
}

void GameObject::InitializeClass()
{
    s_TransformType = GetCoreClassType("Transform");
    s_RectTransformType = GetCoreClassType("RectTransform");
    s_BehaviourType = GetCoreClassType("Behaviour");
    s_MonoBehaviourType = GetCoreClassType("MonoBehaviour");
    if (s_ActiveLists != nullptr)
        return;
    void* memory = MallocWithLabel(sizeof(ActiveGameObjectLists), alignof(ActiveGameObjectLists), kLabelBaseObject);
    if (memory == nullptr)
        return;
    s_ActiveLists = new (memory) ActiveGameObjectLists();
    InitializeListHead(s_ActiveLists->tagged);
    InitializeListHead(s_ActiveLists->untagged);
}

void GameObject::CleanupClass()
{
    s_TransformType = nullptr;
    s_RectTransformType = nullptr;
    s_BehaviourType = nullptr;
    s_MonoBehaviourType = nullptr;
    if (s_ActiveLists == nullptr)
        return;
    // Objects that outlive the heads must not unlink through them later.
    for (GameObjectListNode* head : {&s_ActiveLists->tagged, &s_ActiveLists->untagged})
    {
        while (head->next != head)
            head->next->Unlink();
    }
    FreeWithLabel(s_ActiveLists, kLabelBaseObject);
    s_ActiveLists = nullptr;
}

// ---- Object's operations ----

void GameObject::Reset()
{
    m_Layer = 0;
    m_Tag = 0;
    m_CullSceneMask = kDefaultCullSceneMask;
}

void GameObject::AwakeAfterLoad(int32_t mode)
{
    if (mode == 3)
        m_IsActiveCached = kActiveNotComputed;
    RefreshMessageMask();
    m_ActiveListNode.Unlink();
    if (IsActive())
        LinkIntoActiveList();
}

void GameObject::SetName(const char* name)
{
    if (name == nullptr || name[0] == '\0')
    {
        m_Name.Clear();
        return;
    }
    m_Name.Assign(name, GetMemoryLabel());
    if (m_Name.c_str() == nullptr)
        m_Name.Clear();
}

void GameObject::SetHideFlags(uint32_t flags)
{
    Object::SetHideFlags(flags);
    for (uint32_t i = 0; i < m_Component.size(); ++i)
    {
        if (Component* component = m_Component[i].component)
            component->SetHideFlags(flags);
    }
}

// ---- The component list ----

Component* GameObject::GetComponentAtIndex(uint32_t index) const
{
    return index < m_Component.size() ? m_Component[index].component : nullptr;
}

int32_t GameObject::GetComponentIndex(const Component* component) const
{
    for (uint32_t i = 0; i < m_Component.size(); ++i)
    {
        if (m_Component[i].component == component)
            return int32_t(i);
    }
    return -1;
}

TransformBase* GameObject::GetTransform() const
{
    return static_cast<TransformBase*>(FindComponentByType(GetTransformTypeRecord()));
}

void GameObject::AddComponentInternal(Component* component)
{
    m_Component.push_back(ComponentPair::FromComponent(component));
    SetupAddedComponent(component);
}

void GameObject::AddComponentAtFront(Component* component)
{
    if (!m_Component.resize_uninitialized(m_Component.size() + 1))
        return;
    std::memmove(static_cast<void*>(m_Component.data() + 1), m_Component.data(),
                 (m_Component.size() - 1) * sizeof(ComponentPair));
    m_Component[0] = ComponentPair::FromComponent(component);
    SetupAddedComponent(component);
}

void GameObject::AttachComponentRaw(Component* component)
{
    m_Component.push_back(ComponentPair::FromComponent(component));
    component->SetGameObjectInternal(this);
}

void GameObject::SetupAddedComponent(Component* component)
{
    component->SetGameObjectInternal(this);
    component->SetHideFlags(GetHideFlags());
    RefreshMessageMask();
    component->AwakeAfterLoad(IsActive() ? 8 : 0);
}

void GameObject::RemoveComponentAtIndex(uint32_t index)
{
    if (index >= m_Component.size())
        return;
    Component* component = m_Component[index].component;
    EraseAt(m_Component, index);
    if (component == nullptr)
        return;
    component->SetGameObjectInternal(nullptr);
    MessageData data = MessageData::Pointer(Component::s_Type, component);
    SendMessage(g_DidRemoveComponentMessage, data);
    RefreshMessageMask();
}

void GameObject::SwapComponents(uint32_t first, uint32_t second)
{
    if (first >= m_Component.size() || second >= m_Component.size())
        return;
    std::swap(m_Component[first], m_Component[second]);
    // Behaviours keep their place in the update lists by list order: re-enabling re-sorts them.
    for (uint32_t index : {first, second})
    {
        Component* component = m_Component[index].component;
        if (component == nullptr || !component->GetType()->IsDerivedFrom(GetBehaviourTypeRecord()))
            continue;
        if (component->GetEnabled())
        {
            component->SetEnabled(false);
            component->SetEnabled(true);
        }
    }
}

void GameObject::SetComponentFromInstanceID(uint32_t position, InstanceID id)
{
    if (position >= m_Component.size())
        return;
    // Only a component may enter the list: anything else the id names leaves a null pair.
    Object* object = InstanceIdToObjectWithLoad(id);
    Component* component = nullptr;
    if (object != nullptr && object->GetType()->IsDerivedFrom(Component::s_Type))
        component = static_cast<Component*>(object);
    m_Component[position] = ComponentPair::FromComponent(component);
}

void GameObject::ReplaceTransform(TransformBase& newTransform)
{
    // The old transform is found where it is listed, which is index 0 only once the list is repaired.
    const TypeRecord& transformType = GetTransformTypeRecord();
    int32_t index = -1;
    for (uint32_t i = 0; i < m_Component.size(); ++i)
    {
        const ComponentPair& pair = m_Component[i];
        if (pair.component != nullptr && pair.component != &newTransform &&
            uint32_t(pair.typeIndex) - transformType.runtimeTypeIndex < transformType.descendantCount)
        {
            index = int32_t(i);
            break;
        }
    }
    if (index < 0)
    {
        EngineString text =
            FormatString("ReplaceTransform: the GameObject '%s' has no Transform to replace.", m_Name.c_str());
        LogMessage(text.c_str(), 0, "", 0, kLogModeError, GetInstanceID());
        return;
    }
    TransformBase& old = *static_cast<TransformBase*>(m_Component[uint32_t(index)].component);

    old.EnsureHierarchy();
    if (old.GetParent() != nullptr)
    {
        TakeChildPlace(old, newTransform);
    }
    else if (Scene* scene = SceneOf(old))
    {
        ISceneManager* scenes = GetSceneManagerInterface();
        scenes->RemoveSceneRoot(old);
        scenes->AddSceneRoot(*scene, newTransform);
    }
    std::swap(old.GetChildrenInternal(), newTransform.GetChildrenInternal());
    for (uint32_t i = 0; i < newTransform.GetChildCount(); ++i)
        newTransform.GetChild(i)->SetParentInternal(&newTransform);
    newTransform.TakeOverHierarchyNode(old);
    newTransform.SyncSerializedFromNode();

    m_Component[uint32_t(index)] = ComponentPair::FromComponent(&newTransform);
    if (newTransform.GetType() == &GetRectTransformTypeRecord())
    {
        Vector3f position = newTransform.GetLocalPosition();
        newTransform.SetAnchoredPosition(Vector2f(position.x, position.y));
    }
    SetupAddedComponent(&newTransform);
    old.SetGameObjectInternal(nullptr);
    DeleteObjectNow(&old);
}

// ---- Messages ----

void GameObject::RefreshMessageMask()
{
    uint32_t old = m_SupportedMessages;
    m_SupportedMessages = 0;
    if (IsBeingDestroyed())
        return;
    uint32_t mask = 0;
    for (uint32_t i = 0; i < m_Component.size(); ++i)
    {
        if (Component* component = m_Component[i].component)
            mask |= component->GetHandledMessageMask();
    }
    m_SupportedMessages = mask;
    if (mask == old)
        return;
    for (uint32_t i = 0; i < m_Component.size(); ++i)
    {
        if (Component* component = m_Component[i].component)
            component->HandledMessageMaskChanged(mask);
    }
}

// ---- Layer, tag, cull scene mask ----

void GameObject::SetLayer(uint32_t layer)
{
    if (layer >= 32)
    {
        LogMessage("A game object can only be in one layer. The layer needs to be in the range [0...31]", 0, "", 0,
                   kLogModeError, GetInstanceID());
        return;
    }
    m_Layer = layer;
    MessageData none;
    SendMessage(g_LayersChangedMessage, none);
}

void GameObject::SetTag(uint16_t tag)
{
    m_Tag = tag;
    m_ActiveListNode.Unlink();
    if (IsActive())
        LinkIntoActiveList();
    MessageData none;
    SendMessage(g_LayersChangedMessage, none);
}

uint64_t GameObject::GetCullSceneMask() const
{
    // Objects without a Transform exist (components added by code before their Transform): they
    // belong to no scene.
    TransformBase* transform = GetTransform();
    if (transform == nullptr)
        return ~uint64_t(0);
    ISceneManager* scenes = GetSceneManagerInterface();
    Scene* scene = scenes != nullptr ? scenes->GetScene(*transform) : nullptr;
    return scene != nullptr ? scenes->GetCullSceneMask(*scene) : ~uint64_t(0);
}

void GameObject::SetCullSceneMaskRecursively(uint64_t mask)
{
    MessageData none;
    WalkGameObjectSubtree(
        *this,
        [mask](GameObject& gameObject, uint32_t&)
        {
            gameObject.m_CullSceneMask = mask;
            return true;
        },
        [&none](GameObject& gameObject, uint32_t) { gameObject.SendMessage(g_CullSceneChangedMessage, none); });
}

// ---- Active lists ----

void GameObject::LinkIntoActiveList()
{
    m_ActiveListNode.Unlink();
    if (s_ActiveLists == nullptr)
        return;
    m_ActiveListNode.InsertBefore(m_Tag != 0 ? s_ActiveLists->tagged : s_ActiveLists->untagged);
}

void GameObject::RefreshActiveListMembership()
{
    m_ActiveListNode.Unlink();
    if (IsActive())
        LinkIntoActiveList();
}

// ---- Other operations ----

void GameObject::WillDestroyGameObject()
{
    m_ActivationState = kBeingDestroyed;
    for (uint32_t i = 0; i < m_Component.size(); ++i)
    {
        if (Component* component = m_Component[i].component)
            component->OnBeforeDestroy();
    }
}

void GameObject::CopyBasicProperties(GameObject& destination) const
{
    destination.m_Layer = m_Layer;
    destination.m_Tag = m_Tag;
    destination.m_IsActive = m_IsActive;
    destination.m_Name = m_Name;
    destination.m_IsActiveCached = kActiveNotComputed;
}

void GameObject::MarkComponentsReachable(UnusedAssetScan& scan) const
{
    for (uint32_t i = 0; i < m_Component.size(); ++i)
    {
        if (const Component* component = m_Component[i].component)
            scan.MarkReachable(component->GetInstanceID());
    }
}

// ---- Moving a hierarchy between transforms ----

void TransferTransformHierarchy(TransformBase& source, TransformBase& target, bool copyLocalValues)
{
    source.EnsureHierarchy();
    target.EnsureHierarchy();
    const Vector3f position = source.GetLocalPosition();
    const Quaternionf rotation = source.GetLocalRotation();
    const Vector3f scale = source.GetLocalScale();
    source.DissolveHierarchy();

    ISceneManager* scenes = GetSceneManagerInterface();
    Scene* sourceScene = SceneOf(source);
    if (sourceScene != nullptr && SceneOf(target) != sourceScene)
    {
        scenes->RemoveSceneRoot(target);
        scenes->AddSceneRoot(*sourceScene, target);
    }

    if (TransformBase* father = source.GetParent())
    {
        if (target.GetParent() != nullptr)
        {
            source.SetParentInternal(nullptr);
            father->RemoveChildInternal(&source);
        }
        else
        {
            if (scenes != nullptr)
                scenes->RemoveSceneRoot(target);
            TakeChildPlace(source, target);
        }
    }

    dynamic_array<TransformBase*>& children = source.GetChildrenInternal();
    for (uint32_t i = 0; i < children.size(); ++i)
    {
        TransformBase* child = children[i];
        if (child == nullptr || FindChild(target, child) >= 0)
            continue;
        child->SetParentInternal(&target);
        target.GetChildrenInternal().push_back(child);
    }
    children.clear();

    target.BuildHierarchy();
    if (copyLocalValues)
    {
        target.SetLocalPositionWithoutNotification(position);
        target.SetLocalRotationWithoutNotification(rotation);
        target.SetLocalScaleWithoutNotification(scale);
        if (target.GetType() == &GetRectTransformTypeRecord())
            target.SetAnchoredPosition(Vector2f(position.x, position.y));
    }
}
