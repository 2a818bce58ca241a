#include "Runtime/Objects/GameObjects/GameObjectsSetup.h"

#include "Runtime/Objects/GameObjects/Component.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/Registration/CoreClassTable.h"

void SetupGameObjectsLibrary()
{
    InstallCoreClassRegistration("GameObject", &GameObject::s_Type, &GameObject::RegisterClass);
    InstallCoreClassRegistration("Component", &Component::s_Type, &Component::RegisterClass);
}
