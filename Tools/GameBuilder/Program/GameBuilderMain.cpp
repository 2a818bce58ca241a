// velto-gamebuilder <description> <output folder>: writes <output folder>/<executable>_Data; with
// --serialized-only, its serialized files alone.
#include "Tools/GameBuilder/GameBuilder.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace
{
const char kUsage[] = "usage: velto-gamebuilder <description.json> <output folder>\n"
                      "       [--engine-assembly <VeltoEngine.dll>] [--mcs <mcs>] [--serialized-only]\n";
} // namespace

int main(int argc, char** argv)
{
    GameBuilderTools tools = GameBuilderTools::Defaults();
    std::string paths[2];
    int pathCount = 0;
    BuildContents contents = BuildContents::kWholeGame;
    for (int i = 1; i < argc; ++i)
    {
        const bool hasValue = i + 1 < argc;
        if (std::strcmp(argv[i], "--serialized-only") == 0)
            contents = BuildContents::kSerializedFilesOnly;
        else if (std::strcmp(argv[i], "--engine-assembly") == 0 && hasValue)
            tools.engineAssembly = argv[++i];
        else if (std::strcmp(argv[i], "--mcs") == 0 && hasValue)
            tools.mcs = argv[++i];
        else if (argv[i][0] == '-' || pathCount == 2)
        {
            std::fputs(kUsage, stderr);
            return 1;
        }
        else
            paths[pathCount++] = argv[i];
    }
    if (pathCount != 2 || paths[1].empty())
    {
        std::fputs(kUsage, stderr);
        return 1;
    }

    GameDescription description;
    std::string error;
    if (!LoadGameDescription(paths[0], description, error))
    {
        std::fprintf(stderr, "velto-gamebuilder: %s\n", error.c_str());
        return 1;
    }
    SetupGameBuilderWorld();
    if (!BuildGame(description, paths[1], tools, error, contents))
    {
        std::fprintf(stderr, "velto-gamebuilder: %s\n", error.c_str());
        return 1;
    }
    std::printf("velto-gamebuilder: wrote %s/%s\n", paths[1].c_str(), description.DataFolderName().c_str());
    return 0;
}
