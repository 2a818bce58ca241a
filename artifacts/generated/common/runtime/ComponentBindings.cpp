// VeltoEngine.Component and VeltoEngine.Behaviour: a component's game object and transform, a
// behaviour's enabled state.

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
