#pragma once

// The backends of the local disk. LocalBackendBase holds the path rules that do not depend on the
// system and the folder queries every local backend answers; LocalBackend reaches the disk through C
// streams and POSIX calls. An entry's open file is its FILE stream, counted by the entries sharing it.

#include "Runtime/Files/FileSystemBackend.h"

class LocalBackendBase : public FileSystemBackend
{
public:
    bool CanHandle(const char*) override { return true; }
    EngineString ToAbsolutePath(const char* path) override;
    bool IsAbsolutePath(const char* path) override { return path[0] == '/'; }
    void Attach(FileEntry& entry) override;
    void Detach(FileEntry&) override {}
    const char* Name() override { return "Local"; }
    bool ExistsUnlessFlagged(FileEntry& entry, bool flag) override;

    virtual EngineString ApplicationPath() = 0;
    virtual EngineString ApplicationFolder() = 0;
    virtual EngineString ManagedFolder() { return EngineString(); }
    virtual EngineString DataFolder() { return EngineString(); }
    virtual EngineString ApplicationRootPath() { return ApplicationPath(); }
    virtual EngineString CacheFolder() { return EngineString(); }
    virtual EngineString PersistentDataFolder() { return EngineString(); }
    virtual EngineString UserConfigFolder() { return EngineString(); }
    virtual EngineString LastErrorText() { return EngineString(); }
    virtual int LastErrorCode() { return 0; }
    virtual bool FreeSpace(const char*, uint64_t*) { return false; }
};

class LocalBackend : public LocalBackendBase
{
public:
    bool Open(FileEntry& entry, FileOpenMode mode, uint32_t flags) override;
    bool ReadAt(FileEntry& entry, uint64_t offset, uint64_t size, void* buffer, uint64_t* count) override;
    bool Read(FileEntry& entry, uint64_t size, void* buffer, uint64_t* count) override;
    // Files opened for reading only: one read that the kernel serves from its page cache or refuses.
    bool ReadAtIfCached(FileEntry& entry, uint64_t offset, uint64_t size, void* buffer) override;
    bool WriteAt(FileEntry& entry, uint64_t offset, uint64_t size, const void* data, uint64_t* count) override;
    bool Write(FileEntry& entry, uint64_t size, const void* data, uint64_t* count) override;
    bool Close(FileEntry& entry) override;
    bool ShareOpenFile(FileEntry& owner, FileEntry& sharer) override;
    bool Seek(FileEntry& entry, int64_t offset, SeekOrigin origin) override;
    uint64_t Tell(FileEntry& entry) override;
    bool SetLength(FileEntry& entry, uint64_t length) override;
    uint64_t Size(FileEntry& entry) override;

    // Adds "~" (the home folder) to the base rules.
    EngineString ToAbsolutePath(const char* path) override;
    bool GetParentPath(FileEntry& entry, EngineString& parent) override;
    const char* GetFileName(FileEntry& entry) override;
    bool IsDirectory(FileEntry& entry) override;
    bool HasAttribute4(FileEntry&) override { return false; }
    bool IsSymLink(FileEntry& entry) override;
    DateTime ModificationTime(FileEntry& entry) override;
    bool IsLocked(FileEntry& entry) override;
    bool SetAttributes(FileEntry&, uint32_t, uint32_t) override { return true; }
    bool CreateFile(FileEntry& entry) override;
    bool CreateFileExclusive(FileEntry& entry) override;
    bool CreateDirectory(FileEntry& entry) override;
    bool Delete(FileEntry& entry, bool recursive) override;
    bool DeleteTree(FileEntry& entry) override { return Delete(entry, true); }
    bool RealPath(FileEntry& entry, FileEntry& result) override;
    bool Lock(FileEntry& entry, LockMode mode) override;
    bool Copy(FileEntry& source, FileEntry& destination) override;
    bool Move(FileEntry& source, FileEntry& destination) override;
    bool Enumerate(FileEntry& entry, dynamic_array<FileInfo>& list, bool recursive, uint32_t* user,
                   EnumerateFlags flags) override;
    bool Touch(FileEntry& entry) override;
    bool Exists(FileEntry& entry) override;

    EngineString ApplicationPath() override;
    EngineString ApplicationFolder() override;
    EngineString ManagedFolder() override;
    EngineString DataFolder() override;
    EngineString CacheFolder() override;
    EngineString PersistentDataFolder() override;
    EngineString UserConfigFolder() override;
    bool FreeSpace(const char* path, uint64_t* bytes) override;

protected:
    // The path the system calls take: the path itself when absolute, else storage holds its
    // ToAbsolutePath form.
    const char* SystemPath(const char* path, EngineString& storage);

private:
    EngineString HomeFolder();

    EngineString m_HomeFolder;
};
