#include "Runtime/Mono/ScriptSendMessage.h"

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptMessages.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/GameObjects/TransformBase.h"
#include "Runtime/Objects/PPtr.h"

namespace
{
GameObject* ParentGameObject(const GameObject& gameObject)
{
    TransformBase* transform = gameObject.GetTransform();
    TransformBase* parent = transform != nullptr ? transform->GetParent() : nullptr;
    return parent != nullptr ? parent->GetGameObjectPtr() : nullptr;
}
} // namespace

bool SendScriptMessage(GameObject& gameObject, const char* name, MonoObject* value)
{
    if (!gameObject.IsActive())
        return false;
    if ((GetDisallowedOperationFlags() & kDisallowSendMessage) != 0)
        LogMessage("SendMessage cannot be called during Awake, CheckConsistency, or OnValidate.", 0, "", 0,
                   kLogModeWarning, 0);
    const InstanceID id = gameObject.GetInstanceID();
    const uint32_t behaviourIndex = MonoBehaviour::s_Type.runtimeTypeIndex;
    const dynamic_array<ComponentPair>& components = gameObject.GetComponentList();
    bool called = false;
    // The count is read again at every step: a call may add or remove components.
    for (uint32_t i = 0; i < components.size(); ++i)
    {
        const ComponentPair pair = components[i];
        if (uint32_t(pair.typeIndex) != behaviourIndex || pair.component == nullptr)
            continue;
        auto* behaviour = static_cast<MonoBehaviour*>(pair.component);
        if (behaviour->GetInstance() == nullptr)
            continue;
        const ManagedMethodRef method = GetCachedMethodByName(behaviour->GetManagedClass(), name);
        if (method.IsNull())
            continue;
        const uint32_t deletions = GetObjectDeletionCount();
        behaviour->InvokeMethodOrCoroutine(method, value);
        called = true;
        if (GetObjectDeletionCount() != deletions && IdToObject(id, false) == nullptr)
            return true;
    }
    return called;
}

bool SendScriptMessageUpwards(GameObject& gameObject, const char* name, MonoObject* value)
{
    bool called = false;
    for (GameObject* current = &gameObject; current != nullptr;)
    {
        const InstanceID id = current->GetInstanceID();
        called |= SendScriptMessage(*current, name, value);
        // The parent is read after the message, from the object only while it still lives.
        current = IdToObjectOfType<GameObject>(id, false);
        current = current != nullptr ? ParentGameObject(*current) : nullptr;
    }
    return called;
}

bool BroadcastScriptMessage(GameObject& gameObject, const char* name, MonoObject* value)
{
    // An explicit stack: loaded hierarchies can be far deeper than the call stack allows. Each level
    // holds the ids of its children at the tail of one array.
    struct Level
    {
        uint32_t begin;
        uint32_t next;
        uint32_t end;
    };
    dynamic_array<InstanceID> ids(kLabelTempAlloc);
    dynamic_array<Level> levels(kLabelTempAlloc);
    bool called = false;
    auto visit = [&](GameObject& target)
    {
        const InstanceID id = target.GetInstanceID();
        called |= SendScriptMessage(target, name, value);
        const uint32_t begin = ids.size();
        GameObject* alive = IdToObjectOfType<GameObject>(id, false);
        TransformBase* transform = alive != nullptr ? alive->GetTransform() : nullptr;
        for (uint32_t i = 0; transform != nullptr && i < transform->GetChildCount(); ++i)
        {
            TransformBase* child = transform->GetChild(i);
            if (GameObject* childObject = child != nullptr ? child->GetGameObjectPtr() : nullptr)
                ids.push_back(childObject->GetInstanceID());
        }
        levels.push_back(Level{begin, begin, ids.size()});
    };
    visit(gameObject);
    while (!levels.empty())
    {
        Level& level = levels.back();
        if (level.next == level.end)
        {
            ids.resize_uninitialized(level.begin);
            levels.pop_back();
            continue;
        }
        const InstanceID id = ids[level.next++];
        if (GameObject* child = IdToObjectOfType<GameObject>(id, false))
            visit(*child);
    }
    return called;
}
