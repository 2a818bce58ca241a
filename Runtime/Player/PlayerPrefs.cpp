#include "Runtime/Player/PlayerPrefs.h"

#include "Runtime/Core/Logging/ConsoleStream.h"
#include "Runtime/Core/Paths/FileNameValidity.h"
#include "Runtime/Core/Paths/PathUtilities.h"
#include "Runtime/Core/Prefs/PrefsStore.h"
#include "Runtime/Core/Registries/RuntimeInitializeAndCleanup.h"
#include "Runtime/Files/FileUtilities.h"
#include "Runtime/Files/PlayerFolderSources.h"
#include "Runtime/Player/PlayerSettings.h"

#include <set>

namespace
{
using KeySet = std::set<EngineString, std::less<EngineString>, LabelledStlAllocator<EngineString, kLabelDefault>>;

struct PlayerPrefsState
{
    PrefsStore store;
    // Until the first synchronisation: what the file must not bring back.
    bool synchronised = false;
    bool clearedBeforeFirstSync = false;
    KeySet deletedBeforeFirstSync;
};

PlayerPrefsState* s_State = nullptr;
EngineString* s_Folder = nullptr;

PlayerPrefsState& State()
{
    if (s_State == nullptr)
        s_State = new PlayerPrefsState();
    return *s_State;
}

void ReleasePlayerPrefs(void*)
{
    delete s_State;
    s_State = nullptr;
    ResetPlayerPrefsFolder();
}

RegisterRuntimeInitializeAndCleanup s_Registration([](void*) { State(); }, ReleasePlayerPrefs, 0);

EngineString CreatingFolderIfMissing(const EngineString& base, const EngineString& name)
{
    EngineString path = AppendPathName(base, MakeValidFileName(name));
    if (!DirectoryExists(path))
    {
        PrintToConsole("PlayerPrefs - Creating folder: %s\n", path.c_str());
        CreateDirectoryWithParents(path);
    }
    return path;
}
} // namespace

namespace PlayerPrefs
{
bool SetInt(const EngineString& key, int32_t value)
{
    State().store.SetInt(key, value);
    return true;
}

bool SetFloat(const EngineString& key, float value)
{
    State().store.SetFloat(key, value);
    return true;
}

bool SetString(const EngineString& key, const EngineString& value)
{
    State().store.SetString(key, value);
    return true;
}

int32_t GetInt(const EngineString& key, int32_t defaultValue)
{
    return State().store.GetInt(key, defaultValue);
}

float GetFloat(const EngineString& key, float defaultValue)
{
    return State().store.GetFloat(key, defaultValue);
}

EngineString GetString(const EngineString& key, const EngineString& defaultValue)
{
    return State().store.GetString(key, defaultValue);
}

bool HasKey(const EngineString& key)
{
    return State().store.HasKey(key);
}

void DeleteKey(const EngineString& key)
{
    PlayerPrefsState& state = State();
    if (!state.synchronised)
        state.deletedBeforeFirstSync.insert(key);
    state.store.DeleteKey(key);
}

void DeleteAll()
{
    PlayerPrefsState& state = State();
    if (!state.synchronised && !state.store.GetEntries().empty())
    {
        state.clearedBeforeFirstSync = true;
        state.deletedBeforeFirstSync.clear();
    }
    state.store.DeleteAll();
}

void Sync()
{
    EngineString folder = GetPlayerPrefsFolder();
    if (folder.empty())
    {
        PrintToConsole("Unable to synchronize player prefs\n");
        return;
    }
    EngineString path = AppendPathName(folder, "prefs");
    PlayerPrefsState& state = State();
    if (!state.synchronised)
    {
        state.synchronised = true;
        if (state.store.IsDirty())
        {
            if (!state.clearedBeforeFirstSync)
            {
                PrefsStore file;
                if (file.LoadFromFile(path))
                {
                    const KeySet& deleted = state.deletedBeforeFirstSync;
                    state.store.FillMissingFrom(file, [&deleted](const EngineString& key)
                                                { return deleted.find(key) != deleted.end(); });
                }
            }
            state.deletedBeforeFirstSync.clear();
            state.store.SaveToFile(path);
            return;
        }
        state.deletedBeforeFirstSync.clear();
    }
    if (state.store.IsDirty())
        state.store.SaveToFile(path);
    else
        state.store.LoadFromFile(path);
}

PrefsStore& GetStore()
{
    return State().store;
}

void Reset()
{
    ReleasePlayerPrefs(nullptr);
}
} // namespace PlayerPrefs

EngineString GetPlayerPrefsFolder()
{
    if (s_Folder != nullptr && !s_Folder->empty())
        return *s_Folder;
    EngineString base = FolderFromSource(GetPlayerFolderSources().userConfigFolder);
    PlayerSettings* settings = GetPlayerSettingsOrNull();
    EngineString company = settings != nullptr ? settings->companyName : EngineString("unknown");
    EngineString product = settings != nullptr ? settings->productName : EngineString("unknown");
    EngineString path;
    if (!base.empty())
        path = CreatingFolderIfMissing(CreatingFolderIfMissing(base, company), product);
    if (settings != nullptr)
    {
        if (s_Folder == nullptr)
            s_Folder = new EngineString(kLabelString);
        *s_Folder = path;
    }
    return path;
}

void ResetPlayerPrefsFolder()
{
    delete s_Folder;
    s_Folder = nullptr;
}
