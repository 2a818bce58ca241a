#include "Runtime/Platform/Linux/PluginLibrarySearch.h"

#include "Runtime/Core/Paths/PathUtilities.h"
#include "Runtime/Core/Text/FormatString.h"
#include "Runtime/Files/FileUtilities.h"
#include "Runtime/Files/PlayerFolderSources.h"
#include "Runtime/Platform/Linux/ScriptingRuntimePaths.h"

#include <cstring>

EngineString PluginLibraryPath(const char* name, const EngineString& folder)
{
    const char* slash = std::strrchr(name, '/');
    EngineString directory =
        slash != nullptr ? EngineString(name, static_cast<uint32_t>(slash - name)) : EngineString();
    const char* fileName = slash != nullptr ? slash + 1 : name;
    return AppendPathName(AppendPathName(folder, directory), FormatString("lib%s.so", fileName));
}

EngineString FindPluginLibrary(const char* name)
{
    EngineString plugins = AppendPathName(GetDataFolder(), EngineString("Plugins"));
    EngineString architecture = FormatString("%s/%s", plugins.c_str(), kPlatformProcessorFolder);
    const EngineString& first = DirectoryExists(architecture) ? architecture : plugins;
    EngineString path = PluginLibraryPath(name, first);
    if (FileExists(path))
        return path;
    path = PluginLibraryPath(name, plugins);
    if (FileExists(path))
        return path;
    return EngineString(name);
}
