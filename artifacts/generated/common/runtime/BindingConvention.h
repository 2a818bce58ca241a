#pragma once

// What every binding body shares: reaching the engine object behind a wrapper, the two null-reference
// forms, booleans, strings, object and array results and lists filled in place. The raisers are the
// scripting layer's (ManagedExceptions.h): they throw to the internal-call thunk, never return, and let
// the body's destructors run; a body calls nothing of the runtime's raise itself.

#include "Runtime/Core/Text/EngineString.h"
#include "Runtime/Core/Text/ManagedStringAccess.h"
#include "Runtime/Mono/ManagedExceptions.h"
#include "Runtime/Mono/ManagedWrappers.h"
#include "Runtime/Mono/MonoAccess.h"
#include "Runtime/Mono/MonoTypes.h"
#include "artifacts/generated/common/runtime/BindingTypes.h"

#include <cstdint>

class Object;

// The engine object in the wrapper's first field; null for a null wrapper and once the object is gone.
template <class T = Object>
T* NativeObjectOf(MonoObject* wrapper)
{
    return wrapper != nullptr ? static_cast<T*>(GetManagedObjectNativePointer(wrapper)) : nullptr;
}

// The engine object of an instance binding's script object, or NullReferenceException with an empty
// message.
template <class T = Object>
T& RequireNativeObject(MonoObject* wrapper)
{
    T* object = NativeObjectOf<T>(wrapper);
    if (object == nullptr)
        RaiseNullReferenceForWrapper(wrapper);
    return *object;
}

// The native record of a script object that wraps no engine object (asynchronous operations, command
// buffers): NullReferenceException "GetRef" when the wrapper or its pointer is null.
template <class T>
T& RequireNativeRecord(MonoObject* wrapper)
{
    T* record = NativeObjectOf<T>(wrapper);
    if (record == nullptr)
        RaiseNullReferenceException("GetRef");
    return *record;
}

// Any byte other than 0 is true.
inline bool FromManagedBool(ManagedBool value)
{
    return value != 0;
}
inline ManagedBool ToManagedBool(bool value)
{
    return value ? 1 : 0;
}

// A script's string as UTF-8; null reads as "". The copy lives until the body returns or raises.
inline EngineString ToEngineString(MonoString* text)
{
    return ManagedStringToUtf8(text);
}
// A new managed string; an empty text gives the runtime's empty string, not a new object.
inline MonoString* ToManagedString(const char* text)
{
    return CreateManagedString(text);
}
inline MonoString* ToManagedString(const EngineString& text)
{
    return CreateManagedStringWithLength(text.c_str(), int32_t(text.size()));
}

// The wrapper of an engine object result: the existing one, else a new one of the managed class
// registered for its type or its nearest registered base; null for null and for a type without one.
inline MonoObject* ToManagedObject(Object* object)
{
    return GetOrCreateManagedWrapper(object);
}
// An object held as a reference (PPtr): the live object of the id, else the loaded persistent one;
// null for 0 and for an id that names nothing loadable.
inline MonoObject* InstanceIDToManagedObject(InstanceID id)
{
    return GetManagedWrapperForInstanceID(id);
}

// The element count of a managed list given by a script, bounded by its items array: a size beyond the
// array reads as the array's length, a negative one as 0. Null reads as 0.
uint32_t ManagedListCount(MonoObject* list);
// The list's items array (null for a null list).
MonoArray* ManagedListItems(MonoObject* list);

// Fills a script's list with the objects: a new items array of exactly count elements of the element
// class replaces one that is too short (a longer one is kept, its elements past count stay), the
// objects are written from index 0, the size becomes count and the version goes up by one. False, with
// the list unchanged, when the list's layout is unknown or the array could not be made.
bool FillManagedList(MonoObject* list, MonoClass* elementClass, MonoObject* const* objects, uint32_t count);
