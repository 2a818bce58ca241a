#pragma once

// Brings the managed runtime up during start-up and takes it down at shutdown, on the main thread,
// and keeps the small process-wide runtime state other code reads: the assembly folders, the folder
// of the runtime's native companion libraries, the class user-data offset and the initialised flag.

#include "Runtime/Core/Containers/LabelledStlAllocator.h"
#include "Runtime/Core/Registries/InterfaceSlot.h"
#include "Runtime/Core/Text/EngineString.h"
#include "Runtime/Mono/MonoTypes.h"

#include <vector>

using MonoPathList = std::vector<EngineString, LabelledStlAllocator<EngineString, kLabelMono>>;
using MonoAfterLoadCheck = bool (*)();

// Fills the function table from the library, runs the optional check, then sets the runtime up.
// False when the library or a required function is missing (the loader's messages), when the check
// fails (silently, before the runtime is touched) or when the root domain could not be created
// ("mono: initialization failed\n").
bool InitializeMono(const MonoPathList& assemblyFolders, const EngineString& configFolder,
                    const EngineString& libraryPath, int argc, const char* const* argv,
                    MonoAfterLoadCheck afterLoadCheck = nullptr);

// The runtime's clean-up (when switched on), the default SIGSEGV and SIGABRT actions, the folder list
// destroyed and the flag cleared. The library stays loaded and the function table filled.
void ShutdownMono();

bool IsMonoRuntimeInitialized();
// Null before the set-up and after shutdown.
const MonoPathList* GetMonoAssemblyDirectories();
// Replace the folder list with copies of the folders, or append one copy. Only between set-up and
// shutdown: without the list both log an error and change nothing (false).
bool SetMonoAssemblyDirectories(const MonoPathList& folders);
bool AddMonoAssemblyDirectory(const EngineString& folder);
// True when the path is the same file-system object (device and inode) as an assembly folder.
bool IsMonoAssemblyDirectory(const EngineString& path);
// The byte offset of the class record's user-data slot; -1 when the runtime keeps none and the data
// is read through mono_class_get_userdata.
int32_t GetManagedClassUserDataOffset();
// The native folder computed at set-up (null before it); kept for the life of the process.
const char* GetMonoNativeFolderText();

// The data folder's "Mono" folder, joined with "x86" when that folder exists. Both runtime
// generations keep their native companions there.
EngineString GetMonoNativeFolder();

// The runtime's library fallback: called when its own loading of a native library fails.
void* MonoDlFallbackLoad(const char* name, int flags, char** error, void* userData);
void* MonoDlFallbackSymbol(void* handle, const char* name, char** error, void* userData);
void* MonoDlFallbackClose(void* handle, void* userData);
// The plug-in finder: the latest runtime looks plug-ins up under the request's last path component.
const char* FindNativePluginForRuntime(const char* name);

// Seams the layers above fill.
// The player's native plug-in table: the path under which a plug-in is known, or the name itself.
class INativePluginFinder
{
public:
    virtual ~INativePluginFinder() = default;
    virtual const char* FindNativePluginPath(const char* name, void** handle) = 0;
};
// The script bindings' registration of every internal call, run once the root domain exists.
class IInternalCallRegistrar
{
public:
    virtual ~IInternalCallRegistrar() = default;
    virtual void RegisterAllInternalCalls() = 0;
};
// Logging of a managed exception that no managed code caught.
class IManagedExceptionLogger
{
public:
    virtual ~IManagedExceptionLogger() = default;
    virtual void LogUnhandledException(MonoObject* exception) = 0;
};

// The runtime's hook for an exception that nothing on a managed thread caught: the exception is
// logged and only that thread ends; the process goes on.
void HandleUnhandledManagedException(MonoObject* exception, void* userData);
