#include "Runtime/Mono/ManagedMethodLookups.h"

#include "Runtime/Core/Memory/LabelledAllocation.h"
#include "Runtime/Core/Registries/RuntimeInitializeAndCleanup.h"
#include "Runtime/Mono/CachedManagedClasses.h"
#include "Runtime/Mono/ManagedClassAccess.h"
#include "Runtime/Mono/ManagedDomainCallbacks.h"
#include "Runtime/Mono/ManagedMethodCall.h"
#include "Runtime/Mono/MonoAccess.h"
#include "Runtime/Mono/MonoFunctionTable.h"

#include <new>

#define g_Mono g_MonoFunctions

ManagedMethodRef FindMethodInClassOrParents(MonoClass* klass, const char* name, int32_t flags)
{
    for (MonoClass* current = klass; current != nullptr; current = g_Mono.mono_class_get_parent(current))
    {
        ManagedMethodRef found = FindManagedMethod(current, name, -1, flags);
        if (!found.IsNull() || (flags & kManagedMethodThisClassOnly) != 0)
            return found;
    }
    return {};
}

ManagedMethodRef FindMethodInAssemblyClass(const char* assemblyName, const char* nameSpace, const char* className,
                                           const char* methodName)
{
    MonoClass* klass = FindManagedClassInAssembly(assemblyName, nameSpace, className);
    return klass != nullptr ? FindManagedMethodUnfiltered(klass, methodName, -1) : ManagedMethodRef{};
}

ManagedMethodRef FindManagedMethodInHierarchy(const char* name, MonoClass* klass, MonoClass* stopClass)
{
    for (MonoClass* current = klass; current != nullptr;)
    {
        ManagedMethodRef found = FindManagedMethod(current, name, -1, kManagedMethodThisClassOnly);
        if (!found.IsNull())
            return found;
        current = g_Mono.mono_class_get_parent(current);
        if (current == stopClass)
            break;
    }
    return {};
}

MonoClass* FirstOrdinaryClass(MonoClass* klass, MonoClass* stopClass)
{
    while (klass != nullptr && klass != stopClass &&
           (g_Mono.mono_class_is_generic(klass) || g_Mono.mono_class_is_inflated(klass)))
        klass = g_Mono.mono_class_get_parent(klass);
    return klass;
}

namespace
{
ManagedAttributeManager* g_AttributeManager = nullptr;

// The static query with the class's type object; null for a missing method or after an exception
// (which the call logs).
ManagedMethodCall AttributeQuery(ManagedMethodRef method, MonoClass* scriptClass)
{
    ManagedMethodCall call(method);
    call.AddObject(reinterpret_cast<MonoObject*>(GetManagedTypeObject(scriptClass)));
    return call;
}
} // namespace

MonoClass* ManagedAttributeManager::GetParentClassDisallowingMultipleInclusion(MonoClass* scriptClass)
{
    const CachedManagedClasses* cached = GetCachedManagedClasses();
    if (cached == nullptr || cached->attributeHelperEngine_GetParentTypeDisallowingMultipleInclusion.IsNull())
        return nullptr;
    MonoObject* exception = nullptr;
    MonoObject* type =
        AttributeQuery(cached->attributeHelperEngine_GetParentTypeDisallowingMultipleInclusion, scriptClass)
            .Invoke(&exception);
    return type != nullptr ? ManagedClassFromReflectionType(type) : nullptr;
}

MonoArray* ManagedAttributeManager::GetRequiredComponentTypes(MonoClass* scriptClass)
{
    const CachedManagedClasses* cached = GetCachedManagedClasses();
    if (cached == nullptr || cached->attributeHelperEngine_GetRequiredComponents.IsNull())
        return nullptr;
    MonoObject* exception = nullptr;
    return ManagedObjectAsArray(
        AttributeQuery(cached->attributeHelperEngine_GetRequiredComponents, scriptClass).Invoke(&exception));
}

int32_t ManagedAttributeManager::GetDefaultExecutionOrderForClass(MonoClass* scriptClass)
{
    const CachedManagedClasses* cached = GetCachedManagedClasses();
    if (cached == nullptr || cached->attributeHelperEngine_GetDefaultExecutionOrderFor.IsNull())
        return 0;
    // Without the attribute (or one derived from it) on the class itself the managed answer is 0; asking the
    // metadata spares the first script load the compilation of the managed reflection path.
    if (cached->defaultExecutionOrder != nullptr &&
        !ManagedClassHasAttribute(scriptClass, cached->defaultExecutionOrder))
        return 0;
    MonoObject* exception = nullptr;
    return AttributeQuery(cached->attributeHelperEngine_GetDefaultExecutionOrderFor, scriptClass).InvokeInt(&exception);
}

void CreateManagedAttributeManager()
{
    if (g_AttributeManager != nullptr)
        return;
    void* memory = MallocWithLabel(sizeof(ManagedAttributeManager), 16, kLabelManagedAttributeManager);
    g_AttributeManager = new (memory) ManagedAttributeManager();
}

void DestroyManagedAttributeManager()
{
    if (g_AttributeManager == nullptr)
        return;
    g_AttributeManager->~ManagedAttributeManager();
    FreeWithLabel(g_AttributeManager, kLabelManagedAttributeManager);
    g_AttributeManager = nullptr;
}

ManagedAttributeManager* GetManagedAttributeManager()
{
    return g_AttributeManager;
}

namespace
{
// The engine's start-up makes the service and its shutdown frees it: the default execution order, the
// required components and the one-per-object rule ask it.
void CreateAttributeManagerPair(void*)
{
    CreateManagedAttributeManager();
}
void DestroyAttributeManagerPair(void*)
{
    DestroyManagedAttributeManager();
}
RegisterRuntimeInitializeAndCleanup s_AttributeManagerPair(CreateAttributeManagerPair, DestroyAttributeManagerPair, 0);
} // namespace
