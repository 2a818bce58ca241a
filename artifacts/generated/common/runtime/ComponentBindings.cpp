// VeltoEngine.Component and VeltoEngine.Behaviour: a component's game object and transform, the
// component searches and script messages of its game object, a behaviour's enabled state.

#include "Runtime/Mono/ScriptComponentLookup.h"
#include "Runtime/Mono/ScriptSendMessage.h"
#include "Runtime/Objects/GameObjects/Behaviour.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/GameObjects/TransformBase.h"
#include "artifacts/generated/common/runtime/BindingConvention.h"
#include "artifacts/generated/common/runtime/BindingRegistration.h"

namespace
{
MonoObject* Component_get_transform(MonoObject* self)
{
    GameObject* gameObject = RequireNativeObject<Component>(self).GetGameObjectPtr();
    if (gameObject == nullptr)
        RaiseEngineException("The component is not attached to any game object!");
    return ToManagedObject(gameObject->GetTransform());
}

MonoObject* Component_get_gameObject(MonoObject* self)
{
    return ToManagedObject(RequireNativeObject<Component>(self).GetGameObjectPtr());
}

// The game object of the component; a detached component raises as a destroyed one does.
GameObject& OwnerOf(MonoObject* self)
{
    GameObject* gameObject = RequireNativeObject<Component>(self).GetGameObjectPtr();
    if (gameObject == nullptr)
        RaiseNullReferenceForWrapper(self);
    return *gameObject;
}

// As the game object's: null in the slot before oneFurtherThanResultValue before any raise.
void Component_GetComponentFastPath(MonoObject* self, MonoObject* type, void* oneFurtherThanResultValue)
{
    MonoObject*& result = static_cast<MonoObject**>(oneFurtherThanResultValue)[-1];
    result = nullptr;
    Component* component = NativeObjectOf<Component>(self);
    GameObject* gameObject = component != nullptr ? component->GetGameObjectPtr() : nullptr;
    if (gameObject == nullptr)
        RaiseNullReferenceForWrapper(self);
    result = GetComponentFastPath(*gameObject, type);
}

MonoObject* Component_GetComponent(MonoObject* self, MonoString* type)
{
    EngineString name = ToEngineString(type);
    return FindComponentByClassName(OwnerOf(self), name);
}

// The game object's own components, inactive or not, into the list.
void Component_GetComponentsForListInternal(MonoObject* self, MonoObject* searchType, MonoObject* resultList)
{
    ComponentQuery query;
    query.gameObject = &OwnerOf(self);
    query.searchType = searchType;
    query.resultList = resultList;
    query.includeInactive = true;
    FindComponents(query);
}

void Component_SendMessageUpwards(MonoObject* self, MonoString* methodName, MonoObject* value, int32_t)
{
    EngineString name = ToEngineString(methodName);
    SendScriptMessageUpwards(OwnerOf(self), name.c_str(), value);
}

void Component_SendMessage(MonoObject* self, MonoString* methodName, MonoObject* value, int32_t)
{
    EngineString name = ToEngineString(methodName);
    SendScriptMessage(OwnerOf(self), name.c_str(), value);
}

void Component_BroadcastMessage(MonoObject* self, MonoString* methodName, MonoObject* value, int32_t)
{
    EngineString name = ToEngineString(methodName);
    BroadcastScriptMessage(OwnerOf(self), name.c_str(), value);
}

ManagedBool Behaviour_get_enabled(MonoObject* self)
{
    return ToManagedBool(RequireNativeObject<Behaviour>(self).GetEnabled());
}

void Behaviour_set_enabled(MonoObject* self, ManagedBool value)
{
    RequireNativeObject<Behaviour>(self).SetEnabled(FromManagedBool(value));
}

ManagedBool Behaviour_get_isActiveAndEnabled(MonoObject* self)
{
    return ToManagedBool(RequireNativeObject<Behaviour>(self).IsAddedToUpdateLists());
}
} // namespace

VELTO_DEFINE_BINDING_REGISTRAR(RegisterComponentBindings, VELTO_COMPONENT_BINDINGS)
VELTO_DEFINE_BINDING_REGISTRAR(RegisterBehaviourBindings, VELTO_BEHAVIOUR_BINDINGS)
