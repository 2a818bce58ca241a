#include "Runtime/Files/DirectoryWalker.h"

#include "Runtime/Files/VirtualFileSystem.h"

#include <cstring>

bool DirectoryWalker::AddRoot(const char* path, FileSystemBackend* backend)
{
    size_t length = std::strlen(path);
    VirtualFileSystem* fileSystem = GetVirtualFileSystem();
    if (length > kMaxFilePath)
        return false;
    Root root;
    std::memcpy(root.path, path, length + 1);
    root.backend = backend != nullptr ? backend : fileSystem != nullptr ? fileSystem->GetLocalBackend() : nullptr;
    return m_Roots.push_back(root);
}

bool DirectoryWalker::Walk(Visitor visitor, void* userData, EnumerateFlags flags)
{
    for (const Root& root : m_Roots)
        Visit(root.path, visitor, userData, flags);
    return true;
}

void DirectoryWalker::Visit(const char* path, Visitor visitor, void* userData, EnumerateFlags flags)
{
    VirtualFileSystem* fileSystem = GetVirtualFileSystem();
    if (fileSystem == nullptr)
        return;
    dynamic_array<FileInfo> records(kLabelDynamicArray);
    fileSystem->EnumeratePath(path, records, flags);
    dynamic_array<uint8_t> descend(kLabelTempAlloc);
    descend.resize(records.size(), 0);
    for (uint32_t i = 0; i < records.size(); ++i)
        descend[i] = visitor(records[i], userData) && records[i].isDirectory;
    for (uint32_t i = 0; i < records.size(); ++i)
    {
        if (descend[i])
            Visit(records[i].path, visitor, userData, flags);
    }
}
