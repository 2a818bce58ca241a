#pragma once

// The three ways scripts make objects of ScriptableObject classes: from a type, from a class name, and
// by writing `new` on the class (the managed constructor then asks for its native side). Each ends with
// one native script object without game object, bound to exactly one managed instance, reset and
// awoken. Main thread only.

#include "Runtime/Core/Text/EngineString.h"
#include "Runtime/Mono/MonoTypes.h"

// The new object's instance; null for a type without class and, with a logged error, for a class
// that does not derive from ScriptableObject. With awake the object is reset and awoken.
MonoObject* CreateScriptableObjectFromType(MonoReflectionType* type, bool awake);
// The instance of the script whose full class name is the name; null with an error when no script has
// it, when its class does not derive from ScriptableObject or when it has no class.
MonoObject* CreateScriptableObjectByName(const EngineString& name);
// From the ScriptableObject constructor: nothing when the instance is bound already (the two above bind
// before the constructor runs); otherwise a warning that the script used `new`, and a native object
// that adopts the instance.
void CreateScriptableObjectForManagedInstance(MonoObject* instance);
