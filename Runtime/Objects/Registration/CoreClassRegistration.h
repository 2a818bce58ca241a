#pragma once

// The one way a library registers a core class it implements: the row's registration with the class's
// size and, for a class the loader makes from data, its default factory. Hooks are added by the caller.

#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/Registration/CoreClassTable.h"

#include <type_traits>

enum class CoreClassFactory
{
    None,    // abstract bases and classes nothing makes from data
    Default, // DefaultObjectFactory<T>: exactly the registered size
};

template <class T>
TypeRegistration MakeCoreClassRegistrationOf(const char* name, CoreClassFactory factory)
{
    TypeRegistration registration = MakeCoreClassRegistration(*FindCoreClassRow(name));
    // An abstract class cannot have the default factory, nor instantiate it.
    if constexpr (!std::is_abstract_v<T>)
    {
        if (factory == CoreClassFactory::Default)
            registration.fields.factory = DefaultObjectFactory<T>;
    }
    registration.fields.size = int32_t(sizeof(T));
    return registration;
}

template <class T>
void RegisterCoreClassOf(const char* name, CoreClassFactory factory)
{
    ClassRegistry::RegisterType(MakeCoreClassRegistrationOf<T>(name, factory));
}
