#include "Runtime/Objects/GameObjects/GameManager.h"

#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObjects/ManagerTable.h"
#include "Runtime/Objects/Registration/CoreClassTable.h"

TypeRecord GameManager::s_Type;

void GameManager::RemoveFromManagerTable()
{
    ManagerTable& table = GetManagerContext();
    for (Object*& manager : table.managers)
    {
        if (manager == this)
            manager = nullptr;
    }
}

void GameManager::RegisterClass()
{
    TypeRegistration registration = MakeCoreClassRegistration(*FindCoreClassRow("GameManager"));
    registration.fields.size = int32_t(sizeof(GameManager));
    ClassRegistry::RegisterType(registration);
}
