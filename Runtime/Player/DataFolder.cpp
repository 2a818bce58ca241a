#include "Runtime/Player/DataFolder.h"

#include "Runtime/Core/Paths/PathUtilities.h"
#include "Runtime/Core/Registries/RuntimeInitializeAndCleanup.h"
#include "Runtime/Files/FileUtilities.h"
#include "Runtime/Files/StandardFolders.h"

#include <new>

namespace
{
// Null until the first lookup; built in place so the clean-up can release it before exit.
alignas(EngineString) unsigned char s_CacheStorage[sizeof(EngineString)];
EngineString* s_Cache = nullptr;

void ReleaseCacheHook(void*)
{
    ReleasePlayerDataFolderCache();
}

RegisterRuntimeInitializeAndCleanup s_CacheRegistration(nullptr, ReleaseCacheHook, 0);

EngineString LookForDataFolder()
{
    EngineString beside = PathWithoutExtension(GetApplicationPath());
    beside.append("_Data");
    if (IsDataFolder(beside))
        return beside;
    EngineString applicationFolder = GetApplicationFolder();
    for (const char* name : {"DataSource", "Data"})
    {
        EngineString candidate = AppendPathName(applicationFolder, EngineString(name));
        if (IsDataFolder(candidate))
            return candidate;
    }
    return EngineString(kLabelUtility);
}
} // namespace

bool IsDataFolder(const EngineString& folder)
{
    return FileExists(AppendPathName(folder, EngineString("globalgamemanagers"))) ||
           FileExists(AppendPathName(folder, EngineString("data.velto3d")));
}

EngineString FindPlayerDataFolder()
{
    if (s_Cache == nullptr)
    {
        s_Cache = new (s_CacheStorage) EngineString(kLabelUtility);
        EngineString found = LookForDataFolder();
        s_Cache->Assign(found.data(), found.size());
    }
    return *s_Cache;
}

void ReleasePlayerDataFolderCache()
{
    if (s_Cache == nullptr)
        return;
    s_Cache->~EngineString();
    s_Cache = nullptr;
}
