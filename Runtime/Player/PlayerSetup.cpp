#include "Runtime/Player/PlayerSetup.h"

#include "Runtime/Core/Registries/PlayerSettingsAccess.h"
#include "Runtime/Files/PlayerFolderSources.h"
#include "Runtime/Files/StandardFolders.h"
#include "Runtime/Math/Color/ColorUtility.h"
#include "Runtime/Objects/Registration/CoreClassTable.h"
#include "Runtime/Platform/Linux/UserFolders.h"
#include "Runtime/Player/BuildSettings.h"
#include "Runtime/Player/DataFolder.h"
#include "Runtime/Player/HostBridge/NScreenBridge.h"
#include "Runtime/Player/PlayerBindingAnswers.h"
#include "Runtime/Player/PlayerSettings.h"

namespace
{
bool ReadCompanyAndProductNames(EngineString& company, EngineString& product)
{
    PlayerSettings* settings = GetPlayerSettingsOrNull();
    if (settings == nullptr)
        return false;
    company = settings->companyName;
    product = settings->productName;
    return true;
}

bool ReadActiveColorSpace(int32_t& colorSpace)
{
    PlayerSettings* settings = GetPlayerSettingsOrNull();
    if (settings == nullptr)
        return false;
    colorSpace = settings->GetColorSpace();
    return true;
}
} // namespace

void SetupPlayerLibrary()
{
    InstallCoreClassRegistration("BuildSettings", &BuildSettings::s_Type, &BuildSettings::RegisterClass);
    InstallCoreClassRegistration("PlayerSettings", &PlayerSettings::s_Type, &PlayerSettings::RegisterClass);
    SetDataFolderSource(&FindPlayerDataFolder);
    // Before anything asks for a per-user folder; keeps the data folder source.
    InstallUserFolderServices();
    SetPlayerSettingsGetter(&GetPlayerSettingsOrNull);
    SetCompanyProductNamesProvider(&ReadCompanyAndProductNames);
    SetActiveColorSpaceReader(&ReadActiveColorSpace);
    InstallNScreenModule();
    InstallPlayerBindingAnswers();
}
