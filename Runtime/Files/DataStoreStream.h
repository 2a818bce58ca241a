#pragma once

// The stream over a shared DataStore: an access mode and a position over the store's positional reads
// and writes, with no buffering of its own. The stream holds one reference on the store until Close
// (or its destruction); streams on other threads may share the store.

#include "Runtime/Files/DataStore.h"
#include "Runtime/Files/DataStream.h"

// Page size of the stores that streams and memory files create for themselves.
constexpr uint32_t kMemoryFilePageSize = 8192;

class DataStoreStream : public DataStream
{
public:
    // With a store, adds a reference to it; with null, makes a PagedMemoryStore of its own under the
    // label. The mode is a FileOpenMode: reads in kFileOpenRead and kFileOpenReadWrite, writes and
    // SetLength in every mode but kFileOpenRead. The stream itself never truncates or moves to the end.
    DataStoreStream(MemoryLabel label, DataStore* store, int32_t mode);
    ~DataStoreStream() override;
    DataStoreStream(const DataStoreStream&) = delete;
    DataStoreStream& operator=(const DataStoreStream&) = delete;

    bool IsOpen() override { return m_Store != nullptr; }
    bool Close() override;
    bool ReadAt(uint64_t position, uint64_t size, void* buffer, uint64_t* read) override;
    bool Read(uint64_t size, void* buffer, uint64_t* read) override { return ReadAt(m_Position, size, buffer, read); }
    bool WriteAt(uint64_t position, uint64_t size, const void* source, uint64_t* written) override;
    bool Write(uint64_t size, const void* source, uint64_t* written) override
    {
        return WriteAt(m_Position, size, source, written);
    }
    // A target past the end fails and keeps the position; the end itself is allowed.
    bool Seek(uint64_t offset, SeekOrigin origin) override;
    uint64_t Tell() override { return m_Position; }
    // The store's answer: false beyond the store's limit.
    bool SetLength(uint64_t length) override;
    uint64_t Size() override { return m_Store != nullptr ? m_Store->Size() : 0; }

    DataStore* Store() { return m_Store; }
    int32_t Mode() const { return m_Mode; }

private:
    DataStore* m_Store;
    int32_t m_Mode;
    MemoryLabel m_Label;
    uint64_t m_Position = 0;
};
