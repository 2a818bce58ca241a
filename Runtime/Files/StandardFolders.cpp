#include "Runtime/Files/StandardFolders.h"

#include "Runtime/Core/Logging/CoreLogSink.h"
#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Core/Paths/PathUtilities.h"
#include "Runtime/Core/Text/GUID.h"
#include "Runtime/Files/FileEntry.h"
#include "Runtime/Files/FileUtilities.h"
#include "Runtime/Files/PlayerFolderSources.h"
#include "Runtime/Files/VirtualFileSystem.h"

#include <cstdlib>
#include <cstring>

namespace
{
CompanyProductNamesFunction g_Names = nullptr;

bool IsAlnumOrSpace(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' ||
           (c >= 9 && c <= 13);
}

void Clean(EngineString& name, int rule)
{
    if (name.empty())
        return;
    char* text = name.MutableData();
    if (text == nullptr)
        return;
    for (uint32_t i = name.size(); i-- > 0;)
    {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (rule == 0)
        {
            // From the last byte down, so text[i] is still unchanged when it is tested.
            if (i + 1 < name.size() && !IsAlnumOrSpace(c))
                text[i + 1] = '_';
        }
        else if (rule == 1)
        {
            if (!IsAlnumOrSpace(c))
                text[i] = '_';
        }
        else if (c == 0 || std::strchr("\"%*./:<>?\\|", c) != nullptr)
            text[i] = '_';
    }
}

bool CleanedNames(FolderNameVariant variant, EngineString& company, EngineString& product)
{
    if (g_Names == nullptr || !g_Names(company, product))
        return false;
    switch (variant)
    {
    case 0:
        Clean(company, 0);
        Clean(product, 0);
        break;
    case 1:
        Clean(company, 1);
        Clean(product, 1);
        break;
    case 2:
        Clean(company, 2);
        break;
    default:
        Clean(company, 2);
        Clean(product, 2);
        break;
    }
    return !(company.empty() && product.empty());
}

bool HasParentComponent(const EngineString& path)
{
    const char* text = path.c_str();
    for (const char* start = text;; ++start)
    {
        const char* end = std::strchr(start, '/');
        const size_t length = end != nullptr ? size_t(end - start) : std::strlen(start);
        if (length == 2 && start[0] == '.' && start[1] == '.')
            return true;
        if (end == nullptr)
            return false;
        start = end;
    }
}

EngineString PerUserPath(EngineString (*baseFolder)())
{
    EngineString base = FolderFromSource(baseFolder);
    EngineString names = GetCompanyProductFolder(0);
    if (base.empty() || names.empty())
        return EngineString();
    EngineString candidate = PathJoin(base, names);
    if (DirectoryExists(candidate) || FindExistingVariantFolder(base, candidate))
        return candidate;
    candidate = PathJoin(base, GetCompanyProductFolder(3));
    return CreateDirectoryWithParents(candidate) ? candidate : EngineString();
}

EngineString GuidDigits()
{
    return FormatGUID(CreateGUID());
}
} // namespace

void SetCompanyProductNamesProvider(CompanyProductNamesFunction provider)
{
    g_Names = provider;
}

EngineString GetCurrentDirectory()
{
    return VirtualFileSystem::GetCurrentDirectory();
}

void SetCurrentDirectory(const EngineString& path)
{
    VirtualFileSystem::SetCurrentDirectory(path.c_str());
}

void ClearCurrentDirectory()
{
    VirtualFileSystem::SetCurrentDirectory("");
}

void SetApplicationPath(const EngineString& path)
{
    VirtualFileSystem::SetApplicationPath(path.c_str());
}

EngineString GetApplicationPath()
{
    return VirtualFileSystem::GetApplicationPath();
}

EngineString GetApplicationFolder()
{
    return PathParent(GetApplicationPath());
}

EngineString GetApplicationDataFolder()
{
    return PathJoin(GetApplicationFolder(), EngineString("Data"));
}

EngineString GetApplicationManagedFolder()
{
    return PathJoin(GetApplicationDataFolder(), EngineString("Managed"));
}

EngineString GetDataPath()
{
    return GetDataFolder();
}

EngineString GetStreamingAssetsPath()
{
    return PathJoin(GetDataFolder(), EngineString("StreamingAssets"));
}

void ReplaceUnsafeFileNameChars(EngineString& name)
{
    Clean(name, 2);
}

void ReplaceNonAlnumChars(EngineString& name)
{
    Clean(name, 1);
}

void ReplaceNonAlnumCharsShifted(EngineString& name)
{
    Clean(name, 0);
}

EngineString GetCompanyProductFolder(FolderNameVariant variant)
{
    EngineString company, product;
    if (!CleanedNames(variant, company, product))
        return EngineString();
    return PathJoin(company, product);
}

EngineString GetCompanyProductName(FolderNameVariant variant)
{
    EngineString company, product;
    if (!CleanedNames(variant, company, product))
        return EngineString();
    company += "_";
    company += product;
    return company;
}

bool FindExistingVariantFolder(const EngineString& base, EngineString& path)
{
    for (FolderNameVariant variant = 1; variant <= 3; ++variant)
    {
        // Variant 2 keeps the product name as the settings give it: a ".." there would lead out of the base.
        const EngineString names = GetCompanyProductFolder(variant);
        if (names.empty() || HasParentComponent(names))
            continue;
        EngineString candidate = PathJoin(base, names);
        if (DirectoryExists(candidate))
        {
            path = candidate;
            return true;
        }
    }
    return false;
}

EngineString GetApplicationCacheName()
{
    // Older name forms are kept where a cache already exists under them, in the per-user cache folder
    // (the only place caches live; the working folder says nothing about them).
    const PlayerFolderSources& sources = GetPlayerFolderSources();
    EngineString base = sources.cacheFolder != nullptr ? sources.cacheFolder() : EngineString();
    for (FolderNameVariant variant = 0; variant <= 1 && !base.empty(); ++variant)
    {
        EngineString name = GetCompanyProductName(variant);
        if (!name.empty() && DirectoryExists(PathJoin(base, name)))
            return name;
    }
    return GetCompanyProductName(3);
}

EngineString GetPersistentDataPath()
{
    return PerUserPath(GetPlayerFolderSources().userConfigFolder);
}

EngineString GetTemporaryCachePath()
{
    return PerUserPath(GetPlayerFolderSources().cacheFolder);
}

EngineString GetHomeConfigFolder()
{
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] == '\0')
        return EngineString();
    return PathJoin(home, ".config/velto3d");
}

EngineString GetHomeCachesFolder()
{
    EngineString config = GetHomeConfigFolder();
    return config.empty() ? config : PathJoin(config, EngineString("Caches"));
}

EngineString CreateTemporaryCacheDirectory(const EngineString& base, int attempts)
{
    for (int i = 0; i < attempts; ++i)
    {
        EngineString name(base);
        name += GuidDigits();
        if (PathExists(name))
        {
            CoreLogReportFormat(kLogModeWarning, __FILE__, __LINE__, "Temporary cache directory '%s' exists",
                                name.c_str());
            continue;
        }
        if (CreateDirectory(name))
            return name;
        CoreLogReportFormat(kLogModeWarning, __FILE__, __LINE__, "Failed to create temporary cache directory '%s'",
                            name.c_str());
    }
    return EngineString(base.GetLabel());
}

EngineString MakeUniquePath(const EngineString& base)
{
    for (;;)
    {
        EngineString path(base);
        path += GuidDigits();
        if (!FileExists(path))
            return path;
    }
}

EngineString MakeUniquePathInFolder(const EngineString& folder)
{
    for (;;)
    {
        EngineString path = PathJoin(folder, GuidDigits());
        if (!FileExists(path))
            return path;
    }
}

EngineString MakeTemporaryFilePath()
{
    return MakeUniquePath(EngineString("Temp/VeltoTempFile-"));
}

bool IsDirectoryWritable(const EngineString& folder)
{
    EngineString name = MakeUniquePath(PathJoin(folder, EngineString("VeltoTempFile-")));
    FileEntry probe(name.c_str());
    // Exclusive, so a name planted between the check and the create is neither followed nor
    // truncated; and only our own probe is deleted.
    if (!probe.CreateFileExclusive())
        return false;
    probe.Delete(false);
    return true;
}

EngineString PathRelativeToCurrentDirectory(const EngineString& path)
{
    EngineString prefix = VirtualFileSystem::GetCurrentDirectory();
    prefix += "/";
    if (path.Find(prefix) != 0)
        return EngineString();
    return StripLeadingSlash(EngineString(path, prefix.size()));
}
