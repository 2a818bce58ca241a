#pragma once

// Where the player keeps what: per-user folders named after the company and product, temporary
// names and the current-directory relative form of paths.

#include "Runtime/Core/Text/EngineString.h"

// 0: shifted replacement; 1: letter-digit replacement; 2: unsafe characters in the company name
// only; 3: unsafe characters in both. Only variant 3 names are ever created.
using FolderNameVariant = int;

using UserFolderFunction = EngineString (*)();
// Installed by the platform layer; null leaves the per-user paths empty.
void SetUserFolderProviders(UserFolderFunction config, UserFolderFunction cache);
// Company and product name of the loaded player settings; false while there are none.
using CompanyProductNamesFunction = bool (*)(EngineString& company, EngineString& product);
void SetCompanyProductNamesProvider(CompanyProductNamesFunction provider);

void ReplaceUnsafeFileNameChars(EngineString& name);
void ReplaceNonAlnumChars(EngineString& name);
void ReplaceNonAlnumCharsShifted(EngineString& name);

EngineString GetCompanyProductFolder(FolderNameVariant variant);
EngineString GetCompanyProductName(FolderNameVariant variant);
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
