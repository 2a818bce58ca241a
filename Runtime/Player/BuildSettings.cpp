#include "Runtime/Player/BuildSettings.h"

#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Core/Paths/PathUtilities.h"
#include "Runtime/Core/Registries/EngineCallbacks.h"
#include "Runtime/Core/Text/FormatString.h"
#include "Runtime/Core/Text/StringUtility.h"
#include "Runtime/Core/Utility/EngineVersion.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/Registration/CoreClassRegistration.h"
#include "Runtime/Player/BuildSettingsAccess.h"
#include "Runtime/Player/SettingsTransfer.h"

#include <algorithm>
#include <cstring>

TypeRecord BuildSettings::s_Type;

namespace
{
constexpr const char* kIncompatibleBuildSettings = "Incompatible build settings.";
constexpr const char* kOldestCompatibleVersion = "5.0.0a1";

void (*s_PreloadedPluginLoader)() = nullptr;

void LoadPreloadedPlugins()
{
    if (s_PreloadedPluginLoader != nullptr)
        s_PreloadedPluginLoader();
}

bool Hash128Less(const Hash128& a, const Hash128& b)
{
    if (a.u.halves[0] != b.u.halves[0])
        return a.u.halves[0] < b.u.halves[0];
    return a.u.halves[1] < b.u.halves[1];
}

// A class hash as stored: the class's persistent type id (-1 for none) and the hash.
struct StoredClassHash
{
    int32_t typeID = -1;
    Hash128 hash;

    static const char* GetSerializedTypeName() { return "pair"; }
    static constexpr bool kSerializeHasNoReferences = true;
    template <class TransferFunction>
    void Serialize(TransferFunction& transfer)
    {
        // The key is a class pointer in the editor's data: the stored type is "Type*", four bytes.
        if constexpr (TransferFunction::kIsBuildingTypeTree)
        {
            transfer.BeginField("first", "Type*", &typeID, kTypeTreeMetaNone);
            transfer.SetByteSize(4);
            transfer.EndField();
        }
        else if constexpr (TransferFunction::kIsConverting)
        {
            if (transfer.BeginField("first", "Type*", nullptr, false) > kFieldNotFound)
            {
                transfer.ReadCurrentValue(&typeID, 4);
                transfer.EndField();
            }
        }
        else
        {
            transfer.Transfer(typeID, "first");
        }
        transfer.Transfer(hash, "second");
    }
};

constexpr uint64_t kStoredClassHashSize = 20;
constexpr uint64_t kStoredScriptHashSize = 32;

// A piece of a stored path, compared without making a string: lookups walk every scene.
struct TextSpan
{
    const char* characters;
    uint32_t length;
};

bool EqualsIgnoringCase(TextSpan a, const EngineString& b)
{
    return a.length == b.size() && CompareCaseInsensitiveN(a.characters, b.data(), a.length) == 0;
}

// The path without the extension of its last component.
TextSpan WithoutExtension(TextSpan path)
{
    for (uint32_t i = path.length; i > 0; --i)
    {
        char c = path.characters[i - 1];
        if (c == '/')
            break;
        if (c == '.')
            return TextSpan{path.characters, i - 1};
    }
    return path;
}

// The last component without its extension: the scene's name.
TextSpan SceneNameOf(const EngineString& path)
{
    uint32_t start = path.size();
    while (start > 0 && path.data()[start - 1] != '/')
        --start;
    return WithoutExtension(TextSpan{path.data() + start, path.size() - start});
}

// ScenePathToShortName without a copy.
TextSpan ShortNameOf(const EngineString& path)
{
    TextSpan shortName = WithoutExtension(TextSpan{path.data(), path.size()});
    if (!PathStartsWithAssetsFolder(path))
        return shortName;
    const void* slash = std::memchr(shortName.characters, '/', shortName.length);
    if (slash == nullptr)
        return TextSpan{shortName.characters + shortName.length, 0};
    uint32_t skip = uint32_t(static_cast<const char*>(slash) - shortName.characters) + 1;
    return TextSpan{shortName.characters + skip, shortName.length - skip};
}

EngineString ToString(TextSpan span)
{
    return EngineString(span.characters, span.length);
}
} // namespace

BuildSettings::BuildSettings(MemoryLabel label, CreationMode mode)
    : GlobalGameManager(label, mode), runtimeClassHashes(label), scriptHashes(label), m_AuthToken(label),
      m_Version("1.6.0"), m_GraphicsAPIs(kLabelDynamicArray)
{
    // Once per process: every build settings object would otherwise add another entry.
    CallbackList<>& loaded = GetEngineCallbacks().initEngineNoGraphicsFinished;
    loaded.Unregister(&LoadPreloadedPlugins);
    loaded.Register(&LoadPreloadedPlugins);
}

BuildSettings::~BuildSettings()
{
    const BuildSettings* current = GetBuildSettings();
    if (current == nullptr || current == this)
        RefreshBuildSettingsHashes(nullptr);
}

void BuildSettings::RegisterClass()
{
    RegisterCoreClassOf<BuildSettings>("BuildSettings", CoreClassFactory::Default);
}

void BuildSettings::AwakeAfterLoad(int32_t)
{
    levelNames.resize(scenes.size());
    for (uint32_t i = 0; i < scenes.size(); ++i)
        levelNames[i] = FormatString("level%d", int(i));
    RefreshBuildSettingsHashes(this);
}

template <class TransferFunction>
void BuildSettings::TransferClassHashes(TransferFunction& transfer)
{
    dynamic_array<StoredClassHash> stored(kLabelTempAlloc);
    if constexpr (!TransferFunction::kIsReading)
    {
        stored.resize(runtimeClassHashes.size());
        for (uint32_t i = 0; i < runtimeClassHashes.size(); ++i)
        {
            const TypeRecord* type = runtimeClassHashes[i].type;
            stored[i].typeID = type != nullptr ? type->persistentTypeID : -1;
            stored[i].hash = runtimeClassHashes[i].hash;
        }
    }
    // A converting read of data without the field keeps the entries.
    if (!TransferPairMap(transfer, stored, "runtimeClassHashes", kStoredClassHashSize))
        return;
    if constexpr (TransferFunction::kIsReading)
    {
        runtimeClassHashes.resize(stored.size());
        for (uint32_t i = 0; i < stored.size(); ++i)
        {
            int32_t id = stored[i].typeID;
            const TypeRecord* type = FindTypeByPersistentId(id);
            // An id no class of this build has must still fail a bundle's check, not match a null key.
            if (type == nullptr && id != -1)
                type = FindTypeByPersistentIdOrUnregistered(id);
            runtimeClassHashes[i].type = type;
            runtimeClassHashes[i].hash = stored[i].hash;
        }
        SortClassHashes();
    }
}

template <class TransferFunction>
void BuildSettings::TransferScriptHashes(TransferFunction& transfer)
{
    TransferPairMap(transfer, scriptHashes, "scriptHashes", kStoredScriptHashSize);
}

template <class TransferFunction>
void BuildSettings::Serialize(TransferFunction& transfer)
{
    // The class holds no object references.
    if constexpr (TransferFunction::kIsRemapping)
        return;
    GlobalGameManager::Serialize(transfer);
    transfer.SetVersion(2);
    TransferStringList(transfer, scenes, "scenes");
    TransferStringList(transfer, preloadedPlugins, "preloadedPlugins");
    TransferStringList(transfer, enabledVRDevices, "enabledVRDevices");
    TransferStringList(transfer, buildTags, "buildTags");
    TransferGUID(transfer, buildGUID, "buildGUID");
    transfer.Transfer(hasShadows, "hasShadows");
    transfer.Transfer(hasSoftShadows, "hasSoftShadows");
    transfer.Transfer(hasLocalLightShadows, "hasLocalLightShadows");
    transfer.Transfer(enableDynamicBatching, "enableDynamicBatching");
    transfer.Transfer(isDebugBuild, "isDebugBuild");
    transfer.Transfer(usesOnMouseEvents, "usesOnMouseEvents");
    transfer.Transfer(hasClusterRendering, "hasClusterRendering");
    transfer.Align();
    transfer.Transfer(m_Version, "m_Version");
    transfer.Transfer(m_AuthToken, "m_AuthToken");
    if constexpr (TransferFunction::kIsReading)
    {
        // Data this old cannot be read: refused here, and start-up ends through its failure path.
        m_Incompatible = EngineVersion(m_Version.c_str()) < EngineVersion(kOldestCompatibleVersion);
        if (m_Incompatible)
        {
            LogMessage(kIncompatibleBuildSettings, 0, "", 0, kLogModeError);
            // The rest of the stream is passed over, so the object's stored size still matches.
            if constexpr (!TransferFunction::kIsConverting)
            {
                dynamic_array<StoredClassHash> classes(kLabelTempAlloc);
                dynamic_array<ScriptHashEntry> scripts(kLabelTempAlloc);
                dynamic_array<int32_t> graphicsAPIs(kLabelTempAlloc);
                TransferPairMap(transfer, classes, "runtimeClassHashes", kStoredClassHashSize);
                TransferPairMap(transfer, scripts, "scriptHashes", kStoredScriptHashSize);
                transfer.Transfer(graphicsAPIs, "m_GraphicsAPIs");
            }
            return;
        }
    }
    TransferClassHashes(transfer);
    TransferScriptHashes(transfer);
    transfer.Transfer(m_GraphicsAPIs, "m_GraphicsAPIs");
}

VELTO_DEFINE_SERIALIZE_ENTRY_POINTS(BuildSettings)

void BuildSettings::SortClassHashes()
{
    std::sort(runtimeClassHashes.begin(), runtimeClassHashes.end(),
              [](const ClassHashEntry& a, const ClassHashEntry& b)
              {
                  if (a.type != b.type)
                      return std::less<const TypeRecord*>()(a.type, b.type);
                  return Hash128Less(a.hash, b.hash);
              });
}

Hash128 BuildSettings::GetRuntimeClassHash(const TypeRecord* type) const
{
    const ClassHashEntry* found = std::lower_bound(runtimeClassHashes.begin(), runtimeClassHashes.end(), type,
                                                   [](const ClassHashEntry& entry, const TypeRecord* key)
                                                   { return std::less<const TypeRecord*>()(entry.type, key); });
    if (found != runtimeClassHashes.end() && found->type == type)
        return found->hash;
    return Hash128();
}

Hash128 BuildSettings::GetScriptHash(const Hash128& script) const
{
    const ScriptHashEntry* found = std::lower_bound(scriptHashes.begin(), scriptHashes.end(), script,
                                                    [](const ScriptHashEntry& entry, const Hash128& key)
                                                    { return Hash128Less(entry.script, key); });
    if (found != scriptHashes.end() && found->script == script)
        return found->hash;
    return Hash128();
}

bool PathStartsWithAssetsFolder(const EngineString& path)
{
    return path.size() > 6 && CompareCaseInsensitiveN(path.data(), "Assets/", 7) == 0;
}

EngineString ScenePathToShortName(const EngineString& path)
{
    return ToString(ShortNameOf(path));
}

int32_t BuildSettings::FindSceneIndex(const EngineString& reference) const
{
    int32_t count = GetSceneCount();
    if (std::memchr(reference.data(), '/', reference.size()) != nullptr)
    {
        for (int32_t i = 0; i < count; ++i)
        {
            if (EqualsIgnoringCase(TextSpan{scenes[i].data(), scenes[i].size()}, reference))
                return i;
        }
        for (int32_t i = 0; i < count; ++i)
        {
            if (EqualsIgnoringCase(ShortNameOf(scenes[i]), reference))
                return i;
        }
        return -1;
    }
    for (int32_t i = 0; i < count; ++i)
    {
        if (EqualsIgnoringCase(SceneNameOf(scenes[i]), reference))
            return i;
    }
    return -1;
}

int32_t BuildSettings::FindSceneIndexOrLog(const EngineString& reference) const
{
    int32_t index = FindSceneIndex(reference);
    if (index == -1)
    {
        EngineString message =
            FormatString("Level %s couldn't be found because it has not been added to the build settings.\nTo add a "
                         "level to the build settings use the menu File->Build Settings...",
                         reference.c_str());
        LogMessage(message.c_str(), 0, "", 0, kLogModeError);
    }
    return index;
}

EngineString BuildSettings::GetScenePathAt(int32_t index) const
{
    if (index < 0 || index >= GetSceneCount())
        return EngineString();
    return scenes[index];
}

EngineString BuildSettings::GetSceneNameAt(int32_t index) const
{
    if (index < 0 || index >= GetSceneCount())
        return EngineString();
    return ToString(SceneNameOf(scenes[index]));
}

EngineString BuildSettings::GetLevelNameAt(int32_t index) const
{
    if (index < 0 || uint32_t(index) >= levelNames.size())
        return EngineString();
    return levelNames[index];
}

EngineString BuildSettings::GetScenePathByName(const EngineString& reference) const
{
    return GetScenePathAt(FindSceneIndex(reference));
}

EngineString BuildSettings::FindScenePath(const EngineString& reference)
{
    EngineString result(reference);
    if (!PathStartsWithAssetsFolder(reference))
    {
        result = EngineString(reference.GetLabel());
        result.append("Assets/");
        result.append(reference);
    }
    if (!EndsWithCaseInsensitive(reference, ".velto"))
        result.append(".velto");
    return result;
}

void SetPreloadedPluginLoader(void (*loader)())
{
    s_PreloadedPluginLoader = loader;
}
