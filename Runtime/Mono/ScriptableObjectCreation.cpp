#include "Runtime/Mono/ScriptableObjectCreation.h"

#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Core/Text/FormatString.h"
#include "Runtime/Mono/CachedManagedClasses.h"
#include "Runtime/Mono/ManagedClassAccess.h"
#include "Runtime/Mono/MonoAccess.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptLists.h"

#include <cstring>

namespace
{
void LogCreationError(const char* format, const char* name)
{
    EngineString text = FormatString(format, name);
    LogMessage(text.c_str(), 0, "", 0, kLogModeError, 0);
}

constexpr const char* kNotScriptableObject =
    "Instance of %s couldn't be created. The the script class needs to derive from ScriptableObject.";

// A script object without game object, registered under a new run-time id.
MonoBehaviour* CreateNativeScriptObject()
{
    return static_cast<MonoBehaviour*>(Object::Produce(&MonoBehaviour::s_Type, 0, kLabelBaseObject, kCreateDefault));
}

EngineString FullClassName(MonoClass* klass)
{
    const char* nameSpace = mono_class_get_namespace(klass);
    if (nameSpace == nullptr || nameSpace[0] == '\0')
        return EngineString(mono_class_get_name(klass));
    return FormatString("%s.%s", nameSpace, mono_class_get_name(klass));
}
} // namespace

MonoObject* CreateScriptableObjectFromType(MonoReflectionType* type, bool awake)
{
    MonoClass* klass = ManagedClassFromReflectionType(type);
    if (klass == nullptr)
        return nullptr;
    // Any other class would make a behaviour without game object, or write the native pointer into an
    // object that has no field for it.
    const CachedManagedClasses* cached = GetCachedManagedClasses();
    if (cached == nullptr || cached->scriptableObject == nullptr ||
        !ManagedClassIsSubclassOfIgnoringInterfaces(klass, cached->scriptableObject))
    {
        LogCreationError(kNotScriptableObject, FullClassName(klass).c_str());
        return nullptr;
    }
    MonoBehaviour* object = CreateNativeScriptObject();
    if (object == nullptr)
        return nullptr;
    object->SetScriptFromClass(klass);
    if (awake)
        object->ResetAndAwake(true);
    return object->GetInstance();
}

MonoObject* CreateScriptableObjectByName(const EngineString& name)
{
    MonoManager* manager = GetMonoManager();
    MonoScript* script = manager != nullptr ? FindMonoScriptByFullName(manager->GetScripts(), name) : nullptr;
    if (script == nullptr)
    {
        LogCreationError("Instance of %s couldn't be created because there is no script with that name.", name.c_str());
        return nullptr;
    }
    if (script->GetScriptType() != kScriptTypeScriptableObject)
    {
        LogCreationError(kNotScriptableObject, name.c_str());
        return nullptr;
    }
    if (script->GetManagedClass() == nullptr)
    {
        LogCreationError("Instance of %s couldn't be created. All script needs to successfully compile first!",
                         name.c_str());
        return nullptr;
    }
    MonoBehaviour* object = CreateNativeScriptObject();
    if (object == nullptr)
        return nullptr;
    object->SetScript(script->GetInstanceID());
    object->ResetAndAwake(true);
    return object->GetInstance();
}

void CreateScriptableObjectForManagedInstance(MonoObject* instance)
{
    if (instance == nullptr || GetManagedObjectNativePointer(instance) != nullptr)
        return;
    MonoClass* klass = mono_object_get_class(instance);
    const char* nameSpace = mono_class_get_namespace(klass);
    const bool hasNameSpace = nameSpace != nullptr && nameSpace[0] != '\0';
    const char* className = mono_class_get_name(klass);
    EngineString text =
        FormatString("%s%s%s must be instantiated using the ScriptableObject.CreateInstance method instead of new %s.",
                     hasNameSpace ? nameSpace : "", hasNameSpace ? "." : "", className, className);
    LogMessage(text.c_str(), 0, "", 0, kLogModeWarning, 0);
    MonoBehaviour* object = CreateNativeScriptObject();
    if (object == nullptr)
        return;
    object->SetScriptFromClass(klass, instance);
    object->ResetAndAwake(true);
}
