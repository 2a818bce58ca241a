#pragma once

// Shared pieces of the file-layer tests: a fixture with a fresh virtual file system and a scratch
// folder, and a backend that implements only the operations every backend must have.

#include "Runtime/Files/FileEntry.h"
#include "Runtime/Files/FilesSetup.h"
#include "Runtime/Files/PlayerFolderSources.h"
#include "Runtime/Files/VirtualFileSystem.h"
#include "Tests/Support/TestFiles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <string>

class VirtualFileSystemTest : public ::testing::Test
{
protected:
    void SetUp() override { CreateVirtualFileSystem(); }
    void TearDown() override { DestroyVirtualFileSystem(); }

    std::string Path(const std::string& relative) const { return m_Scratch.Join(relative); }
    VirtualFileSystem& Vfs() { return *GetVirtualFileSystem(); }

    ScratchDirectory m_Scratch;
};

// A fresh file system whose data folder is a scratch directory; the folder sources are restored after.
class ScratchDataFolderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CreateVirtualFileSystem();
        m_Saved = GetPlayerFolderSources();
        Folder() = m_Data.Path();
        SetDataFolderSource(&DataFolder);
    }
    void TearDown() override
    {
        SetPlayerFolderSources(m_Saved);
        DestroyVirtualFileSystem();
    }

    ScratchDirectory m_Data;
    PlayerFolderSources m_Saved;

private:
    static std::string& Folder()
    {
        static std::string folder;
        return folder;
    }
    static EngineString DataFolder() { return EngineString(Folder().c_str()); }
};

// Claims the paths that start with its prefix. Its files are a size and a read behaviour chosen by the
// test, enough to drive the front end's copies.
class MinimalBackend : public FileSystemBackend
{
public:
    explicit MinimalBackend(const char* prefix) : m_Prefix(prefix) {}

    bool Open(FileEntry& entry, FileOpenMode, uint32_t) override
    {
        if (!openSucceeds)
            return false;
        entry.openFile = this;
        return true;
    }
    bool ReadAt(FileEntry& entry, uint64_t, uint64_t size, void* buffer, uint64_t* count) override
    {
        return Read(entry, size, buffer, count);
    }
    bool Read(FileEntry&, uint64_t size, void* buffer, uint64_t* count) override
    {
        uint64_t n = size < bytesPerRead ? size : bytesPerRead;
        std::memset(buffer, 'm', size_t(n));
        *count = n;
        return true;
    }
    bool WriteAt(FileEntry&, uint64_t, uint64_t, const void*, uint64_t*) override { return false; }
    bool Write(FileEntry&, uint64_t, const void*, uint64_t*) override { return false; }
    bool Close(FileEntry& entry) override
    {
        entry.openFile = nullptr;
        return true;
    }
    bool Seek(FileEntry&, int64_t, SeekOrigin) override { return false; }
    uint64_t Tell(FileEntry&) override { return 0; }
    bool SetLength(FileEntry&, uint64_t) override { return false; }
    uint64_t Size(FileEntry&) override { return fileSize; }
    bool CanHandle(const char* path) override
    {
        {
            // Readers on several threads ask at once in the concurrency tests.
            std::lock_guard<std::mutex> lock(m_AskedMutex);
            lastAskedPath = path;
        }
        return std::strncmp(path, m_Prefix, std::strlen(m_Prefix)) == 0;
    }
    EngineString ToAbsolutePath(const char* path) override { return EngineString(path); }
    bool IsAbsolutePath(const char* path) override { return std::strncmp(path, m_Prefix, std::strlen(m_Prefix)) == 0; }
    void Attach(FileEntry& entry) override
    {
        entry.backend = this;
        entry.operations = this;
    }
    void Detach(FileEntry&) override {}
    bool IsDirectory(FileEntry&) override { return false; }
    bool CreateDirectory(FileEntry&) override { return false; }
    bool Delete(FileEntry&, bool recursive) override
    {
        lastDeleteRecursive = recursive;
        ++deleteCount;
        return true;
    }
    bool Enumerate(FileEntry&, dynamic_array<FileInfo>&, bool, uint32_t*, EnumerateFlags) override { return false; }
    bool Exists(FileEntry&) override { return true; }

    bool openSucceeds = true;
    uint64_t fileSize = 0;
    uint64_t bytesPerRead = 0;
    bool lastDeleteRecursive = false;
    int deleteCount = 0;
    std::string lastAskedPath;

private:
    std::mutex m_AskedMutex;
    const char* m_Prefix;
};
