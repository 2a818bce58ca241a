#include "Runtime/Mono/MonoRuntime.h"

#include "Runtime/Core/Logging/ConsoleStream.h"
#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Core/Paths/PathUtilities.h"
#include "Runtime/Core/Text/FormatString.h"
#include "Runtime/Core/Text/ManagedStringAccess.h"
#include "Runtime/Files/FileUtilities.h"
#include "Runtime/Files/PlayerFolderSources.h"
#include "Runtime/Files/StandardFolders.h"
#include "Runtime/Mono/ManagedExceptionLogging.h"
#include "Runtime/Mono/MonoAccess.h"
#include "Runtime/Mono/MonoCrashHandler.h"
#include "Runtime/Mono/MonoFunctionTable.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScriptBridge.h"

#include <cstring>
#include <dlfcn.h>
#include <sys/stat.h>

namespace
{
MonoPathList* g_AssemblyDirectories = nullptr;
char* g_NativeFolder = nullptr;
int32_t g_ClassUserDataOffset = -1;
bool g_RuntimeInitialized = false;

const char* RuntimeVersionText()
{
    return GetScriptingRuntimeVersion() == kScriptingRuntimeLatest ? "v4.0.30319" : "v2.0.50727";
}

// The access layer's converters behind Core's managed-string hooks.
EngineString ManagedStringToUtf8Hook(const ManagedString* s)
{
    return ConvertManagedStringToUtf8(const_cast<ManagedString*>(s));
}

ManagedString* CreateManagedStringFromUtf16Hook(const uint16_t* text)
{
    return reinterpret_cast<ManagedString*>(CreateManagedStringFromUtf16(text));
}

void DestroyAssemblyDirectories()
{
    VELTO_DELETE(g_AssemblyDirectories, kLabelMono);
    g_AssemblyDirectories = nullptr;
}
} // namespace

bool InitializeMono(const MonoPathList& assemblyFolders, const EngineString& configFolder,
                    const EngineString& libraryPath, int argc, const char* const* argv,
                    MonoAfterLoadCheck afterLoadCheck)
{
    if (!LoadMonoFunctions(libraryPath))
        return false;
    if (afterLoadCheck != nullptr && !afterLoadCheck())
        return false;
    EngineString config(configFolder);
    if (!MonoManager::InitializeRuntime(assemblyFolders, config, argc, argv))
    {
        PrintToConsole("mono: initialization failed\n");
        return false;
    }
    return true;
}

bool MonoManager::InitializeRuntime(const MonoPathList& assemblyFolders, const EngineString& configFolder, int argc,
                                    const char* const* argv)
{
    if (assemblyFolders.empty())
        return false;
    MonoFunctionTable& mono = g_MonoFunctions;
    mono.mono_set_find_plugin_callback(&FindNativePluginForRuntime);

    EngineString nativeFolder = GetMonoNativeFolder();
    std::free(g_NativeFolder);
    g_NativeFolder = strdup(nativeFolder.c_str());

    mono.mono_dl_fallback_register(&MonoDlFallbackLoad, &MonoDlFallbackSymbol, &MonoDlFallbackClose, nullptr);
    g_ClassUserDataOffset = mono.mono_class_get_userdata_offset();
    g_RuntimeInitialized = true;

    DestroyAssemblyDirectories();
    g_AssemblyDirectories = VELTO_NEW_ALIGNED(MonoPathList, kLabelMono, 16)();

    for (size_t i = 0; i < assemblyFolders.size(); ++i)
        PrintToConsole("Mono path[%d] = '%s'\n", int(i), assemblyFolders[i].c_str());
    PrintToConsole("Mono config path = '%s'\n", configFolder.c_str());

    mono.mono_set_dirs(assemblyFolders[0].c_str(), configFolder.c_str());
    EngineString searchPath;
    for (size_t i = 0; i < assemblyFolders.size(); ++i)
    {
        if (i != 0)
            searchPath.append(":");
        searchPath.append(assemblyFolders[i]);
    }
    mono.mono_set_assemblies_path(searchPath.c_str());
    if (g_AssemblyDirectories != nullptr)
        g_AssemblyDirectories->assign(assemblyFolders.begin(), assemblyFolders.end());

    mono.mono_config_parse(nullptr);
    InstallCrashSignalHandlers();
    mono.mono_set_defaults(0, mono.mono_parse_default_optimizations(nullptr));

    static char s_EmptyArgument[] = "";
    static char* s_EmptyArguments[] = {s_EmptyArgument, nullptr};
    if (argv == nullptr)
        mono.mono_velto_runtime_set_main_args(argc > 1 ? 1 : argc, s_EmptyArguments);
    else
        mono.mono_velto_runtime_set_main_args(argc, const_cast<char**>(argv));

    MonoDomain* domain = mono.mono_jit_init_version("Velto Root Domain", RuntimeVersionText());
    if (domain == nullptr)
    {
        // No runtime exists: nothing may treat it as initialised.
        g_RuntimeInitialized = false;
        return false;
    }
    mono.mono_thread_set_main(mono.mono_thread_current());

    EngineString configFile = GetApplicationPath();
    configFile.append(".config");
    EngineString applicationFolder = GetApplicationFolder();
    mono.mono_velto_domain_set_config(domain, applicationFolder.c_str(), configFile.c_str());
    mono.mono_velto_set_embeddinghostname("Velto");
    mono.mono_runtime_unhandled_exception_policy_set(0);
    // What the legacy policy means where the runtime lacks it: an exception that no managed thread
    // catches ends that thread only.
    mono.mono_install_unhandled_exception_hook(&HandleUnhandledManagedException, nullptr);
    SetManagedStringHooks(&ManagedStringToUtf8Hook, &CreateManagedStringFromUtf16Hook);
    InstallMonoScriptBridge();

    if (IInternalCallRegistrar* registrar = InterfaceSlot<IInternalCallRegistrar>::Get())
        registrar->RegisterAllInternalCalls();
    return true;
}

void ShutdownMono()
{
    if (g_MonoFunctions.mono_velto_jit_cleanup != nullptr && g_MonoFunctions.mono_get_root_domain != nullptr)
        g_MonoFunctions.mono_velto_jit_cleanup(g_MonoFunctions.mono_get_root_domain());
    RestoreDefaultCrashSignals();
    SetManagedStringHooks(nullptr, nullptr);
    UninstallMonoScriptBridge();
    DestroyAssemblyDirectories();
    g_RuntimeInitialized = false;
}

bool IsMonoRuntimeInitialized()
{
    return g_RuntimeInitialized;
}

const MonoPathList* GetMonoAssemblyDirectories()
{
    return g_AssemblyDirectories;
}

namespace
{
bool RequireAssemblyDirectories(const char* caller)
{
    if (g_AssemblyDirectories != nullptr)
        return true;
    LogMessage(FormatString("%s: the runtime is not set up, there is no assembly folder list", caller).c_str(), 0, "",
               0, kLogModeError);
    return false;
}
} // namespace

bool SetMonoAssemblyDirectories(const MonoPathList& folders)
{
    if (!RequireAssemblyDirectories("SetMonoAssemblyDirectories"))
        return false;
    // A copy first, so that the list may be handed its own content.
    MonoPathList copy(folders.begin(), folders.end());
    g_AssemblyDirectories->swap(copy);
    return true;
}

bool AddMonoAssemblyDirectory(const EngineString& folder)
{
    if (!RequireAssemblyDirectories("AddMonoAssemblyDirectory"))
        return false;
    g_AssemblyDirectories->push_back(EngineString(folder));
    return true;
}

bool IsMonoAssemblyDirectory(const EngineString& path)
{
    if (g_AssemblyDirectories == nullptr)
        return false;
    struct stat wanted;
    if (stat(path.c_str(), &wanted) != 0)
        return false;
    for (const EngineString& folder : *g_AssemblyDirectories)
    {
        struct stat candidate;
        if (stat(folder.c_str(), &candidate) != 0)
            continue;
        if (candidate.st_dev == wanted.st_dev && candidate.st_ino == wanted.st_ino)
            return true;
    }
    return false;
}

int32_t GetManagedClassUserDataOffset()
{
    return g_ClassUserDataOffset;
}

const char* GetMonoNativeFolderText()
{
    return g_NativeFolder;
}

EngineString GetMonoNativeFolder()
{
    EngineString folder = PathJoin(GetDataFolder(), EngineString("Mono"));
    EngineString x86 = PathJoin(folder, EngineString("x86"));
    return DirectoryExists(x86) ? x86 : folder;
}

void* MonoDlFallbackLoad(const char* name, int, char** error, void*)
{
    if (name == nullptr || name[0] == '/' || PathIsAbsolute(EngineString(name)))
        return nullptr;
    EngineString path = PathJoin(EngineString(g_NativeFolder != nullptr ? g_NativeFolder : ""), EngineString(name));
    void* handle = dlopen(path.c_str(), RTLD_NOW);
    if (handle == nullptr && error != nullptr)
        PrintToConsole("Fallback handler could not load library %s\n", path.c_str());
    return handle;
}

void* MonoDlFallbackSymbol(void* handle, const char* name, char** error, void*)
{
    void* address = dlsym(handle, name);
    if (address == nullptr && error != nullptr)
        PrintToConsole("Fallback handler could not load symbol %s\n", name);
    return address;
}

void* MonoDlFallbackClose(void* handle, void*)
{
    if (handle != nullptr)
        dlclose(handle);
    return nullptr;
}

const char* FindNativePluginForRuntime(const char* name)
{
    if (name == nullptr)
        return nullptr;
    const char* request = name;
    if (GetScriptingRuntimeVersion() == kScriptingRuntimeLatest)
        request = PathLastComponent(name, uint32_t(std::strlen(name)));
    INativePluginFinder* finder = InterfaceSlot<INativePluginFinder>::Get();
    return finder != nullptr ? finder->FindNativePluginPath(request, nullptr) : request;
}

void HandleUnhandledManagedException(MonoObject* exception, void*)
{
    if (IManagedExceptionLogger* logger = InterfaceSlot<IManagedExceptionLogger>::Get())
        logger->LogUnhandledException(exception);
    else
        LogManagedException(exception, 0, nullptr);
    g_MonoFunctions.mono_thread_exit();
}
