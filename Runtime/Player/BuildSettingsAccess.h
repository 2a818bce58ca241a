#pragma once

// Loading's view of the build settings (scene list and layout hashes), answered from the global
// manager of slot 10. The hash tables are copied when the settings awake, on the main thread before any
// bundle is checked, so readers on the loading threads see stable tables.

class BuildSettings;

// Puts the view in loading's slot; before the settings are loaded it has no scenes and no hashes.
void InstallBuildSettingsAccess();
// Copies the settings' hash tables into the view; null empties them.
void RefreshBuildSettingsHashes(const BuildSettings* settings);
