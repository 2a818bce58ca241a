#include "Runtime/Player/PluginPreloading.h"

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Containers/LabelledStlAllocator.h"
#include "Runtime/Core/Logging/ConsoleStream.h"
#include "Runtime/Core/Paths/PathUtilities.h"
#include "Runtime/Files/FileUtilities.h"
#include "Runtime/Files/PlayerFolderSources.h"
#include "Runtime/Files/VirtualFileSystem.h"

#include <cstring>
#include <dlfcn.h>
#include <set>

namespace
{
using PreloadCandidateSet =
    std::set<EngineString, std::less<EngineString>, LabelledStlAllocator<EngineString, kLabelString>>;

bool EndsWith(const EngineString& text, const char* suffix)
{
    uint32_t length = static_cast<uint32_t>(std::strlen(suffix));
    return text.size() >= length && std::memcmp(text.data() + text.size() - length, suffix, length) == 0;
}

bool EndsWithIgnoringAsciiCase(const EngineString& text, const char* suffix)
{
    uint32_t length = static_cast<uint32_t>(std::strlen(suffix));
    if (text.size() < length)
        return false;
    const char* tail = text.data() + text.size() - length;
    for (uint32_t i = 0; i < length; ++i)
    {
        char c = tail[i] >= 'A' && tail[i] <= 'Z' ? static_cast<char>(tail[i] + 32) : tail[i];
        if (c != suffix[i])
            return false;
    }
    return true;
}

bool IsPreloadCandidate(const EngineString& path)
{
    bool library = EndsWith(path, ".so") || (path.size() > 3 && std::strstr(path.c_str(), ".so.") != nullptr);
    return library && !EndsWithIgnoringAsciiCase(path, ".meta") && !DirectoryExists(path);
}

// Descends into real folders only: a link to a folder may point back up and recurse until paths overflow.
void CollectCandidates(VirtualFileSystem& fileSystem, const EngineString& folder, PreloadCandidateSet& candidates)
{
    dynamic_array<FileInfo> entries(kLabelDynamicArray);
    fileSystem.Enumerate(folder.c_str(), entries, false, 0);
    for (const FileInfo& entry : entries)
    {
        EngineString path(entry.path, static_cast<uint32_t>(std::strlen(entry.path)), kLabelString);
        if (entry.isDirectory && !entry.isSymLink)
            CollectCandidates(fileSystem, path, candidates);
        if (IsPreloadCandidate(path))
            candidates.insert(path);
    }
}
} // namespace

bool PreloadNativePlugins()
{
    VirtualFileSystem* fileSystem = GetVirtualFileSystem();
    EngineString folder = AppendPathName(GetDataFolder(), EngineString("Plugins"));
    PreloadCandidateSet candidates;
    if (fileSystem != nullptr && DirectoryExists(folder))
        CollectCandidates(*fileSystem, folder, candidates);

    bool result = false;
    for (;;)
    {
        PreloadCandidateSet opened;
        for (const EngineString& path : candidates)
        {
            if (::dlopen(path.c_str(), RTLD_NOW) == nullptr)
                continue;
            PrintToConsole("Preloaded '%s'\n", PathLastComponent(path).c_str());
            opened.insert(path);
        }
        if (opened.empty())
            break;
        for (const EngineString& path : opened)
            candidates.erase(path);
        result = true;
    }

    if (!candidates.empty())
    {
        PrintToConsole("Unable to preload the following plugins:\n");
        for (const EngineString& path : candidates)
            PrintToConsole("\t%s\n", PathLastComponent(path).c_str());
    }
    return result;
}
