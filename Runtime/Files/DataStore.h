#pragma once

// Byte stores for file contents that are not operating-system files. A store is shared by reference
// count between the streams, entries and backends that hold it, and guards its bytes with its own
// recursive mutex, so holders on any thread may read and write it at once. Sizes are 32-bit: a store
// holds at most kMaxDataStoreSize bytes, and writes beyond that limit are cut short.

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Memory/AtomicRefCounted.h"
#include "Runtime/Core/Threads/Mutex.h"

#include <cstdint>

constexpr uint64_t kMaxDataStoreSize = 0xFFFFFFFFu;

class DataStore : public AtomicRefCounted
{
public:
    // Locks the store and gives its whole content as one contiguous run (null when empty); the store
    // stays locked, for this thread only, until Unlock gets that pointer back.
    virtual bool Lock(void*& data) = 0;
    virtual void Unlock(void* data) = 0;
    // Bytes copied; nothing at or past the end.
    virtual uint64_t ReadAt(uint64_t position, uint64_t size, void* destination) = 0;
    // Bytes stored, fewer when the store cannot hold them all.
    virtual uint64_t WriteAt(uint64_t position, uint64_t size, const void* source) = 0;
    // False (nothing changed) beyond kMaxDataStoreSize or when the memory cannot be had. Bytes that a
    // later growth uncovers read as zeros.
    virtual bool SetLength(uint64_t length) = 0;
    virtual uint64_t Size() = 0;
    // A new store (count 1) holding a copy of the content, or null.
    virtual DataStore* Clone() = 0;

protected:
    explicit DataStore(MemoryLabel label) : AtomicRefCounted(label) {}
};

// A growable store of equal pages, each allocated on its first write: sparse content costs only the
// pages written, unwritten ranges read as zeros, and growth never moves existing bytes.
class PagedMemoryStore : public DataStore
{
public:
    PagedMemoryStore(MemoryLabel label, uint32_t pageSize);
    ~PagedMemoryStore() override;

    bool Lock(void*& data) override;
    void Unlock(void* data) override;
    uint64_t ReadAt(uint64_t position, uint64_t size, void* destination) override;
    uint64_t WriteAt(uint64_t position, uint64_t size, const void* source) override;
    bool SetLength(uint64_t length) override;
    uint64_t Size() override;
    DataStore* Clone() override;

    // Entries of the page table and pages allocated, for callers that account for memory.
    uint32_t PageTableSize();
    uint32_t AllocatedPageCount();

private:
    bool GrowTable(uint32_t count);
    void FreePagesFrom(uint32_t index);

    MemoryLabel m_PageLabel;
    uint32_t m_PageSize;
    dynamic_array<uint8_t*> m_Pages;
    uint32_t m_Size = 0;
    Mutex m_Mutex;
};

// One buffer, owned or borrowed. A borrowed buffer (the caller's bytes, used in place) never grows:
// writes past its end are cut short, and SetLength beyond it first copies it into an owned buffer.
class ContiguousMemoryStore : public DataStore
{
public:
    // With data: the store holds those size bytes, and frees them with the label at its end only when
    // it takes ownership. Without data: an empty store with room for size bytes.
    ContiguousMemoryStore(MemoryLabel label, void* data, uint32_t size, bool takeOwnership);
    ~ContiguousMemoryStore() override;

    bool Lock(void*& data) override;
    void Unlock(void* data) override;
    uint64_t ReadAt(uint64_t position, uint64_t size, void* destination) override;
    uint64_t WriteAt(uint64_t position, uint64_t size, const void* source) override;
    bool SetLength(uint64_t length) override;
    uint64_t Size() override;
    DataStore* Clone() override;

    bool OwnsData();
    uint32_t Capacity();

private:
    // Owned room for at least count bytes, the content kept; false when it cannot be had.
    bool Reserve(uint32_t count);

    MemoryLabel m_DataLabel;
    uint8_t* m_Data = nullptr;
    uint32_t m_Size = 0;
    uint32_t m_Capacity = 0;
    bool m_Owned = true;
    Mutex m_Mutex;
};
