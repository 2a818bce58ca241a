#include "Tools/GameBuilder/Tests/Support/GameBuilderTestSupport.h"

#include "Tools/GameBuilder/BuilderFiles.h"

#include <algorithm>
#include <dirent.h>
#include <sys/stat.h>

namespace gamebuildertest
{
std::string SampleFolder()
{
    return VELTO_GAMEBUILDER_SAMPLE;
}

int RunGameBuilder(const std::vector<std::string>& arguments, std::string& output)
{
    std::vector<std::string> command = {"env", "ASAN_OPTIONS=detect_leaks=0"};
    if (std::string(VELTO_TARGET_RUNNER).size() > 0)
        command.push_back(VELTO_TARGET_RUNNER);
    command.push_back(VELTO_GAMEBUILDER_PROGRAM);
    command.insert(command.end(), arguments.begin(), arguments.end());
    return RunProgram(command, output);
}

namespace
{
void ListInto(const std::string& root, const std::string& relative, std::vector<std::string>& out)
{
    DIR* folder = opendir((root + "/" + relative).c_str());
    if (folder == nullptr)
        return;
    while (dirent* entry = readdir(folder))
    {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        const std::string path = relative.empty() ? name : relative + "/" + name;
        out.push_back(path);
        struct stat info;
        if (lstat((root + "/" + path).c_str(), &info) == 0 && S_ISDIR(info.st_mode))
            ListInto(root, path, out);
    }
    closedir(folder);
}
} // namespace

std::vector<std::string> ListTree(const std::string& folder)
{
    std::vector<std::string> entries;
    ListInto(folder, "", entries);
    std::sort(entries.begin(), entries.end());
    return entries;
}
} // namespace gamebuildertest
