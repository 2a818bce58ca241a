#pragma once

// The managed runtime's side of the object model's script bridge, installed once the runtime has
// started and cleared at shutdown; and the managed twin of a native record that is not an engine object.

#include "Runtime/Mono/MonoTypes.h"
#include "Runtime/Objects/IScriptBridge.h"
#include "Runtime/Objects/ManagedObjectHandle.h"

class MonoScriptBridge : public IScriptBridge
{
public:
    int32_t NewGCHandle(void* managedObject, bool pinned) override;
    int32_t NewWeakGCHandle(void* managedObject) override;
    void FreeGCHandle(int32_t gcHandle) override;
    void* GetGCHandleTarget(int32_t gcHandle) override;
    bool IsGCHandleInCurrentDomain(int32_t gcHandle) override;
    void SetManagedObjectNativePointer(void* managedObject, Object* object) override;
    int32_t GetManagedInstanceSize(void* managedObject) override;
    // Into the root domain, as a ScriptingThreadAttachScope does.
    void AttachCurrentThread() override;
    void DetachCurrentThread() override;

    void* FindManagedClassInAssembly(const char* assemblyName, const char* nameSpace, const char* className) override;
    ManagedMethodReference GetManagedMethodByName(void* managedClass, const char* name,
                                                  int32_t parameterCount) override;
    void* InvokeManagedMethod(const ManagedMethodReference& method, void* target, void** arguments,
                              void** exception) override;
    void LogManagedException(void* exception, Object* context, const char* prefix) override;
    void* GetManagedClassForEngineType(const TypeRecord& type) override;
    bool ManagedClassIsSubclassOf(void* managedClass, void* parent) override;
    const char* GetManagedClassName(void* managedClass) override;
    void* GetParentClassDisallowingMultipleInclusion(void* managedClass) override;
    void GetRequiredComponentTypes(void* managedClass, dynamic_array<void*>& classes) override;
    void* GetBehaviourManagedClass(Object* behaviour) override;
    Object* FindMonoScriptForClass(void* managedClass) override;
    Object* FindMonoScriptByFullName(const char* name) override;
    void* GetScriptManagedClass(Object* script) override;
    int32_t MonoScriptType(Object* script) override;
    bool IsEditorScript(Object* script) override;
    EngineString GetScriptClassName(Object* script) override;
    EngineString GetBehaviourScriptClassName(Object* behaviour) override;
    void SetScriptFromClass(Object* behaviour, void* managedClass, Object* script) override;
    bool IsBehaviourBeingDestroyed(Object* behaviour) override;
    void CopyScriptFrom(Object* clone, Object* source) override;
    // In RequiredScriptComponents.cpp.
    bool CollectRequiredScriptComponents(GameObject& gameObject, void* managedClass,
                                         dynamic_array<ComponentToAdd>& addList, dynamic_array<ComponentToAdd>& pending,
                                         EngineString* error) override;

    // Script exceptions raised by the object model inside a binding (the tag searches).
    void RaiseArgumentException(const char* message) override;
    void RaiseVeltoException(const char* message) override;

    const void* GetCachedManagedClasses() override;
    ManagedMethodReference GetCachedManagedMethod(const char* entryName) override;
    void* GetOrCreateManagedWrapper(Object* object) override;
    int32_t ManagedObjectToInstanceID(void* managedObject) override;
    void ReleaseBehaviourScriptInstance(Object* behaviour) override;
    void* ManagedMethodCall(const ManagedMethodReference& method, void* target, const int32_t* argumentKinds,
                            void* const* arguments, int32_t argumentCount, int32_t logContext) override;
};

void InstallMonoScriptBridge();
void UninstallMonoScriptBridge();

// For a record whose first member is its ManagedObjectHandle: the object the handle reads, else a new
// object of the class (no constructor) held strong-cached, with the record's address as its native
// pointer. A weak target that reads null is released and replaced. Null for a null record.
MonoObject* GetOrCreateManagedTwin(ManagedObjectHandle* record, MonoClass* klass);
