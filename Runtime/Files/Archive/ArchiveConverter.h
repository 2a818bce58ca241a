#pragma once

// Writes an archive that arrives in pieces (a download) to an output path while it arrives: copied
// byte for byte when its blocks already have the wanted form, else decoded through an ArchiveReader
// and re-blocked through an ArchiveWriter, directory at the end. The work runs inside Write and Finish
// on the caller's thread, or on a worker thread fed through a BlockQueueStore; a converter is used once.

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Files/Archive/ArchiveFormat.h"
#include "Runtime/Files/DataStreamFileOperations.h"

#include <atomic>
#include <cstdint>

class ArchiveConverter;
class ArchiveReader;
class ArchiveWriter;
class BlockQueueStore;
class DataStoreStream;
class FileHandle;

constexpr uint32_t kArchiveConverterCopyPiece = 65536;

// Implemented by the owner. False from either aborts the conversion.
class ArchiveConverterCallbacks
{
public:
    // Once, right after the reader opened: the owner chooses the output here with OpenOutput.
    virtual bool OnHeaderRead(ArchiveConverter& converter, ArchiveReader& reader) = 0;
    // Once, at the first step after the reader's directory is known.
    virtual bool OnDirectoryRead(ArchiveConverter& converter, ArchiveReader& reader) = 0;

protected:
    ~ArchiveConverterCallbacks() = default;
};

class ArchiveConverter
{
public:
    using BlockList = decltype(ArchiveBlockTable::blocks);

    ArchiveConverter(ArchiveConverterCallbacks* callbacks, bool threaded);
    ~ArchiveConverter();
    ArchiveConverter(const ArchiveConverter&) = delete;
    ArchiveConverter& operator=(const ArchiveConverter&) = delete;

    // The next piece: 0 done or handed to the worker, 1 more input needed, -1 failed (for good).
    int Write(const void* bytes, uint32_t size);
    // From OnHeaderRead: kind 2 (LZ4) or 0, and the chunk size of a conversion.
    bool OpenOutput(const char* path, CompressionType kind, uint32_t chunkSize);
    // After the last piece: completes the work and the file. The CRC reported is 0.
    bool Finish(uint32_t* crc);

    float GetProgress() const;
    void SetThreadPriority(int32_t priority) { m_Worker.SetPriority(priority); }
    const ArchiveNodeList* GetNodes() const;
    const BlockList* GetBlocks() const;
    bool IsHeaderRead() const { return m_HeaderRead.load(); }
    uint64_t GetProcessedBytes() const { return m_Processed.load(); }
    uint64_t GetArchiveSize() const;
    uint64_t GetExpectedOutputSize() const;
    bool NeedsConversion(CompressionType kind) const;
    // The block limit a threaded conversion sets on its queue.
    static uint32_t ComputeQueueBlockLimit(uint32_t chunkSize, uint32_t blockBufferEstimate, uint32_t queueBlockSize);

    BlockQueueStore& GetQueue() { return *m_Queue; }
    bool IsThreaded() const { return m_Threaded; }

private:
    int Step();
    int ReadHeader();
    int CopyRaw();
    int Convert();
    static void* WorkerMain(void* self);

    ArchiveConverterCallbacks* m_Callbacks;
    BlockQueueStore* m_Queue;
    uint64_t m_Received = 0;
    uint64_t m_Position = 0;
    DataStoreStream* m_Input = nullptr;
    ArchiveReader* m_Reader = nullptr;
    StreamFileEntry m_ReaderEntry;
    uint64_t m_Needed = 0;
    std::atomic<uint64_t> m_Processed{0};
    std::atomic<uint64_t> m_Total{0};
    std::atomic<bool> m_HeaderRead{false};
    bool m_DirectoryNotified = false;
    // A raw copy of an archive whose header names no total: everything delivered is copied.
    bool m_CopyAll = false;
    FileHandle* m_RawOutput = nullptr;
    ArchiveWriter* m_Writer = nullptr;
    dynamic_array<uint8_t> m_Transfer;
    uint32_t m_ChunkSize = 0;
    Thread m_Worker;
    bool m_Threaded;
    bool m_WorkerStarted = false;
    std::atomic<bool> m_Failed{false};
};
