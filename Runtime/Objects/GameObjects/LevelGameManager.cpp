#include "Runtime/Objects/GameObjects/LevelGameManager.h"

#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/Registration/CoreClassTable.h"

TypeRecord LevelGameManager::s_Type;

VELTO_DEFINE_SERIALIZE_ENTRY_POINTS(LevelGameManager)

void LevelGameManager::RegisterClass()
{
    TypeRegistration registration = MakeCoreClassRegistration(*FindCoreClassRow("LevelGameManager"));
    registration.fields.size = int32_t(sizeof(LevelGameManager));
    ClassRegistry::RegisterType(registration);
}
