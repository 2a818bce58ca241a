#pragma once

// The player's local backend: every attached path takes the letter case its names have on disk, and
// the folders come from the player's start-up and platform layer.

#include "Runtime/Files/LocalBackend.h"

class PlayerLocalBackend : public LocalBackend
{
public:
    void Attach(FileEntry& entry) override;
    bool DeleteTree(FileEntry&) override { return false; }
    EngineString DataFolder() override;
    EngineString CacheFolder() override;
    EngineString PersistentDataFolder() override;
    EngineString UserConfigFolder() override;

    // Each existing component takes its case from disk; an exact name wins over case-insensitive
    // matches, and a component that is missing or matches several names ends the correction. Runs
    // of '/' shrink to one and a trailing '/' goes.
    EngineString ResolvePathCase(const char* path);

private:
    bool ExistsAsSpelled(const char* path);
};
