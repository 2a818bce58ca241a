#include "Runtime/Shaders/ShaderModule.h"

#include "Runtime/Core/Registries/RuntimeInitializeAndCleanup.h"
#include "Runtime/Shaders/Keywords/ShaderKeywords.h"
#include "Runtime/Shaders/Properties/ShaderPropertyLookup.h"
#include "Runtime/Shaders/Tags/ShaderTags.h"

namespace
{
constexpr int32_t kShaderModuleOrder = -1;

void InitializeHook(void*)
{
    ShaderModuleInitialize();
}

void CleanupHook(void*)
{
    ShaderModuleCleanup();
}

RegisterRuntimeInitializeAndCleanup s_ShaderModuleHooks(&InitializeHook, &CleanupHook, kShaderModuleOrder);
} // namespace

void ShaderModuleInitialize()
{
    InitializeShaderKeywords();
    InitializeShaderTags();
    InstallShaderPropertyTableServices();
}

void ShaderModuleCleanup()
{
    RemoveShaderPropertyTableServices();
    CleanupShaderKeywords();
    CleanupShaderTags();
}

void SetupShadersLibrary()
{
    // Nothing to install yet beyond the start-up hooks this file carries.
}
