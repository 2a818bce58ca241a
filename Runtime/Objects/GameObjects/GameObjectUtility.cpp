#include "Runtime/Objects/GameObjects/GameObjectUtility.h"

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Core/Text/FormatString.h"
#include "Runtime/Core/Text/ManagedStringAccess.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/GameObjects/TagManager.h"
#include "Runtime/Objects/GameObjects/TransformBase.h"
#include "Runtime/Objects/IScriptBridge.h"
#include "Runtime/Objects/Registration/CoreClassTable.h"
#include "Runtime/Serialization/Transfer/ScriptNameHooks.h"

namespace
{
const char kTagNullOrEmpty[] = "Tag: tag name is null or empty.";

GameObject* GameObjectOf(const Object* object)
{
    if (object == nullptr)
        return nullptr;
    if (object->IsDerivedFrom(GameObject::s_Type))
        return const_cast<GameObject*>(static_cast<const GameObject*>(object));
    if (object->IsDerivedFrom(Component::s_Type))
        return static_cast<const Component*>(object)->GetGameObjectPtr();
    return nullptr;
}

// The tag number of a non-empty name; -1 when undefined.
int32_t TagNumberOf(const EngineString& name)
{
    const TagManager* tags = GetTagManager();
    return tags != nullptr ? tags->TagNumberFromName(name) : -1;
}

bool IsNullOrEmpty(const ManagedString* name)
{
    return name == nullptr || ManagedStringLength(name) == 0;
}

void LogTagError(const char* text, const Object* context)
{
    LogMessage(text, 0, "", 0, kLogModeError, context != nullptr ? context->GetInstanceID() : 0);
}

// The script part of a behaviour's display text: its script's namespace and class name.
EngineString ScriptFullClassName(const Object& behaviour)
{
    const ScriptNameHooks& hooks = GetScriptNameHooks();
    if (hooks.getBehaviourScript == nullptr || hooks.getScriptFullClassName == nullptr)
        return EngineString();
    Object* script = InstanceIDToObject(hooks.getBehaviourScript(const_cast<Object&>(behaviour)));
    return script != nullptr ? hooks.getScriptFullClassName(*script) : EngineString();
}
} // namespace

TransformBase* GetTransformOf(Object* object)
{
    GameObject* gameObject = GameObjectOf(object);
    return gameObject != nullptr ? gameObject->GetTransform() : nullptr;
}

void SendMessageToAllActiveGameObjects(const MessageDescriptor& message, MessageData& data)
{
    // The ids first: receivers may create and destroy objects; each is looked up again on its turn.
    dynamic_array<InstanceID> ids(kLabelTempAlloc);
    Object::FindInstanceIDsOfType(GameObject::s_Type, ids, false);
    for (InstanceID id : ids)
    {
        auto* gameObject = static_cast<GameObject*>(IdToObject(id, false));
        if (gameObject != nullptr && gameObject->IsActive())
            gameObject->SendMessage(message, data);
    }
}

GameObject* FindGameObjectWithTag(uint32_t tag)
{
    ActiveGameObjectLists* lists = GetActiveGameObjectLists();
    if (lists == nullptr)
        return nullptr;
    for (GameObjectListNode* node = lists->tagged.next; node != nullptr && node != &lists->tagged; node = node->next)
    {
        if (node->owner->GetTag() == tag)
            return node->owner;
    }
    return nullptr;
}

Component* FindMainCamera()
{
    ActiveGameObjectLists* lists = GetActiveGameObjectLists();
    const TypeRecord* camera = GetCoreClassType("Camera");
    if (lists == nullptr || camera == nullptr)
        return nullptr;
    // Copied first: the enabled test may run code that changes the lists.
    dynamic_array<GameObject*> tagged(kLabelTempAlloc);
    for (GameObjectListNode* node = lists->tagged.next; node != nullptr && node != &lists->tagged; node = node->next)
    {
        if (node->owner->GetTag() == kMainCameraTag)
            tagged.push_back(node->owner);
    }
    for (GameObject* gameObject : tagged)
    {
        Component* component = gameObject->FindComponentByType(*camera);
        if (component != nullptr && component->GetEnabled())
            return component;
    }
    return nullptr;
}

int32_t TagFromNameOrRaise(const ManagedString* name)
{
    IScriptBridge* bridge = GetScriptBridge();
    if (IsNullOrEmpty(name))
    {
        if (bridge != nullptr)
            bridge->RaiseArgumentException(kTagNullOrEmpty);
        LogTagError(kTagNullOrEmpty, nullptr);
        return -1;
    }
    EngineString text = ManagedStringToUtf8(name);
    int32_t tag = TagNumberOf(text);
    if (tag != -1)
        return tag;
    EngineString message = FormatString("Tag: %s is not defined.", text.c_str());
    if (bridge != nullptr)
        bridge->RaiseVeltoException(message.c_str());
    LogTagError(message.c_str(), nullptr);
    return -1;
}

int32_t TagFromNameOrLog(const ManagedString* name, const Object* context)
{
    if (IsNullOrEmpty(name))
    {
        LogTagError(kTagNullOrEmpty, context);
        return -1;
    }
    EngineString text = ManagedStringToUtf8(name);
    int32_t tag = TagNumberOf(text);
    if (tag == -1)
        LogTagError(FormatString("Tag: %s is not defined.", text.c_str()).c_str(), context);
    return tag;
}

EngineString GetHierarchyPath(const Object* object)
{
    EngineString path(kLabelTempAlloc);
    GameObject* gameObject = GameObjectOf(object);
    TransformBase* transform = gameObject != nullptr ? gameObject->GetTransform() : nullptr;
    if (transform == nullptr)
        return path;
    // Names from the object up, joined from the root down.
    dynamic_array<const char*> names(kLabelTempAlloc);
    for (; transform != nullptr; transform = transform->GetParent())
        names.push_back(transform->GetName());
    for (uint32_t i = names.size(); i-- > 0;)
    {
        path += names[i];
        if (i != 0)
            path += "/";
    }
    return path;
}

EngineString GetSceneHierarchyPathText(const Object* object)
{
    EngineString path = GetHierarchyPath(object);
    EngineString text(kLabelTempAlloc);
    if (path.empty())
        return text;
    text += "Scene hierarchy path \"";
    text += path;
    text += "\"";
    return text;
}

EngineString ObjectToString(const Object* object)
{
    if (object == nullptr)
        return EngineString("null");
    EngineString classPart;
    if (object->GetType() == &GetMonoBehaviourTypeRecord())
        classPart = ScriptFullClassName(*object);
    if (classPart.empty())
        classPart = FormatString("VeltoEngine.%s", object->GetType()->name);
    return FormatString("%s (%s)", object->GetName(), classPart.c_str());
}
