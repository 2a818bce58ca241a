#include "Runtime/Rendering/RenderingSetup.h"

#include "Runtime/Core/Registries/RuntimeInitializeAndCleanup.h"
#include "Runtime/Objects/Registration/CoreClassTable.h"
#include "Runtime/Rendering/Lighting/Light.h"
#include "Runtime/Rendering/Lighting/LightManager.h"
#include "Runtime/Rendering/Settings/GraphicsSettings.h"
#include "Runtime/Rendering/Settings/QualitySettings.h"

namespace
{
void CreateLightManagerPair(void*)
{
    CreateLightManager();
}

void DestroyLightManagerPair(void*)
{
    DestroyLightManager();
}

// The render settings' class hooks will own the light manager; until that class exists it lives from
// the runtime's start to its end, after the transform change dispatch it registers with.
RegisterRuntimeInitializeAndCleanup s_LightManagerPair(CreateLightManagerPair, DestroyLightManagerPair, 0);
} // namespace

void SetupRenderingLibrary()
{
    InstallCoreClassRegistration("GraphicsSettings", &GraphicsSettings::s_Type, &GraphicsSettings::RegisterClass);
    InstallCoreClassRegistration("Light", &Light::s_Type, &Light::RegisterClass);
    InstallCoreClassRegistration("QualitySettings", &QualitySettings::s_Type, &QualitySettings::RegisterClass);
}
