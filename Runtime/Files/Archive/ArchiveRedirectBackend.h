#pragma once

// The one owner of the path space under "archive:/": the archives of loaded asset bundles, reached
// through an inner archive backend made on the first mount, and a table of redirects from names under
// the prefix to other paths of the virtual file system. It never serves a file itself: Attach hands
// each entry to the backend that serves it, following redirects (at most kMaxArchiveRedirects).
//
// It is in the virtual file system's list only while it has something to serve: it adds itself on a
// mount or a redirect and leaves once the inner backend exists, holds no archive and no redirect is
// left (a redirect added and removed before any mount keeps it registered).
//
// Locks: its mutex guards the table, the inner backend pointer and the registered flag; it is taken
// before the virtual file system's lock and released before Attach asks the file system where a
// redirect leads. Mounted readers are not referenced: their owners unmount before releasing them.

#include "Runtime/Core/Text/EngineString.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Files/Archive/ArchivePathHashMap.h"
#include "Runtime/Files/FileSystemBackend.h"

#include <atomic>

class ArchiveBackend;
class ArchiveReader;

constexpr const char kArchiveRedirectPrefix[] = "archive:/";
// Redirects one Attach follows before it gives up on a cycle.
constexpr int kMaxArchiveRedirects = 8;

class ArchiveRedirectBackend : public FileSystemBackend
{
public:
    explicit ArchiveRedirectBackend(const char* prefix);
    // Destroys the inner backend with what is mounted in it, and leaves the file system's list if it
    // is still in it.
    ~ArchiveRedirectBackend() override;
    ArchiveRedirectBackend(const ArchiveRedirectBackend&) = delete;
    ArchiveRedirectBackend& operator=(const ArchiveRedirectBackend&) = delete;

    // True when the inner backend took the reader, which stays its caller's.
    bool MountArchive(ArchiveReader* reader);
    void UnmountArchive(ArchiveReader* reader);
    // Mounts an archive file by path (no mount point).
    bool MountArchiveFile(const char* path);
    void UnmountArchiveFile(const char* path);

    // The name of the path (the prefix and the slashes after it dropped) then leads to the target.
    // Refused with an error for the names "" and "<>" and for a target longer than kMaxFilePath.
    void AddRedirect(const char* path, const char* target);
    void RemoveRedirect(const char* path);

    void Register();
    void UnregisterIfIdle();
    bool IsRegistered();
    // The path past the prefix and the '/' run after it; the path itself without the prefix.
    const char* StripPrefix(const char* path) const;
    // Null until the first mount.
    ArchiveBackend* GetArchiveBackend();

    bool Open(FileEntry&, FileOpenMode, uint32_t) override { return false; }
    bool ReadAt(FileEntry&, uint64_t, uint64_t, void*, uint64_t*) override { return false; }
    bool Read(FileEntry&, uint64_t, void*, uint64_t*) override { return false; }
    bool WriteAt(FileEntry&, uint64_t, uint64_t, const void*, uint64_t*) override { return false; }
    bool Write(FileEntry&, uint64_t, const void*, uint64_t*) override { return false; }
    bool Close(FileEntry&) override { return false; }
    bool Seek(FileEntry&, int64_t, SeekOrigin) override { return false; }
    uint64_t Tell(FileEntry&) override { return 0; }
    bool SetLength(FileEntry&, uint64_t) override { return false; }
    uint64_t Size(FileEntry&) override { return 0; }

    // The prefix, case and all; no lock.
    bool CanHandle(const char* path) override;
    EngineString ToAbsolutePath(const char* path) override;
    bool IsAbsolutePath(const char* path) override { return CanHandle(path); }
    // Binds the entry to the backend that serves it: a redirect's target resolved through the file
    // system, else the inner archive backend, else (before any mount) the local backend. A cycle of
    // redirects leaves the entry unbound with kFileErrorFailed and one error.
    void Attach(FileEntry& entry) override;
    void Detach(FileEntry&) override {}
    const char* Name() override { return "ArchiveRedirect"; }
    bool IsDirectory(FileEntry&) override { return false; }
    bool CreateDirectory(FileEntry&) override { return false; }
    bool Delete(FileEntry&, bool) override { return false; }
    bool Enumerate(FileEntry&, dynamic_array<FileInfo>&, bool, uint32_t*, EnumerateFlags) override { return false; }
    bool Exists(FileEntry&) override { return false; }

private:
    // With the mutex held.
    void RegisterLocked();
    void UnregisterIfIdleLocked();
    ArchiveBackend* GetOrCreateArchiveBackendLocked();

    ArchivePathHashMap<EngineString> m_Redirects;
    // Read without the mutex by Attach while no redirect exists: the pointer is set once and then
    // kept, the count follows the table.
    std::atomic<ArchiveBackend*> m_ArchiveBackend{nullptr};
    std::atomic<uint32_t> m_RedirectCount{0};
    EngineString m_Prefix;
    bool m_Registered = false;
    Mutex m_Mutex;
};

// The process-wide instance, made with the prefix "archive:/" on first use and not registered by
// that. DestroyArchiveRedirectBackend is its shut-down hook.
ArchiveRedirectBackend* GetArchiveRedirectBackend();
void DestroyArchiveRedirectBackend();
