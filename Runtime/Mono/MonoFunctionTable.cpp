#include "Runtime/Mono/MonoFunctionTable.h"

#include "Runtime/Core/Logging/ConsoleStream.h"
#include "Runtime/Core/Text/StringUtility.h"
#include "Runtime/Mono/DynamicLibraryCache.h"
#include "Runtime/Mono/MonoFallbacks.h"
#include "Runtime/Objects/BootConfig/BootConfigData.h"

#include <cstring>
#include <dlfcn.h>

MonoFunctionTable g_MonoFunctions = {};

namespace
{
int32_t g_ScriptingRuntimeVersion = kScriptingRuntimeLegacy;

enum class FunctionKind
{
    Required,
    Fallback,
    Unused
};

struct FunctionEntry
{
    const char* name;
    FunctionKind kind;
    // Offset of the entry inside the table.
    size_t offset;
    void* fallback;
};

#define MONO_FALLBACK_Required(name) nullptr
#define MONO_FALLBACK_Unused(name) nullptr
#define MONO_FALLBACK_Fallback(name) reinterpret_cast<void*>(&MonoFallbacks::name)
#define MONO_FUNCTION(kind, returnType, name, parameters)                                                              \
    {#name, FunctionKind::kind, offsetof(MonoFunctionTable, name), MONO_FALLBACK_##kind(name)},
const FunctionEntry kFunctions[] = {
#include "Runtime/Mono/MonoFunctionList.h"
};
#undef MONO_FUNCTION
#undef MONO_FALLBACK_Required
#undef MONO_FALLBACK_Unused
#undef MONO_FALLBACK_Fallback

void*& EntrySlot(const FunctionEntry& entry)
{
    return *reinterpret_cast<void**>(reinterpret_cast<char*>(&g_MonoFunctions) + entry.offset);
}

// Whether each entry came from the library, for diagnostics and tests.
bool g_FromRuntime[sizeof(kFunctions) / sizeof(kFunctions[0])] = {};

} // namespace

int32_t GetScriptingRuntimeVersion()
{
    return g_ScriptingRuntimeVersion;
}

void SetScriptingRuntimeVersion(int32_t version)
{
    g_ScriptingRuntimeVersion = version;
}

void ApplyScriptingRuntimeVersionOption(const char* value)
{
    if (value == nullptr)
        return;
    if (CompareCaseInsensitive(value, "legacy") == 0)
        SetScriptingRuntimeVersion(kScriptingRuntimeLegacy);
    else if (CompareCaseInsensitive(value, "latest") == 0)
        SetScriptingRuntimeVersion(kScriptingRuntimeLatest);
    else
        PrintToConsole("Invalid argument '%s' specified for boot config option 'scripting-runtime-version'\n", value);
}

void CheckScriptingRuntimeVersionOption()
{
    ApplyScriptingRuntimeVersionOption(BootConfig::GetValue("scripting-runtime-version", 0));
}

bool LoadMonoFunctions(const EngineString& libraryPath)
{
    void* handle = LoadDynamicLibrary(libraryPath);
    g_MonoFunctions.libraryHandle = handle;
    if (handle == nullptr)
    {
        PrintToConsole("Unable to load mono library from %s\n", libraryPath.c_str());
        return false;
    }
    bool allFound = true;
    size_t index = 0;
    for (const FunctionEntry& entry : kFunctions)
    {
        void* address = nullptr;
        if (entry.kind == FunctionKind::Required)
        {
            address = LoadLibrarySymbol(handle, EngineString(entry.name));
            if (address == nullptr)
            {
                PrintToConsole("mono: function %s not found\n", entry.name);
                allFound = false;
            }
        }
        else
        {
            // Looked up without the cache's error: a runtime without it takes the fallback.
            address = dlsym(handle, entry.name);
        }
        g_FromRuntime[index++] = address != nullptr;
        EntrySlot(entry) = address != nullptr ? address : entry.fallback;
    }
    if (allFound)
    {
        // The runtime's own companion libraries (corlib's System.Native) bind to its exports, which
        // RTLD_NOW alone keeps out of the global scope.
        // The promotion takes a second reference, which keeps the runtime loaded for good.
        dlopen(libraryPath.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_GLOBAL);
        return true;
    }
    PrintToConsole("mono: function lookup failed\n");
    UnloadDynamicLibrary(handle);
    g_MonoFunctions.libraryHandle = nullptr;
    return false;
}

void UnloadMonoFunctions()
{
    void* handle = g_MonoFunctions.libraryHandle;
    g_MonoFunctions = MonoFunctionTable{};
    for (bool& fromRuntime : g_FromRuntime)
        fromRuntime = false;
    if (handle != nullptr)
        UnloadDynamicLibrary(handle);
}

void* GetMonoFunctionFallback(const char* name)
{
    for (const FunctionEntry& entry : kFunctions)
        if (std::strcmp(entry.name, name) == 0)
            return entry.fallback;
    return nullptr;
}

bool IsMonoFunctionFromRuntime(const char* name)
{
    size_t index = 0;
    for (const FunctionEntry& entry : kFunctions)
    {
        if (std::strcmp(entry.name, name) == 0)
            return g_FromRuntime[index];
        ++index;
    }
    return false;
}
