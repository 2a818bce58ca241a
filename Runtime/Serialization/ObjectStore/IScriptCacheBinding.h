#pragma once

// What the object store asks of the scripting layer when it produces a script behaviour from a file:
// the managed class of a script asset, and binding the behaviour to its script. The scripting layer
// installs it in InterfaceSlot<IScriptCacheBinding> at start-up; without it behaviours are produced unbound.

#include "Runtime/Core/Registries/InterfaceSlot.h"
#include "Runtime/Objects/InstanceID.h"
#include "Runtime/Objects/TypeRecord.h"

#include <cstdint>

class Object;

class IScriptCacheBinding
{
public:
    virtual ~IScriptCacheBinding() = default;
    // The managed class of a script asset, or null.
    virtual void* GetManagedClass(Object& script) = 0;
    // Stores scriptID as the behaviour's script and binds it to the class (both null when the script
    // is not known yet).
    virtual void SetScriptCache(Object& behaviour, InstanceID scriptID, void* managedClass, Object* script) = 0;
};

// The marker of classes other than behaviours that hold a script reference: a type attribute whose
// data is the class's ScriptHolderOperations.
struct ScriptHolderAttribute
{
    static TypeRecord s_Type;
};

struct ScriptHolderOperations
{
    // scriptID is 0 when the script is neither in memory nor being loaded.
    void (*setScript)(Object& holder, InstanceID scriptID);
};
