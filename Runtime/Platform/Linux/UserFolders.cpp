#include "Runtime/Platform/Linux/UserFolders.h"

#include "Runtime/Core/Logging/CoreLogSink.h"
#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Core/Paths/PathUtilities.h"
#include "Runtime/Files/PlayerFolderSources.h"

#include <cstdlib>

namespace
{
constexpr const char* kProductFolder = "velto3d";

EngineString g_ConfigFolder;
EngineString g_CacheFolder;

EngineString Kept(EngineString& kept, const char* variable, const char* fallback)
{
    if (kept.empty())
        kept = GetPersistentDataRoot(variable, fallback, true);
    return kept;
}
} // namespace

EngineString GetPersistentDataRoot(const char* variable, const char* fallbackBelowHome, bool appendProductFolder)
{
    // An empty or relative value, of the variable or of HOME, is treated as unset, so per-user files
    // never land in the current directory.
    const char* value = std::getenv(variable);
    if (value != nullptr && value[0] == '/')
        return AppendPathName(value, kProductFolder);
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] != '/')
    {
        CoreLogReport("Can't get home directory!", kLogModeError, __FILE__, __LINE__);
        return EngineString();
    }
    EngineString folder = AppendPathName(home, fallbackBelowHome);
    return appendProductFolder ? AppendPathName(folder, EngineString(kProductFolder)) : folder;
}

EngineString GetUserConfigFolder()
{
    return Kept(g_ConfigFolder, "XDG_CONFIG_HOME", ".config");
}

EngineString GetCacheFolder()
{
    return Kept(g_CacheFolder, "XDG_CACHE_HOME", ".cache");
}

EngineString GetUserDataFolder()
{
    return GetPersistentDataRoot("XDG_DATA_HOME", ".local/share", true);
}

void ResetUserFolders()
{
    g_ConfigFolder.clear();
    g_CacheFolder.clear();
}

void InstallUserFolderServices()
{
    PlayerFolderSources sources = GetPlayerFolderSources();
    sources.userConfigFolder = &GetUserConfigFolder;
    sources.cacheFolder = &GetCacheFolder;
    sources.persistentDataRoot = &GetPersistentDataRoot;
    SetPlayerFolderSources(sources);
}
