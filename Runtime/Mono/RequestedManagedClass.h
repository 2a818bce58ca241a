#pragma once

// What a script asks for by System.Type, remembered per thread: the type object's class, and whether
// the class behind the last object tested against it fits. Asking the runtime for either costs more
// than the rest of most such requests (a resource load, a built-in resource), and requests repeat the
// same type. Type objects, classes and vtables belong to the domain, so the memo lasts for one domain
// generation.

#include "Runtime/Mono/MonoTypes.h"

enum class ManagedClassFit
{
    kIncludingInterfaces,
    kIgnoringInterfaces,
};

// The class of the type object; null for null.
MonoClass* GetRequestedManagedClass(MonoReflectionType* type);
// Whether the object's class is the requested one or derives from it (implements it, with interfaces
// included). The requested class is the one GetRequestedManagedClass gave; any other is asked for
// without the memo.
bool IsObjectOfRequestedClass(MonoObject* object, MonoClass* requested, ManagedClassFit fit);
