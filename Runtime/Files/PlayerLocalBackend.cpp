#include "Runtime/Files/PlayerLocalBackend.h"

#include "Runtime/Core/Paths/PathUtilities.h"
#include "Runtime/Core/Text/StringUtility.h"
#include "Runtime/Files/FileEntry.h"
#include "Runtime/Files/PlayerFolderSources.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstring>

namespace
{
EngineString g_PersistentDataFolder;

// Runs of '/' become one and a trailing '/' goes; a path of '/' only stays "/". Works in place: the
// result is never longer.
uint32_t CollapseSlashes(char* path)
{
    uint32_t out = 0;
    for (const char* c = path; *c != '\0'; ++c)
    {
        if (*c == '/' && (c[1] == '/' || (c[1] == '\0' && out != 0)))
            continue;
        path[out++] = *c;
    }
    path[out] = '\0';
    return out;
}

enum class NameMatch
{
    Exact,
    Corrected,
    None,
};

// Finds the component in the directory: the exact name when it exists, else the one entry that equals
// it ignoring case. Several such entries leave the choice open, and then nothing is corrected.
NameMatch FindName(const char* directory, const char* component, uint32_t length, EngineString& name)
{
    EngineString candidate = PathJoin(directory, EngineString(component, length).c_str());
    struct stat status;
    if (lstat(candidate.c_str(), &status) == 0)
        return NameMatch::Exact;
    DIR* listing = opendir(directory);
    if (listing == nullptr)
        return NameMatch::None;
    uint32_t matches = 0;
    while (dirent* record = readdir(listing))
    {
        if (std::strlen(record->d_name) == length && CompareCaseInsensitiveN(record->d_name, component, length) == 0)
        {
            if (++matches > 1)
                break;
            name.Assign(record->d_name, length);
        }
    }
    closedir(listing);
    return matches == 1 ? NameMatch::Corrected : NameMatch::None;
}
} // namespace

bool PlayerLocalBackend::ExistsAsSpelled(const char* path)
{
    EngineString storage;
    struct stat status;
    return lstat(SystemPath(path, storage), &status) == 0;
}

void PlayerLocalBackend::Attach(FileEntry& entry)
{
    LocalBackend::Attach(entry);
    // The common case, settled by one status call and without a copy of the path.
    if (entry.path[0] == '\0' || ExistsAsSpelled(entry.path))
    {
        CollapseSlashes(entry.path);
        return;
    }
    EngineString corrected = ResolvePathCase(entry.path);
    if (corrected.size() <= kMaxFilePath)
        std::memcpy(entry.path, corrected.c_str(), corrected.size() + 1);
}

EngineString PlayerLocalBackend::ResolvePathCase(const char* path)
{
    if (path[0] == '\0')
        return EngineString();
    if (ExistsAsSpelled(path))
    {
        EngineString result(path);
        result.resize(CollapseSlashes(result.MutableData()));
        return result;
    }

    EngineString result;
    const char* cursor = path;
    if (*cursor == '/')
    {
        result.push_back('/');
        while (*cursor == '/')
            ++cursor;
        if (*cursor == '\0')
            return result;
    }
    bool first = true;
    EngineString name;
    while (true)
    {
        const char* end = cursor;
        while (*end != '\0' && *end != '/')
            ++end;
        uint32_t length = uint32_t(end - cursor);
        EngineString directoryStorage;
        const char* directory =
            result.empty() ? SystemPath(".", directoryStorage) : SystemPath(result.c_str(), directoryStorage);
        NameMatch match = FindName(directory, cursor, length, name);
        if (!first)
            result.push_back('/');
        first = false;
        if (match == NameMatch::None)
        {
            result.append(cursor);
            return result;
        }
        if (match == NameMatch::Exact)
            result.append(cursor, length);
        else
            result.append(name);
        while (*end == '/')
            ++end;
        if (*end == '\0')
            return result;
        cursor = end;
    }
}

EngineString PlayerLocalBackend::DataFolder()
{
    return GetDataFolder();
}
EngineString PlayerLocalBackend::CacheFolder()
{
    return FolderFromSource(GetPlayerFolderSources().cacheFolder);
}
EngineString PlayerLocalBackend::UserConfigFolder()
{
    return FolderFromSource(GetPlayerFolderSources().userConfigFolder);
}

EngineString PlayerLocalBackend::PersistentDataFolder()
{
    if (g_PersistentDataFolder.empty())
    {
        auto source = GetPlayerFolderSources().persistentDataRoot;
        if (source != nullptr)
            g_PersistentDataFolder = source("XDG_DATA_HOME", ".local/share", true);
    }
    return g_PersistentDataFolder;
}
