#pragma once

// The block source of serialized files: two block buffers of one file, each with its own read request.
// Blocks are read synchronously on the thread that locks them; with prefetch on, locking block i also
// reads block i + 1 into the other buffer ahead of need: at once when the file's bytes are in memory
// (the page cache), else through the background reader, which reads it while this thread works on
// block i. Whether the bytes are in memory is looked at once every so many blocks while they are, and
// at every block while they are not. Large reads bypass both buffers.

#include "Runtime/Core/Memory/MemoryLabel.h"
#include "Runtime/Files/AsyncReadManager.h"
#include "Runtime/Serialization/Streams/CacheReaderBase.h"

#include <cstdint>

class FileBlockSource : public CacheReaderBase
{
public:
    // A file of 4 GiB or more is refused with an error: it reads as an empty stream.
    FileBlockSource(MemoryLabel label, const char* path, uint32_t blockSize, bool prefetch);
    ~FileBlockSource() override;
    FileBlockSource(const FileBlockSource&) = delete;
    FileBlockSource& operator=(const FileBlockSource&) = delete;

    // Reads what the file holds of the range and zero-fills the rest; false when bytes were missing.
    bool DirectRead(void* destination, uint32_t position, uint32_t size) override;
    // A block past the end of the file, or one that could not be read whole, is empty (begin == end).
    void LockCacheBlock(uint32_t blockIndex, uint8_t** begin, uint8_t** end) override;
    void UnlockCacheBlock(uint32_t blockIndex) override;
    uint32_t GetCacheSize() const override { return m_BlockSize; }
    EngineString GetPathName() const override { return m_Path; }
    uint32_t GetFileSize() const override { return m_FileSize; }

    // Block reads started so far, synchronous and queued.
    uint32_t GetBlockReadCount() const { return m_BlockReads; }
    // The block a slot holds or is being filled with; -1 when empty.
    int32_t GetSlotBlock(int slot) const { return m_Slots[slot].blockIndex; }
    bool IsSlotInFlight(int slot) const { return m_Requests[slot].state.load() == kFileReadQueued; }

private:
    struct Slot
    {
        uint8_t* buffer = nullptr;
        int32_t blockIndex = -1;
        int32_t lockCount = 0;
    };

    // Synchronous: read on this thread. Else ahead of need: on this thread when the bytes are in memory,
    // else queued to the background reader.
    bool ReadBlock(uint32_t blockIndex, int slot, bool synchronous);
    // Block i + 1 into the other slot, the way the last look at the file's bytes chose.
    void ReadAhead(uint32_t blockIndex, int slot);
    void Discard(int slot);

    MemoryLabel m_Label;
    uint32_t m_BlockSize;
    uint32_t m_FileSize = 0;
    EngineString m_Path;
    bool m_Prefetch;
    Slot m_Slots[2];
    FileReadRequest m_Requests[2];
    FileReadRequest m_DirectRequest;
    uint32_t m_BlockReads = 0;
    // Whether the last block read ahead came from memory, and the reads ahead left before the next look.
    bool m_AheadCached = false;
    uint32_t m_AheadReadsUntilLook = 0;
};
