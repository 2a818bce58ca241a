#pragma once

// One archive opened through the virtual file system: its header, block table and directory, and its
// uncompressed data served by position. Reads take their bytes from a cache of decoded blocks shared
// by every thread that reads the archive. Shared by reference count; made with VELTO_NEW under the
// label it is given (File).

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Memory/AtomicRefCounted.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Files/Archive/ArchiveFormat.h"
#include "Runtime/Files/FileEntry.h"
#include "Runtime/Files/FileHandle.h"

#include <atomic>

class DataStream;
struct ArchiveBlockCacheEntry;

// What one reader agrees to allocate for crafted sizes: a block decoded whole and the decoded
// blocks-info section. Larger content is refused (-1) before anything is allocated.
struct ArchiveDecodeLimits
{
    uint32_t maxBlockSize = 256u << 20;
    uint32_t maxBlocksInfoSize = 64u << 20;
};
// Limits of the fuzzing runs, which must stay within a small allocation cap.
constexpr ArchiveDecodeLimits kArchiveFuzzingLimits = {1u << 20, 1u << 20};

// Largest directory collected from the start of an older web stream.
constexpr uint32_t kMaxCollectedDirectoryBytes = 16u << 20;
// Decoded bytes per window of a Streamed block, and stored bytes per read of its input.
constexpr uint32_t kArchiveStreamWindowSize = 65536;

class ArchiveReader : public AtomicRefCounted
{
public:
    explicit ArchiveReader(MemoryLabel label);

    // 0 success (the file stays open with one use, ended by CloseFile); -1 the file cannot be opened or
    // its header is refused; 1 reading or decoding failed.
    int Open(const char* path, uint64_t archiveStart);
    int Open(const FileEntry& entry, uint64_t archiveStart);
    bool OpenFile();
    void CloseFile();

    bool Read(uint64_t position, uint64_t size, void* destination, uint64_t* bytesRead);
    bool HasStreamedCompressedBlocks() const;
    const ArchiveNode* FindNode(const char* path) const;
    void ListNodes(const char* prefix, uint32_t prefixLength, dynamic_array<FileInfo>& output,
                   EnumerateFlags flags) const;

    // Replaces the shared codec of a kind (taking it, label File): lets callers observe or share the
    // decoding. False for kinds without a slot (the codec is destroyed).
    bool SetDecompressor(CompressionType type, Decompressor* decompressor);
    // Set before Open.
    void SetDecodeLimits(const ArchiveDecodeLimits& limits) { m_Limits = limits; }

    const ArchiveHeader& GetHeader() const { return m_Header; }
    const ArchiveBlockTable& GetBlockTable() const { return m_BlockTable; }
    const ArchiveNodeList& GetDirectory() const { return m_Directory; }
    uint32_t GetBlockBufferEstimate() const { return m_BlockBufferEstimate; }
    bool IsDirectoryLoaded() const { return m_DirectoryLoaded; }
    // Bytes of an older web stream's start held while its directory is awaited (0 when none).
    uint64_t GetCollectedDirectorySize() const;
    uint64_t GetTotalUncompressedSize() const { return m_BlockStarts.empty() ? 0 : m_BlockStarts.back(); }
    int GetOpenCount();
    // Entries of the block cache (they are freed when the file closes).
    uint32_t GetCacheEntryCount();
    const char* GetPath() const { return m_ArchiveEntry.GetPath(); }

    // Kept for the archive backend, which alone sets and reads them.
    EngineString mountPoint;
    EngineString archiveFolder;

protected:
    ~ArchiveReader() override;

private:
    int ReadHeaderAndDirectory(uint64_t archiveStart);
    int ReadBlocksInfoSection(uint64_t archiveStart);
    int ReadBlockTableAndDirectory(FileHandle& handle);
    bool ReadFromFile(uint64_t position, uint64_t size, void* destination, uint64_t* bytesRead);
    void FeedDirectoryData(uint64_t position, const void* bytes, uint64_t count);
    bool TryReadDirectoryFromStream(DataStream& stream);
    bool DirectoryFitsData(const ArchiveNodeList& nodes) const;
    void DestroyDirectoryCollector();

    // The block cache.
    bool ReadFromBlock(uint32_t block, uint64_t offset, uint64_t size, void* destination, uint64_t* bytesRead);
    ArchiveBlockCacheEntry* FindCachedBlock(uint32_t block, uint64_t position);
    ArchiveBlockCacheEntry* AcquireCacheEntry(uint32_t block, int& result);
    void ResetCacheEntry(ArchiveBlockCacheEntry& entry, int32_t block);
    int DecodeWholeBlock(ArchiveBlockCacheEntry& entry);
    // 0 when the block may be decoded whole (its decoder is set); otherwise DecodeWholeBlock's result.
    int CheckWholeBlock(uint32_t block, Decompressor*& decompressor);
    // Decodes the checked block into out (room for its uncompressed size), reading through input.
    // The stored bytes [start, start + size) lie inside the file, as it is now.
    bool StoredBytesPresent(uint64_t start, uint64_t size);
    int DecodeWholeBlockInto(uint32_t block, Decompressor* decompressor, uint8_t* out, dynamic_array<uint8_t>& input);
    int DecodeNextChunk(ArchiveBlockCacheEntry& entry);
    void FreeCacheEntry(ArchiveBlockCacheEntry* entry);
    void FreeAllCacheEntries();
    void StampEntry(ArchiveBlockCacheEntry& entry);
    Decompressor* GetDecompressor(CompressionType type);

    ArchiveHeader m_Header;
    ArchiveBlockTable m_BlockTable;
    ArchiveNodeList m_Directory;
    dynamic_array<uint64_t> m_BlockStarts;
    dynamic_array<uint64_t> m_BlockOffsets;
    uint32_t m_BlockBufferEstimate = 0;
    DataStream* m_DirectoryCollector = nullptr;
    bool m_DirectoryLoaded = false;
    // Set once an older web stream's directory was found unusable: it is not collected again.
    bool m_DirectoryRefused = false;
    FileEntry m_ArchiveEntry;
    FileHandle m_ArchiveFile;
    uint64_t m_DataStart = 0;
    // Re-read when a block seems to run past it: an archive may still be arriving (a conversion reads
    // one while it is delivered).
    std::atomic<uint64_t> m_FileSize{0};
    int m_OpenCount = 0;
    Mutex m_FileMutex;
    bool m_WebHeaderSkip = false;
    ArchiveDecodeLimits m_Limits;

    dynamic_array<ArchiveBlockCacheEntry*> m_CacheEntries{kLabelFile};
    Mutex m_CacheMutex;
    int m_NextStamp = 0;
    Decompressor* m_Decompressors[kCompressionTypeSlotCount] = {};
};
