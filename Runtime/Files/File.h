#pragma once

// The engine's open-file record: an entry and a handle of the virtual file system, both on the heap
// (label "Resource") while open, and the position after the last transfer made through the record.
// One record must not be used by two threads at once.

#include "Runtime/Files/FileSystemBackend.h"

#include <cstdint>

struct FileEntry;
class FileHandle;

// Open flag that retries a failed open: five attempts 0.2 seconds apart.
constexpr uint32_t kFileOpenRetry = 2;

class File
{
public:
    File() = default;
    ~File() { Close(); }
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // The path is made absolute first; any file open before is released. Never reports: the caller
    // decides what a failure means.
    bool Open(const EngineString& path, FileOpenMode mode, uint32_t flags);
    // As Open, with the entry's path used unchanged.
    bool OpenEntry(const FileEntry& entry, FileOpenMode mode, uint32_t flags);
    // False only when closing the handle failed ("Closing file " and the path is logged); the record is
    // closed afterwards in every case.
    bool Close();

    uint64_t Read(void* destination, uint32_t count);
    // True when the back end succeeded and every byte was written; the position moves by the bytes
    // written either way.
    bool Write(const void* source, uint32_t count);
    uint64_t ReadAt(uint64_t offset, void* destination, uint32_t count);
    // All count bytes when the back end has them in memory (true, the position after them); else false,
    // the destination undefined and the position unchanged: ReadAt is needed.
    bool ReadAtIfCached(uint64_t offset, void* destination, uint32_t count);
    bool WriteAt(uint64_t offset, const void* source, uint32_t count);
    bool Lock(LockMode mode);
    uint64_t GetLength();
    bool SetLength(uint64_t length);
    bool IsOpen() const { return m_Entry != nullptr && m_Handle != nullptr; }
    uint64_t GetPosition() const { return m_Position; }
    // The entry's path; empty while closed.
    const char* GetPath() const;

private:
    bool OpenBound(const FileEntry& entry, FileOpenMode mode, uint32_t flags);
    void Release();

    FileEntry* m_Entry = nullptr;
    FileHandle* m_Handle = nullptr;
    uint64_t m_Position = 0;
};
