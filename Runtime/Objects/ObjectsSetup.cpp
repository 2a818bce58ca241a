#include "Runtime/Objects/ObjectsSetup.h"

#include "Runtime/Core/Registries/RuntimeInitializeAndCleanup.h"
#include "Runtime/Objects/AssetReference.h"
#include "Runtime/Objects/EditorExtension.h"
#include "Runtime/Objects/Messages/BuiltinMessages.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/Registration/CoreClassTable.h"

void SetupObjectsLibrary()
{
    InstallCoreClassRegistration("EditorExtension", &EditorExtension::s_Type, &EditorExtension::RegisterClass);
    InstallCoreClassRegistration("NamedObject", &NamedObject::s_Type, &NamedObject::RegisterClass);
    // The reference keeps the built-in messages' file, and with it their registrations, in the link.
    static const MessageDescriptor* const* const s_BuiltinMessages = GetBuiltinMessageDescriptors();
    (void)s_BuiltinMessages;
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
