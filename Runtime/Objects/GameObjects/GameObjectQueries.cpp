#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/GameObjects/GameObjectSubtreeWalk.h"
#include "Runtime/Objects/GameObjects/TransformBase.h"
#include "Runtime/Objects/IScriptBridge.h"

namespace
{
bool DerivesFrom(const ComponentPair& pair, const TypeRecord& type)
{
    return pair.component != nullptr && uint32_t(pair.typeIndex) - type.runtimeTypeIndex < type.descendantCount;
}

bool IsExactly(const ComponentPair& pair, const TypeRecord& type)
{
    return pair.component != nullptr && uint32_t(pair.typeIndex) == type.runtimeTypeIndex;
}

template <class Match>
void AppendMatching(const GameObject& gameObject, Match match, dynamic_array<Component*>& result)
{
    for (const ComponentPair& pair : gameObject.GetComponentList())
    {
        if (match(pair))
            result.push_back(pair.component);
    }
}

// The walk goes down in any case; a test on the object decides whether its components count.
template <class Match>
void CollectInSubtree(const GameObject& root, bool includeInactive, Match match, dynamic_array<Component*>& result)
{
    WalkGameObjectSubtree(
        const_cast<GameObject&>(root),
        [&](GameObject& current, uint32_t&)
        {
            if (includeInactive || current.IsActive())
                AppendMatching(current, match, result);
            return true;
        },
        [](GameObject&, uint32_t) {});
}

template <class Find>
Component* FindUpwards(const GameObject& gameObject, Find find)
{
    for (TransformBase* transform = gameObject.GetTransform(); transform != nullptr; transform = transform->GetParent())
    {
        GameObject* current = transform->GetGameObjectPtr();
        if (current == nullptr)
            continue;
        if (Component* found = find(*current))
            return found;
    }
    return nullptr;
}
} // namespace

void GameObject::GetComponentsInChildren(bool includeInactive, const TypeRecord& type,
                                         dynamic_array<Component*>& result) const
{
    CollectInSubtree(
        *this, includeInactive, [&](const ComponentPair& pair) { return DerivesFrom(pair, type); }, result);
}

void GameObject::GetAllComponentsInChildren(const TypeRecord& type, dynamic_array<Component*>& result) const
{
    CollectInSubtree(
        *this, true, [&](const ComponentPair& pair) { return DerivesFrom(pair, type); }, result);
}

void GameObject::GetComponentsInChildrenExactType(const TypeRecord& type, dynamic_array<Component*>& result) const
{
    CollectInSubtree(
        *this, true, [&](const ComponentPair& pair) { return IsExactly(pair, type); }, result);
}

Component* GameObject::FindComponentInParents(const TypeRecord& type) const
{
    return FindUpwards(*this, [&](const GameObject& current) { return current.FindComponentByType(type); });
}

Component* GameObject::FindComponentInParentsExactType(const TypeRecord& type) const
{
    return FindUpwards(*this, [&](const GameObject& current) { return current.QueryComponentExactType(type); });
}

Component* GameObject::FindComponentByTypeOrScript(const TypeRecord& type, Object* script) const
{
    const TypeRecord& monoBehaviour = GetMonoBehaviourTypeRecord();
    if (&type != &monoBehaviour)
        return FindComponentByType(type);
    IScriptBridge* bridge = GetScriptBridge();
    if (script == nullptr || bridge == nullptr)
        return nullptr;
    void* scriptClass = bridge->GetScriptManagedClass(script);
    if (scriptClass == nullptr)
        return nullptr;
    for (const ComponentPair& pair : m_Component)
    {
        if (!DerivesFrom(pair, monoBehaviour))
            continue;
        // Only a behaviour with a managed object counts; that object is of its script's class.
        if (pair.component->GetManagedHandle().GetTarget() == nullptr)
            continue;
        void* behaviourClass = bridge->GetBehaviourManagedClass(pair.component);
        if (behaviourClass != nullptr && bridge->ManagedClassIsSubclassOf(behaviourClass, scriptClass))
            return pair.component;
    }
    return nullptr;
}

uint32_t GameObject::CountComponentsOfType(const TypeRecord& type) const
{
    uint32_t count = 0;
    for (const ComponentPair& pair : m_Component)
        count += DerivesFrom(pair, type) ? 1 : 0;
    return count;
}

void GameObject::CollectHierarchyObjects(uint32_t hideFlagMask, dynamic_array<Object*>& result)
{
    WalkGameObjectSubtree(
        *this,
        [&](GameObject& current, uint32_t&)
        {
            if ((current.GetHideFlags() & hideFlagMask) != 0)
                return false;
            TransformBase* transform = current.GetTransform();
            if (&current != this && transform != nullptr && (transform->GetHideFlags() & hideFlagMask) != 0)
                return false;
            result.push_back(&current);
            for (const ComponentPair& pair : current.GetComponentList())
            {
                if (pair.component != nullptr && (pair.component->GetHideFlags() & hideFlagMask) == 0)
                    result.push_back(pair.component);
            }
            return true;
        },
        [](GameObject&, uint32_t) {});
}
