#include "Runtime/Loading/AssetBundles/AssetBundleManager.h"

#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Core/Memory/LabelledAllocation.h"
#include "Runtime/Core/Paths/PathUtilities.h"
#include "Runtime/Core/Registries/RuntimeInitializeAndCleanup.h"
#include "Runtime/Core/Text/FormatString.h"
#include "Runtime/Core/Text/StringUtility.h"
#include "Runtime/Files/Archive/ArchiveReader.h"
#include "Runtime/Loading/AssetBundles/AssetBundleChecks.h"
#include "Runtime/Loading/IBuildSettings.h"

#include <xxhash.h>

#include <algorithm>
#include <new>
#include <set>

namespace
{
constexpr uint32_t kScenePathSeed = 0x8F37154Bu;

AssetBundleManager* s_Manager = nullptr;

void CreateAssetBundleManagerPair(void*)
{
    CreateAssetBundleManager();
}
void DestroyAssetBundleManagerPair(void*)
{
    DestroyAssetBundleManager();
}
RegisterRuntimeInitializeAndCleanup s_AssetBundleManagerPair(CreateAssetBundleManagerPair,
                                                             DestroyAssetBundleManagerPair, 1);

// Unsigned bytes, then the shorter first: the order of the bundle list.
int CompareNames(const char* a, const char* b)
{
    // A name never read is a null text: the empty name.
    return std::strcmp(a != nullptr ? a : "", b != nullptr ? b : "");
}

void LogWarning(const EngineString& message)
{
    LogMessage(message.c_str(), 0, "", 0, kLogModeWarning);
}

struct SceneKeys
{
    EngineString path;
    EngineString name;
};

// The bundle's scene paths and names, made before the lock is taken.
std::vector<SceneKeys> SceneKeysOf(const AssetBundle& bundle)
{
    std::vector<EngineString> paths;
    bundle.GetAllScenePaths(paths);
    std::vector<SceneKeys> keys;
    keys.reserve(paths.size());
    for (EngineString& path : paths)
    {
        EngineString name = SceneNameOfPath(path);
        keys.push_back({std::move(path), std::move(name)});
    }
    return keys;
}
} // namespace

const char* const AssetBundleManager::kReservedSceneKey = "/\\?%*:|\"<>";

size_t ScenePathHash::operator()(const EngineString& key) const
{
    return size_t(XXH32(key.data(), key.size(), kScenePathSeed));
}

EngineString SceneNameOfPath(const EngineString& path)
{
    return PathWithoutExtension(PathLastComponentOrCopy(path));
}

AssetBundleManager::AssetBundleManager()
{
    EngineString empty(kLabelManager);
    EngineString reserved(kReservedSceneKey, uint32_t(std::strlen(kReservedSceneKey)), kLabelManager);
    m_ScenesByPath.set_empty_key(empty);
    m_ScenesByPath.set_deleted_key(reserved);
    m_ScenesByName.set_empty_key(empty);
    m_ScenesByName.set_deleted_key(reserved);
    m_LoadRequests.set_empty_key(nullptr);
    m_LoadRequests.set_deleted_key(reinterpret_cast<IAssetLoadRequest*>(~uintptr_t(0)));
}

AssetBundleManager::~AssetBundleManager() = default;

bool AssetBundleManager::IsUsableSceneKey(const EngineString& key)
{
    return !key.empty() && !(key == kReservedSceneKey);
}

AssetBundleManager::BundleList::iterator AssetBundleManager::LowerBound(const char* name)
{
    return std::lower_bound(m_LoadedBundles.begin(), m_LoadedBundles.end(), name,
                            [](const BundleEntry& entry, const char* key)
                            { return CompareNames(entry.first.c_str(), key) < 0; });
}

AssetBundle* AssetBundleManager::FindLoadedBundle(const char* name) const
{
    BundleList::const_iterator found = std::lower_bound(m_LoadedBundles.begin(), m_LoadedBundles.end(), name,
                                                        [](const BundleEntry& entry, const char* key)
                                                        { return CompareNames(entry.first.c_str(), key) < 0; });
    if (found == m_LoadedBundles.end() || CompareNames(found->first.c_str(), name) != 0)
        return nullptr;
    return found->second;
}

void AssetBundleManager::RegisterAssetBundle(AssetBundle* bundle)
{
    if (bundle == nullptr)
        return;
    std::vector<SceneKeys> scenes = SceneKeysOf(*bundle);
    std::vector<EngineString> warnings;
    {
        WriteLockScope hold(m_Lock);
        if (!bundle->m_IsStreamedSceneAssetBundle)
        {
            const char* name = bundle->m_AssetBundleName.c_str();
            BundleList::iterator at = LowerBound(name);
            if (at == m_LoadedBundles.end() || CompareNames(at->first.c_str(), name) != 0)
                at = m_LoadedBundles.insert(at, BundleEntry(bundle->m_AssetBundleName, bundle));
            // Another bundle of the same name is replaced without a message.
            at->second = bundle;
        }
        for (const SceneKeys& scene : scenes)
        {
            // The reserved keys would corrupt the maps; such a scene cannot be registered.
            if (!IsUsableSceneKey(scene.path))
            {
                warnings.push_back(FormatString("Scene '%s' from AssetBundle '%s' cannot be registered: its path is "
                                                "empty or reserved.",
                                                scene.path.c_str(), bundle->GetName()));
                continue;
            }
            std::pair<SceneMap::iterator, bool> inserted =
                m_ScenesByPath.insert(SceneMap::value_type(scene.path, bundle));
            if (!inserted.second)
            {
                warnings.push_back(FormatString("Scene '%s' from AssetBundle '%s' is already registered with another "
                                                "AssetBundle '%s'.",
                                                scene.path.c_str(), bundle->GetName(),
                                                inserted.first->second->GetName()));
                continue;
            }
            if (!IsUsableSceneKey(scene.name))
            {
                warnings.push_back(FormatString("Scene '%s' from AssetBundle '%s' cannot be found by name: its scene "
                                                "name is empty or reserved.",
                                                scene.path.c_str(), bundle->GetName()));
                continue;
            }
            // A name already registered keeps its first bundle.
            m_ScenesByName.insert(SceneMap::value_type(scene.name, bundle));
        }
    }
    for (const EngineString& warning : warnings)
        LogWarning(warning);
}

void AssetBundleManager::UnregisterAssetBundle(AssetBundle* bundle)
{
    if (bundle == nullptr)
        return;
    std::vector<SceneKeys> scenes = SceneKeysOf(*bundle);
    WriteLockScope hold(m_Lock);
    if (!bundle->m_IsStreamedSceneAssetBundle)
    {
        const char* name = bundle->m_AssetBundleName.c_str();
        BundleList::iterator at = LowerBound(name);
        if (at != m_LoadedBundles.end() && CompareNames(at->first.c_str(), name) == 0)
            m_LoadedBundles.erase(at);
    }
    for (const SceneKeys& scene : scenes)
    {
        if (IsUsableSceneKey(scene.path))
        {
            SceneMap::iterator found = m_ScenesByPath.find(scene.path);
            if (found != m_ScenesByPath.end() && found->second == bundle)
                m_ScenesByPath.erase(found);
        }
        if (IsUsableSceneKey(scene.name))
        {
            SceneMap::iterator found = m_ScenesByName.find(scene.name);
            if (found != m_ScenesByName.end() && found->second == bundle)
                m_ScenesByName.erase(found);
        }
    }
}

void AssetBundleManager::ForgetAssetBundle(const AssetBundle* bundle)
{
    WriteLockScope hold(m_Lock);
    m_LoadedBundles.erase(std::remove_if(m_LoadedBundles.begin(), m_LoadedBundles.end(),
                                         [bundle](const BundleEntry& entry) { return entry.second == bundle; }),
                          m_LoadedBundles.end());
    for (SceneMap* map : {&m_ScenesByPath, &m_ScenesByName})
    {
        // Erasing leaves the other iterators of a dense hash map valid.
        for (SceneMap::iterator entry = map->begin(); entry != map->end(); ++entry)
        {
            if (entry->second == bundle)
                map->erase(entry);
        }
    }
}

void AssetBundleManager::FindSceneBundle(const EngineString& scene, AssetBundle*& bundle, EngineString& scenePath) const
{
    bool isPath = std::memchr(scene.data(), '/', scene.size()) != nullptr;
    if (isPath)
    {
        EngineString key;
        if (scene.size() > 6 && StartsWithCaseInsensitive(scene, "Assets/") && EndsWithCaseInsensitive(scene, ".velto"))
        {
            key = scene;
        }
        else if (IBuildSettings* settings = GetBuildSettingsInterface())
        {
            key = settings->FindScenePath(scene);
        }
        if (!IsUsableSceneKey(key))
            return;
        SceneMap::const_iterator found = m_ScenesByPath.find(key);
        if (found == m_ScenesByPath.end())
            return;
        scenePath = found->first;
        bundle = found->second;
        return;
    }

    if (!IsUsableSceneKey(scene))
        return;
    SceneMap::const_iterator found = m_ScenesByName.find(scene);
    if (found == m_ScenesByName.end())
        return;
    AssetBundle* holder = found->second;
    for (const AssetBundle::AssetMap::value_type& entry : holder->m_Container)
    {
        EngineString name = SceneNameOfPath(entry.first);
        if (name.size() == scene.size() && CompareCaseInsensitive(name.c_str(), scene.c_str()) == 0)
        {
            scenePath = entry.first;
            break;
        }
    }
    bundle = holder;
}

bool AssetBundleManager::FindStreamedScene(const EngineString& scene, EngineString& scenePath, EngineString& levelPath)
{
    EngineString firstFile;
    {
        ReadLockScope hold(m_Lock);
        AssetBundle* bundle = nullptr;
        FindSceneBundle(scene, bundle, scenePath);
        const ArchiveReader* archive = bundle != nullptr ? bundle->m_ArchiveStorage : nullptr;
        if (archive == nullptr || !archive->IsDirectoryLoaded() || archive->GetDirectory().empty())
            return false;
        firstFile = archive->GetDirectory().front().path;
    }
    // Built outside the lock, in the request's own letter case.
    EngineString level = ArchiveMountBase(firstFile);
    level.append("BuildPlayer-");
    level.append(SceneNameOfPath(scene));
    levelPath = std::move(level);
    return true;
}

void AssetBundleManager::GetLoadedAssetBundles(BundleList& bundles)
{
    WriteLockScope hold(m_Lock);
    bundles = m_LoadedBundles;
}

void AssetBundleManager::RegisterLoadRequest(IAssetLoadRequest* request)
{
    if (request == nullptr)
        return;
    WriteLockScope hold(m_Lock);
    if (m_LoadRequests.insert(request).second)
        m_LoadRequestCount.fetch_add(1, std::memory_order_relaxed);
}

void AssetBundleManager::UnregisterLoadRequest(IAssetLoadRequest* request)
{
    if (request == nullptr)
        return;
    WriteLockScope hold(m_Lock);
    if (m_LoadRequests.erase(request) != 0)
        m_LoadRequestCount.fetch_sub(1, std::memory_order_relaxed);
}

void AssetBundleManager::CollectLoadRequestObjects(dynamic_array<InstanceID>& ids)
{
    if (m_LoadRequestCount.load(std::memory_order_relaxed) == 0)
        return;
    ReadLockScope hold(m_Lock);
    std::set<InstanceID> held;
    dynamic_array<InstanceID> objects(kLabelTempAlloc);
    for (IAssetLoadRequest* request : m_LoadRequests)
    {
        if (!request->IsRequestDone())
            continue;
        objects.clear();
        request->AppendHeldObjects(objects);
        held.insert(objects.begin(), objects.end());
    }
    for (InstanceID id : held)
        ids.push_back(id);
}

AssetBundleManager* GetAssetBundleManager()
{
    return s_Manager;
}

void CreateAssetBundleManager()
{
    if (s_Manager != nullptr)
        return;
    void* memory = MallocWithLabel(sizeof(AssetBundleManager), 16, kLabelManager);
    if (memory != nullptr)
        s_Manager = new (memory) AssetBundleManager();
}

void DestroyAssetBundleManager()
{
    if (s_Manager == nullptr)
        return;
    AssetBundleManager* manager = s_Manager;
    s_Manager = nullptr;
    manager->~AssetBundleManager();
    FreeWithLabel(manager, kLabelManager);
}
