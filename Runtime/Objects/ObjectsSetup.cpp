#include "Runtime/Objects/ObjectsSetup.h"

#include "Runtime/Core/Registries/RuntimeInitializeAndCleanup.h"
#include "Runtime/Objects/AssetReference.h"
#include "Runtime/Objects/EditorExtension.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/Registration/CoreClassTable.h"

void SetupObjectsLibrary()
{
    InstallCoreClassRegistration("EditorExtension", &EditorExtension::s_Type, &EditorExtension::RegisterClass);
    InstallCoreClassRegistration("NamedObject", &NamedObject::s_Type, &NamedObject::RegisterClass);
}

// Start-up links this file through SetupObjectsLibrary, so the registration below is kept.
namespace
{
void CreateAssetReferenceStoragePair(void*)
{
    CreateAssetReferenceStorage();
}
void DestroyAssetReferenceStoragePair(void*)
{
    DestroyAssetReferenceStorage();
}

RegisterRuntimeInitializeAndCleanup s_AssetReferenceStoragePair(CreateAssetReferenceStoragePair,
                                                                DestroyAssetReferenceStoragePair, 0);
} // namespace
