#pragma once

// The built-in asset a script asks for by type and name, shared by the Resources bindings and the
// classes that hand out built-in defaults.

#include "Runtime/Core/Text/EngineString.h"
#include "Runtime/Mono/MonoTypes.h"

// An empty name raises ArgumentException "Invalid path". Otherwise the built-in entry of exactly the
// name and the engine class of the type (a miss is logged by the table); its wrapper when that is of
// the requested class or derives from it (interfaces not counted), else null.
MonoObject* GetBuiltinResourceForManagedType(MonoReflectionType* type, const EngineString& name);
