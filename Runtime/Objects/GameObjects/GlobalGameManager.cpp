#include "Runtime/Objects/GameObjects/GlobalGameManager.h"

#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/Registration/CoreClassTable.h"

TypeRecord GlobalGameManager::s_Type;

VELTO_DEFINE_SERIALIZE_ENTRY_POINTS(GlobalGameManager)

void GlobalGameManager::RegisterClass()
{
    TypeRegistration registration = MakeCoreClassRegistration(*FindCoreClassRow("GlobalGameManager"));
    registration.fields.size = int32_t(sizeof(GlobalGameManager));
    ClassRegistry::RegisterType(registration);
}
