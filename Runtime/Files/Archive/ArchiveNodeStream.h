#pragma once

// The read-only stream over one node of an archive. While open it holds a reference on its reader and
// one open use of the archive file, so an archive let go by its backend lives until its last open
// node stream closes. One thread at a time; the reader does the locking.

#include "Runtime/Files/DataStream.h"

class ArchiveReader;
struct ArchiveNode;

class ArchiveNodeStream : public DataStream
{
public:
    // Opens at once; when the archive file cannot be opened the stream is closed (IsOpen false) and
    // holds no reference.
    ArchiveNodeStream(ArchiveReader* reader, const ArchiveNode* node);
    ~ArchiveNodeStream() override;
    ArchiveNodeStream(const ArchiveNodeStream&) = delete;
    ArchiveNodeStream& operator=(const ArchiveNodeStream&) = delete;

    bool IsOpen() override { return m_Reader != nullptr; }
    bool Close() override;
    bool ReadAt(uint64_t position, uint64_t size, void* buffer, uint64_t* read) override;
    bool Read(uint64_t size, void* buffer, uint64_t* read) override { return ReadAt(m_Position, size, buffer, read); }
    bool WriteAt(uint64_t, uint64_t, const void*, uint64_t* written) override;
    bool Write(uint64_t, const void*, uint64_t* written) override;
    // Origin kSeekCurrent adds, kSeekEnd counts back from the end (size - offset), others are from the
    // start; a target past the node fails and keeps the position.
    bool Seek(uint64_t offset, SeekOrigin origin) override;
    uint64_t Tell() override { return m_Position; }
    bool SetLength(uint64_t) override { return false; }
    uint64_t Size() override;

private:
    ArchiveReader* m_Reader;
    const ArchiveNode* m_Node;
    uint64_t m_Position = 0;
};
