#include "artifacts/generated/common/runtime/Tests/Support/BuiltGameFiles.h"

#include "Runtime/Core/Text/StringUtility.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Serialization/ObjectStore/ObjectStore.h"

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fstream>
#include <sstream>

extern char** environ;

namespace bindingtest
{
namespace
{
std::string ReadText(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The program with its arguments, never through a shell; output and errors into outputFile.
int Run(const std::vector<std::string>& arguments, const std::string& outputFile)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int started = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0)
        return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// The name without its folders and extension, lowered.
std::string LoweredName(const std::string& path)
{
    const size_t slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos)
        name.resize(dot);
    return ToLower(EngineString(name.c_str())).c_str();
}

std::string LoweredPathWithoutExtension(const std::string& path)
{
    std::string text = path;
    const size_t dot = text.rfind('.');
    if (dot != std::string::npos && text.find('/', dot) == std::string::npos)
        text.resize(dot);
    return ToLower(EngineString(text.c_str())).c_str();
}
} // namespace

std::string BuildGameFiles(const std::string& folder, const std::string& description, std::string& output)
{
    const std::string json = folder + "/game.json";
    std::ofstream(json, std::ios::binary) << description;
    // The leak check of a sanitizer build would hang the builder under an emulator.
    std::vector<std::string> command = {"env", "ASAN_OPTIONS=detect_leaks=0"};
    if (std::string(VELTO_TARGET_RUNNER).size() > 0)
        command.push_back(VELTO_TARGET_RUNNER);
    command.insert(command.end(), {VELTO_GAMEBUILDER_PROGRAM, json, folder, "--serialized-only"});
    const std::string log = folder + "/builder.log";
    const int status = Run(command, log);
    output = ReadText(log);
    if (status != 0)
        return std::string();
    const size_t at = description.find("\"executable\"");
    const size_t open = at != std::string::npos ? description.find('"', description.find(':', at)) : at;
    const size_t close = open != std::string::npos ? description.find('"', open + 1) : open;
    if (close == std::string::npos)
        return std::string();
    return folder + "/" + description.substr(open + 1, close - open - 1) + "_Data";
}

void UseGameFiles(const std::string& dataFolder)
{
    ObjectStore* store = GetObjectStoreInstance();
    DIR* folder = opendir(dataFolder.c_str());
    if (store == nullptr || folder == nullptr)
        return;
    while (dirent* entry = readdir(folder))
    {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            store->SetPathRemap(EngineString(name.c_str()), EngineString((dataFolder + "/" + name).c_str()));
    }
    closedir(folder);
    store->SetPathRemap(EngineString("library/velto default resources"),
                        EngineString((dataFolder + "/Resources/velto default resources").c_str()));
}

Object* LoadGlobalManager(int32_t slot)
{
    ObjectStore* store = GetObjectStoreInstance();
    if (store == nullptr)
        return nullptr;
    return InstanceIdToObjectWithLoad(
        store->GetInstanceIDFromPathAndLocalID(EngineString("globalgamemanagers"), int64_t(slot) + 1));
}

DescribedBuildScenes::DescribedBuildScenes(std::vector<std::string> paths)
    : m_Paths(std::move(paths)), m_Previous(InterfaceSlot<IBuildSettings>::Get())
{
    InterfaceSlot<IBuildSettings>::Set(this);
}

DescribedBuildScenes::~DescribedBuildScenes()
{
    InterfaceSlot<IBuildSettings>::Set(m_Previous);
}

EngineString DescribedBuildScenes::GetScenePathAt(int32_t index) const
{
    return uint32_t(index) < m_Paths.size() ? EngineString(m_Paths[size_t(index)].c_str()) : EngineString();
}

EngineString DescribedBuildScenes::GetLevelNameAt(int32_t index) const
{
    return uint32_t(index) < m_Paths.size() ? EngineString(("level" + std::to_string(index)).c_str()) : EngineString();
}

int32_t DescribedBuildScenes::FindSceneIndex(const EngineString& nameOrPath) const
{
    const std::string text = nameOrPath.c_str();
    const bool isPath = text.find('/') != std::string::npos;
    const std::string wanted = isPath ? LoweredPathWithoutExtension(text) : LoweredName(text);
    for (size_t i = 0; i < m_Paths.size(); ++i)
    {
        if ((isPath ? LoweredPathWithoutExtension(m_Paths[i]) : LoweredName(m_Paths[i])) == wanted)
            return int32_t(i);
    }
    return -1;
}

EngineString DescribedBuildScenes::FindScenePath(const EngineString& nameOrPath) const
{
    std::string path = nameOrPath.c_str();
    if (CompareCaseInsensitiveN(path.c_str(), "Assets/", 7) != 0)
        path = "Assets/" + path;
    if (path.size() < 6 || CompareCaseInsensitive(path.c_str() + path.size() - 6, ".velto") != 0)
        path += ".velto";
    return EngineString(path.c_str());
}
} // namespace bindingtest
