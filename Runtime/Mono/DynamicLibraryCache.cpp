#include "Runtime/Mono/DynamicLibraryCache.h"

#include "Runtime/Core/Containers/LabelledStlAllocator.h"
#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Core/Registries/RuntimeInitializeAndCleanup.h"
#include "Runtime/Core/Text/FormatString.h"

#include <cstdarg>
#include <dlfcn.h>
#include <map>

namespace
{
// EngineString's operator< is the unsigned byte order with a prefix first, as the key order needs.
using LibraryMap = std::map<EngineString, void*, std::less<EngineString>,
                            LabelledStlAllocator<std::pair<const EngineString, void*>, kLabelManager>>;

LibraryMap* g_Libraries = nullptr;

void CreateLibraryMap(void*)
{
    if (g_Libraries == nullptr)
        g_Libraries = VELTO_NEW_ALIGNED(LibraryMap, kLabelManager, 16)();
}

// Libraries still open stay loaded until the process ends.
void DestroyLibraryMap(void*)
{
    VELTO_DELETE(g_Libraries, kLabelManager);
    g_Libraries = nullptr;
}

RegisterRuntimeInitializeAndCleanup s_LibraryMapRegistration(&CreateLibraryMap, &DestroyLibraryMap, 0);

void* OpenCached(const EngineString& name, int flags)
{
    CreateLibraryMap(nullptr);
    if (g_Libraries == nullptr)
        return nullptr;
    auto found = g_Libraries->find(name);
    if (found != g_Libraries->end())
        return found->second;
    void* handle = dlopen(name.c_str(), flags);
    if (handle != nullptr)
        g_Libraries->emplace(name, handle);
    return handle;
}
} // namespace

void* LoadDynamicLibrary(const EngineString& name)
{
    return OpenCached(name, RTLD_NOW);
}

void* GetLoadedDynamicLibrary(const EngineString& name)
{
    return OpenCached(name, RTLD_NOLOAD);
}

void* LoadLibrarySymbol(void* handle, const EngineString& symbol)
{
    dlerror();
    void* address = dlsym(handle, symbol.c_str());
    const char* error = dlerror();
    if (address == nullptr || error != nullptr)
    {
        EngineString message =
            FormatString("Could not load symbol %s : %s\n", symbol.c_str(), error != nullptr ? error : "");
        LogMessage(message.c_str(), 0, __FILE__, __LINE__, kLogModeError);
    }
    return address;
}

void* LoadDynamicLibrarySymbol(const EngineString& name, const EngineString& symbol)
{
    void* handle = LoadDynamicLibrary(name);
    return handle != nullptr ? LoadLibrarySymbol(handle, symbol) : nullptr;
}

bool LoadDynamicLibrarySymbols(const char* name, ...)
{
    va_list args;
    va_start(args, name);
    bool allFound = true;
    EngineString libraryName(name);
    while (const char* symbol = va_arg(args, const char*))
    {
        void** destination = va_arg(args, void**);
        void* address = LoadDynamicLibrarySymbol(libraryName, EngineString(symbol));
        *destination = address;
        if (address == nullptr)
        {
            allFound = false;
            break;
        }
    }
    va_end(args);
    return allFound;
}

void UnloadDynamicLibrary(void* handle)
{
    if (g_Libraries == nullptr)
        return;
    for (auto entry = g_Libraries->begin(); entry != g_Libraries->end(); ++entry)
    {
        if (entry->second == handle)
        {
            dlclose(handle);
            g_Libraries->erase(entry);
            return;
        }
    }
}

void UnloadDynamicLibrary(const EngineString& name)
{
    if (g_Libraries == nullptr)
        return;
    auto found = g_Libraries->find(name);
    if (found == g_Libraries->end())
        return;
    dlclose(found->second);
    g_Libraries->erase(found);
}

EngineString AddSharedLibraryExtension(const EngineString& name)
{
    EngineString result(name);
    result.append(".so");
    return result;
}

int GetDynamicLibraryCacheSize()
{
    return g_Libraries != nullptr ? int(g_Libraries->size()) : 0;
}

bool IsDynamicLibraryCached(const EngineString& name)
{
    return g_Libraries != nullptr && g_Libraries->find(name) != g_Libraries->end();
}
