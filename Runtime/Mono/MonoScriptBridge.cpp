#include "Runtime/Mono/MonoScriptBridge.h"

#include "Runtime/Mono/CachedManagedClasses.h"
#include "Runtime/Mono/ManagedDomainCallbacks.h"
#include "Runtime/Mono/ManagedExceptionLogging.h"
#include "Runtime/Mono/ManagedExceptions.h"
#include "Runtime/Mono/ManagedMethodCall.h"
#include "Runtime/Mono/ManagedMethodLookups.h"
#include "Runtime/Mono/ManagedWrappers.h"
#include "Runtime/Mono/MonoAccess.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoFunctionTable.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptLists.h"
#include "Runtime/Mono/ScriptingThreads.h"

#include <cstring>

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

namespace
{
ManagedMethodRef ToRef(const ManagedMethodReference& method)
{
    return {static_cast<MonoMethod*>(method.method), method.isInstance ? 1u : 0u};
}

ManagedMethodReference FromRef(ManagedMethodRef method)
{
    return {method.method, method.isInstance != 0};
}

// Without an attribute manager (before the engine's initialisation) the queries answer nothing.
ManagedAttributeManager* AttributeManager()
{
    return GetManagedAttributeManager();
}
} // namespace

void* MonoScriptBridge::FindManagedClassInAssembly(const char* assemblyName, const char* nameSpace,
                                                   const char* className)
{
    return GetMonoManager() != nullptr ? ::FindManagedClassInAssembly(assemblyName, nameSpace, className) : nullptr;
}

ManagedMethodReference MonoScriptBridge::GetManagedMethodByName(void* managedClass, const char* name,
                                                                int32_t parameterCount)
{
    return FromRef(FindManagedMethodUnfiltered(static_cast<MonoClass*>(managedClass), name, parameterCount));
}

void* MonoScriptBridge::InvokeManagedMethod(const ManagedMethodReference& method, void* target, void** arguments,
                                            void** exception)
{
    MonoObject* thrown = nullptr;
    MonoObject* result = ::InvokeManagedMethod(ToRef(method), target, arguments, &thrown);
    if (exception != nullptr)
        *exception = thrown;
    return thrown != nullptr ? nullptr : result;
}

void MonoScriptBridge::LogManagedException(void* exception, Object* context, const char* prefix)
{
    ::LogManagedException(static_cast<MonoObject*>(exception), context != nullptr ? context->GetInstanceID() : 0,
                          prefix);
}

void* MonoScriptBridge::GetManagedClassForEngineType(const TypeRecord& type)
{
    return ::GetManagedClassForEngineType(type);
}

bool MonoScriptBridge::ManagedClassIsSubclassOf(void* managedClass, void* parent)
{
    return managedClass != nullptr && parent != nullptr &&
           ::ManagedClassIsSubclassOf(static_cast<MonoClass*>(managedClass), static_cast<MonoClass*>(parent));
}

const char* MonoScriptBridge::GetManagedClassName(void* managedClass)
{
    return managedClass != nullptr ? g_Mono.mono_class_get_name(static_cast<MonoClass*>(managedClass)) : "";
}

void* MonoScriptBridge::GetParentClassDisallowingMultipleInclusion(void* managedClass)
{
    ManagedAttributeManager* manager = AttributeManager();
    return manager != nullptr && managedClass != nullptr
               ? manager->GetParentClassDisallowingMultipleInclusion(static_cast<MonoClass*>(managedClass))
               : nullptr;
}

void MonoScriptBridge::GetRequiredComponentTypes(void* managedClass, dynamic_array<void*>& classes)
{
    ManagedAttributeManager* manager = AttributeManager();
    if (manager == nullptr || managedClass == nullptr)
        return;
    MonoArray* types = manager->GetRequiredComponentTypes(static_cast<MonoClass*>(managedClass));
    for (uint32_t i = 0; i < ManagedArrayLength(types); ++i)
    {
        auto* type = reinterpret_cast<MonoReflectionType*>(ManagedArrayGetElement(types, int32_t(i)));
        if (MonoClass* klass = type != nullptr ? ManagedClassFromReflectionType(type) : nullptr)
            classes.push_back(klass);
    }
}

const void* MonoScriptBridge::GetCachedManagedClasses()
{
    return ::GetCachedManagedClasses();
}

ManagedMethodReference MonoScriptBridge::GetCachedManagedMethod(const char* entryName)
{
    const CachedManagedClasses* record = ::GetCachedManagedClasses();
    return record != nullptr ? FromRef(FindCachedManagedMethod(*record, entryName)) : ManagedMethodReference{};
}

void* MonoScriptBridge::GetOrCreateManagedWrapper(Object* object)
{
    return ::GetOrCreateManagedWrapper(object);
}

int32_t MonoScriptBridge::ManagedObjectToInstanceID(void* managedObject)
{
    return ::ManagedObjectToInstanceID(static_cast<MonoObject*>(managedObject));
}

void MonoScriptBridge::ReleaseBehaviourScriptInstance(Object* behaviour)
{
    if (auto* script = dynamic_cast<MonoBehaviour*>(behaviour))
        script->ReleaseManagedInstance();
}

void* MonoScriptBridge::ManagedMethodCall(const ManagedMethodReference& method, void* target,
                                          const int32_t* argumentKinds, void* const* arguments, int32_t argumentCount,
                                          int32_t logContext)
{
    ::ManagedMethodCall call(static_cast<MonoObject*>(target), ToRef(method));
    call.m_LogContext = logContext;
    ManagedArgumentList& list = call.GetArguments();
    for (int32_t i = 0; i < argumentCount; ++i)
    {
        const auto kind = ManagedArgumentKind(argumentKinds[i]);
        const void* value = arguments[i];
        switch (kind)
        {
        case kManagedArgumentBoolean:
            list.AddValue(kind, *static_cast<const uint8_t*>(value));
            break;
        case kManagedArgumentInt32:
        case kManagedArgumentSingle:
        case kManagedArgumentEnum:
        case kManagedArgumentNativePointer:
            list.AddValue(kind, *static_cast<const uint32_t*>(value));
            break;
        case kManagedArgumentDouble:
        case kManagedArgumentInt64:
        case kManagedArgumentUInt64:
        {
            uint64_t wide;
            std::memcpy(&wide, value, sizeof(wide));
            list.AddValue(kind, wide);
            break;
        }
        default:
            list.AddPointer(kind, arguments[i]);
            break;
        }
    }
    MonoObject* exception = nullptr;
    return call.InvokeChecked(&exception);
}

void* MonoScriptBridge::GetBehaviourManagedClass(Object* behaviour)
{
    auto* script = dynamic_cast<MonoBehaviour*>(behaviour);
    return script != nullptr ? script->GetManagedClass() : nullptr;
}

Object* MonoScriptBridge::FindMonoScriptForClass(void* managedClass)
{
    MonoManager* manager = GetMonoManager();
    return manager != nullptr ? ::FindMonoScriptForClass(manager->GetScripts(), static_cast<MonoClass*>(managedClass))
                              : nullptr;
}

Object* MonoScriptBridge::FindMonoScriptByFullName(const char* name)
{
    MonoManager* manager = GetMonoManager();
    return manager != nullptr
               ? ::FindMonoScriptByFullName(manager->GetScripts(), EngineString(name != nullptr ? name : ""))
               : nullptr;
}

void* MonoScriptBridge::GetScriptManagedClass(Object* script)
{
    auto* asset = dynamic_cast<MonoScript*>(script);
    return asset != nullptr ? asset->GetManagedClass() : nullptr;
}

int32_t MonoScriptBridge::MonoScriptType(Object* script)
{
    auto* asset = dynamic_cast<MonoScript*>(script);
    return asset != nullptr ? asset->GetScriptType() : int32_t(kScriptTypeNotInitialized);
}

bool MonoScriptBridge::IsEditorScript(Object* script)
{
    auto* asset = dynamic_cast<MonoScript*>(script);
    return asset != nullptr && asset->IsEditorScript();
}

EngineString MonoScriptBridge::GetScriptClassName(Object* script)
{
    auto* asset = dynamic_cast<MonoScript*>(script);
    return asset != nullptr ? asset->GetScriptClassName() : EngineString();
}

EngineString MonoScriptBridge::GetBehaviourScriptClassName(Object* behaviour)
{
    auto* script = dynamic_cast<MonoBehaviour*>(behaviour);
    return script != nullptr ? script->GetScriptClassName() : EngineString();
}

void MonoScriptBridge::SetScriptFromClass(Object* behaviour, void* managedClass, Object* script)
{
    auto* target = dynamic_cast<MonoBehaviour*>(behaviour);
    if (target == nullptr)
        return;
    if (auto* asset = dynamic_cast<MonoScript*>(script))
        target->SetScript(asset->GetInstanceID(), nullptr);
    else
        target->SetScriptFromClass(static_cast<MonoClass*>(managedClass), nullptr);
}

bool MonoScriptBridge::IsBehaviourBeingDestroyed(Object* behaviour)
{
    auto* target = dynamic_cast<MonoBehaviour*>(behaviour);
    return target != nullptr && target->IsDestroying();
}

void MonoScriptBridge::CopyScriptFrom(Object* clone, Object* source)
{
    auto* target = dynamic_cast<MonoBehaviour*>(clone);
    auto* original = dynamic_cast<MonoBehaviour*>(source);
    if (target != nullptr && original != nullptr)
        target->CopyScriptFrom(*original);
}

void MonoScriptBridge::RaiseArgumentException(const char* message)
{
    ::RaiseArgumentException("%s", message);
}

void MonoScriptBridge::RaiseVeltoException(const char* message)
{
    RaiseEngineException("%s", message);
}

void InstallMonoScriptBridge()
{
    InterfaceSlot<IScriptBridge>::Set(&g_Bridge);
    InstallMonoScriptCacheBinding();
}

void UninstallMonoScriptBridge()
{
    if (InterfaceSlot<IScriptBridge>::Get() == &g_Bridge)
        InterfaceSlot<IScriptBridge>::Set(nullptr);
    UninstallMonoScriptCacheBinding();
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
