#pragma once

// The game a description file asks for: names, boot settings, scenes with their objects, the C# files
// of the script assembly, graphics back ends and native plug-ins. Parsing checks every field (types,
// ranges, unique names, parents that exist, files that exist) before anything is written, so a bad
// description fails with one clear message and leaves no files behind.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct GameObjectDescription
{
    std::string name;
    // Empty for a root; else the name of an earlier or later object of the same scene.
    std::string parent;
    // The parent's position in the scene's list (-1 for a root), as ResolveParents finds it.
    int32_t parentIndex = -1;
    std::array<float, 3> position{0.0f, 0.0f, 0.0f};
    // A unit quaternion x, y, z, w.
    std::array<float, 4> rotation{0.0f, 0.0f, 0.0f, 1.0f};
    std::array<float, 3> scale{1.0f, 1.0f, 1.0f};
    // "Namespace.Class" or "Class"; empty for no behaviour.
    std::string scriptClass;
    // The object's own active flag.
    bool active = true;
    // A RectTransform in place of the Transform.
    bool rectTransform = false;
};

struct SceneDescription
{
    // The scene's asset path as the build settings list it ("Assets/Scenes/Main.velto").
    std::string path;
    std::vector<GameObjectDescription> objects;
};

// An asset of "resources.assets": an object of an engine asset class (a NamedObject that is neither a
// game object nor a component), named.
struct AssetDescription
{
    std::string name;
    std::string className;
    // Names of other assets or prefabs, loaded with this one (the resource table's m_DependentAssets).
    std::vector<std::string> dependencies;
};

// A prefab of "resources.assets": a hierarchy of game objects with one root, which stands for it.
struct PrefabDescription
{
    std::string name;
    // The objects as in a scene (hierarchy.path is unused); hierarchy.objects[rootIndex] is the root.
    SceneDescription hierarchy;
    int32_t rootIndex = 0;
    std::vector<std::string> dependencies;
};

// One entry of the resource table (m_Container): the key as given (the player lower-cases requests,
// not keys) and the asset or prefab it names.
struct ResourceEntryDescription
{
    std::string path;
    std::string asset;
};

// An object of the built-in resources file, at the place the player's table gives the name and class.
struct BuiltinResourceDescription
{
    std::string name;
    std::string className;
    int64_t localIdentifier = 0;
};

struct GameDescription
{
    std::string executableName;
    std::string company;
    std::string product;
    std::string version;
    // Lines written after "scripting-runtime-version=latest".
    std::vector<std::string> bootConfigLines;
    std::vector<SceneDescription> scenes;
    // Absolute paths (resolved against the description's folder).
    std::vector<std::string> scriptFiles;
    std::vector<int32_t> graphicsAPIs{17};
    // Absolute paths of "lib<name>.so" files, copied to Plugins/x86 and preloaded as <name>.
    std::vector<std::string> pluginFiles;
    std::vector<AssetDescription> assets;
    std::vector<PrefabDescription> prefabs;
    std::vector<ResourceEntryDescription> resources;
    std::vector<BuiltinResourceDescription> builtinResources;

    // The script classes the objects name, each once, in order of first use.
    std::vector<std::string> ScriptClasses() const;
    std::string DataFolderName() const { return executableName + "_Data"; }
};

// Parses and checks the JSON text; relative file paths are taken against baseFolder. False with the
// reason in error (naming the offending key) when anything is wrong.
bool ParseGameDescription(const std::string& text, const std::string& baseFolder, GameDescription& description,
                          std::string& error);
// The same over a file; relative paths are taken against the file's folder.
bool LoadGameDescription(const std::string& path, GameDescription& description, std::string& error);

// Fills every object's parentIndex from its parent's name; false with the reason when a name is not
// there or the parents make a cycle. ParseGameDescription runs it on every scene.
bool ResolveParents(SceneDescription& scene, std::string& error);

// The plug-in name the player preloads for a "lib<name>.so" file; empty when the file name has another form.
std::string PluginNameOfFile(const std::string& path);
