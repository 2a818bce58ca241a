#include "Runtime/Objects/GameObjects/GlobalGameManager.h"

#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/Registration/CoreClassRegistration.h"

TypeRecord GlobalGameManager::s_Type;

VELTO_DEFINE_SERIALIZE_ENTRY_POINTS(GlobalGameManager)

void GlobalGameManager::RegisterClass()
{
    RegisterCoreClassOf<GlobalGameManager>("GlobalGameManager", CoreClassFactory::None);
}
