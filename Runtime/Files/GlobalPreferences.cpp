#include "Runtime/Files/GlobalPreferences.h"

#include "Runtime/Core/Paths/PathUtilities.h"
#include "Runtime/Core/Prefs/PrefsStore.h"
#include "Runtime/Files/FileUtilities.h"
#include "Runtime/Files/StandardFolders.h"

namespace
{
// Empty without a home folder: a bare "global.prefs" would land in the working directory.
EngineString GlobalPreferencesPath()
{
    EngineString folder = GetHomeConfigFolder();
    return folder.empty() ? folder : AppendPathName(folder, "global.prefs");
}
} // namespace

EngineString GetGlobalPreference(const char* key)
{
    EngineString path = GlobalPreferencesPath();
    PrefsStore store;
    if (path.empty() || !store.LoadFromFile(path))
        return EngineString();
    return store.GetString(key, EngineString());
}

bool GetGlobalPreferenceBool(const char* key, bool defaultValue)
{
    EngineString value = GetGlobalPreference(key);
    if (value == "yes")
        return true;
    if (value == "no")
        return false;
    return defaultValue;
}

void SetGlobalPreference(const char* key, const EngineString& value)
{
    EngineString path = GlobalPreferencesPath();
    if (path.empty())
        return;
    EngineString folder = GetHomeConfigFolder();
    if (!DirectoryExists(folder))
        CreateDirectoryWithParents(folder);
    PrefsStore store;
    store.LoadFromFile(path);
    store.SetString(key, value);
    store.SaveToFile(path);
}

void SetGlobalPreferenceBool(const char* key, bool value)
{
    SetGlobalPreference(key, value ? EngineString("yes") : EngineString("no"));
}
