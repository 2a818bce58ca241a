#include "Runtime/Rendering/RenderingSetup.h"

#include "Runtime/Objects/Registration/CoreClassTable.h"
#include "Runtime/Rendering/Settings/QualitySettings.h"

void SetupRenderingLibrary()
{
    InstallCoreClassRegistration("QualitySettings", &QualitySettings::s_Type, &QualitySettings::RegisterClass);
}
