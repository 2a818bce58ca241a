#pragma once

// The engine side of Resources.GetBuiltinResource: one of the engine's built-in resources by managed class
// and path, handed back as its managed wrapper when that fits the requested class. Main thread.

#include "Runtime/Core/Text/EngineString.h"
#include "Runtime/Mono/MonoTypes.h"

// An empty path raises ArgumentException "Invalid path" into the calling script (the call does not
// return). Null for a class with no engine class, an unknown or unloadable resource (the built-in
// resources report their own errors), and a resource whose managed class is not the requested class or
// one derived from it.
MonoObject* GetBuiltinResourceForScript(MonoReflectionType* typeObject, const EngineString& path);
