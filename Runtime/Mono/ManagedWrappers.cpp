#include "Runtime/Mono/ManagedWrappers.h"

#include "Runtime/Mono/CachedManagedClasses.h"
#include "Runtime/Mono/ManagedClassAccess.h"
#include "Runtime/Mono/MonoAccess.h"
#include "Runtime/Mono/MonoFunctionTable.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/InstanceIdMap.h"
#include "Runtime/Objects/PPtr.h"

#include <cstring>

#define g_Mono g_MonoFunctions

MonoClass* GetManagedClassForEngineType(const TypeRecord& type)
{
    MonoManager* manager = GetMonoManager();
    return manager != nullptr ? manager->GetClassForTypeIndex(type.runtimeTypeIndex) : nullptr;
}

MonoClass* ManagedClassForTypeOrBase(const TypeRecord& type)
{
    MonoManager* manager = GetMonoManager();
    if (manager == nullptr)
        return nullptr;
    for (const TypeRecord* current = &type; current != nullptr; current = current->base)
    {
        if (current != &type && current == &Object::s_Type)
            return nullptr;
        if (MonoClass* klass = manager->GetClassForTypeIndex(current->runtimeTypeIndex))
            return klass;
    }
    return nullptr;
}

MonoObject* CreateAndBindManagedWrapper(Object* object)
{
    // A script component's managed instance exists only once its script made it.
    if (object->IsScriptBacked())
        return nullptr;
    MonoManager* manager = GetMonoManager();
    if (manager == nullptr)
        return nullptr;
    const TypeRecord* type = GetTypeByRuntimeTypeIndex(object->GetCachedTypeIndex());
    if (type == nullptr)
        return nullptr;
    MonoClass* klass = manager->GetClassForTypeIndex(type->runtimeTypeIndex);
    if (klass == nullptr && type->base != nullptr && type->base != &Object::s_Type)
        klass = ManagedClassForTypeOrBase(*type->base);
    if (klass == nullptr)
        return nullptr;
    MonoObject* created = CreateManagedObject(klass);
    if (created == nullptr)
        return nullptr;
    return BindManagedWrapper(created, object);
}

MonoObject* CreateManagedWrapper(MonoClass* klass, Object* object)
{
    MonoObject* created = CreateManagedObject(klass);
    return created != nullptr ? BindManagedWrapper(created, object) : nullptr;
}

MonoObject* CreateManagedWrapperAndConstruct(MonoClass* klass, Object* object, MonoObject** exception)
{
    return CreateManagedWrapperAndConstruct(klass, nullptr, object, exception);
}

MonoObject* CreateManagedWrapperAndConstruct(MonoClass* klass, MonoMethod* constructor, Object* object,
                                             MonoObject** exception)
{
    *exception = nullptr;
    MonoObject* created = CreateManagedObject(klass);
    if (created == nullptr)
        return nullptr;
    MonoObject* bound = BindManagedWrapper(created, object);
    RunConstructor(created, constructor, exception);
    return bound;
}

MonoObject* GetOrCreateUncachedManagedWrapper(Object* object)
{
    if (MonoObject* wrapper = GetHandleManagedObject(object->GetManagedHandle()))
        return wrapper;
    return CreateAndBindManagedWrapper(object);
}

MonoObject* GetManagedWrapperForInstanceID(InstanceID id)
{
    if (id == 0)
        return nullptr;
    Object* object = GetInstanceIdMap().Find(id);
    if (object == nullptr)
        object = LoadPersistentObject(id);
    return GetOrCreateManagedWrapper(object);
}

MonoObject* BindManagedWrapper(MonoObject* managed, Object* object)
{
    ObjectMapLock lock;
    if (MonoObject* existing = GetHandleManagedObject(object->GetManagedHandle()))
        return existing;
    // Plain stores: the collector never moves objects.
    SetManagedObjectNativePointer(managed, object);
    object->AttachManagedObject(managed);
    return managed;
}

InstanceID ManagedObjectToInstanceID(MonoObject* managed)
{
    if (managed == nullptr)
        return 0;
    auto* object = static_cast<Object*>(GetManagedObjectNativePointer(managed));
    return object != nullptr ? object->GetInstanceID() : 0;
}

const TypeRecord* GetEngineTypeForManagedClass(MonoClass* klass)
{
    const CachedManagedClasses* cached = GetCachedManagedClasses();
    if (cached == nullptr || cached->object == nullptr)
        return nullptr;
    const bool scriptFamily =
        klass != nullptr &&
        ((cached->monoBehaviour != nullptr && ManagedClassIsSubclassOf(klass, cached->monoBehaviour)) ||
         (cached->scriptableObject != nullptr && ManagedClassIsSubclassOf(klass, cached->scriptableObject)));
    const TypeRecord* monoBehaviour = FindTypeByName("MonoBehaviour", 0);
    for (MonoClass* current = klass; current != nullptr; current = g_Mono.mono_class_get_parent(current))
    {
        if (!ManagedClassIsSubclassOf(current, cached->object))
            return nullptr;
        const char* name = g_Mono.mono_class_get_name(current);
        if (std::strcmp(name, "ScriptableObject") == 0 &&
            std::strcmp(g_Mono.mono_class_get_namespace(current), "VeltoEngine") == 0)
            name = "MonoBehaviour";
        const TypeRecord* type = FindTypeByName(name, 0);
        if (type == nullptr)
            continue;
        const bool isScriptType = monoBehaviour != nullptr && type->IsDerivedFrom(*monoBehaviour);
        if (isScriptType == scriptFamily)
            return type;
    }
    return nullptr;
}

MonoArray* CreateManagedArrayOfObjects(MonoObject* const* values, uint32_t count, MonoClass* elementClass)
{
    MonoArray* array = CreateManagedArray(elementClass, sizeof(MonoObject*), count);
    for (uint32_t i = 0; array != nullptr && i < count; ++i)
        ManagedArraySetElement(array, int32_t(i), values[i]);
    return array;
}
