#pragma once

// What loading asks of the player's build settings (the scene list and the type hashes the build was
// made with). The player installs its build settings in the slot; without one there are no build
// scenes and no hashes.

#include "Runtime/Core/Registries/InterfaceSlot.h"
#include "Runtime/Core/Text/EngineString.h"
#include "Runtime/Core/Text/Hash128.h"

#include <cstdint>
#include <cstring>
#include <map>

// Byte order of the sixteen bytes: the key order of the script hash table.
struct Hash128Less
{
    bool operator()(const Hash128& a, const Hash128& b) const { return std::memcmp(a.u.bytes, b.u.bytes, 16) < 0; }
};

class IBuildSettings
{
public:
    // Persistent type id of an engine class -> the hash of its layout in this build.
    using RuntimeClassHashes = std::map<int32_t, Hash128>;
    // Script id -> the hash of the script's serialized layout in this build.
    using ScriptHashes = std::map<Hash128, Hash128, Hash128Less>;

    virtual ~IBuildSettings() = default;

    virtual int32_t GetSceneCount() const = 0;
    // The full path ("Assets/....velto") of the build scene of the index; empty outside the list.
    virtual EngineString GetScenePathAt(int32_t index) const = 0;
    // The level file name ("level%d") of the index; empty outside the list.
    virtual EngineString GetLevelNameAt(int32_t index) const = 0;
    // The index of a build scene by name or path (ASCII letter case ignored), -1 when none matches.
    virtual int32_t FindSceneIndex(const EngineString& nameOrPath) const = 0;
    // The asset path a scene name or path denotes by its text ("Assets/" and ".velto" added where missing).
    virtual EngineString FindScenePath(const EngineString& nameOrPath) const = 0;

    virtual const RuntimeClassHashes& runtimeClassHashes() const = 0;
    virtual const ScriptHashes& scriptHashes() const = 0;
};

inline IBuildSettings* GetBuildSettingsInterface()
{
    return InterfaceSlot<IBuildSettings>::Get();
}
