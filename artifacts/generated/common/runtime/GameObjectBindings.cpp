// VeltoEngine.GameObject: the transform, layer, activity, tag, the searches by tag and by path, and the
// scene.

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Loading/Scene.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/GameObjects/GameObjectUtility.h"
#include "Runtime/Objects/GameObjects/TagManager.h"
#include "Runtime/Transform/Transform.h"
#include "artifacts/generated/common/runtime/BindingConvention.h"
#include "artifacts/generated/common/runtime/BindingRegistration.h"

namespace
{
GameObject& Self(MonoObject* self)
{
    return RequireNativeObject<GameObject>(self);
}

// The first Transform-derived component, which a complete game object holds first: a list without
// one answers null rather than another component under the Transform type.
MonoObject* GameObject_get_transform(MonoObject* self)
{
    return ToManagedObject(Self(self).GetTransform());
}

int32_t GameObject_get_layer(MonoObject* self)
{
    return int32_t(Self(self).GetLayer());
}

// A negative layer arrives as a large unsigned one and is refused with the range error.
void GameObject_set_layer(MonoObject* self, int32_t value)
{
    Self(self).SetLayer(uint32_t(value));
}

ManagedBool GameObject_get_active(MonoObject* self)
{
    return ToManagedBool(Self(self).IsActive());
}

void GameObject_SetActive(MonoObject* self, ManagedBool value)
{
    Self(self).SetActive(FromManagedBool(value));
}

ManagedBool GameObject_get_activeSelf(MonoObject* self)
{
    return ToManagedBool(Self(self).IsSelfActive());
}

void GameObject_SetActiveRecursively(MonoObject* self, ManagedBool state)
{
    Self(self).SetActiveRecursively(FromManagedBool(state));
}

// The player keeps no static flags.
ManagedBool GameObject_get_isStatic(MonoObject* self)
{
    Self(self);
    return 0;
}

void GameObject_set_isStatic(MonoObject* self, ManagedBool)
{
    Self(self);
}

MonoString* GameObject_get_tag(MonoObject* self)
{
    GameObject& gameObject = Self(self);
    const TagManager* tags = GetTagManager();
    const char* name = tags != nullptr ? tags->TagNameFromNumber(gameObject.GetTag()).c_str() : "";
    if (name[0] == '\0')
        RaiseEngineException("GameObject has undefined tag!");
    return ToManagedString(name);
}

// An invalid tag is logged, even for a destroyed object, and changes nothing.
void GameObject_set_tag(MonoObject* self, MonoString* value)
{
    const int32_t tag = TagFromNameOrLog(value, NativeObjectOf(self));
    if (tag == -1)
        return;
    Self(self).SetTag(uint16_t(tag));
}

ManagedBool GameObject_CompareTag(MonoObject* self, MonoString* tag)
{
    const int32_t number = TagFromNameOrLog(tag, NativeObjectOf(self));
    if (number == -1)
        return 0;
    return ToManagedBool(Self(self).GetTag() == uint32_t(number));
}

MonoObject* GameObject_FindGameObjectWithTag(MonoString* tag)
{
    const int32_t number = TagFromNameOrRaise(tag);
    return number == -1 ? nullptr : ToManagedObject(FindGameObjectWithTag(uint32_t(number)));
}

// Every active game object with the tag, in the tagged list's order.
MonoArray* GameObject_FindGameObjectsWithTag(MonoString* tag)
{
    const int32_t number = TagFromNameOrRaise(tag);
    dynamic_array<MonoObject*> found(kLabelTempAlloc);
    ActiveGameObjectLists* lists = GetActiveGameObjectLists();
    if (number != -1 && lists != nullptr)
    {
        for (GameObjectListNode* node = lists->tagged.next; node != &lists->tagged; node = node->next)
        {
            if (node->owner->GetTag() == uint32_t(number))
                found.push_back(ToManagedObject(node->owner));
        }
    }
    MonoClass* elementClass = GetManagedClassForEngineType(GameObject::s_Type);
    return CreateManagedArrayOfObjects(found.data(), found.size(), elementClass);
}

MonoObject* GameObject_Find(MonoString* name)
{
    EngineString path = ToEngineString(name);
    Transform* found = FindGameObjectByPath(path.c_str());
    return found != nullptr ? ToManagedObject(found->GetGameObjectPtr()) : nullptr;
}

void GameObject_INTERNAL_get_scene(MonoObject* self, ManagedSceneHandle* value)
{
    auto* transform = static_cast<Transform*>(Self(self).GetTransform());
    const Scene* scene = transform != nullptr ? transform->GetScene() : nullptr;
    value->handle = scene != nullptr ? scene->GetHandle() : 0;
}
} // namespace

VELTO_DEFINE_BINDING_REGISTRAR(RegisterGameObjectBindings, VELTO_GAME_OBJECT_BINDINGS)
