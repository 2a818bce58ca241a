#pragma once

// Every live object of a managed type, for scripts: the engine type the class stands for, its live
// objects by ascending instance id, filtered by mode, each with its managed wrapper, those whose wrapper
// is of the class kept. Main thread only.

#include "Runtime/Mono/MonoTypes.h"

#include <cstdint>

enum FindObjectsMode : int32_t
{
    kFindObjectsAll = 0,
    // Not persistent; game objects active in the hierarchy; components on such a game object, and
    // script objects of ScriptableObject classes.
    kFindObjectsInScene = 1,
    // Also the objects with hide flag 4, which the other modes leave out.
    kFindObjectsAllIncludingHidden = 2,
};

// An array of the class (empty when nothing takes part); null, with a logged error, for a null type
// and for a class that is not one of the engine's objects.
MonoArray* FindAllObjectsOfType(MonoReflectionType* type, int32_t mode);
