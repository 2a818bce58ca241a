#include "Runtime/Platform/Linux/ScriptingRuntimePaths.h"

#include "Runtime/Files/PlayerFolderSources.h"
#include "Runtime/Mono/MonoFunctionTable.h"

#include <gtest/gtest.h>

namespace
{
EngineString TestDataFolder()
{
    return EngineString("/game/Game_Data");
}
} // namespace

TEST(ScriptingRuntimePaths, TheVersionChoosesTheFolderAndTheLibrary)
{
    PlayerFolderSources saved = GetPlayerFolderSources();
    SetDataFolderSource(&TestDataFolder);
    struct Case
    {
        int32_t version;
        const char* library;
        const char* folder;
    };
    const Case cases[] = {
        {1, "/game/Game_Data/MonoBleedingEdge/x86/libmonobdwgc-2.0.so", "/game/Game_Data/MonoBleedingEdge"},
        {0, "/game/Game_Data/Mono/x86/libmono.so", "/game/Game_Data/Mono"},
        {7, "/game/Game_Data/Mono/x86/libmono.so", "/game/Game_Data/Mono"},
    };
    for (const Case& c : cases)
    {
        EngineString library;
        EngineString folder;
        GetScriptingRuntimePathsForVersion(c.version, library, folder);
        EXPECT_STREQ(library.c_str(), c.library) << c.version;
        EXPECT_STREQ(folder.c_str(), c.folder) << c.version;
    }

    // The held version, set the way the boot option sets it.
    int32_t previous = GetScriptingRuntimeVersion();
    ApplyScriptingRuntimeVersionOption("latest");
    EngineString library;
    EngineString folder;
    GetScriptingRuntimePaths(library, folder);
    EXPECT_STREQ(folder.c_str(), "/game/Game_Data/MonoBleedingEdge");
    ApplyScriptingRuntimeVersionOption("legacy");
    GetScriptingRuntimePaths(library, folder);
    EXPECT_STREQ(library.c_str(), "/game/Game_Data/Mono/x86/libmono.so");
    SetScriptingRuntimeVersion(previous);
    SetPlayerFolderSources(saved);
}
