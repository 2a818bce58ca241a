#include "Runtime/Objects/GameObjects/ComponentAdding.h"

#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Core/Text/FormatString.h"
#include "Runtime/Core/Text/StringUtility.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObjects/ComponentRequirements.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/GameObjects/TransformBase.h"
#include "Runtime/Objects/IScriptBridge.h"
#include "Runtime/Objects/Messages/GameObjectMessages.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/Registration/CoreClassTable.h"

#include <cstring>

namespace
{
constexpr uint32_t kHideFlagNotEditable = 8;

bool IsOf(uint32_t typeIndex, const TypeRecord& type)
{
    return typeIndex - type.runtimeTypeIndex < type.descendantCount;
}

void SetError(EngineString* error, const EngineString& text)
{
    if (error != nullptr)
        *error = text;
}

// The first component of the list whose class derives from any of the classes, or null.
Component* FindComponentDerivedFromAny(const GameObject& gameObject, const ComponentTypeList& classes)
{
    if (classes.empty())
        return nullptr;
    for (const ComponentPair& pair : gameObject.GetComponentList())
    {
        if (pair.component == nullptr)
            continue;
        for (const TypeRecord* type : classes)
        {
            if (IsOf(uint32_t(pair.typeIndex), *type))
                return pair.component;
        }
    }
    return nullptr;
}

bool AnyComponentDerivedFrom(const GameObject& gameObject, const TypeRecord& type)
{
    return gameObject.FindComponentByType(type) != nullptr;
}

bool AnyPendingDerivedFrom(const dynamic_array<ComponentToAdd>& pending, const TypeRecord& type)
{
    for (const ComponentToAdd& entry : pending)
    {
        if (entry.type != nullptr && entry.type->IsDerivedFrom(type))
            return true;
    }
    return false;
}

Component* ProduceComponent(const TypeRecord& type)
{
    Object* object = Object::Produce(&type, 0, kLabelBaseObject, kCreateDefault);
    return static_cast<Component*>(object);
}

EngineString CreationFailureText(const TypeRecord& type)
{
    return FormatString("Failure to create component of type '%s' (0x%08X)", type.name,
                        uint32_t(type.persistentTypeID));
}
} // namespace

GameObject* ResolveLiveGameObject(InstanceID id)
{
    Object* object = InstanceIDToObject(id);
    if (object == nullptr || !object->IsDerivedFrom(GameObject::s_Type))
        return nullptr;
    GameObject* gameObject = static_cast<GameObject*>(object);
    return gameObject->IsBeingDestroyed() ? nullptr : gameObject;
}

bool ComponentIsOfManagedClass(const Component& component, void* managedClass)
{
    IScriptBridge* bridge = GetScriptBridge();
    if (managedClass == nullptr || bridge == nullptr)
        return false;
    void* own = component.IsDerivedFrom(GetMonoBehaviourTypeRecord())
                    ? bridge->GetBehaviourManagedClass(const_cast<Component*>(&component))
                    : bridge->GetManagedClassForEngineType(*component.GetType());
    if (own == nullptr)
        return false;
    return own == managedClass || bridge->ManagedClassIsSubclassOf(own, managedClass);
}

// ---- GameObject's part ----

bool GameObject::CanAddComponent(const TypeRecord* type) const
{
    if (type == nullptr)
        return false;
    if (AnyComponentDerivedFrom(*this, *type) && !AllowsMultipleComponents(*type))
        return false;
    return FindConflictingComponent(*type) == nullptr;
}

Component* GameObject::FindConflictingComponent(const TypeRecord& type) const
{
    return FindComponentDerivedFromAny(*this, GetConflictingComponentTypes(type));
}

bool GameObject::FindDisallowMultipleConflict(void* scriptClass, void*& limitingClass, void*& existingClass) const
{
    IScriptBridge* bridge = GetScriptBridge();
    if (bridge == nullptr || scriptClass == nullptr)
        return true;
    const TypeRecord& monoBehaviour = GetMonoBehaviourTypeRecord();
    void* limiting = bridge->GetParentClassDisallowingMultipleInclusion(scriptClass);
    if (limiting == nullptr)
        return true;
    for (const ComponentPair& pair : m_Component)
    {
        if (pair.component == nullptr || !IsOf(uint32_t(pair.typeIndex), monoBehaviour))
            continue;
        void* existing = bridge->GetBehaviourManagedClass(pair.component);
        if (existing != nullptr && bridge->ManagedClassIsSubclassOf(existing, limiting))
        {
            limitingClass = limiting;
            existingClass = existing;
            return false;
        }
    }
    return true;
}

Component* GameObject::AddComponentUnchecked(const TypeRecord& type)
{
    Component* component = ProduceComponent(type);
    if (component == nullptr)
        return nullptr;
    component->Reset();
    AddComponentInternal(component);
    component->Reset();
    component->ResetWithUserCallback();
    component->AwakeAfterLoad(4);
    return component;
}

// ---- The checks ----

bool CheckRequiredClassAddable(GameObject& gameObject, const TypeRecord& required, EngineString* error)
{
    if (!required.isAbstract)
        return true;
    if (error != nullptr)
    {
        dynamic_array<const TypeRecord*> derived(kLabelTempAlloc);
        FindAllDerivedTypes(required, derived, 1);
        EngineString names(kLabelTempAlloc);
        for (uint32_t i = 0; i < derived.size(); ++i)
        {
            if (i != 0)
                names += " or ";
            names += "'";
            names += derived[i]->name;
            names += "'";
        }
        *error =
            FormatString("Adding component failed. Add required component of type %s to the game object '%s' first.",
                         names.c_str(), gameObject.GetName());
    }
    return false;
}

bool ValidateScriptForAdding(Object* script, EngineString* error)
{
    if (script == nullptr)
    {
        SetError(error, "Can't add script behaviour because the script couldn't be found.");
        return false;
    }
    IScriptBridge* bridge = GetScriptBridge();
    int32_t status = bridge != nullptr ? bridge->MonoScriptType(script) : -1;
    if (status == 0)
        return true;
    if (error == nullptr)
        return false;
    const char* name = script->GetName();
    const char* format;
    if (status == -3)
        format = "Can't add script behaviour %s. The scripts file name does not match the name of the class defined in "
                 "the script!";
    else if (bridge != nullptr && bridge->IsEditorScript(script))
        format = "Can't add script behaviour %s because it is an editor script. To attach a script it needs to be "
                 "outside the 'Editor' folder.";
    else if (status == -1)
        format = "Script %s has not finished compilation yet. Please wait until compilation of the script has finished "
                 "and try again.";
    else if (status == -4)
        format = "Can't add script behaviour %s. The script class can't be abstract!";
    else if (status == -5)
        format = "Can't add script behaviour %s. The script can't be an interface!";
    else if (status == -6)
        format = "Can't add script behaviour %s. Generic MonoBehaviours are not supported!";
    else
        format = "Can't add script behaviour %s. The script needs to derive from MonoBehaviour!";
    *error = FormatString(format, name);
    return false;
}

bool CollectComponentsToAdd(GameObject& gameObject, const TypeRecord* type, void* scriptClass,
                            dynamic_array<ComponentToAdd>& addList, dynamic_array<ComponentToAdd>& pending,
                            EngineString* error)
{
    const char* objectName = gameObject.GetName();
    if (gameObject.IsBeingDestroyed())
    {
        SetError(error, "Can't add component to object that is being destroyed.");
        return false;
    }
    if (type == nullptr || !type->IsDerivedFrom(Component::s_Type))
    {
        if (error != nullptr)
            *error = FormatString("Can't add component because '%s' is not derived from Component.",
                                  type != nullptr ? type->name : "");
        return false;
    }
    const ComponentTypeList& conflicts = GetConflictingComponentTypes(*type);
    if (Component* existing = FindComponentDerivedFromAny(gameObject, conflicts))
    {
        if (error != nullptr)
            *error = FormatString(
                "Can't add component '%s' to %s because it conflicts with the existing '%s' derived component!",
                type->name, objectName, existing->GetType()->name);
        return false;
    }
    if (!conflicts.empty())
    {
        for (const ComponentToAdd& entry : pending)
        {
            for (const TypeRecord* conflict : conflicts)
            {
                if (!entry.type->IsDerivedFrom(*conflict))
                    continue;
                if (error != nullptr)
                    *error = FormatString(
                        "Can't add component '%s' to %s because it conflicts with the '%s' derived component!",
                        type->name, objectName, conflict->name);
                return false;
            }
        }
    }
    // CanAddComponent, less the conflict scan just made.
    if (AnyComponentDerivedFrom(gameObject, *type) && !AllowsMultipleComponents(*type))
    {
        if (error != nullptr)
            *error = FormatString(
                "Can't add component '%s' to %s because such a component is already added to the game object!",
                type->name, objectName);
        return false;
    }
    if ((gameObject.GetHideFlags() & kHideFlagNotEditable) != 0 && gameObject.IsPersistent())
    {
        if (error != nullptr)
            *error = FormatString("Can't add component '%s' to %s because the game object is a generated prefab and "
                                  "can only be modified through an AssetPostprocessor.",
                                  type->name, objectName);
        return false;
    }
    if (type->isAbstract)
    {
        if (error != nullptr)
            *error = FormatString("Cannot add component of type '%s' because it is abstract. Add component of type "
                                  "that is derived from '%s' instead.",
                                  type->name, type->name);
        return false;
    }
    pending.push_back(ComponentToAdd{type, scriptClass});

    const ComponentTypeList& required = GetRequiredComponentTypes(*type);
    for (const TypeRecord* requiredType : required)
    {
        if (AnyComponentDerivedFrom(gameObject, *requiredType) || AnyPendingDerivedFrom(pending, *requiredType))
            continue;
        if (!CheckRequiredClassAddable(gameObject, *requiredType, error))
            return false;
        if (!CollectComponentsToAdd(gameObject, requiredType, nullptr, addList, pending, error))
            return false;
    }

    if (type == &GetMonoBehaviourTypeRecord())
    {
        IScriptBridge* bridge = GetScriptBridge();
        Object* script = bridge != nullptr ? bridge->FindMonoScriptForClass(scriptClass) : nullptr;
        if (script != nullptr && !ValidateScriptForAdding(script, error))
            return false;
        void* limiting = nullptr;
        void* existing = nullptr;
        if (!gameObject.FindDisallowMultipleConflict(scriptClass, limiting, existing))
        {
            if (error != nullptr)
            {
                // Without a script the class being added names itself.
                EngineString added = script != nullptr ? bridge->GetScriptClassName(script)
                                                       : EngineString(bridge->GetManagedClassName(scriptClass));
                const char* limitingName = bridge->GetManagedClassName(limiting);
                if (existing == limiting)
                    *error = FormatString("Can't add '%s' to %s because a '%s' is already added to the game object!",
                                          added.c_str(), objectName, limitingName);
                else
                    *error =
                        FormatString("Can't add '%s' to %s because a '%s' is already added to the game object!\nA "
                                     "GameObject can only contain one '%s' component.",
                                     added.c_str(), objectName, bridge->GetManagedClassName(existing), limitingName);
            }
            return false;
        }
        if (bridge != nullptr &&
            !bridge->CollectRequiredScriptComponents(gameObject, scriptClass, addList, pending, error))
            return false;
    }
    addList.push_back(ComponentToAdd{type, scriptClass});
    return true;
}

bool WouldAddTransform(GameObject& gameObject, const TypeRecord* type, void* scriptClass)
{
    dynamic_array<ComponentToAdd> addList(kLabelTempAlloc);
    dynamic_array<ComponentToAdd> pending(kLabelTempAlloc);
    if (!CollectComponentsToAdd(gameObject, type, scriptClass, addList, pending, nullptr))
        return false;
    for (const ComponentToAdd& entry : addList)
    {
        if (entry.type->IsDerivedFrom(GetTransformTypeRecord()))
            return true;
    }
    return false;
}

// ---- Adding ----

Component* AddComponent(GameObject& gameObject, const TypeRecord* type, void* scriptClass, EngineString* error)
{
    if (type == nullptr)
        return nullptr;
    dynamic_array<ComponentToAdd> addList(kLabelTempAlloc);
    dynamic_array<ComponentToAdd> pending(kLabelTempAlloc);
    if (!CollectComponentsToAdd(gameObject, type, scriptClass, addList, pending, error) || addList.empty())
        return nullptr;

    IScriptBridge* bridge = GetScriptBridge();
    const InstanceID gameObjectID = gameObject.GetInstanceID();
    Component* created = nullptr;
    const uint32_t deletions = GetObjectDeletionCount();
    for (const ComponentToAdd& entry : addList)
    {
        // Script code of an earlier creation (script assignment, awake) may have destroyed the object.
        GameObject* live = GetObjectDeletionCount() == deletions && !gameObject.IsBeingDestroyed()
                               ? &gameObject
                               : ResolveLiveGameObject(gameObjectID);
        if (live == nullptr)
        {
            if (error != nullptr)
                *error += "Can't add component to object that is being destroyed.";
            return nullptr;
        }
        Object* script = entry.scriptClass != nullptr && bridge != nullptr
                             ? bridge->FindMonoScriptForClass(entry.scriptClass)
                             : nullptr;
        EngineString text;
        created = CreateComponentOnGameObject(*live, entry.type, entry.scriptClass, script,
                                              error != nullptr ? &text : nullptr);
        if (error != nullptr && !text.empty())
            *error += text;
        // A requirement that could not be created leaves the requested class unsatisfied: stop here.
        // The components created before stay.
        if (created == nullptr)
        {
            if (error != nullptr && text.empty())
            {
                if (ResolveLiveGameObject(gameObjectID) == nullptr)
                    *error += "Can't add component to object that is being destroyed.";
                else
                    *error += FormatString(
                        "Can't add component '%s' because its component '%s' did not survive its creation.", type->name,
                        entry.type->name);
            }
            return nullptr;
        }
    }
    return created;
}

Component* AddComponentByName(GameObject& gameObject, const char* name, EngineString* error)
{
    if (name == nullptr)
        name = "";
    if (StartsWith(name, "VeltoEngine."))
        name += std::strlen("VeltoEngine.");
    const TypeRecord* type = FindTypeByName(name, 0);
    if (type != nullptr && type->IsDerivedFrom(Component::s_Type))
        return AddComponent(gameObject, type, nullptr, error);
    IScriptBridge* bridge = GetScriptBridge();
    if (Object* script = bridge != nullptr ? bridge->FindMonoScriptByFullName(name) : nullptr)
        return AddComponent(gameObject, &GetMonoBehaviourTypeRecord(), bridge->GetScriptManagedClass(script), error);
    if (error != nullptr)
    {
        if (type != nullptr)
            *error = FormatString("Can't add component because '%s' is not derived from Component.", name);
        else
            *error = FormatString("Can't add component because class '%s' doesn't exist!", name);
    }
    return nullptr;
}

// ---- Creation without rules ----

bool AssignScriptToNewBehaviour(Component* behaviour, void* scriptClass, Object* script)
{
    if (behaviour == nullptr)
        return false;
    // Script code may destroy the behaviour inside: only its id is trusted afterwards.
    const InstanceID id = behaviour->GetInstanceID();
    if (IScriptBridge* bridge = GetScriptBridge())
        bridge->SetScriptFromClass(behaviour, script != nullptr ? nullptr : scriptClass, script);
    return id != 0 && InstanceIdToObjectWithLoad(id) == behaviour;
}

Component* CreateComponentOnGameObject(GameObject& gameObject, const TypeRecord* type, void* scriptClass,
                                       Object* script, EngineString* error)
{
    if (type == nullptr)
        return nullptr;
    const TypeRecord& transformType = GetTransformTypeRecord();
    if (type == &transformType && gameObject.QueryComponentExactType(transformType) != nullptr)
    {
        SetError(error, FormatString("Can't add a %s component because one is already added.", "Transform"));
        return nullptr;
    }
    Component* component = ProduceComponent(*type);
    if (component == nullptr)
    {
        SetError(error, CreationFailureText(*type));
        return nullptr;
    }
    component->Reset();
    // Script code run by the first awake, the script assignment or the message may destroy the component
    // (or its whole game object); only its id is trusted after each.
    const InstanceID id = component->GetInstanceID();
    const uint32_t deletions = GetObjectDeletionCount();
    auto survived = [id, component, deletions]
    { return GetObjectDeletionCount() == deletions || InstanceIDToObject(id) == component; };
    if (type->IsDerivedFrom(transformType))
    {
        TransformBase* transform = static_cast<TransformBase*>(component);
        if (gameObject.FindComponentByType(transformType) != nullptr)
        {
            gameObject.ReplaceTransform(*transform);
            if (!survived())
                return nullptr;
            transform->ResetAfterReplace();
        }
        else
        {
            gameObject.AddComponentAtFront(component);
            if (!survived())
                return nullptr;
            component->Reset();
            component->ResetWithUserCallback();
        }
    }
    else
    {
        gameObject.AddComponentInternal(component);
        if (!survived())
            return nullptr;
        if (type->IsDerivedFrom(GetMonoBehaviourTypeRecord()) &&
            !AssignScriptToNewBehaviour(component, scriptClass, script))
            return nullptr;
        component->Reset();
        component->ResetWithUserCallback();
    }
    MessageData data = MessageData::Pointer(Component::s_Type, component);
    gameObject.SendMessage(g_DidAddComponentMessage, data);
    if (!survived())
        return nullptr;
    component->AwakeAfterLoad(4);
    return survived() ? component : nullptr;
}

Component* CreateDetachedComponent(const TypeRecord& type, Object* script, EngineString* error)
{
    Component* component = ProduceComponent(type);
    if (component == nullptr)
    {
        SetError(error, CreationFailureText(type));
        return nullptr;
    }
    component->Reset();
    if (type.IsDerivedFrom(GetMonoBehaviourTypeRecord()) && !AssignScriptToNewBehaviour(component, nullptr, script))
        return nullptr;
    component->Reset();
    component->ResetWithUserCallback();
    component->AwakeAfterLoad(4);
    return component;
}

// ---- Objects built by code ----

void AddComponentsByName(GameObject& gameObject, std::initializer_list<const char*> names)
{
    for (const char* name : names)
    {
        if (name == nullptr)
            return;
        EngineString error;
        if (AddComponentByName(gameObject, name, &error) == nullptr)
            LogMessage(error.c_str(), 0, "", 0, kLogModeError, 0);
    }
}

namespace
{
GameObject* ProduceGameObject(uint32_t hideFlags, bool setHideFlags)
{
    Object* object = Object::Produce(&GameObject::s_Type, 0, kLabelBaseObject, kCreateDefault);
    if (object == nullptr)
        return nullptr;
    GameObject* gameObject = static_cast<GameObject*>(object);
    if (setHideFlags)
        gameObject->SetHideFlags(hideFlags);
    return gameObject;
}

void SetUpNewGameObject(GameObject& gameObject, const char* name, bool active)
{
    gameObject.Reset();
    gameObject.SetName(name);
    gameObject.AwakeAfterLoad(4);
    if (active)
        gameObject.Activate();
}
} // namespace

GameObject* CreateGameObject(const char* name, std::initializer_list<const char*> names)
{
    GameObject* gameObject = ProduceGameObject(0, false);
    if (gameObject == nullptr)
        return nullptr;
    // Active before the components arrive, so each one's first awake has mode 8.
    SetUpNewGameObject(*gameObject, name, true);
    AddComponentsByName(*gameObject, names);
    return gameObject;
}

GameObject* CreateGameObjectWithComponents(const char* name, bool active, uint32_t hideFlags,
                                           std::initializer_list<const char*> names)
{
    GameObject* gameObject = ProduceGameObject(hideFlags, true);
    if (gameObject == nullptr)
        return nullptr;
    SetUpNewGameObject(*gameObject, name, active);
    AddComponentsByName(*gameObject, names);
    return gameObject;
}

void ResetAndAwake(Object& object)
{
    object.Reset();
    object.ResetWithUserCallback();
    object.AwakeAfterLoad(0);
}

void InitializeNewGameObject(GameObject& gameObject, const char* name)
{
    SetUpNewGameObject(gameObject, name, true);
}

void InitializeNewObject(Object& object, const char* name)
{
    object.Reset();
    object.SetName(name);
    object.AwakeAfterLoad(4);
}
