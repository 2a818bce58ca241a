#include "Runtime/Player/PlayerSetup.h"

#include "Runtime/Files/PlayerFolderSources.h"
#include "Runtime/Objects/Registration/CoreClassTable.h"
#include "Runtime/Player/BuildSettings.h"
#include "Runtime/Player/DataFolder.h"

void SetupPlayerLibrary()
{
    InstallCoreClassRegistration("BuildSettings", &BuildSettings::s_Type, &BuildSettings::RegisterClass);
    SetDataFolderSource(&FindPlayerDataFolder);
}
