#include "Runtime/Mono/MonoScriptBridge.h"

#include "Runtime/Mono/MonoAccess.h"
#include "Runtime/Mono/MonoFunctionTable.h"
#include "Runtime/Mono/ScriptingThreads.h"

#define g_Mono g_MonoFunctions

namespace
{
MonoScriptBridge g_Bridge;
}

int32_t MonoScriptBridge::NewGCHandle(void* managedObject, bool pinned)
{
    return int32_t(g_Mono.mono_gchandle_new(static_cast<MonoObject*>(managedObject), pinned ? 1 : 0));
}

int32_t MonoScriptBridge::NewWeakGCHandle(void* managedObject)
{
    return int32_t(g_Mono.mono_gchandle_new_weakref(static_cast<MonoObject*>(managedObject), 1));
}

void MonoScriptBridge::FreeGCHandle(int32_t gcHandle)
{
    g_Mono.mono_gchandle_free(MonoGCHandle(gcHandle));
}

void* MonoScriptBridge::GetGCHandleTarget(int32_t gcHandle)
{
    return g_Mono.mono_gchandle_get_target(MonoGCHandle(gcHandle));
}

bool MonoScriptBridge::IsGCHandleInCurrentDomain(int32_t gcHandle)
{
    return g_Mono.mono_gchandle_is_in_domain(MonoGCHandle(gcHandle), g_Mono.mono_domain_get()) != 0;
}

void MonoScriptBridge::SetManagedObjectNativePointer(void* managedObject, Object* object)
{
    ::SetManagedObjectNativePointer(static_cast<MonoObject*>(managedObject), object);
}

int32_t MonoScriptBridge::GetManagedInstanceSize(void* managedObject)
{
    if (managedObject == nullptr)
        return 0;
    return g_Mono.mono_class_instance_size(g_Mono.mono_object_get_class(static_cast<MonoObject*>(managedObject)));
}

void MonoScriptBridge::AttachCurrentThread()
{
    AttachScriptingThread(g_Mono.mono_get_root_domain());
}

void MonoScriptBridge::DetachCurrentThread()
{
    DetachScriptingThread();
}

void InstallMonoScriptBridge()
{
    InterfaceSlot<IScriptBridge>::Set(&g_Bridge);
}

void UninstallMonoScriptBridge()
{
    if (InterfaceSlot<IScriptBridge>::Get() == &g_Bridge)
        InterfaceSlot<IScriptBridge>::Set(nullptr);
}

MonoObject* GetOrCreateManagedTwin(ManagedObjectHandle* record, MonoClass* klass)
{
    if (record == nullptr)
        return nullptr;
    if (!record->IsEmpty())
    {
        if (void* existing = record->GetTarget())
            return static_cast<MonoObject*>(existing);
        record->Release();
    }
    MonoObject* twin = CreateManagedObject(klass);
    if (twin == nullptr)
        return nullptr;
    record->AcquireStrongCached(twin);
    ::SetManagedObjectNativePointer(twin, record);
    return twin;
}
