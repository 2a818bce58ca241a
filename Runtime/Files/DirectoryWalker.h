#pragma once

// Walks directory trees one level at a time: every record of a folder goes to the visitor, and the
// folders the visitor accepts are walked after their siblings.

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Text/EngineString.h"
#include "Runtime/Files/FileSystemBackend.h"

class DirectoryWalker
{
public:
    // Returning true for a directory record walks into it.
    using Visitor = bool (*)(const FileInfo& record, void* userData);

    // The backend defaults to the local one; each path is resolved anew when it is walked. A root
    // longer than kMaxFilePath is refused.
    bool AddRoot(const char* path, FileSystemBackend* backend = nullptr);
    bool AddRoot(const EngineString& path, FileSystemBackend* backend = nullptr)
    {
        return AddRoot(path.c_str(), backend);
    }
    void Clear() { m_Roots.clear(); }

    // Visits the roots in the order they were added.
    bool Walk(Visitor visitor, void* userData, EnumerateFlags flags);

private:
    struct Root
    {
        char path[kMaxFilePath + 1];
        FileSystemBackend* backend;
    };

    void Visit(const char* path, Visitor visitor, void* userData, EnumerateFlags flags);

    dynamic_array<Root> m_Roots{kLabelFile};
};
