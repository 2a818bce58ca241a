#include "Runtime/Objects/GameObjects/GameObjectsSetup.h"

#include "Runtime/Objects/Registration/CoreClassTable.h"

void SetupGameObjectsLibrary()
{
}
