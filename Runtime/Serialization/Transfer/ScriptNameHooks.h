#pragma once

// What reading objects from files needs to know of script objects before the scripting layer exists:
// which script a behaviour uses and the full class name of a script. The scripting layer installs
// both at start-up; without them every behaviour's script is unknown.

#include "Runtime/Core/Text/EngineString.h"

#include <cstdint>

class Object;

struct ScriptNameHooks
{
    // The instance id of the behaviour's script reference (m_Script), 0 when none.
    int32_t (*getBehaviourScript)(Object& behaviour) = nullptr;
    // The script's namespace, a '.' and its class name; the class name alone without a namespace.
    EngineString (*getScriptFullClassName)(Object& script) = nullptr;
};

void SetScriptNameHooks(const ScriptNameHooks& hooks);
const ScriptNameHooks& GetScriptNameHooks();
