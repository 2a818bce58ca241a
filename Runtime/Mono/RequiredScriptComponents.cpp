#include "Runtime/Mono/RequiredScriptComponents.h"

#include "Runtime/Core/Text/StringUtility.h"
#include "Runtime/Mono/ManagedClassAccess.h"
#include "Runtime/Mono/ManagedMethodLookups.h"
#include "Runtime/Mono/ManagedWrappers.h"
#include "Runtime/Mono/MonoAccess.h"
#include "Runtime/Mono/MonoFunctionTable.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoScriptBridge.h"
#include "Runtime/Mono/ScriptLists.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObjects/Component.h"
#include "Runtime/Objects/GameObjects/GameObject.h"

namespace
{
bool IsOrDerivesFrom(MonoClass* klass, MonoClass* required)
{
    return klass != nullptr && (klass == required || ManagedClassIsSubclassOf(klass, required));
}

bool MetByPending(const dynamic_array<ComponentToAdd>& pending, MonoClass* required)
{
    for (const ComponentToAdd& entry : pending)
    {
        MonoClass* klass = entry.scriptClass != nullptr ? static_cast<MonoClass*>(entry.scriptClass)
                                                        : GetManagedClassForEngineType(*entry.type);
        if (IsOrDerivesFrom(klass, required))
            return true;
    }
    return false;
}

bool MetByGameObject(const GameObject& gameObject, MonoClass* required)
{
    for (const ComponentPair& pair : gameObject.GetComponentList())
    {
        if (pair.component != nullptr && ComponentIsOfManagedClass(*pair.component, required))
            return true;
    }
    return false;
}

// Classes of the engine's namespace (any letter case) or below it stand for engine classes.
bool InEngineNamespace(MonoClass* klass)
{
    const char* nameSpace = g_MonoFunctions.mono_class_get_namespace(klass);
    return CompareCaseInsensitive(nameSpace, "VeltoEngine") == 0 || StartsWith(nameSpace, "VeltoEngine.");
}
} // namespace

bool CollectRequiredScriptComponents(GameObject& gameObject, MonoClass* scriptClass,
                                     dynamic_array<ComponentToAdd>& addList, dynamic_array<ComponentToAdd>& pending,
                                     EngineString* error)
{
    ManagedAttributeManager* attributes = GetManagedAttributeManager();
    if (attributes == nullptr || scriptClass == nullptr)
        return true;
    MonoArray* required = attributes->GetRequiredComponentTypes(scriptClass);
    // The length is read again for every element, as the array is the runtime's.
    for (uint32_t i = 0; i < ManagedArrayLength(required); ++i)
    {
        auto* typeObject = reinterpret_cast<MonoReflectionType*>(ManagedArrayGetElement(required, int32_t(i)));
        MonoClass* klass = typeObject != nullptr ? ManagedClassFromReflectionType(typeObject) : nullptr;
        if (klass == nullptr || MetByPending(pending, klass) || MetByGameObject(gameObject, klass))
            continue;

        const TypeRecord* type = nullptr;
        MonoClass* requiredScript = nullptr;
        if (InEngineNamespace(klass))
        {
            type = FindTypeByName(g_MonoFunctions.mono_class_get_name(klass), 0);
            if (type != nullptr && !type->IsDerivedFrom(Component::s_Type))
                type = nullptr;
        }
        if (type == nullptr)
        {
            MonoManager* manager = GetMonoManager();
            if (manager == nullptr || FindMonoScriptForClass(manager->GetScripts(), klass) == nullptr)
                continue;
            type = &GetMonoBehaviourTypeRecord();
            requiredScript = klass;
        }
        if (!CheckRequiredClassAddable(gameObject, *type, error) ||
            !CollectComponentsToAdd(gameObject, type, requiredScript, addList, pending, error))
            return false;
    }
    return true;
}

bool MonoScriptBridge::CollectRequiredScriptComponents(GameObject& gameObject, void* managedClass,
                                                       dynamic_array<ComponentToAdd>& addList,
                                                       dynamic_array<ComponentToAdd>& pending, EngineString* error)
{
    return ::CollectRequiredScriptComponents(gameObject, static_cast<MonoClass*>(managedClass), addList, pending,
                                             error);
}
