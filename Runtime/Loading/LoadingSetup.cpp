#include "Runtime/Loading/LoadingSetup.h"

#include "Runtime/Loading/AssetBundles/AssetBundle.h"
#include "Runtime/Loading/AssetBundles/AssetBundleManifest.h"
#include "Runtime/Loading/PreloadData.h"
#include "Runtime/Loading/ResourceManager.h"
#include "Runtime/Objects/Registration/CoreClassTable.h"

void SetupLoadingLibrary()
{
    InstallCoreClassRegistration("ResourceManager", &ResourceManager::s_Type, &ResourceManager::RegisterClass);
    InstallCoreClassRegistration("AssetBundle", &AssetBundle::s_Type, &AssetBundle::RegisterClass);
    InstallCoreClassRegistration("PreloadData", &PreloadData::s_Type, &PreloadData::RegisterClass);
    InstallCoreClassRegistration("AssetBundleManifest", &AssetBundleManifest::s_Type,
                                 &AssetBundleManifest::RegisterClass);
}
