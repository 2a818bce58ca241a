#pragma once

// The local disk under one folder, as a device whose bytes are never in memory: a read that must not
// wait is always refused, so every read ahead of a file there goes to the background reader. Tests and
// benchmarks derive from it to make its reads slow.

#include "Runtime/Files/LocalBackend.h"

#include <cstring>
#include <string>
#include <utility>

class UncachedFolderBackend : public LocalBackend
{
public:
    explicit UncachedFolderBackend(std::string folder) : m_Folder(std::move(folder)) {}
    bool CanHandle(const char* path) override { return std::strncmp(path, m_Folder.c_str(), m_Folder.size()) == 0; }
    bool ReadAtIfCached(FileEntry&, uint64_t, uint64_t, void*) override { return false; }

private:
    std::string m_Folder;
};
