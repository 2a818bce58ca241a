#pragma once

// Machine-wide text settings in "global.prefs" inside the home configuration folder, in the player
// preferences file form. Each call reads the whole file; a change writes it back whole (through a
// temporary file, so a failed write keeps the old one). Main thread only; no locking between processes.

#include "Runtime/Core/Text/EngineString.h"

// The key's string value; empty for a missing file, key or a value of another type.
EngineString GetGlobalPreference(const char* key);
// Exactly "yes" is true and exactly "no" false; anything else gives the default.
bool GetGlobalPreferenceBool(const char* key, bool defaultValue);
// Keeps the file's other keys.
void SetGlobalPreference(const char* key, const EngineString& value);
void SetGlobalPreferenceBool(const char* key, bool value);
