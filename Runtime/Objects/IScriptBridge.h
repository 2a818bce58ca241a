#pragma once

// What the object model needs of the managed runtime, reached through one interface that the
// scripting layer installs in InterfaceSlot<IScriptBridge>. Without one (no managed runtime yet) no
// managed wrapper exists: handles stay empty and releasing them frees nothing.

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Registries/InterfaceSlot.h"
#include "Runtime/Core/Text/EngineString.h"

#include <cstdint>

class Object;
class GameObject;
struct ComponentToAdd;
struct TypeRecord;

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

    // ---- Script components (adding and destroying them). Managed classes are the runtime's class
    // pointers; scripts and behaviours are engine objects. The defaults answer as if no script existed.
    // The managed class of a script behaviour's script, or null.
    virtual void* GetBehaviourManagedClass(Object* behaviour) { return nullptr; }
    // The class registered for the engine class (by runtime type index), or null.
    virtual void* GetManagedClassForEngineType(const TypeRecord& type) { return nullptr; }
    // True when the class is the parent or derives from it (interfaces included).
    virtual bool ManagedClassIsSubclassOf(void* managedClass, void* parent) { return false; }
    virtual const char* GetManagedClassName(void* managedClass) { return ""; }
    // The class of the hierarchy that allows one instance per game object, or null.
    virtual void* GetParentClassDisallowingMultipleInclusion(void* managedClass) { return nullptr; }
    // The classes the class's requirement attributes name, in attribute order, empty elements left out.
    virtual void GetRequiredComponentTypes(void* managedClass, dynamic_array<void*>& classes) {}
    // The first script of the scripting manager's list whose class is exactly the class, or null.
    virtual Object* FindMonoScriptForClass(void* managedClass) { return nullptr; }
    // The script whose class has the name (a dotted name is namespace and class), or null.
    virtual Object* FindMonoScriptByFullName(const char* name) { return nullptr; }
    // The script's class, or null while it is not loaded.
    virtual void* GetScriptManagedClass(Object* script) { return nullptr; }
    // 0 usable, -1 not compiled, -3 file name differs, -4 abstract, -5 interface, -6 generic, any other
    // value: not a script behaviour class.
    virtual int32_t MonoScriptType(Object* script) { return -1; }
    virtual bool IsEditorScript(Object* script) { return false; }
    // The class name stored in the script.
    virtual EngineString GetScriptClassName(Object* script) { return EngineString(); }
    // The script name of a behaviour for messages: the script's name, else its class name, else empty.
    virtual EngineString GetBehaviourScriptClassName(Object* behaviour) { return EngineString(); }
    // Gives a new script behaviour its script (by the script when given, else by the class) and creates
    // its managed instance; script code runs inside and may destroy the behaviour.
    virtual void SetScriptFromClass(Object* behaviour, void* managedClass, Object* script) {}
    // A script behaviour just made as a copy of source takes over source's script and gets its own
    // managed instance, whose fields the data copy that follows fills.
    virtual void CopyScriptFrom(Object* clone, Object* source) {}
    // Set once the behaviour has been told that its destruction began.
    virtual bool IsBehaviourBeingDestroyed(Object* behaviour) { return false; }
    // Engine shutdown: the script side's clean-up of a behaviour, which does nothing for one already cleaned up.
    virtual void CleanupBehaviourAtShutdown(Object* behaviour) {}
    // The requirement step of collecting a script component: adds what the class's requirement
    // attributes ask for through CollectComponentsToAdd; false when one cannot be added.
    virtual bool CollectRequiredScriptComponents(GameObject& gameObject, void* managedClass,
                                                 dynamic_array<ComponentToAdd>& addList,
                                                 dynamic_array<ComponentToAdd>& pending, EngineString* error)
    {
        return true;
    }

    // ---- Exceptions of script calls: raise a managed exception with the message in the script that
    // called into native code. With a runtime installed they do not return.
    virtual void RaiseArgumentException(const char* message) {}
    virtual void RaiseVeltoException(const char* message) {}

    // ---- Calls and wrappers of the scripting layer, for modules that never link it. Consumers:
    // RectTransform's reapply call (Transform), the load-time calls (RuntimeInitializeOnLoadManager) and
    // the unused-asset scan (Loading). The cached record of the engine assembly's classes and methods,
    // opaque here; null before the engine assembly is loaded.
    virtual const void* GetCachedManagedClasses() { return nullptr; }
    // A method of that record by its name relative to the VeltoEngine namespace, such as
    // "RectTransform.SendReapplyDrivenProperties"; the null reference when it is missing.
    virtual ManagedMethodReference GetCachedManagedMethod(const char* entryName) { return {}; }
    // The engine object's managed wrapper, made and bound on first request; null for null, for a script
    // behaviour without its instance and for a type without a managed class.
    virtual void* GetOrCreateManagedWrapper(Object* object) { return nullptr; }
    // 0 for null and for a wrapper whose engine object is gone.
    virtual int32_t ManagedObjectToInstanceID(void* managedObject) { return 0; }
    // Before an unreachable script behaviour is deleted: its script instance is let go (the wrapper
    // detached, the script's records released). Nothing for any other object.
    virtual void ReleaseBehaviourScriptInstance(Object* behaviour) {}
    // A checked call on the target (null for a static method) with up to 12 arguments in parameter order.
    // Each has a kind of the managed call record (0 Boolean, 1 Int32, 2 Single, 3 Double, 4 String, 5 Object,
    // 6 Struct, 7 Array, 8 Enum, 9 Int64, 10 NativePointer, 11 UInt64, 12 Reference): pointer kinds pass
    // the pointer itself, value kinds the address of the value. A managed exception is logged against the
    // context object and gives null.
    virtual void* ManagedMethodCall(const ManagedMethodReference& method, void* target, const int32_t* argumentKinds,
                                    void* const* arguments, int32_t argumentCount, int32_t logContext)
    {
        return nullptr;
    }

    // Threads that run managed code: the calling thread's domain, captured on the main thread; the
    // calling thread attached to it (the runtime's thread, for the detach), and detached again.
    virtual void* GetCurrentDomain() { return nullptr; }
    virtual void* AttachCurrentThread(void* domain) { return nullptr; }
    virtual void DetachThread(void* thread) {}
};

inline IScriptBridge* GetScriptBridge()
{
    return InterfaceSlot<IScriptBridge>::Get();
}
