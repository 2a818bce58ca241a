#pragma once

// Every engine object a script sees has one managed wrapper: an object of the engine assembly's class
// for its type whose first field holds the engine object's address. It is made on the first request,
// bound under the object lock (so two threads binding one object end with one wrapper) and held by the
// object's handle as a strong cached handle; destruction clears the field, leaving an empty shell.

#include "Runtime/Mono/MonoTypes.h"
#include "Runtime/Objects/InstanceID.h"
#include "Runtime/Objects/Object.h"

#include <cstdint>

// The handle's object: the cached pointer of a strong cached handle, else the handle's target.
inline MonoObject* GetHandleManagedObject(const ManagedObjectHandle& handle)
{
    if (handle.kind == kManagedHandleStrongCached)
        return static_cast<MonoObject*>(handle.cachedObject);
    return handle.IsEmpty() ? nullptr : static_cast<MonoObject*>(handle.GetTarget());
}

// The part that makes and binds a new wrapper.
MonoObject* CreateAndBindManagedWrapper(Object* object);

// The part that answers for an object whose handle caches no pointer.
MonoObject* GetOrCreateUncachedManagedWrapper(Object* object);

// Null for null, for a script behaviour without its script instance and for a type without a class.
// Both strong kinds cache the object they pin, and the collector never moves it, so a cached pointer
// is the handle's object without asking the runtime; only the weak kind caches nothing.
inline MonoObject* GetOrCreateManagedWrapper(Object* object)
{
    if (object == nullptr)
        return nullptr;
    if (void* cached = object->GetManagedHandle().cachedObject; __builtin_expect(cached != nullptr, 1))
        return static_cast<MonoObject*>(cached);
    return GetOrCreateUncachedManagedWrapper(object);
}

// A new object of the class bound to the engine object (the one it already keeps wins); the second
// form runs the new object's parameterless constructor before returning. No constructor runs in the
// first. Null when the runtime created nothing.
MonoObject* CreateManagedWrapper(MonoClass* klass, Object* object);
MonoObject* CreateManagedWrapperAndConstruct(MonoClass* klass, Object* object, MonoObject** exception);
// The same with the class's parameterless constructor found before (null: looked up here).
MonoObject* CreateManagedWrapperAndConstruct(MonoClass* klass, MonoMethod* constructor, Object* object,
                                             MonoObject** exception);

// The live object of the id, else the persistent one loaded; then as GetOrCreateManagedWrapper.
MonoObject* GetManagedWrapperForInstanceID(InstanceID id);
// Under the object lock: the wrapper the object already has (the new one stays unbound), else the new
// one bound to it.
MonoObject* BindManagedWrapper(MonoObject* managed, Object* object);
// 0 for null and for an unbound or dead wrapper.
InstanceID ManagedObjectToInstanceID(MonoObject* managed);

// The class table's entry of the type or of its nearest base with one, never moving on to Object.
MonoClass* ManagedClassForTypeOrBase(const TypeRecord& type);
// The class table's entry of exactly the type.
MonoClass* GetManagedClassForEngineType(const TypeRecord& type);
// The engine type a managed class stands for, by name: script classes (of MonoBehaviour or
// ScriptableObject) give MonoBehaviour; null for classes outside the managed Object's family.
const TypeRecord* GetEngineTypeForManagedClass(MonoClass* klass);

MonoArray* CreateManagedArrayOfObjects(MonoObject* const* values, uint32_t count, MonoClass* elementClass);
