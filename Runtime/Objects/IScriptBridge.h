#pragma once

// What the object model needs of the managed runtime, reached through one interface that the
// scripting layer installs in InterfaceSlot<IScriptBridge>. Without one (no managed runtime yet) no
// managed wrapper exists: handles stay empty and releasing them frees nothing.

#include "Runtime/Core/Registries/InterfaceSlot.h"

#include <cstdint>

class Object;

class IScriptBridge
{
public:
    virtual ~IScriptBridge() = default;
    // A gc handle on the managed object; pinned handles keep it from moving.
    virtual int32_t NewGCHandle(void* managedObject, bool pinned) = 0;
    virtual void FreeGCHandle(int32_t gcHandle) = 0;
    virtual void* GetGCHandleTarget(int32_t gcHandle) = 0;
    // Stores the engine object in the managed wrapper; null makes later script calls on it fail.
    virtual void SetManagedObjectNativePointer(void* managedObject, Object* object) = 0;
    // The instance size in bytes of the managed object's class; 0 when the runtime cannot tell.
    virtual int32_t GetManagedInstanceSize(void* managedObject) { return 0; }
};
