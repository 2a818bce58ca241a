// VeltoEngine.Object: names, hide flags, the text form, existence by id, copies, keeping across scene
// loads and the main-thread check.

#include "Runtime/Core/Threads/ThreadIdentity.h"
#include "Runtime/Loading/SceneManager.h"
#include "Runtime/Objects/GameObjects/GameObjectUtility.h"
#include "Runtime/Objects/IObjectStore.h"
#include "Runtime/Objects/InstanceIdMap.h"
#include "Runtime/Objects/Instantiation/Instantiation.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Transform/Transform.h"
#include "artifacts/generated/common/runtime/BindingConvention.h"
#include "artifacts/generated/common/runtime/BindingRegistration.h"

namespace
{
MonoObject* Object_Internal_CloneSingle(MonoObject* data)
{
    return ToManagedObject(CloneObject(RequireNativeObject(data)));
}

// The parent is tested before the source.
MonoObject* Object_Internal_CloneSingleWithParent(MonoObject* data, MonoObject* parent, ManagedBool worldPositionStays)
{
    Transform& parentTransform = RequireNativeObject<Transform>(parent);
    return ToManagedObject(
        CloneObjectWithParent(RequireNativeObject(data), parentTransform, FromManagedBool(worldPositionStays)));
}

MonoObject* Object_INTERNAL_CALL_Internal_InstantiateSingle(MonoObject* data, Vector3f* pos, Quaternionf* rot)
{
    return ToManagedObject(Instantiate(RequireNativeObject(data), *pos, *rot));
}

MonoObject* Object_INTERNAL_CALL_Internal_InstantiateSingleWithParent(MonoObject* data, MonoObject* parent,
                                                                      Vector3f* pos, Quaternionf* rot)
{
    Transform& parentTransform = RequireNativeObject<Transform>(parent);
    return ToManagedObject(InstantiateWithParent(RequireNativeObject(data), parentTransform, *pos, *rot));
}

// Where the managed side reads an object's id straight from native memory.
int32_t Object_GetOffsetOfInstanceIDInCPlusPlusObject()
{
    return int32_t(sizeof(void*));
}

void Object_EnsureRunningOnMainThread()
{
    if (!IsMainThread())
        RaiseEngineException("EnsureRunningOnMainThread can only be called from the main thread");
}

MonoString* Object_get_name(MonoObject* self)
{
    return ToManagedString(RequireNativeObject(self).GetName());
}

void Object_set_name(MonoObject* self, MonoString* value)
{
    EngineString name = ToEngineString(value);
    RequireNativeObject(self).SetName(name.c_str());
}

// A null or destroyed object is no error here.
void Object_DontDestroyOnLoad(MonoObject* target)
{
    if (Object* object = NativeObjectOf(target))
        GetSceneManager()->DontDestroyOnLoad(object);
}

int32_t Object_get_hideFlags(MonoObject* self)
{
    return int32_t(RequireNativeObject(self).GetHideFlags());
}

void Object_set_hideFlags(MonoObject* self, int32_t value)
{
    RequireNativeObject(self).SetHideFlags(uint32_t(value));
}

MonoString* Object_ToString(MonoObject* obj)
{
    return ToManagedString(ObjectToString(NativeObjectOf(obj)));
}

// The map lookup under the map lock, then, with that lock released, the store's own answer under its
// lock: the two are never held together.
ManagedBool Object_DoesObjectWithInstanceIDExist(int32_t instanceID)
{
    if (instanceID == 0)
        return 0;
    {
        ObjectMapLock lock;
        if (GetInstanceIdMap().Find(instanceID) != nullptr)
            return 1;
    }
    IObjectStore* store = InterfaceSlot<IObjectStore>::Get();
    return ToManagedBool(store != nullptr && store->IsObjectAvailable(instanceID));
}
} // namespace

static_assert(sizeof(void*) == 4, "the id is the second word of an engine object, after its virtual table");

VELTO_DEFINE_BINDING_REGISTRAR(RegisterObjectBindings, VELTO_OBJECT_BINDINGS)
