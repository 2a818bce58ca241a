#pragma once

// The object system every loading benchmark starts from: the class registry, the instance-id map, the
// event pool and the libraries below Loading with their classes queued. Callers add what else they need
// (the transforms, the loading library) and then register the core classes.

#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/EventManager.h"
#include "Runtime/Objects/GameObjects/GameObjectsSetup.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/ObjectsSetup.h"
#include "Runtime/Serialization/SerializationSetup.h"

inline void StartObjectLibrariesForBenchmarks()
{
    CreateClassRegistry();
    InitializeObjectMap();
    CreateEventManager();
    SetupObjectsLibrary();
    SetupSerializationLibrary();
    SetupGameObjectsLibrary();
}
