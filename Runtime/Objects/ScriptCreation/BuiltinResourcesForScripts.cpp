#include "Runtime/Objects/ScriptCreation/BuiltinResourcesForScripts.h"

#include "Runtime/Loading/BuiltinResources.h"
#include "Runtime/Mono/ManagedClassAccess.h"
#include "Runtime/Mono/ManagedExceptions.h"
#include "Runtime/Mono/ManagedWrappers.h"
#include "Runtime/Mono/MonoAccess.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/RequestedManagedClass.h"

namespace
{
// The class table answers at once for the engine's own managed classes; the walk by name up the class's
// bases serves the game's subclasses of them.
const TypeRecord* EngineTypeOfManagedClass(MonoClass* klass)
{
    if (MonoManager* manager = GetMonoManager())
    {
        const TypeRecord* type = manager->FindEngineTypeForClass(klass);
        if (type != nullptr && type->IsDerivedFrom(Object::s_Type))
            return type;
    }
    return GetEngineTypeForManagedClass(klass);
}
} // namespace

MonoObject* GetBuiltinResourceForScript(MonoReflectionType* typeObject, const EngineString& path)
{
    if (path.empty())
        RaiseArgumentException("Invalid path");
    MonoClass* requested = GetRequestedManagedClass(typeObject);
    // A class outside the engine's hierarchy has no engine class to look the resource up by.
    const TypeRecord* type = requested != nullptr ? EngineTypeOfManagedClass(requested) : nullptr;
    BuiltinResources* resources = GetBuiltinResources();
    if (type == nullptr || resources == nullptr)
        return nullptr;
    MonoObject* wrapper = GetOrCreateManagedWrapper(resources->GetResource(*type, path));
    if (wrapper == nullptr || !IsObjectOfRequestedClass(wrapper, requested, ManagedClassFit::kIgnoringInterfaces))
        return nullptr;
    return wrapper;
}
