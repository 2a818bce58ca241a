#include "Tools/GameBuilder/GameDescription.h"

#include "Runtime/Loading/BuiltinResources.h"
#include "Runtime/Serialization/Json/JsonDocument.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

namespace
{
constexpr size_t kMaxNameLength = 200;
constexpr int32_t kMaxGraphicsAPI = 1023;

bool IsRegularFile(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string FileNameOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string Resolve(const std::string& baseFolder, const std::string& path)
{
    if (!path.empty() && path[0] == '/')
        return path;
    return baseFolder + "/" + path;
}

bool HasControlCharacter(const std::string& text)
{
    return std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

std::string Lower(std::string text)
{
    for (char& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// A C# type name: identifiers joined by dots.
bool IsClassName(const std::string& name)
{
    if (name.empty() || name.size() > kMaxNameLength)
        return false;
    bool atStart = true;
    for (char c : name)
    {
        const unsigned char u = static_cast<unsigned char>(c);
        if (c == '.')
        {
            if (atStart)
                return false;
            atStart = true;
            continue;
        }
        if (atStart ? !(std::isalpha(u) || c == '_') : !(std::isalnum(u) || c == '_'))
            return false;
        atStart = false;
    }
    return !atStart;
}

// Reads one JSON member after another, each error naming where it was found.
class Checker
{
public:
    explicit Checker(std::string& error) : m_Error(error) {}

    bool Fail(const std::string& where, const std::string& what)
    {
        m_Error = where + ": " + what;
        return false;
    }

    bool CheckKeys(const JsonValue& object, const std::string& where, std::initializer_list<const char*> known)
    {
        for (auto member = object.MemberBegin(); member != object.MemberEnd(); ++member)
        {
            const std::string key(member->name.GetString(), member->name.GetStringLength());
            if (std::find(known.begin(), known.end(), key) == known.end())
                return Fail(where, "unknown key \"" + key + "\"");
        }
        return true;
    }

    bool String(const JsonValue& object, const char* key, const std::string& where, std::string& out, bool required)
    {
        auto member = object.FindMember(key);
        if (member == object.MemberEnd())
            return required ? Fail(where, std::string("\"") + key + "\" is missing") : true;
        if (!member->value.IsString())
            return Fail(where, std::string("\"") + key + "\" must be a string");
        out.assign(member->value.GetString(), member->value.GetStringLength());
        if (out.find('\0') != std::string::npos)
            return Fail(where, std::string("\"") + key + "\" holds a NUL character");
        return true;
    }

    // Null when absent; false (failed) when present but not an array.
    bool Array(const JsonValue& object, const char* key, const std::string& where, const JsonValue*& out)
    {
        out = nullptr;
        auto member = object.FindMember(key);
        if (member == object.MemberEnd())
            return true;
        if (!member->value.IsArray())
            return Fail(where, std::string("\"") + key + "\" must be an array");
        out = &member->value;
        return true;
    }

    bool StringList(const JsonValue& object, const char* key, const std::string& where, std::vector<std::string>& out)
    {
        const JsonValue* array = nullptr;
        if (!Array(object, key, where, array))
            return false;
        if (array == nullptr)
            return true;
        for (uint32_t i = 0; i < array->Size(); ++i)
        {
            const JsonValue& element = (*array)[i];
            if (!element.IsString())
                return Fail(where, std::string("\"") + key + "\"[" + std::to_string(i) + "] must be a string");
            out.emplace_back(element.GetString(), element.GetStringLength());
        }
        return true;
    }

    bool Bool(const JsonValue& object, const char* key, const std::string& where, bool& out)
    {
        auto member = object.FindMember(key);
        if (member == object.MemberEnd())
            return true;
        if (!member->value.IsBool())
            return Fail(where, std::string("\"") + key + "\" must be true or false");
        out = member->value.GetBool();
        return true;
    }

    template <size_t N>
    bool Floats(const JsonValue& object, const char* key, const std::string& where, std::array<float, N>& out)
    {
        auto member = object.FindMember(key);
        if (member == object.MemberEnd())
            return true;
        const JsonValue& value = member->value;
        const std::string what =
            std::string("\"") + key + "\" must be an array of " + std::to_string(N) + " finite numbers";
        if (!value.IsArray() || value.Size() != N)
            return Fail(where, what);
        for (uint32_t i = 0; i < N; ++i)
        {
            if (!value[i].IsNumber())
                return Fail(where, what);
            const double number = value[i].GetDouble();
            if (!std::isfinite(number) || std::fabs(number) > std::numeric_limits<float>::max())
                return Fail(where, what);
            out[i] = float(number);
        }
        return true;
    }

private:
    std::string& m_Error;
};

bool ParseObject(Checker& check, const JsonValue& value, const std::string& where, GameObjectDescription& object)
{
    if (!value.IsObject())
        return check.Fail(where, "must be an object");
    if (value.HasMember("fields"))
        return check.Fail(where, "\"fields\" is reserved for script fields, which are not written yet");
    if (!check.CheckKeys(value, where,
                         {"name", "parent", "position", "rotation", "scale", "script", "active", "rectTransform"}))
        return false;
    if (!check.Bool(value, "active", where, object.active) ||
        !check.Bool(value, "rectTransform", where, object.rectTransform))
        return false;
    if (!check.String(value, "name", where, object.name, true) ||
        !check.String(value, "parent", where, object.parent, false) ||
        !check.String(value, "script", where, object.scriptClass, false))
        return false;
    if (object.name.empty() || object.name.size() > kMaxNameLength || HasControlCharacter(object.name))
        return check.Fail(where, "\"name\" must be 1 to 200 characters without control characters");
    if (value.HasMember("script") && !IsClassName(object.scriptClass))
        return check.Fail(where, "\"script\" \"" + object.scriptClass + "\" is not a C# class name");
    if (!check.Floats(value, "position", where, object.position) ||
        !check.Floats(value, "scale", where, object.scale) || !check.Floats(value, "rotation", where, object.rotation))
        return false;
    const auto& q = object.rotation;
    const double length =
        std::sqrt(double(q[0]) * q[0] + double(q[1]) * q[1] + double(q[2]) * q[2] + double(q[3]) * q[3]);
    if (std::fabs(length - 1.0) > 1e-3)
        return check.Fail(where, "\"rotation\" must be a unit quaternion [x, y, z, w]");
    return true;
}

// The "objects" list of a scene or prefab, each object's parent resolved to its place in the list.
bool ParseHierarchy(Checker& check, const JsonValue& value, const std::string& where, SceneDescription& hierarchy)
{
    const JsonValue* objects = nullptr;
    if (!check.Array(value, "objects", where, objects))
        return false;
    for (uint32_t i = 0; objects != nullptr && i < objects->Size(); ++i)
    {
        GameObjectDescription object;
        if (!ParseObject(check, (*objects)[i], where + ".objects[" + std::to_string(i) + "]", object))
            return false;
        hierarchy.objects.push_back(std::move(object));
    }
    std::string error;
    if (!ResolveParents(hierarchy, error))
        return check.Fail(where, error);
    return true;
}

bool ParseScene(Checker& check, const JsonValue& value, const std::string& where, SceneDescription& scene)
{
    if (!value.IsObject())
        return check.Fail(where, "must be an object");
    if (!check.CheckKeys(value, where, {"path", "objects"}) || !check.String(value, "path", where, scene.path, true))
        return false;
    const std::string lower = Lower(scene.path);
    if (scene.path.size() <= 13 || lower.rfind("assets/", 0) != 0 ||
        lower.compare(lower.size() - 6, 6, ".velto") != 0 || HasControlCharacter(scene.path) ||
        scene.path.find("//") != std::string::npos)
        return check.Fail(where, "\"path\" must be a scene path such as \"Assets/Scenes/Main.velto\"");

    return ParseHierarchy(check, value, where, scene);
}

bool IsAssetName(const std::string& name)
{
    return !name.empty() && name.size() <= kMaxNameLength && !HasControlCharacter(name);
}

bool ParseAsset(Checker& check, const JsonValue& value, const std::string& where, AssetDescription& asset)
{
    if (!value.IsObject())
        return check.Fail(where, "must be an object");
    if (!check.CheckKeys(value, where, {"name", "class", "dependencies"}) ||
        !check.String(value, "name", where, asset.name, true) ||
        !check.String(value, "class", where, asset.className, true) ||
        !check.StringList(value, "dependencies", where, asset.dependencies))
        return false;
    if (!IsAssetName(asset.name))
        return check.Fail(where, "\"name\" must be 1 to 200 characters without control characters");
    if (asset.className.find('.') != std::string::npos || !IsClassName(asset.className))
        return check.Fail(where, "\"class\" \"" + asset.className + "\" is not an engine class name");
    return true;
}

bool ParsePrefab(Checker& check, const JsonValue& value, const std::string& where, PrefabDescription& prefab)
{
    if (!value.IsObject())
        return check.Fail(where, "must be an object");
    if (!check.CheckKeys(value, where, {"name", "objects", "dependencies"}) ||
        !check.String(value, "name", where, prefab.name, true) ||
        !check.StringList(value, "dependencies", where, prefab.dependencies))
        return false;
    if (!IsAssetName(prefab.name))
        return check.Fail(where, "\"name\" must be 1 to 200 characters without control characters");
    if (!ParseHierarchy(check, value, where, prefab.hierarchy))
        return false;
    int32_t roots = 0;
    for (size_t i = 0; i < prefab.hierarchy.objects.size(); ++i)
    {
        if (prefab.hierarchy.objects[i].parentIndex < 0 && roots++ == 0)
            prefab.rootIndex = int32_t(i);
    }
    if (roots != 1)
        return check.Fail(where, "\"objects\" must hold exactly one object without a parent, the prefab's root");
    return true;
}

bool ParseBuiltinResource(Checker& check, const JsonValue& value, const std::string& where,
                          BuiltinResourceDescription& resource)
{
    if (!value.IsObject())
        return check.Fail(where, "must be an object");
    if (!check.CheckKeys(value, where, {"name", "class"}) || !check.String(value, "name", where, resource.name, true) ||
        !check.String(value, "class", where, resource.className, true))
        return false;
    uint32_t count = 0;
    const BuiltinResourceRow* rows = GetBuiltinResourceRows(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        if (resource.name == rows[i].name && resource.className == rows[i].className)
        {
            resource.localIdentifier = rows[i].localIdentifier;
            return true;
        }
    }
    return check.Fail(where, "the built-in resources hold no \"" + resource.name + "\" of class \"" +
                                 resource.className + "\"");
}

// The assets' and prefabs' own lists, the names they share, their dependencies and the table's entries.
bool ParseResources(Checker& check, const JsonValue& root, GameDescription& description)
{
    const JsonValue* list = nullptr;
    if (!check.Array(root, "assets", "description", list))
        return false;
    for (uint32_t i = 0; list != nullptr && i < list->Size(); ++i)
    {
        AssetDescription asset;
        if (!ParseAsset(check, (*list)[i], "assets[" + std::to_string(i) + "]", asset))
            return false;
        description.assets.push_back(std::move(asset));
    }
    if (!check.Array(root, "prefabs", "description", list))
        return false;
    for (uint32_t i = 0; list != nullptr && i < list->Size(); ++i)
    {
        PrefabDescription prefab;
        if (!ParsePrefab(check, (*list)[i], "prefabs[" + std::to_string(i) + "]", prefab))
            return false;
        description.prefabs.push_back(std::move(prefab));
    }
    std::set<std::string> names;
    for (const AssetDescription& asset : description.assets)
    {
        if (!names.insert(asset.name).second)
            return check.Fail("assets", "two assets or prefabs are named \"" + asset.name + "\"");
    }
    for (const PrefabDescription& prefab : description.prefabs)
    {
        if (!names.insert(prefab.name).second)
            return check.Fail("prefabs", "two assets or prefabs are named \"" + prefab.name + "\"");
    }
    auto checkDependencies =
        [&](const std::string& where, const std::string& name, const std::vector<std::string>& dependencies)
    {
        for (const std::string& dependency : dependencies)
        {
            if (names.count(dependency) == 0 || dependency == name)
                return check.Fail(where, "\"dependencies\" \"" + dependency +
                                             "\" names no other asset or prefab of the description");
        }
        return true;
    };
    for (size_t i = 0; i < description.assets.size(); ++i)
    {
        if (!checkDependencies("assets[" + std::to_string(i) + "]", description.assets[i].name,
                               description.assets[i].dependencies))
            return false;
    }
    for (size_t i = 0; i < description.prefabs.size(); ++i)
    {
        if (!checkDependencies("prefabs[" + std::to_string(i) + "]", description.prefabs[i].name,
                               description.prefabs[i].dependencies))
            return false;
    }

    if (!check.Array(root, "resources", "description", list))
        return false;
    for (uint32_t i = 0; list != nullptr && i < list->Size(); ++i)
    {
        const JsonValue& value = (*list)[i];
        const std::string where = "resources[" + std::to_string(i) + "]";
        ResourceEntryDescription entry;
        if (!value.IsObject())
            return check.Fail(where, "must be an object");
        // Any key is taken as it stands, the empty one too: what a request finds is the player's rule.
        if (!check.CheckKeys(value, where, {"path", "asset"}) ||
            !check.String(value, "path", where, entry.path, true) ||
            !check.String(value, "asset", where, entry.asset, true))
            return false;
        if (names.count(entry.asset) == 0)
            return check.Fail(where, "\"asset\" \"" + entry.asset + "\" names no asset or prefab of the description");
        description.resources.push_back(std::move(entry));
    }

    if (!check.Array(root, "builtinResources", "description", list))
        return false;
    std::set<std::pair<std::string, std::string>> builtins;
    for (uint32_t i = 0; list != nullptr && i < list->Size(); ++i)
    {
        BuiltinResourceDescription resource;
        const std::string where = "builtinResources[" + std::to_string(i) + "]";
        if (!ParseBuiltinResource(check, (*list)[i], where, resource))
            return false;
        if (!builtins.insert({resource.name, resource.className}).second)
            return check.Fail(where,
                              "\"" + resource.name + "\" of class \"" + resource.className + "\" is listed twice");
        description.builtinResources.push_back(std::move(resource));
    }
    return true;
}

bool CheckFiles(Checker& check, std::vector<std::string>& paths, const std::string& baseFolder, const char* key,
                const char* suffix)
{
    std::set<std::string> seen;
    for (size_t i = 0; i < paths.size(); ++i)
    {
        const std::string where = std::string(key) + "[" + std::to_string(i) + "]";
        if (paths[i].empty())
            return check.Fail(where, "is empty");
        paths[i] = Resolve(baseFolder, paths[i]);
        const std::string name = FileNameOf(paths[i]);
        if (name.size() <= std::string(suffix).size() ||
            name.compare(name.size() - std::string(suffix).size(), std::string::npos, suffix) != 0)
            return check.Fail(where, "\"" + paths[i] + "\" must name a " + suffix + " file");
        if (!IsRegularFile(paths[i]))
            return check.Fail(where, "\"" + paths[i] + "\" is not a readable file");
        if (!seen.insert(name).second)
            return check.Fail(where, "a second file named \"" + name + "\"");
    }
    return true;
}
} // namespace

bool ResolveParents(SceneDescription& scene, std::string& error)
{
    std::unordered_map<std::string, int32_t> byName;
    byName.reserve(scene.objects.size());
    for (size_t i = 0; i < scene.objects.size(); ++i)
    {
        if (!byName.emplace(scene.objects[i].name, int32_t(i)).second)
        {
            error = "two objects are named \"" + scene.objects[i].name + "\"";
            return false;
        }
    }
    for (size_t i = 0; i < scene.objects.size(); ++i)
    {
        GameObjectDescription& object = scene.objects[i];
        object.parentIndex = -1;
        if (object.parent.empty())
            continue;
        auto found = byName.find(object.parent);
        if (found == byName.end())
        {
            error =
                "objects[" + std::to_string(i) + "]: \"parent\" \"" + object.parent + "\" names no object of the scene";
            return false;
        }
        object.parentIndex = found->second;
    }
    // Walking up from each object must end at a root within as many steps as there are objects.
    for (size_t i = 0; i < scene.objects.size(); ++i)
    {
        size_t steps = 0;
        for (int32_t up = scene.objects[i].parentIndex; up >= 0; up = scene.objects[size_t(up)].parentIndex)
        {
            if (size_t(up) == i || ++steps > scene.objects.size())
            {
                error = "objects[" + std::to_string(i) + "]: \"parent\" makes a cycle through \"" +
                        scene.objects[i].name + "\"";
                return false;
            }
        }
    }
    return true;
}

std::vector<std::string> GameDescription::ScriptClasses() const
{
    std::vector<std::string> classes;
    auto add = [&classes](const SceneDescription& hierarchy)
    {
        for (const GameObjectDescription& object : hierarchy.objects)
        {
            if (!object.scriptClass.empty() &&
                std::find(classes.begin(), classes.end(), object.scriptClass) == classes.end())
                classes.push_back(object.scriptClass);
        }
    };
    for (const SceneDescription& scene : scenes)
        add(scene);
    for (const PrefabDescription& prefab : prefabs)
        add(prefab.hierarchy);
    return classes;
}

std::string PluginNameOfFile(const std::string& path)
{
    const std::string name = FileNameOf(path);
    if (name.size() <= 6 || name.rfind("lib", 0) != 0 || name.compare(name.size() - 3, 3, ".so") != 0)
        return std::string();
    return name.substr(3, name.size() - 6);
}

bool ParseGameDescription(const std::string& text, const std::string& baseFolder, GameDescription& description,
                          std::string& error)
{
    description = GameDescription();
    Checker check(error);
    JsonDocument document;
    if (ParseJsonDocument(document, text.c_str()) != kJsonParseErrorNone)
        return check.Fail("description", std::string("not valid JSON (") +
                                             GetJsonParseErrorMessage(document.GetParseError()) + " at byte " +
                                             std::to_string(document.GetErrorOffset()) + ")");
    const JsonValue& root = document.Root();
    if (!root.IsObject())
        return check.Fail("description", "must be a JSON object");
    if (!check.CheckKeys(root, "description",
                         {"executable", "company", "product", "version", "bootConfig", "scenes", "scripts",
                          "graphicsAPIs", "plugins", "assets", "prefabs", "resources", "builtinResources"}))
        return false;

    description.company = "DefaultCompany";
    description.version = "1.0";
    if (!check.String(root, "executable", "description", description.executableName, true) ||
        !check.String(root, "company", "description", description.company, false) ||
        !check.String(root, "product", "description", description.product, false) ||
        !check.String(root, "version", "description", description.version, false))
        return false;
    const std::string& executable = description.executableName;
    if (executable.empty() || executable.size() > kMaxNameLength || executable == "." || executable == ".." ||
        executable.find('/') != std::string::npos || HasControlCharacter(executable))
        return check.Fail("description", "\"executable\" must be a file name (1 to 200 characters, no '/')");
    if (!root.HasMember("product"))
        description.product = executable;
    // Both become folder names of the player's per-user files.
    for (const auto& [key, value] : {std::pair<const char*, const std::string&>{"company", description.company},
                                     std::pair<const char*, const std::string&>{"product", description.product}})
    {
        if (value.empty() || value.size() > kMaxNameLength || value.find('/') != std::string::npos ||
            HasControlCharacter(value) || value == "." || value == "..")
            return check.Fail("description", std::string("\"") + key + "\" must be 1 to 200 characters, no '/'");
    }
    if (HasControlCharacter(description.version))
        return check.Fail("description", "\"version\" holds a control character");

    if (!check.StringList(root, "bootConfig", "description", description.bootConfigLines))
        return false;
    for (size_t i = 0; i < description.bootConfigLines.size(); ++i)
    {
        const std::string& line = description.bootConfigLines[i];
        const std::string where = "bootConfig[" + std::to_string(i) + "]";
        if (line.empty() || HasControlCharacter(line))
            return check.Fail(where, "must be one non-empty line");
        if (line.rfind("scripting-runtime-version", 0) == 0)
            return check.Fail(where, "the builder writes \"scripting-runtime-version=latest\" itself");
    }

    const JsonValue* scenes = nullptr;
    if (!check.Array(root, "scenes", "description", scenes))
        return false;
    if (scenes == nullptr || scenes->Size() == 0)
        return check.Fail("description", "\"scenes\" must list at least one scene");
    std::set<std::string> scenePaths;
    for (uint32_t i = 0; i < scenes->Size(); ++i)
    {
        SceneDescription scene;
        const std::string where = "scenes[" + std::to_string(i) + "]";
        if (!ParseScene(check, (*scenes)[i], where, scene))
            return false;
        // The player finds scenes by path ignoring letter case.
        if (!scenePaths.insert(Lower(scene.path)).second)
            return check.Fail(where, "\"path\" \"" + scene.path + "\" is listed twice");
        description.scenes.push_back(std::move(scene));
    }

    if (!ParseResources(check, root, description))
        return false;

    if (!check.StringList(root, "scripts", "description", description.scriptFiles) ||
        !CheckFiles(check, description.scriptFiles, baseFolder, "scripts", ".cs"))
        return false;
    if (!description.ScriptClasses().empty() && description.scriptFiles.empty())
        return check.Fail("description", "objects name script classes but \"scripts\" lists no C# file");

    const JsonValue* apis = nullptr;
    if (!check.Array(root, "graphicsAPIs", "description", apis))
        return false;
    if (apis != nullptr)
    {
        description.graphicsAPIs.clear();
        if (apis->Size() == 0)
            return check.Fail("description", "\"graphicsAPIs\" must list at least one graphics API");
        for (uint32_t i = 0; i < apis->Size(); ++i)
        {
            const JsonValue& api = (*apis)[i];
            if (!api.IsInt() || api.GetInt() < 0 || api.GetInt() > kMaxGraphicsAPI)
                return check.Fail("graphicsAPIs[" + std::to_string(i) + "]", "must be an integer from 0 to 1023");
            if (std::find(description.graphicsAPIs.begin(), description.graphicsAPIs.end(), api.GetInt()) !=
                description.graphicsAPIs.end())
                return check.Fail("graphicsAPIs[" + std::to_string(i) + "]", "is listed twice");
            description.graphicsAPIs.push_back(api.GetInt());
        }
    }

    if (!check.StringList(root, "plugins", "description", description.pluginFiles) ||
        !CheckFiles(check, description.pluginFiles, baseFolder, "plugins", ".so"))
        return false;
    for (size_t i = 0; i < description.pluginFiles.size(); ++i)
    {
        if (PluginNameOfFile(description.pluginFiles[i]).empty())
            return check.Fail("plugins[" + std::to_string(i) + "]",
                              "\"" + description.pluginFiles[i] + "\" must be named lib<name>.so");
    }
    return true;
}

bool LoadGameDescription(const std::string& path, GameDescription& description, std::string& error)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
    {
        error = path + ": cannot be read";
        return false;
    }
    std::ostringstream text;
    text << file.rdbuf();
    std::string folder = FolderOf(path);
    if (!folder.empty() && folder[0] != '/')
    {
        char* cwd = getcwd(nullptr, 0);
        if (cwd != nullptr)
        {
            folder = std::string(cwd) + "/" + folder;
            free(cwd);
        }
    }
    if (!ParseGameDescription(text.str(), folder, description, error))
    {
        error = path + ": " + error;
        return false;
    }
    return true;
}
