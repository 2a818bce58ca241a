#pragma once

// Component lookup for scripts: by a managed type object (an engine component type, a script class or
// an interface), on a game object, its descendants or its ancestors, the first match or all of them,
// as a new managed array or written into a managed list. Only matches get managed wrappers. Also the
// plain single lookup on the game object itself and the lookup by type name. Main thread only.

#include "Runtime/Core/Text/EngineString.h"
#include "Runtime/Mono/MonoTypes.h"

#include <cstdint>

class GameObject;

enum ComponentSearchDirection : int32_t
{
    kComponentSearchDescendants = 0,
    kComponentSearchAncestors = 1,
};

// What a binding fills for FindComponents.
struct ComponentQuery
{
    GameObject* gameObject = nullptr;
    // The reflection type object searched for.
    MonoReflectionType* searchType = nullptr;
    // A managed List`1 to fill, or null.
    MonoObject* resultList = nullptr;
    // Beyond the game object itself, in the direction.
    bool recursive = false;
    bool firstOnly = false;
    // Descendants: children whose own flag is off are searched too; ancestors: levels that are not
    // active in the hierarchy are searched too. The start object is always searched going down.
    bool includeInactive = false;
    // Another value than the two finds nothing.
    int32_t direction = kComponentSearchDescendants;
    // The element class of a created array: the searched class, else the managed Component.
    bool typedResult = false;
};

// A null search type raises ArgumentException "Type cannot be null.". First only: the match's wrapper
// or null. All matches: a new array of exactly the matches, or with a result list null after the list
// holds exactly the matches (a backing array that is too short is replaced by one of the count, spare
// slots are cleared, the version goes up by one). A script behaviour without instance is a null element.
MonoObject* FindComponents(const ComponentQuery& query);
// The wrapper of the first component of the game object itself matching the type, or null; a null type
// raises ArgumentException "Type cannot be null.". No activity test.
MonoObject* GetComponentFastPath(GameObject& gameObject, MonoReflectionType* type);
// An engine component type's name gives that type's first component (scripts are not searched then);
// otherwise the name of a script class ("Namespace.Class" or "Class") gives the first script behaviour
// whose instance is of that class or derives from it. The managed object, or null.
MonoObject* FindComponentByClassName(GameObject& gameObject, const EngineString& name);
