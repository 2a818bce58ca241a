#pragma once

// The player settings object, owned by the player layer above the core. The core only tests it for
// null (the console stream settles on standard output once it exists); the player installs the
// getter when its global settings can be loaded.

class PlayerSettings;

using PlayerSettingsGetter = PlayerSettings* (*)();
void SetPlayerSettingsGetter(PlayerSettingsGetter getter);
// Null while no getter is installed or the settings are not loaded.
PlayerSettings* GetPlayerSettings();
