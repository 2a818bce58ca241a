#include "Runtime/Player/StaticRegistration.h"

#include "Runtime/Core/Registries/ModuleRegistrationCallbacks.h"
#include "Runtime/Graphics/Mesh/MeshSetup.h"
#include "Runtime/Graphics/Texture/TexturesSetup.h"
#include "Runtime/Loading/LoadingSetup.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Objects/GameObjects/GameObjectsSetup.h"
#include "Runtime/Objects/ObjectsSetup.h"
#include "Runtime/Objects/Registration/CoreClassTable.h"
#include "Runtime/Platform/Linux/PlatformLinuxSetup.h"
#include "Runtime/Platform/Linux/System/SystemServicesSetup.h"
#include "Runtime/Platform/Linux/System/WebCam/WebCamTexture.h"
#include "Runtime/Player/HostBridge/NScreenBridge.h"
#include "Runtime/Player/PlayerLibraryWiring.h"
#include "Runtime/Player/PlayerSetup.h"
#include "Runtime/Rendering/RenderingSetup.h"
#include "Runtime/Serialization/ScriptFields/TransferScriptFields.h"
#include "Runtime/Serialization/SerializationSetup.h"
#include "Runtime/Shaders/ShaderModule.h"
#include "Runtime/Transform/TransformSetup.h"
#include "Runtime/Video/BaseVideoTexture.h"
#include "artifacts/generated/common/runtime/CoreBindingsSetup.h"

namespace
{
void RegisterModuleClassesAndStaticModules()
{
    RegisterNScreenModule();
    RegisterWebCamTextureClasses();
    InstallVideoTextureUpdate();
    EnsureStaticModulesRegistered(GetModuleRegistrationCallbacks());
}
} // namespace

void SetupPlayerLibraries()
{
    SetupObjectsLibrary();
    SetupSerializationLibrary();
    SetupGameObjectsLibrary();
    SetupLoadingLibrary();
    SetupTransformLibrary();
    SetupShadersLibrary();
    SetupMeshLibrary();
    SetupTexturesLibrary();
    SetupRenderingLibrary();
    SetupMonoLibrary();
    SetupPlatformLinuxLibrary();
    SetupPlatformLinuxSystemLibrary();
    SetupScriptFieldsLibrary();
    SetupCoreBindingsLibrary();
    SetupPlayerLibrary();
    InstallPlayerLibraryWiring();
    SetModuleClassRegistration(&RegisterModuleClassesAndStaticModules);
}
