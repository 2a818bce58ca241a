#pragma once

// What the build step recorded about the game (global manager of slot 10): the scenes in build order
// (a scene's position is its build index), the plug-ins to load at start-up, the VR devices and tags of
// the build, its identifier, the engine version that wrote it, the graphics back ends to try in order,
// feature flags, and the layout hashes of the engine classes and scripts that asset bundles are checked
// against. Read from the global settings file; apart from the build tags, the engine only reads it.
// Main thread only.

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Containers/LabelledStlAllocator.h"
#include "Runtime/Core/Text/EngineString.h"
#include "Runtime/Core/Text/GUID.h"
#include "Runtime/Core/Text/Hash128.h"
#include "Runtime/Objects/GameObjects/GlobalGameManager.h"
#include "Runtime/Objects/GameObjects/ManagerTable.h"

#include <cstdint>
#include <vector>

struct TypeRecord;

class BuildSettings : public GlobalGameManager
{
public:
    struct ClassHashEntry
    {
        const TypeRecord* type = nullptr;
        Hash128 hash;
    };
    struct ScriptHashEntry
    {
        Hash128 script;
        Hash128 hash;

        static const char* GetSerializedTypeName() { return "pair"; }
        static constexpr bool kSerializeHasNoReferences = true;
        template <class TransferFunction>
        void Serialize(TransferFunction& transfer)
        {
            transfer.Transfer(script, "first");
            transfer.Transfer(hash, "second");
        }
    };
    using StringList = std::vector<EngineString, LabelledStlAllocator<EngineString, kLabelDynamicArray>>;

    BuildSettings(MemoryLabel label, CreationMode mode);
    ~BuildSettings() override;

    static TypeRecord s_Type;
    const TypeRecord* GetType() const override { return &s_Type; }
    static void RegisterClass();

    // Rebuilds the level file names, one per scene.
    void AwakeAfterLoad(int32_t mode) override;

    template <class TransferFunction>
    void Serialize(TransferFunction& transfer);
    VELTO_DECLARE_SERIALIZE_ENTRY_POINTS

    // Set when the stored data came from an engine older than 5.0.0a1: the error was logged, nothing after
    // the version was read, and start-up refuses to go on.
    bool IsIncompatible() const { return m_Incompatible; }

    // The stored layout hashes; all zero when absent.
    Hash128 GetRuntimeClassHash(const TypeRecord* type) const;
    Hash128 GetScriptHash(const Hash128& script) const;

    // Scenes by index, name or path.
    int32_t GetSceneCount() const { return int32_t(scenes.size()); }
    // -1 when no scene matches. A reference with a '/' is a path, matched first against the stored
    // paths, then against their short names; one without is a bare name, matched against the stored
    // names. ASCII letter case is ignored and lengths must agree.
    int32_t FindSceneIndex(const EngineString& reference) const;
    // The same, logging an error when nothing matches.
    int32_t FindSceneIndexOrLog(const EngineString& reference) const;
    // Empty out of range.
    EngineString GetScenePathAt(int32_t index) const;
    EngineString GetSceneNameAt(int32_t index) const;
    EngineString GetLevelNameAt(int32_t index) const;
    EngineString GetScenePathByName(const EngineString& reference) const;
    // The asset path the reference denotes by text alone ("Assets/" and ".velto" added where missing);
    // the scene list is not consulted.
    static EngineString FindScenePath(const EngineString& reference);

    StringList scenes;
    StringList levelNames;
    StringList preloadedPlugins;
    StringList enabledVRDevices;
    StringList buildTags;
    GUID buildGUID;
    // Sorted by key: the record's identity, then the hash.
    dynamic_array<ClassHashEntry> runtimeClassHashes;
    // Sorted by script hash.
    dynamic_array<ScriptHashEntry> scriptHashes;
    bool enableDynamicBatching = true;
    bool hasShadows = true;
    bool hasSoftShadows = true;
    bool hasLocalLightShadows = true;
    bool isDebugBuild = true;
    bool usesOnMouseEvents = true;
    bool hasClusterRendering = false;
    EngineString m_AuthToken;
    EngineString m_Version;
    dynamic_array<int32_t> m_GraphicsAPIs;

private:
    template <class TransferFunction>
    void TransferClassHashes(TransferFunction& transfer);
    template <class TransferFunction>
    void TransferScriptHashes(TransferFunction& transfer);
    void SortClassHashes();

    bool m_Incompatible = false;
};

// Null while the global settings are not loaded.
inline BuildSettings* GetBuildSettings()
{
    return GetManagerInSlot<BuildSettings>(kBuildSettingsSlot);
}

// True when the path is longer than six characters and starts with "Assets/" (ASCII case ignored).
bool PathStartsWithAssetsFolder(const EngineString& path);
// The path without its extension, and without its first component when it starts with the assets folder.
EngineString ScenePathToShortName(const EngineString& path);

// The plug-in preloading that runs once the global managers are loaded; skipped while unset.
void SetPreloadedPluginLoader(void (*loader)());
