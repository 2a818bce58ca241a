#pragma once

// Where the player keeps what: the executable's and the game's folders, per-user folders named after
// the company and product, temporary names and the current-directory relative form of paths. The
// data, configuration and cache folders come from the installed folder sources.

#include "Runtime/Core/Text/EngineString.h"

// 0: shifted replacement; 1: letter-digit replacement; 2: unsafe characters in the company name
// only; 3: unsafe characters in both. Only variant 3 names are ever created.
using FolderNameVariant = int;

// Company and product name of the loaded player settings; false while there are none.
using CompanyProductNamesFunction = bool (*)(EngineString& company, EngineString& product);
void SetCompanyProductNamesProvider(CompanyProductNamesFunction provider);

// The virtual file system's current directory and application path.
EngineString GetCurrentDirectory();
void SetCurrentDirectory(const EngineString& path);
void ClearCurrentDirectory();
void SetApplicationPath(const EngineString& path);
EngineString GetApplicationPath();
EngineString GetApplicationFolder();
// The application folder joined with "Data", then "Managed"; not the player data folder.
EngineString GetApplicationDataFolder();
EngineString GetApplicationManagedFolder();

// The player data folder and its "StreamingAssets" folder.
EngineString GetDataPath();
EngineString GetStreamingAssetsPath();

void ReplaceUnsafeFileNameChars(EngineString& name);
void ReplaceNonAlnumChars(EngineString& name);
void ReplaceNonAlnumCharsShifted(EngineString& name);

EngineString GetCompanyProductFolder(FolderNameVariant variant);
EngineString GetCompanyProductName(FolderNameVariant variant);
// True with the path set to the first existing variant 1, 2 or 3 folder under the base; false with
// the path unchanged.
bool FindExistingVariantFolder(const EngineString& base, EngineString& path);
EngineString GetApplicationCacheName();
// Created when missing; empty without settings, base folder or on failure.
EngineString GetPersistentDataPath();
EngineString GetTemporaryCachePath();

EngineString GetHomeConfigFolder();
EngineString GetHomeCachesFolder();

EngineString CreateTemporaryCacheDirectory(const EngineString& base, int attempts);
EngineString MakeUniquePath(const EngineString& base);
EngineString MakeUniquePathInFolder(const EngineString& folder);
EngineString MakeTemporaryFilePath();
bool IsDirectoryWritable(const EngineString& folder);
EngineString PathRelativeToCurrentDirectory(const EngineString& path);
