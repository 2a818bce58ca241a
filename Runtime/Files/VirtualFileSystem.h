#pragma once

// The process-wide front end of all file access. It resolves a path from any thread to the last
// registered backend that claims it, else to the default backend, and keeps the player's current
// directory and application path.

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Text/EngineString.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Threads/ReadWriteLock.h"
#include "Runtime/Files/FileSystemBackend.h"

class ArchiveBackend;
class ChainBackend;
class LocalBackendBase;

class VirtualFileSystem
{
public:
    // Takes ownership of both backends (allocated under the label "File"); the memory backend may be
    // null. The local backend is also the default backend.
    VirtualFileSystem(LocalBackendBase* localBackend, FileSystemBackend* memoryBackend);
    ~VirtualFileSystem();
    VirtualFileSystem(const VirtualFileSystem&) = delete;
    VirtualFileSystem& operator=(const VirtualFileSystem&) = delete;

    // Registered backends are not owned; their owners remove them before destroying them.
    bool AddBackend(FileSystemBackend* backend);
    bool RemoveBackend(FileSystemBackend* backend);
    // Never null.
    FileSystemBackend* FindBackend(const char* path);
    FileSystemBackend* GetLocalBackend();

    // The backend of paths no registered backend claims: the local one, or once the data archive is
    // installed the chain of archive and local disk.
    FileSystemBackend* GetDefaultBackend();
    // Null until InstallDataArchiveBackend.
    ArchiveBackend* GetDataArchiveBackend();
    // Under the write lock, when no data-archive backend is installed yet: gives the chain the local
    // backend and then the archive as its members and makes it the default backend, so a resolution
    // sees either the old default or the complete chain. Takes ownership of both (label "File"); false
    // when one was installed already, the two then stay the caller's.
    bool InstallDataArchiveBackend(ArchiveBackend* archive, ChainBackend* chain);

    // Registered while at least one acquirer holds it.
    FileSystemBackend* AcquireMemoryBackend();
    void ReleaseMemoryBackend();

    EngineString MakeAbsolutePath(const char* path);
    bool IsAbsolutePath(const char* path);

    // The process-wide path buffers of ProcessPaths.h, which outlive the instance. A path longer than
    // kMaxFilePath is refused and logged; the old value stays.
    static EngineString GetCurrentDirectory();
    static EngineString SetCurrentDirectory(const char* path);
    static void SetApplicationPath(const char* path);
    static EngineString GetApplicationPath();

    bool Enumerate(const char* path, dynamic_array<FileInfo>& list, bool recursive, EnumerateFlags flags);
    bool EnumeratePath(const char* path, dynamic_array<FileInfo>& list, EnumerateFlags flags)
    {
        return Enumerate(path, list, false, flags);
    }
    bool Delete(const char* path, bool recursive);
    bool DeleteTree(const char* path);
    // True when the directory exists afterwards.
    bool CreateDirectoryRecursive(const char* path);

    // Forwards to the local backend, also once another backend serves by default.
    bool LocalExists(const char* path);
    EngineString ApplicationPath();
    EngineString ApplicationFolder();
    EngineString ManagedFolder();
    EngineString DataFolder();
    EngineString ApplicationRootPath();
    EngineString CacheFolder();
    EngineString PersistentDataFolder();
    EngineString UserConfigFolder();
    EngineString LastErrorText();
    int LastErrorCode();
    bool FreeSpace(const char* path, uint64_t* bytes);

private:
    // Asks the registered backends from the last to the first; call under the read lock.
    FileSystemBackend* FindRegisteredHandler(const char* path) const;
    bool IsAbsoluteForRegistered(const char* path);

    FileSystemBackend* m_DefaultBackend;
    LocalBackendBase* m_LocalBackend;
    FileSystemBackend* m_MemoryBackend;
    ArchiveBackend* m_DataArchiveBackend = nullptr;
    // Owned with the data-archive backend: the archive's reader reaches its file through the chain.
    ChainBackend* m_DataArchiveChain = nullptr;
    dynamic_array<FileSystemBackend*> m_Backends;
    ReadWriteLock m_Lock;
    Mutex m_UseCountMutex;
    int32_t m_MemoryUseCount = 0;
};

// The singleton; null before creation and after destruction. The set-up (FilesSetup.h) makes and
// destroys it; Set only installs, without taking ownership.
VirtualFileSystem* GetVirtualFileSystem();
bool HasVirtualFileSystem();
void SetVirtualFileSystem(VirtualFileSystem* fileSystem);
