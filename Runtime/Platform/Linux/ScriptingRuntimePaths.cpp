#include "Runtime/Platform/Linux/ScriptingRuntimePaths.h"

#include "Runtime/Core/Paths/PathUtilities.h"
#include "Runtime/Files/PlayerFolderSources.h"
#include "Runtime/Mono/MonoFunctionTable.h"

const char* const kPlatformProcessorFolder = "x86";
const char* const kClassicMonoLibraryName = "libmono.so";
const char* const kLatestMonoLibraryName = "libmonobdwgc-2.0.so";
const char* const kClassicMonoRuntimeFolder = "Mono";
const char* const kLatestMonoRuntimeFolder = "MonoBleedingEdge";

void GetScriptingRuntimePathsForVersion(int32_t version, EngineString& libraryPath, EngineString& runtimeFolder)
{
    const bool latest = version == kScriptingRuntimeLatest;
    const char* flavourFolder = latest ? kLatestMonoRuntimeFolder : kClassicMonoRuntimeFolder;
    const char* library = latest ? kLatestMonoLibraryName : kClassicMonoLibraryName;
    EngineString dataFolder = GetDataFolder();
    runtimeFolder = AppendPathName(dataFolder, EngineString(flavourFolder));
    libraryPath = AppendPathName(
        dataFolder, AppendPathName(EngineString(flavourFolder), AppendPathName(kPlatformProcessorFolder, library)));
}

void GetScriptingRuntimePaths(EngineString& libraryPath, EngineString& runtimeFolder)
{
    GetScriptingRuntimePathsForVersion(GetScriptingRuntimeVersion(), libraryPath, runtimeFolder);
}
