#pragma once

// What the object model needs of the managed runtime, reached through one interface that the
// scripting layer installs in InterfaceSlot<IScriptBridge>. Without one (no managed runtime yet) no
// managed wrapper exists: handles stay empty and releasing them frees nothing.

#include "Runtime/Core/Registries/InterfaceSlot.h"

#include <cstdint>

class Object;

// A method found by name: the runtime's method and whether it takes a target object.
struct ManagedMethodReference
{
    void* method = nullptr;
    bool isInstance = false;
};

class IScriptBridge
{
public:
    virtual ~IScriptBridge() = default;
    // A gc handle on the managed object; pinned handles keep it from moving.
    virtual int32_t NewGCHandle(void* managedObject, bool pinned) = 0;
    // A weak reference that tracks resurrection: its target reads null once the object was collected.
    virtual int32_t NewWeakGCHandle(void* managedObject) { return -1; }
    // Whether the handle's object lives in the current managed domain.
    virtual bool IsGCHandleInCurrentDomain(int32_t gcHandle) { return false; }
    virtual void FreeGCHandle(int32_t gcHandle) = 0;
    virtual void* GetGCHandleTarget(int32_t gcHandle) = 0;
    // Attaches the calling thread to the runtime until the matching detach; nested pairs attach once.
    virtual void AttachCurrentThread() {}
    virtual void DetachCurrentThread() {}
    // Stores the engine object in the managed wrapper; null makes later script calls on it fail.
    virtual void SetManagedObjectNativePointer(void* managedObject, Object* object) = 0;
    // The instance size in bytes of the managed object's class; 0 when the runtime cannot tell.
    virtual int32_t GetManagedInstanceSize(void* managedObject) { return 0; }

    // Classes and methods by name, and calls (ManagedMethods.h wraps these). The class of a loaded
    // assembly, or null without a message.
    virtual void* FindManagedClassInAssembly(const char* assemblyName, const char* nameSpace, const char* className)
    {
        return nullptr;
    }
    // The first method of the name in the class, else in its base classes in turn; a parameter count of
    // -1 accepts any.
    virtual ManagedMethodReference GetManagedMethodByName(void* managedClass, const char* name, int32_t parameterCount)
    {
        return {};
    }
    // Runs the method on the target (null for a static method) with the arguments; a managed exception is
    // stored in *exception and the result is null.
    virtual void* InvokeManagedMethod(const ManagedMethodReference& method, void* target, void** arguments,
                                      void** exception)
    {
        return nullptr;
    }
    // Logs the exception's message, class and stack trace, with the object as context.
    virtual void LogManagedException(void* exception, Object* context, const char* prefix) {}
};
