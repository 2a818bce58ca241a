#include "Runtime/Objects/GameObjects/GameManager.h"

#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObjects/ManagerTable.h"
#include "Runtime/Objects/Registration/CoreClassRegistration.h"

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
    RegisterCoreClassOf<GameManager>("GameManager", CoreClassFactory::None);
}
