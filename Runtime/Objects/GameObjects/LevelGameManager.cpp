#include "Runtime/Objects/GameObjects/LevelGameManager.h"

#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/Registration/CoreClassRegistration.h"

TypeRecord LevelGameManager::s_Type;

VELTO_DEFINE_SERIALIZE_ENTRY_POINTS(LevelGameManager)

void LevelGameManager::RegisterClass()
{
    RegisterCoreClassOf<LevelGameManager>("LevelGameManager", CoreClassFactory::None);
}
