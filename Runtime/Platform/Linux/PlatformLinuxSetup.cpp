#include "Runtime/Platform/Linux/PlatformLinuxSetup.h"

#include "Runtime/Objects/Registration/CoreClassTable.h"
#include "Runtime/Platform/Linux/Input/InputManager.h"
#include "Runtime/Platform/Linux/TimeManager.h"
#include "Runtime/Platform/Linux/TimeManagerGameTime.h"

void SetupPlatformLinuxLibrary()
{
    InstallCoreClassRegistration("TimeManager", &TimeManager::s_Type, &TimeManager::RegisterClass);
    InstallCoreClassRegistration("InputManager", &InputManager::s_Type, &InputManager::RegisterClass);
    InstallTimeManagerGameTimeSource();
}
