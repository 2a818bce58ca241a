#include "Runtime/Files/CleanedLogFile.h"

#include "Runtime/Core/Logging/ConsoleStream.h"
#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Core/Paths/PathUtilities.h"
#include "Runtime/Core/Registries/CommandLine.h"
#include "Runtime/Files/FileUtilities.h"

#include <cstdio>

bool OpenCleanedLogFile()
{
    EngineString path = GetCommandLineArgumentValue(EngineString("cleanedLogFile"));
    if (path.empty())
    {
        PrintToConsole("Unable to open log %s\n", "");
        return false;
    }
    ConvertBackslashesToSlashes(path);
    CreateDirectoryWithParents(PathParent(path));
    FILE* stream = std::fopen(path.c_str(), "w");
    if (stream == nullptr)
    {
        PrintToConsole("Unable to open log %s\n", path.c_str());
        return false;
    }
    AddFileConsoleListener(stream);
    return true;
}
