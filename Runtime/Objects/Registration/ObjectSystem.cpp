#include "Runtime/Objects/Registration/ObjectSystem.h"

#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/Object.h"

void InitializeObjectSystem()
{
    CreateClassRegistry();
    InitializeObjectMap();
}

void CleanupObjectSystem()
{
    CleanupObjectMap();
    DestroyClassRegistry();
}
