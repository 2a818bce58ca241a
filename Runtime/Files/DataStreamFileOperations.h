#pragma once

// Any DataStream opened as a file: DataStreamFileOperations is the serving object of a FileEntry whose
// open file is the stream, so a FileHandle reads and writes it like any file. Memory file entries put
// a caller's buffer behind such an entry, with no backend registered anywhere.
//
// The adapter is shared by count: the StreamFileEntry that made it holds one reference, each Open
// takes one and its Close gives it back, so an entry that is never opened frees the adapter with
// itself and copies of the entry (FileHandle opens a copy) never outlive it while it is held. Closing
// ends the stream when the adapter owns it, so a stream file entry is opened and closed once.

#include "Runtime/Core/Memory/AtomicRefCounted.h"
#include "Runtime/Files/DataStream.h"
#include "Runtime/Files/FileEntry.h"

class DataStreamFileOperations : public FileOperations, public AtomicRefCounted
{
public:
    // Made with VELTO_NEW under the label, which also frees an owned stream.
    DataStreamFileOperations(MemoryLabel label, DataStream* stream, bool ownsStream);

    bool Open(FileEntry& entry, FileOpenMode mode, uint32_t flags) override;
    bool ReadAt(FileEntry& entry, uint64_t offset, uint64_t size, void* buffer, uint64_t* count) override;
    bool Read(FileEntry& entry, uint64_t size, void* buffer, uint64_t* count) override;
    bool WriteAt(FileEntry& entry, uint64_t offset, uint64_t size, const void* data, uint64_t* count) override;
    bool Write(FileEntry& entry, uint64_t size, const void* data, uint64_t* count) override;
    // Ends an owned stream (the result is its Close), clears the entry's operations and open file and
    // gives back the reference of that entry's Open.
    bool Close(FileEntry& entry) override;
    bool Seek(FileEntry& entry, int64_t offset, SeekOrigin origin) override;
    uint64_t Tell(FileEntry& entry) override;
    bool SetLength(FileEntry& entry, uint64_t length) override;
    uint64_t Size(FileEntry& entry) override;

protected:
    ~DataStreamFileOperations() override;

private:
    DataStream* m_Stream;
    MemoryLabel m_Label;
    bool m_OwnsStream;
};

// A FileEntry served by a DataStreamFileOperations, holding the adapter's creation reference. Move
// only: the reference goes with the owner.
class StreamFileEntry
{
public:
    StreamFileEntry() = default;
    explicit StreamFileEntry(DataStreamFileOperations* adapter);
    StreamFileEntry(StreamFileEntry&& source) noexcept;
    StreamFileEntry& operator=(StreamFileEntry&& source) noexcept;
    StreamFileEntry(const StreamFileEntry&) = delete;
    StreamFileEntry& operator=(const StreamFileEntry&) = delete;
    ~StreamFileEntry();

    FileEntry& Entry() { return m_Entry; }
    const FileEntry& Entry() const { return m_Entry; }
    bool IsValid() const { return m_Adapter != nullptr; }

private:
    FileEntry m_Entry;
    DataStreamFileOperations* m_Adapter = nullptr;
};

// An entry with an empty path and no backend, served by an adapter over the stream (which the adapter
// owns unless told otherwise). No backend's Attach runs. Invalid when the adapter cannot be had (an
// owned stream is then freed).
StreamFileEntry MakeStreamFileEntry(MemoryLabel label, DataStream* stream, bool ownsStream = true);

// An entry that reads and writes the buffer through a stream in the mode, over a ContiguousMemoryStore
// that uses the bytes in place and frees them under the label only when it takes ownership.
StreamFileEntry CreateMemoryFileEntry(MemoryLabel label, FileOpenMode mode, void* data, uint32_t size,
                                      bool takeOwnership);
