#include "Runtime/Objects/ScriptCreation/BuiltinResourcesForScripts.h"

#include "Runtime/Loading/BuiltinResources.h"
#include "Runtime/Mono/ManagedClassAccess.h"
#include "Runtime/Mono/ManagedExceptions.h"
#include "Runtime/Mono/ManagedWrappers.h"
#include "Runtime/Mono/MonoAccess.h"

MonoObject* GetBuiltinResourceForScript(MonoReflectionType* typeObject, const EngineString& path)
{
    if (path.empty())
        RaiseArgumentException("Invalid path");
    MonoClass* requested = ManagedClassFromReflectionType(typeObject);
    // A class outside the engine's hierarchy has no engine class to look the resource up by.
    const TypeRecord* type = requested != nullptr ? GetEngineTypeForManagedClass(requested) : nullptr;
    BuiltinResources* resources = GetBuiltinResources();
    if (type == nullptr || resources == nullptr)
        return nullptr;
    MonoObject* wrapper = GetOrCreateManagedWrapper(resources->GetResource(*type, path));
    if (wrapper == nullptr || !ManagedClassIsSubclassOfIgnoringInterfaces(mono_object_get_class(wrapper), requested))
        return nullptr;
    return wrapper;
}
