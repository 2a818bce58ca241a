#include "Runtime/Objects/GameObjects/GameObjectsSetup.h"

#include "Runtime/Core/Registries/RuntimeInitializeAndCleanup.h"
#include "Runtime/Objects/GameObjects/Behaviour.h"
#include "Runtime/Objects/GameObjects/Component.h"
#include "Runtime/Objects/GameObjects/ComponentRequirements.h"
#include "Runtime/Objects/GameObjects/DelayedCallManager.h"
#include "Runtime/Objects/GameObjects/GameManager.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/GameObjects/GlobalGameManager.h"
#include "Runtime/Objects/GameObjects/LevelGameManager.h"
#include "Runtime/Objects/GameObjects/RuntimeInitializeOnLoadManager.h"
#include "Runtime/Objects/GameObjects/TagManager.h"
#include "Runtime/Objects/Registration/CoreClassTable.h"

void SetupGameObjectsLibrary()
{
    InstallCoreClassRegistration("GameObject", &GameObject::s_Type, &GameObject::RegisterClass);
    InstallCoreClassRegistration("Component", &Component::s_Type, &Component::RegisterClass);
    InstallCoreClassRegistration("Behaviour", &Behaviour::s_Type, &Behaviour::RegisterClass);
    InstallCoreClassRegistration("GameManager", &GameManager::s_Type, &GameManager::RegisterClass);
    InstallCoreClassRegistration("GlobalGameManager", &GlobalGameManager::s_Type, &GlobalGameManager::RegisterClass);
    InstallCoreClassRegistration("LevelGameManager", &LevelGameManager::s_Type, &LevelGameManager::RegisterClass);
    InstallCoreClassRegistration("TagManager", &TagManager::s_Type, &TagManager::RegisterClass);
    InstallCoreClassRegistration("DelayedCallManager", &DelayedCallManager::s_Type, &DelayedCallManager::RegisterClass);
    InstallCoreClassRegistration("RuntimeInitializeOnLoadManager", &RuntimeInitializeOnLoadManager::s_Type,
                                 &RuntimeInitializeOnLoadManager::RegisterClass);
}

// Static initialisers of this library sit here because start-up always links this file; a file that
// nothing references would be dropped from the static library together with its initialisers.
namespace
{
// The built-in requirement pairs are complete before main runs.
struct BuiltinComponentRequirementFiller
{
    BuiltinComponentRequirementFiller() { InitBuiltinComponentRequirements(); }
} s_BuiltinComponentRequirementFiller;

void CreateComponentRequirementStoragePair(void*)
{
    CreateComponentRequirementStorage();
}
void DestroyComponentRequirementStoragePair(void*)
{
    DestroyComponentRequirementStorage();
}
RegisterRuntimeInitializeAndCleanup s_ComponentRequirementStoragePair(CreateComponentRequirementStoragePair,
                                                                      DestroyComponentRequirementStoragePair, 0);
} // namespace
