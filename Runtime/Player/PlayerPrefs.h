#pragma once

// The game's preferences: one process-wide store shared by the engine and scripts, synchronised with
// the file "prefs" in the per-game folder below the user's configuration folder. Main thread only.

#include "Runtime/Core/Text/EngineString.h"

#include <cstdint>

class PrefsStore;

namespace PlayerPrefs
{
// The setters always succeed.
bool SetInt(const EngineString& key, int32_t value);
bool SetFloat(const EngineString& key, float value);
bool SetString(const EngineString& key, const EngineString& value);
int32_t GetInt(const EngineString& key, int32_t defaultValue);
float GetFloat(const EngineString& key, float defaultValue);
EngineString GetString(const EngineString& key, const EngineString& defaultValue);
bool HasKey(const EngineString& key);
void DeleteKey(const EngineString& key);
void DeleteAll();

// The first call folds the file under what memory holds: its entries fill the keys that were neither
// set nor deleted since start (none after a delete-all of a non-empty store), so values stored before
// it (a start-up option kept as a preference) do not wipe the saved ones. Then, and on every later call,
// a changed store writes the file and an unchanged one reads it. Without a user folder it prints
// "Unable to synchronize player prefs\n" and touches nothing.
void Sync();

// The store itself, for the engine's own readers.
PrefsStore& GetStore();
// Empties the store and forgets the first synchronisation (the runtime clean-up, and tests).
void Reset();
} // namespace PlayerPrefs

// The folder of the preferences file, the lock file and the default log file: the user configuration
// folder joined with the company and product names made valid as file names ("unknown" for both
// without player settings). Missing levels are created, each announced with
// "PlayerPrefs - Creating folder: %s\n". Empty without a user folder. Kept once computed with player
// settings loaded.
EngineString GetPlayerPrefsFolder();
// Forgets the kept folder.
void ResetPlayerPrefsFolder();
