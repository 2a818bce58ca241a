#include "Tools/GameBuilder/GameBuilder.h"

#include "Runtime/Core/Registries/ModuleRegistrationCallbacks.h"
#include "Runtime/Core/Registries/RuntimeInitializeAndCleanup.h"
#include "Runtime/Core/Utility/SpookyHash.h"
#include "Runtime/Loading/PreloadData.h"
#include "Runtime/Loading/ResourceManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/GameObjects/ManagerTable.h"
#include "Runtime/Objects/Messages/MessageDispatchTable.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/Registration/CoreClassTable.h"
#include "Runtime/Player/BuildSettings.h"
#include "Runtime/Player/PlayerGraphicsEntryPoints.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Player/StaticRegistration.h"
#include "Runtime/Serialization/Transfer/ObjectMemoryStreams.h"
#include "Runtime/Serialization/Transfer/TransferBase.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/Transform/Transform.h"
#include "Tools/AssetFileWriter/AssetFileWriter.h"
#include "Tools/GameBuilder/BuilderFiles.h"
#include "Tools/GameBuilder/BuilderObjectStore.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

namespace
{
// The global slots the builder fills; audio, physics, network and navigation managers are left out.
constexpr int32_t kWrittenSlots[] = {kPlayerSettingsSlot,
                                     kInputManagerSlot,
                                     kTagManagerSlot,
                                     kMonoManagerSlot,
                                     kGraphicsSettingsSlot,
                                     kTimeManagerSlot,
                                     kDelayedCallManagerSlot,
                                     kBuildSettingsSlot,
                                     kQualitySettingsSlot,
                                     kResourceManagerSlot,
                                     kRuntimeInitializeOnLoadManagerSlot};
constexpr int64_t kPreloadDataLocalID = 1;
constexpr int64_t kFirstScriptLocalID = 2;
constexpr int32_t kMonoBehaviourTypeID = 114;

Object* ProduceOfType(const TypeRecord* type)
{
    if (type == nullptr)
        return nullptr;
    Object* object = Object::Produce(type, 0, kLabelBaseObject, kCreateDefault);
    if (object != nullptr)
        object->Reset();
    return object;
}

template <class T>
T* ProduceOf()
{
    return static_cast<T*>(ProduceOfType(&T::s_Type));
}

void SplitClassName(const std::string& full, std::string& nameSpace, std::string& name)
{
    const size_t dot = full.rfind('.');
    nameSpace = dot == std::string::npos ? std::string() : full.substr(0, dot);
    name = dot == std::string::npos ? full : full.substr(dot + 1);
}

// The script's identity in the files that use it: stable across builds.
Hash128 ScriptIdentity(const std::string& fullClassName)
{
    Hash128 hash;
    const std::string key = std::string(kGameAssemblyName) + '\0' + fullClassName;
    HashInto(hash, key.data(), uint32_t(key.size()));
    return hash;
}

// The objects of one file, in local-id order, with one type entry per class (per script for behaviours).
class FileObjects
{
public:
    FileObjects(BuilderObjectStore& store, std::string file)
        : m_Store(store), m_File(std::move(file)), m_FileIndex(store.FileIndex(m_File))
    {
    }
    ~FileObjects() { DeleteAll(); }
    FileObjects(const FileObjects&) = delete;
    FileObjects& operator=(const FileObjects&) = delete;

    void Reserve(size_t count)
    {
        m_Entries.reserve(count);
        m_Store.Reserve(count);
    }
    // script: the index of the behaviour's class among the build's script classes, -1 for none.
    void Add(Object* object, int64_t localIdentifier, int32_t script = -1)
    {
        m_Store.Assign(object->GetInstanceID(), m_FileIndex, localIdentifier);
        m_Entries.push_back(Entry{object, localIdentifier, script});
    }

    // scriptClasses: the build's script classes, whose scripts the global assets hold from local id 2 on.
    bool Write(AssetFileWriter& writer, const std::vector<std::string>& externals,
               const std::vector<std::string>& scriptClasses, std::string& error)
    {
        for (const std::string& external : externals)
            writer.externals.push_back({"", GUID(), 0, external});
        m_Store.BeginFile(m_File, externals);
        std::map<const TypeRecord*, int32_t> types;
        std::map<int32_t, int32_t> scriptTypes;
        dynamic_array<uint8_t> bytes(kLabelTempAlloc);
        for (const Entry& entry : m_Entries)
        {
            int32_t typeIndex = 0;
            if (entry.script >= 0)
            {
                auto found = scriptTypes.find(entry.script);
                if (found == scriptTypes.end())
                {
                    typeIndex = writer.AddType(kMonoBehaviourTypeID);
                    writer.types[typeIndex].scriptTypeIndex = int16_t(writer.scriptTypes.size());
                    writer.types[typeIndex].scriptID = ScriptIdentity(scriptClasses[entry.script]);
                    // The script lives in the global assets, the file's first external.
                    writer.scriptTypes.push_back({1, kFirstScriptLocalID + entry.script});
                    found = scriptTypes.emplace(entry.script, typeIndex).first;
                }
                typeIndex = found->second;
            }
            else
            {
                const TypeRecord* type = entry.object->GetType();
                auto found = types.find(type);
                if (found == types.end())
                    found = types.emplace(type, writer.AddType(type->persistentTypeID)).first;
                typeIndex = found->second;
            }
            // A file keeps a component's game object: the owner reference stays in.
            if (!WriteObjectToMemory(*entry.object, bytes, kSerializePersistentReferences))
            {
                error = m_File + ": the " + entry.object->GetType()->name + " at local id " +
                        std::to_string(entry.localIdentifier) + " could not be written";
                return false;
            }
            writer.AddObject(entry.localIdentifier, typeIndex, std::vector<uint8_t>(bytes.begin(), bytes.end()));
        }
        if (!m_Store.GetFirstUnresolved().empty())
        {
            error = m_File + ": a reference reaches " + m_Store.GetFirstUnresolved();
            return false;
        }
        return true;
    }

    // Once the fields and links are set, before the first write.
    void CheckConsistency()
    {
        for (Entry& entry : m_Entries)
            entry.object->CheckConsistency();
    }

    void DeleteAll()
    {
        // Links first, so no destructor follows a pointer into an object already gone.
        for (Entry& entry : m_Entries)
        {
            if (entry.object->GetType() == &GameObject::s_Type)
                static_cast<GameObject*>(entry.object)->GetComponentListInternal().clear();
            else if (entry.object->GetType()->IsDerivedFrom(Transform::s_Type))
            {
                static_cast<Transform*>(entry.object)->GetChildrenInternal().clear();
                static_cast<Transform*>(entry.object)->SetParentInternal(nullptr);
            }
        }
        // The store keeps their places: instance ids are not used again within a process.
        for (Entry& entry : m_Entries)
            DeleteObjectIgnoringStore(entry.object);
        m_Entries.clear();
    }

private:
    struct Entry
    {
        Object* object;
        int64_t localIdentifier;
        int32_t script;
    };
    BuilderObjectStore& m_Store;
    std::string m_File;
    int32_t m_FileIndex;
    std::vector<Entry> m_Entries;
};

bool ProduceFailed(Object* object, const char* className, std::string& error)
{
    if (object != nullptr)
        return false;
    error = std::string("the class ") + className + " is not part of this build";
    return true;
}
// The hierarchy's game objects with their Transforms (RectTransforms where asked) and behaviours, children
// in description order; gameObjects receives each described object's game object.
bool ProduceHierarchy(const SceneDescription& hierarchy, const std::unordered_map<std::string, int32_t>& scriptIndices,
                      const std::vector<InstanceID>& scriptIDs, FileObjects& objects, int64_t& localID,
                      std::vector<GameObject*>& gameObjects, std::string& error)
{
    objects.Reserve(hierarchy.objects.size() * 3);
    std::vector<Transform*> transforms;
    transforms.reserve(hierarchy.objects.size());
    for (const GameObjectDescription& described : hierarchy.objects)
    {
        GameObject* gameObject = ProduceOf<GameObject>();
        if (ProduceFailed(gameObject, "GameObject", error))
            return false;
        objects.Add(gameObject, localID++);
        gameObject->SetName(described.name.c_str());
        Transform* transform = described.rectTransform ? ProduceOf<RectTransform>() : ProduceOf<Transform>();
        if (ProduceFailed(transform, described.rectTransform ? "RectTransform" : "Transform", error))
            return false;
        objects.Add(transform, localID++);
        transform->m_LocalPosition = Vector3f(described.position[0], described.position[1], described.position[2]);
        transform->m_LocalRotation =
            Quaternionf(described.rotation[0], described.rotation[1], described.rotation[2], described.rotation[3]);
        transform->m_LocalScale = Vector3f(described.scale[0], described.scale[1], described.scale[2]);
        gameObject->AttachComponentRaw(transform);
        // Before any child is attached: the flag of this object alone, with no activation pass.
        gameObject->SetActiveFlagRecursively(described.active);
        if (!described.scriptClass.empty())
        {
            MonoBehaviour* behaviour = ProduceOf<MonoBehaviour>();
            if (ProduceFailed(behaviour, "MonoBehaviour", error))
                return false;
            const int32_t script = scriptIndices.at(described.scriptClass);
            objects.Add(behaviour, localID++, script);
            behaviour->SetScriptIDInternal(scriptIDs[size_t(script)]);
            gameObject->AttachComponentRaw(behaviour);
        }
        transforms.push_back(transform);
        gameObjects.push_back(gameObject);
    }
    for (size_t i = 0; i < hierarchy.objects.size(); ++i)
    {
        const GameObjectDescription& described = hierarchy.objects[i];
        if (described.parent.empty())
            continue;
        if (described.parentIndex < 0 || size_t(described.parentIndex) >= transforms.size())
        {
            error = "the parent of \"" + described.name + "\" was not resolved";
            return false;
        }
        Transform* parent = transforms[size_t(described.parentIndex)];
        transforms[i]->SetParentInternal(parent);
        parent->GetChildrenInternal().push_back(transforms[i]);
    }
    return true;
}

// An asset class: one this build registers that derives from NamedObject and is not abstract, a game
// object or a component.
const TypeRecord* AssetClass(const std::string& name)
{
    const TypeRecord* type = FindTypeByName(name.c_str());
    if (type == nullptr || type->isAbstract || !type->IsDerivedFrom(NamedObject::s_Type) ||
        type->IsDerivedFrom(GameObject::s_Type))
        return nullptr;
    return type;
}
} // namespace

std::string LevelFileName(size_t sceneIndex)
{
    return "level" + std::to_string(sceneIndex);
}

std::string SharedAssetsFileName(size_t sceneIndex)
{
    return "sharedassets" + std::to_string(sceneIndex) + ".assets";
}

GameBuilderTools GameBuilderTools::Defaults()
{
    GameBuilderTools tools;
    tools.mcs = VELTO_GAMEBUILDER_MCS;
    tools.cmake = VELTO_GAMEBUILDER_CMAKE;
    tools.runtimeLayoutScript = VELTO_GAMEBUILDER_RUNTIME_LAYOUT;
    tools.sourceDir = VELTO_GAMEBUILDER_SOURCE_DIR;
    tools.engineAssembly = VELTO_GAMEBUILDER_ENGINE_ASSEMBLY;
    return tools;
}

void SetupGameBuilderWorld()
{
    ExecuteRuntimeInitializations();
    SetupPlayerLibraries();
    // No window and no device: the builder only produces and writes objects.
    SetPlayerGraphicsEntryPoints(PlayerGraphicsEntryPoints());
    RegisterAllCoreClasses();
    ClassRegistry::BuildRuntimeTypeIndices();
    GetMessageDispatchTable().Initialize(Object::s_Type);
    InitializeManagerTable();
    ClassRegistry::InitializeAllClasses();
}

struct GameFileBuilder::State
{
    explicit State(const GameDescription& description)
        : description(description), scriptClasses(description.ScriptClasses()), assets(store, kGlobalAssetsFile),
          resources(store, kResourcesFile)
    {
    }

    const GameDescription& description;
    std::vector<std::string> scriptClasses;
    BuilderObjectStore store;
    FileObjects assets;
    // The instance id of each script class's script, in the order of scriptClasses.
    std::vector<InstanceID> scriptIDs;
    std::unordered_map<std::string, int32_t> scriptIndices;
    // The level produced and not yet released.
    std::unique_ptr<FileObjects> level;
    // The assets and prefabs, produced with the scripts and written by BuildResources.
    FileObjects resources;
    // The object that stands for each asset or prefab (a prefab's root game object), by name.
    std::unordered_map<std::string, InstanceID> resourceIDs;
    std::string setupError;
};

GameFileBuilder::GameFileBuilder(const GameDescription& description) : m_State(new State(description))
{
    State& state = *m_State;
    PreloadData* preload = ProduceOf<PreloadData>();
    if (ProduceFailed(preload, "PreloadData", state.setupError))
        return;
    state.assets.Add(preload, kPreloadDataLocalID);
    for (const std::string& fullName : state.scriptClasses)
    {
        MonoScript* script = ProduceOf<MonoScript>();
        if (ProduceFailed(script, "MonoScript", state.setupError))
            return;
        std::string nameSpace, name;
        SplitClassName(fullName, nameSpace, name);
        script->SetName(name.c_str());
        script->SetNames(EngineString(name.c_str()), EngineString(nameSpace.c_str()), EngineString(kGameAssemblyName));
        state.scriptIndices[fullName] = int32_t(state.scriptIDs.size());
        state.assets.Add(script, kFirstScriptLocalID + int64_t(state.scriptIDs.size()));
        state.scriptIDs.push_back(script->GetInstanceID());
    }
    // The assets and prefabs get their ids before the resource table refers to them.
    int64_t localID = 1;
    for (size_t i = 0; i < description.assets.size(); ++i)
    {
        const AssetDescription& described = description.assets[i];
        const TypeRecord* type = AssetClass(described.className);
        Object* asset = ProduceOfType(type);
        if (asset == nullptr)
        {
            state.setupError = "assets[" + std::to_string(i) + "]: \"class\" \"" + described.className +
                               "\" is no asset class of this build";
            return;
        }
        asset->SetName(described.name.c_str());
        state.resources.Add(asset, localID++);
        state.resourceIDs[described.name] = asset->GetInstanceID();
    }
    for (size_t i = 0; i < description.prefabs.size(); ++i)
    {
        const PrefabDescription& prefab = description.prefabs[i];
        std::vector<GameObject*> gameObjects;
        if (!ProduceHierarchy(prefab.hierarchy, state.scriptIndices, state.scriptIDs, state.resources, localID,
                              gameObjects, state.setupError))
        {
            state.setupError = "prefabs[" + std::to_string(i) + "]: " + state.setupError;
            return;
        }
        state.resourceIDs[prefab.name] = gameObjects[size_t(prefab.rootIndex)]->GetInstanceID();
    }
    state.resources.CheckConsistency();
}

GameFileBuilder::~GameFileBuilder()
{
    ReleaseLevel();
    delete m_State;
}

bool GameFileBuilder::BuildGlobalAssets(AssetFileWriter& writer, std::string& error)
{
    if (!m_State->setupError.empty())
        return error = m_State->setupError, false;
    m_State->assets.CheckConsistency();
    return m_State->assets.Write(writer, {}, m_State->scriptClasses, error);
}

bool GameFileBuilder::BuildGlobalManagers(AssetFileWriter& writer, std::string& error)
{
    State& state = *m_State;
    if (!state.setupError.empty())
        return error = state.setupError, false;
    const GameDescription& description = state.description;
    FileObjects managers(state.store, kGlobalManagersFile);
    for (int32_t slot : kWrittenSlots)
    {
        const char* className = GetManagerSlotClassName(slot);
        Object* manager = ProduceOfType(FindTypeByName(className));
        if (ProduceFailed(manager, className, error))
            return false;
        managers.Add(manager, slot + 1);
        if (slot == kPlayerSettingsSlot)
        {
            auto& settings = static_cast<PlayerSettings&>(*manager);
            settings.companyName = description.company.c_str();
            settings.productName = description.product.c_str();
            settings.bundleVersion = description.version.c_str();
            settings.displayResolutionDialog = 0;
            settings.defaultIsFullScreen = false;
        }
        else if (slot == kBuildSettingsSlot)
        {
            auto& settings = static_cast<BuildSettings&>(*manager);
            for (const SceneDescription& scene : description.scenes)
                settings.scenes.emplace_back(scene.path.c_str());
            for (const std::string& plugin : description.pluginFiles)
                settings.preloadedPlugins.emplace_back(PluginNameOfFile(plugin).c_str());
            settings.m_Version = kBuilderEngineVersion;
            for (int32_t api : description.graphicsAPIs)
                settings.m_GraphicsAPIs.push_back(api);
        }
        else if (slot == kResourceManagerSlot)
        {
            auto& table = static_cast<ResourceManager&>(*manager);
            for (const ResourceEntryDescription& entry : description.resources)
                table.AddResource(EngineString(entry.path.c_str()), state.resourceIDs.at(entry.asset));
            auto addDependencies = [&](const std::string& name, const std::vector<std::string>& dependencies)
            {
                if (dependencies.empty())
                    return;
                std::vector<InstanceID> ids;
                for (const std::string& dependency : dependencies)
                    ids.push_back(state.resourceIDs.at(dependency));
                table.AddDependencies(state.resourceIDs.at(name), ids.data(), uint32_t(ids.size()));
            };
            for (const AssetDescription& asset : description.assets)
                addDependencies(asset.name, asset.dependencies);
            for (const PrefabDescription& prefab : description.prefabs)
                addDependencies(prefab.name, prefab.dependencies);
        }
        else if (slot == kMonoManagerSlot)
        {
            auto& scripts = static_cast<MonoManager&>(*manager);
            for (InstanceID script : state.scriptIDs)
                scripts.GetScripts().push_back(PPtr<MonoScriptReference>::FromInstanceID(script));
            scripts.GetAssemblyNames().emplace_back(kEngineAssemblyName);
            scripts.GetAssemblyNames().emplace_back(kEngineSlotAssemblyName);
            scripts.GetAssemblyTypes().push_back(MonoManager::kEngineAssembly);
            scripts.GetAssemblyTypes().push_back(MonoManager::kEngineAssembly);
            if (!description.scriptFiles.empty())
            {
                scripts.GetAssemblyNames().emplace_back(kGameAssemblyName);
                scripts.GetAssemblyTypes().push_back(MonoManager::kGameScriptAssembly);
            }
        }
    }
    managers.CheckConsistency();
    std::vector<std::string> externals = {kGlobalAssetsFile};
    if (!description.resources.empty())
        externals.push_back(kResourcesFile);
    return managers.Write(writer, externals, state.scriptClasses, error);
}

bool GameFileBuilder::ProduceLevel(size_t sceneIndex, std::string& error)
{
    State& state = *m_State;
    if (!state.setupError.empty())
        return error = state.setupError, false;
    ReleaseLevel();
    const SceneDescription& scene = state.description.scenes.at(sceneIndex);
    state.level = std::make_unique<FileObjects>(state.store, LevelFileName(sceneIndex));
    int64_t localID = 1;
    std::vector<GameObject*> gameObjects;
    if (!ProduceHierarchy(scene, state.scriptIndices, state.scriptIDs, *state.level, localID, gameObjects, error))
    {
        error = scene.path + ": " + error;
        return false;
    }
    state.level->CheckConsistency();
    return true;
}

bool GameFileBuilder::WriteLevel(AssetFileWriter& writer, std::string& error)
{
    State& state = *m_State;
    if (state.level == nullptr)
        return error = "no level was produced", false;
    std::vector<std::string> externals;
    if (!state.scriptClasses.empty())
        externals.push_back(kGlobalAssetsFile);
    return state.level->Write(writer, externals, state.scriptClasses, error);
}

void GameFileBuilder::ReleaseLevel()
{
    m_State->level.reset();
}

bool GameFileBuilder::BuildLevel(size_t sceneIndex, AssetFileWriter& writer, std::string& error)
{
    const bool written = ProduceLevel(sceneIndex, error) && WriteLevel(writer, error);
    ReleaseLevel();
    return written;
}

bool GameFileBuilder::BuildSharedAssets(size_t sceneIndex, AssetFileWriter& writer, std::string& error)
{
    State& state = *m_State;
    FileObjects objects(state.store, SharedAssetsFileName(sceneIndex));
    PreloadData* preload = ProduceOf<PreloadData>();
    if (ProduceFailed(preload, "PreloadData", error))
        return false;
    objects.Add(preload, kPreloadDataLocalID);
    objects.CheckConsistency();
    return objects.Write(writer, {}, state.scriptClasses, error);
}

bool GameFileBuilder::BuildResources(AssetFileWriter& writer, std::string& error)
{
    State& state = *m_State;
    if (!state.setupError.empty())
        return error = state.setupError, false;
    std::vector<std::string> externals;
    if (!state.scriptClasses.empty())
        externals.push_back(kGlobalAssetsFile);
    return state.resources.Write(writer, externals, state.scriptClasses, error);
}

bool GameFileBuilder::BuildBuiltinResources(AssetFileWriter& writer, std::string& error)
{
    State& state = *m_State;
    FileObjects objects(state.store, kBuiltinResourcesFile);
    // The object table is in local-id order.
    std::vector<const BuiltinResourceDescription*> resources;
    for (const BuiltinResourceDescription& resource : state.description.builtinResources)
        resources.push_back(&resource);
    std::sort(resources.begin(), resources.end(),
              [](const BuiltinResourceDescription* a, const BuiltinResourceDescription* b)
              { return a->localIdentifier < b->localIdentifier; });
    for (const BuiltinResourceDescription* resource : resources)
    {
        Object* object = ProduceOfType(AssetClass(resource->className));
        if (ProduceFailed(object, resource->className.c_str(), error))
            return false;
        object->SetName(resource->name.c_str());
        objects.Add(object, resource->localIdentifier);
    }
    objects.CheckConsistency();
    return objects.Write(writer, {}, state.scriptClasses, error);
}

bool WriteSerializedFiles(const GameDescription& description, const std::string& folder, std::string& error)
{
    GameFileBuilder builder(description);
    auto write = [&](const std::string& name, auto build)
    {
        AssetFileWriter writer;
        if (!build(writer))
            return false;
        if (!writer.WriteToFile(folder + "/" + name))
        {
            error = folder + "/" + name + ": cannot be written";
            return false;
        }
        return true;
    };
    if (!write(kGlobalManagersFile, [&](AssetFileWriter& w) { return builder.BuildGlobalManagers(w, error); }) ||
        !write(kGlobalAssetsFile, [&](AssetFileWriter& w) { return builder.BuildGlobalAssets(w, error); }))
        return false;
    for (size_t i = 0; i < description.scenes.size(); ++i)
    {
        if (!write(LevelFileName(i), [&](AssetFileWriter& w) { return builder.BuildLevel(i, w, error); }) ||
            !write(SharedAssetsFileName(i), [&](AssetFileWriter& w) { return builder.BuildSharedAssets(i, w, error); }))
            return false;
    }
    if ((!description.assets.empty() || !description.prefabs.empty()) &&
        !write(kResourcesFile, [&](AssetFileWriter& w) { return builder.BuildResources(w, error); }))
        return false;
    if (!description.builtinResources.empty())
    {
        const std::string file = std::string(kBuiltinResourcesFile);
        const std::string resourceFolder = folder + "/" + file.substr(0, file.rfind('/'));
        if (!MakeFolders(resourceFolder))
            return error = resourceFolder + ": cannot be made", false;
        if (!write(kBuiltinResourcesFile, [&](AssetFileWriter& w) { return builder.BuildBuiltinResources(w, error); }))
            return false;
    }
    return true;
}

namespace
{
// Removes the temporary folder unless the build reached its rename.
class TemporaryFolder
{
public:
    explicit TemporaryFolder(std::string path) : m_Path(std::move(path)) {}
    ~TemporaryFolder()
    {
        if (!m_Path.empty())
            RemoveTree(m_Path);
    }
    const std::string& Path() const { return m_Path; }
    void Release() { m_Path.clear(); }

private:
    std::string m_Path;
};

bool RunTool(const std::vector<std::string>& arguments, const char* what, std::string& error)
{
    std::string output;
    const int status = RunProgram(arguments, output);
    if (status == 0)
        return true;
    error = std::string(what) + " failed (" + arguments[0] + ", status " + std::to_string(status) + ")";
    if (!output.empty())
        error += ":\n" + output;
    return false;
}

std::string DescribeScriptUse(const GameDescription& description, const std::string& scriptClass)
{
    for (const SceneDescription& scene : description.scenes)
    {
        for (const GameObjectDescription& object : scene.objects)
        {
            if (object.scriptClass == scriptClass)
                return "object \"" + object.name + "\" of " + scene.path;
        }
    }
    for (const PrefabDescription& prefab : description.prefabs)
    {
        for (const GameObjectDescription& object : prefab.hierarchy.objects)
        {
            if (object.scriptClass == scriptClass)
                return "object \"" + object.name + "\" of prefab " + prefab.name;
        }
    }
    return "an object";
}

// Compiles a second assembly that converts each described class to the engine's behaviour class, one
// class a line: mcs's line number names the class that is missing or not a behaviour.
bool CheckScriptClasses(const GameDescription& description, const GameBuilderTools& tools, const std::string& managed,
                        const std::string& scratch, std::string& error)
{
    const std::vector<std::string> classes = description.ScriptClasses();
    if (classes.empty())
        return true;
    std::string source = "internal static class VeltoBuilderScriptClassCheck\n{\n"
                         "    static readonly VeltoEngine.MonoBehaviour[] s_Classes = {\n#line 1\n";
    for (const std::string& name : classes)
        source += "(global::" + name + ")null,\n";
    source += "#line default\n    };\n}\n";
    const std::string checkSource = scratch + "/ScriptClassCheck.cs";
    if (!WriteWholeFile(checkSource, source))
    {
        error = checkSource + ": cannot be written";
        return false;
    }
    std::string output;
    const int status = RunProgram({tools.mcs, "-nologo", "-target:library", "-r:" + managed + "/" + kEngineAssemblyName,
                                   "-r:" + managed + "/" + kGameAssemblyName,
                                   "-out:" + scratch + "/ScriptClassCheck.dll", checkSource},
                                  output);
    if (status == 0)
        return true;
    const std::string marker = "ScriptClassCheck.cs(";
    const size_t at = output.find(marker);
    const int line = at != std::string::npos ? std::atoi(output.c_str() + at + marker.size()) : 0;
    if (line >= 1 && size_t(line) <= classes.size())
    {
        const std::string& name = classes[size_t(line) - 1];
        error = "script class \"" + name + "\" (" + DescribeScriptUse(description, name) +
                ") is not a MonoBehaviour class of " + kGameAssemblyName;
    }
    else
    {
        error = "the script classes could not be checked:\n" + output;
    }
    return false;
}
} // namespace

bool BuildGame(const GameDescription& description, const std::string& outputFolder, const GameBuilderTools& tools,
               std::string& error, BuildContents contents)
{
    if (!MakeFolders(outputFolder))
    {
        error = outputFolder + ": the output folder cannot be made";
        return false;
    }
    const std::string finalFolder = outputFolder + "/" + description.DataFolderName();
    std::string pattern = outputFolder + "/." + description.DataFolderName() + ".partial-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr)
    {
        error = outputFolder + ": no temporary folder can be made there";
        return false;
    }
    TemporaryFolder temporary(pattern);
    const std::string& data = temporary.Path();
    const bool whole = contents == BuildContents::kWholeGame;

    if (whole &&
        !RunTool({tools.cmake, "-DDATA=" + data, "-DSOURCE_DIR=" + tools.sourceDir, "-P", tools.runtimeLayoutScript},
                 "laying out the managed runtime", error))
        return false;
    const std::string managed = data + "/Managed";
    if (whole && !CopyFileContents(tools.engineAssembly, managed + "/" + kEngineAssemblyName))
    {
        error = tools.engineAssembly + ": the engine assembly cannot be copied (is it built?)";
        return false;
    }
    if (whole && !description.scriptFiles.empty())
    {
        std::vector<std::string> compile = {tools.mcs, "-nologo", "-target:library",
                                            "-r:" + managed + "/" + kEngineAssemblyName,
                                            "-out:" + managed + "/" + kGameAssemblyName};
        compile.insert(compile.end(), description.scriptFiles.begin(), description.scriptFiles.end());
        if (!RunTool(compile, "compiling the scripts", error))
            return false;
        const std::string scratch = data + "/.script-check";
        if (!MakeFolders(scratch))
        {
            error = scratch + ": cannot be made";
            return false;
        }
        const bool checked = CheckScriptClasses(description, tools, managed, scratch, error);
        RemoveTree(scratch);
        if (!checked)
            return false;
    }

    if (!WriteSerializedFiles(description, data, error))
        return false;
    std::string boot = "scripting-runtime-version=latest\n";
    for (const std::string& line : description.bootConfigLines)
        boot += line + "\n";
    if (whole && !WriteWholeFile(data + "/boot.config", boot))
    {
        error = data + "/boot.config: cannot be written";
        return false;
    }
    if (whole && !description.pluginFiles.empty())
    {
        const std::string plugins = data + "/Plugins/x86";
        if (!MakeFolders(plugins))
        {
            error = plugins + ": cannot be made";
            return false;
        }
        for (const std::string& plugin : description.pluginFiles)
        {
            const std::string target = plugins + "/" + plugin.substr(plugin.rfind('/') + 1);
            if (!CopyFileContents(plugin, target) || chmod(target.c_str(), 0755) != 0)
            {
                error = plugin + ": cannot be copied to " + target;
                return false;
            }
        }
    }
    // mkdtemp's folder is private; the data folder is read by whoever runs the game.
    chmod(data.c_str(), 0755);

    // An older folder is moved aside first and removed only once the new one is in place.
    std::string previous;
    if (PathExists(finalFolder))
    {
        previous = pattern + ".old";
        if (rename(finalFolder.c_str(), previous.c_str()) != 0)
        {
            error = finalFolder + ": the existing folder cannot be replaced";
            return false;
        }
    }
    if (rename(data.c_str(), finalFolder.c_str()) != 0)
    {
        if (!previous.empty())
            rename(previous.c_str(), finalFolder.c_str());
        error = finalFolder + ": the new folder cannot be moved into place";
        return false;
    }
    temporary.Release();
    if (!previous.empty())
        RemoveTree(previous);
    return true;
}
