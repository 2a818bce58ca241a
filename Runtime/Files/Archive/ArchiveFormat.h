#pragma once

// The archive container: a header, a blocks-info section (the block table and, in the current form,
// the directory of nodes) and the data, cut into blocks compressed one by one. Every integer is
// big-endian, texts end with one NUL, and nothing is padded. The records here are what the parsers
// fill and the writer writes.

#include "Runtime/Core/Containers/LabelledStlAllocator.h"
#include "Runtime/Core/Text/EngineString.h"
#include "Runtime/Files/Compression/Compression.h"

#include <cstdint>
#include <vector>

class FileHandle;

// The four signatures; only the first is written.
constexpr const char* kArchiveSignatureCurrent = "VeltoFS";
constexpr const char* kArchiveSignatureWeb = "VeltoWeb";
constexpr const char* kArchiveSignatureRaw = "VeltoRaw";
constexpr const char* kArchiveSignatureArchive = "VeltoArchive";
constexpr uint32_t kArchiveFormatVersion = 6;
constexpr const char* kArchiveVersionPattern = "5.x.x";

namespace ArchiveFlags
{
constexpr uint32_t CompressionTypeMask = 0x3F;
constexpr uint32_t BlocksInfoHasDirectory = 0x40;
constexpr uint32_t BlocksInfoAtEnd = 0x80;
constexpr uint32_t WebSignature = 0x100;
} // namespace ArchiveFlags

namespace ArchiveBlockFlags
{
constexpr uint16_t CompressionTypeMask = 0x3F;
constexpr uint16_t Streamed = 0x40;
} // namespace ArchiveBlockFlags

namespace ArchiveNodeFlags
{
constexpr uint32_t Directory = 1;
constexpr uint32_t SerializedFile = 4;
} // namespace ArchiveNodeFlags

// Stored sizes of the fixed parts.
constexpr uint32_t kArchiveHashSize = 16;
constexpr uint32_t kArchiveBlockInfoSize = 10;
constexpr uint32_t kArchiveNodeFixedSize = 21; // offset, size, flags and the path's NUL
constexpr uint32_t kLegacyNodeFixedSize = 9;   // the path's NUL, offset and size
constexpr uint32_t kLegacySizePairSize = 8;
constexpr uint32_t kOldArchiveBlockRecordSize = 24; // one uncompressed boundary and one block record

struct ArchiveBlockInfo
{
    uint32_t uncompressedSize;
    uint32_t compressedSize;
    uint16_t flags;

    CompressionType Kind() const { return CompressionType(flags & ArchiveBlockFlags::CompressionTypeMask); }
    bool IsStreamed() const { return (flags & ArchiveBlockFlags::Streamed) != 0; }
};

struct ArchiveNode
{
    uint64_t offset = 0;
    uint64_t size = 0;
    uint32_t flags = 0;
    EngineString path;
};

using ArchiveNodeList = std::vector<ArchiveNode, LabelledStlAllocator<ArchiveNode, kLabelFile>>;

struct ArchiveHeader
{
    ArchiveHeader();

    EngineString signature;
    uint32_t formatVersion;
    EngineString versionPattern;
    EngineString engineVersion;
    uint64_t totalSize = 0;
    uint32_t blocksInfoCompressedSize = 0;
    uint32_t blocksInfoUncompressedSize = 0;
    uint32_t flags = 0;

    uint32_t GetHeaderSize() const;
    // All ones (an invalid position) when the section lies at the end of an archive of total size 0.
    uint64_t GetBlocksInfoOffset() const;
    uint64_t GetBlocksInfoEnd() const;
    uint64_t GetDataOffset() const;
    CompressionType GetBlocksInfoKind() const { return CompressionType(flags & ArchiveFlags::CompressionTypeMask); }

    bool IsRawOrArchive() const;
    bool IsWebOrRaw() const;
    bool Write(FileHandle& handle) const;

    // Reading (results below). The signature, and for "VeltoWeb" a look at the version (6 reads as the
    // current form): 0 or -1. Then the current form's fields after the signature.
    static int ReadSignature(FileHandle& handle, ArchiveHeader& header);
    static int ReadFields(FileHandle& handle, ArchiveHeader& header);
};

struct ArchiveBlockTable
{
    uint8_t hash[kArchiveHashSize] = {};
    std::vector<ArchiveBlockInfo, LabelledStlAllocator<ArchiveBlockInfo, kLabelFile>> blocks;

    uint32_t GetSerializedSize() const { return 20 + kArchiveBlockInfoSize * uint32_t(blocks.size()); }
    bool Write(FileHandle& handle) const;
    static int Read(FileHandle& handle, ArchiveBlockTable& table);
};

namespace ArchiveDirectory
{
uint32_t GetSerializedSize(const ArchiveNodeList& nodes);
bool Write(FileHandle& handle, const ArchiveNodeList& nodes);
// The older forms' directory for "VeltoWeb" and "VeltoRaw"; -1 for "VeltoArchive", whose directory
// comes with its header.
int Read(FileHandle& handle, const ArchiveHeader& header, ArchiveNodeList& nodes);
} // namespace ArchiveDirectory

// Big-endian stores of the fixed fields, shared by the writers.
inline void StoreBigEndianU16(uint8_t* out, uint16_t value)
{
    out[0] = uint8_t(value >> 8);
    out[1] = uint8_t(value);
}
inline void StoreBigEndianU32(uint8_t* out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out[i] = uint8_t(value >> (24 - 8 * i));
}
inline void StoreBigEndianU64(uint8_t* out, uint64_t value)
{
    StoreBigEndianU32(out, uint32_t(value >> 32));
    StoreBigEndianU32(out + 4, uint32_t(value));
}
inline uint32_t LoadBigEndianU32(const uint8_t* in)
{
    return uint32_t(in[0]) << 24 | uint32_t(in[1]) << 16 | uint32_t(in[2]) << 8 | uint32_t(in[3]);
}
inline uint64_t LoadBigEndianU64(const uint8_t* in)
{
    return uint64_t(LoadBigEndianU32(in)) << 32 | LoadBigEndianU32(in + 4);
}

// Reading (0 success, 1 a read failed or came back short, -1 the content is refused). Every stored
// count is bounded by the bytes left in the handle before anything is allocated for it: a count that
// cannot fit reads as the short read it would end in.

// Longest texts accepted: a signature (the longest of the four has 12 characters) and the other texts.
constexpr uint32_t kMaxArchiveSignatureLength = 13;
constexpr uint32_t kMaxArchiveTextLength = 1039;

bool ReadBigEndianU32(FileHandle& handle, uint32_t& value);
bool ReadBigEndianU64(FileHandle& handle, uint64_t& value);
// 0 at the NUL; 1 when the data ends first (the text keeps what was read); -1 after maxLength
// characters without a NUL.
int ReadNulTerminatedText(FileHandle& handle, EngineString& text, uint32_t maxLength = kMaxArchiveTextLength);

int ReadLegacyDirectory(FileHandle& handle, ArchiveNodeList& nodes);
int ReadLegacyHeader(FileHandle& handle, ArchiveHeader& header, ArchiveBlockTable& table);
int ReadLegacyStreamInfo(FileHandle& handle, ArchiveHeader& header, ArchiveBlockTable& table);
int ReadRawOrArchiveHeader(FileHandle& handle, uint64_t archiveStart, ArchiveHeader& header, ArchiveBlockTable& table,
                           ArchiveNodeList& nodes);
// The text at the handle's position is one of the four signatures.
bool IsArchiveSignature(FileHandle& handle);
// Flags an older directory derives from a path.
uint32_t LegacyNodeFlagsForPath(const EngineString& path);
