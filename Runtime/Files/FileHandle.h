#pragma once

// An open file: an entry plus the flag that it was opened. Reads, writes and seeks go to the entry's
// serving object.

#include "Runtime/Files/FileEntry.h"

class FileHandle
{
public:
    FileHandle() = default;
    virtual ~FileHandle();
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;

    bool Open(const FileEntry& entry, FileOpenMode mode, uint32_t flags = 0);
    bool Open(const char* path, FileOpenMode mode, uint32_t flags = 0);
    bool Read(uint64_t size, void* buffer, uint64_t* count);
    bool ReadAt(uint64_t offset, uint64_t size, void* buffer, uint64_t* count);
    bool ReadAtIfCached(uint64_t offset, uint64_t size, void* buffer);
    bool Write(uint64_t size, const void* data, uint64_t* count);
    bool WriteAt(uint64_t offset, uint64_t size, const void* data, uint64_t* count);
    bool Seek(int64_t offset, SeekOrigin origin);
    uint64_t Tell();
    bool SetLength(uint64_t length);
    uint64_t Size();
    // True for a handle never opened and holding no file; closing again is harmless.
    bool Close();

    FileEntry& Entry() { return m_Entry; }
    bool IsOpened() const { return m_Opened; }

private:
    FileEntry m_Entry;
    // Set by every Open, whatever its result, and never cleared.
    bool m_Opened = false;
};

// Moves up to wanted bytes from input to output and returns how many; 0 when the read failed or brought
// nothing, with writeFailed set when the bytes could not be written.
using CopyChunkFunction = uint64_t (*)(FileHandle& input, FileHandle& output, void* buffer, uint64_t wanted,
                                       bool& writeFailed);
// Through the handles' Read and Write.
uint64_t CopyChunkThroughHandles(FileHandle& input, FileHandle& output, void* buffer, uint64_t wanted,
                                 bool& writeFailed);

// Copies the file's bytes through two handles (source read, destination created or truncated). A copy
// that cannot be finished removes the partial destination.
bool CopyFileThroughHandles(FileEntry& source, FileEntry& destination,
                            CopyChunkFunction copyChunk = &CopyChunkThroughHandles);
