#pragma once

// Writes an archive container of the current form: the nodes' bytes are one data stream, cut into
// blocks stored raw or compressed. Two layouts: directory first (the data goes to a temporary file,
// the path followed by ".tmp", and is copied behind header and directory at Finish; the data's CRC-32
// is computed) or directory at end (written in place, CRC 0). Order of use: Create, then BeginBlock
// (or a short form) with nodes and data, then Finish. A writer destroyed without a successful Finish
// deletes the files it opened for writing.

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Text/EngineString.h"
#include "Runtime/Files/Archive/ArchiveFormat.h"
#include "Runtime/Files/FileHandle.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

constexpr uint32_t kArchiveWriterStreamPiece = 131072;
constexpr uint32_t kArchiveWriterCopyPiece = 32768;
constexpr uint32_t kArchiveMaxBlockSize = 0xFFFFFFFFu;

class ArchiveWriter
{
public:
    ArchiveWriter() = default;
    ~ArchiveWriter();
    ArchiveWriter(const ArchiveWriter&) = delete;
    ArchiveWriter& operator=(const ArchiveWriter&) = delete;

    bool Create(const char* path, bool directoryFirst);

    // Chunked: every chunkSize input bytes make one block compressed on its own (kept raw, kind 0, when
    // it does not shrink). Streamed: everything until the next BeginBlock or Finish is one block fed
    // through the compressor's stream. The level is handed to the compressor.
    bool BeginBlock(bool streamed, CompressionType kind, int32_t level, uint32_t chunkSize);
    bool BeginStreamedBlock(CompressionType kind, int32_t level)
    {
        return BeginBlock(true, kind, level, kArchiveMaxBlockSize);
    }
    bool BeginChunkedBlock(CompressionType kind, int32_t level, uint32_t chunkSize)
    {
        return BeginBlock(false, kind, level, chunkSize);
    }

    bool AddData(const void* bytes, uint32_t size);
    // A directory entry only: refused when the path exists or the range overlaps a listed node's.
    bool AddNodeEntry(const char* path, uint32_t flags, uint64_t offset, uint64_t size);
    // At the end of the last listed node.
    bool AppendNodeEntry(const char* path, uint32_t flags, uint64_t size);
    // The entry first, then the data: a node whose data is refused keeps its entry.
    bool AddNode(const char* path, uint32_t flags, const void* bytes, uint32_t size);
    // A file's content, or an empty directory node.
    bool AddFile(const char* filePath, const char* nodePath, uint32_t flags);
    bool Flush(bool final);
    bool IsInBlock() const;
    bool Finish(uint32_t* crc);

    static uint64_t EstimateHeaderSize(uint32_t nodeCount, uint64_t totalSize, uint32_t chunkSize);

    const ArchiveHeader& GetHeader() const { return m_Header; }
    const std::vector<ArchiveBlockInfo>& GetBlocks() const { return m_Blocks; }
    const ArchiveNodeList& GetNodes() const { return m_Nodes; }
    uint64_t GetTotalUncompressed() const { return m_TotalUncompressed; }
    uint64_t GetTotalStored() const { return m_TotalStored; }

private:
    bool IsStreamed() const { return (m_CurrentFlags & ArchiveBlockFlags::Streamed) != 0; }
    bool WriteChunk(const uint8_t* bytes, uint32_t count);
    bool WriteStream(const uint8_t* bytes, uint32_t count, bool final);
    bool WriteStreamSplit(const uint8_t* bytes, uint32_t count, bool final);
    bool FlushBuffer(bool final);
    bool WriteBytes(const void* bytes, uint32_t count);
    bool WriteDirectory(uint32_t headerSize);
    bool CopyTemporaryFile();
    void EndCompressor();
    bool Fail(const char* format);

    EngineString m_Path;
    EngineString m_TemporaryPath;
    FileHandle m_File;
    std::map<std::string, uint32_t> m_NodeIndex;
    ArchiveHeader m_Header;
    uint8_t m_Hash[kArchiveHashSize] = {};
    std::vector<ArchiveBlockInfo> m_Blocks;
    ArchiveNodeList m_Nodes;
    uint64_t m_TotalUncompressed = 0;
    uint64_t m_TotalStored = 0;
    uint32_t m_Crc = 0;
    bool m_DirectoryFirst = false;
    int32_t m_Level = 5;
    uint32_t m_ChunkSize = 0;
    Compressor* m_Compressor = nullptr;
    void* m_StreamState = nullptr;
    dynamic_array<uint8_t> m_Input;
    dynamic_array<uint8_t> m_Output;
    uint32_t m_CurrentUncompressed = 0;
    uint32_t m_CurrentStored = 0;
    uint16_t m_CurrentFlags = 0;
    bool m_InBlock = false;
    bool m_Finished = false;
    // Files this writer opened for writing, deleted when it ends unfinished.
    bool m_OpenedTemporary = false;
    bool m_OpenedFinal = false;
};
