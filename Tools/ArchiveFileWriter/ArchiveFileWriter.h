#pragma once

// Lays out archive container files in memory for tests and sample data: the current form (header,
// blocks info at the front or the end, data blocks of every kind), the older "VeltoWeb", "VeltoRaw" and
// "VeltoArchive" forms, and damaged variants through the override fields. The product's own writer
// lives with the player; this one only has to say exactly which bytes a test reads.

#include "Runtime/Files/Compression/Compression.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

using ByteVector = std::vector<uint8_t>;

struct ArchiveWriterBlock
{
    ByteVector data; // uncompressed bytes
    CompressionType kind = CompressionType::None;
    bool streamed = false;
    // LZMA payloads: with the end mark (as xz --format=lzma writes) or without (size known from the table).
    bool lzmaEndMark = true;
    // Kept as they are under a compressed kind, with equal sizes.
    bool storeAsIs = false;
    // Stored payload used in place of the compressed data (damaged blocks).
    std::optional<ByteVector> payloadOverride;
    std::optional<uint32_t> uncompressedSizeOverride;
};

struct ArchiveWriterNode
{
    uint64_t offset = 0;
    uint64_t size = 0;
    uint32_t flags = 0;
    std::string path;
};

struct ArchiveFileSpec
{
    std::string signature = "VeltoFS";
    uint32_t formatVersion = 6;
    std::string versionPattern = "5.x.x";
    std::string engineVersion = "1.2.3t4";
    bool blocksInfoAtEnd = false;
    bool withDirectory = true;
    CompressionType blocksInfoKind = CompressionType::None;
    // Header flag bits added as they are (WebSignature, unknown bits).
    uint32_t extraFlags = 0;
    std::vector<ArchiveWriterBlock> blocks;
    std::vector<ArchiveWriterNode> nodes;

    // Damage.
    std::optional<uint32_t> blockCountOverride;
    std::optional<uint32_t> nodeCountOverride;
    std::optional<uint64_t> totalSizeOverride;
    std::optional<uint32_t> blocksInfoCompressedOverride;
    std::optional<uint32_t> blocksInfoUncompressedOverride;
};

// The nodes that cover the blocks' bytes one after the other, one node per named size.
std::vector<ArchiveWriterNode> LayOutNodes(const std::vector<std::pair<std::string, uint64_t>>& files);

ByteVector WriteArchiveFile(const ArchiveFileSpec& spec);
// The header's bytes alone (fields 1 to 8), and its size.
ByteVector WriteArchiveHeader(const ArchiveFileSpec& spec, uint64_t totalSize, uint32_t compressedSection,
                              uint32_t uncompressedSection);

// A block's stored payload: LZMA is 5 property bytes and the raw stream; LZ4HC is written with the
// high-compression coder.
ByteVector CompressPayload(CompressionType kind, const ByteVector& data, bool lzmaEndMark = true);
// A .lzma file's layout: properties, 8-byte little-endian size (all ones with an end mark), stream.
ByteVector CompressLzmaAlone(const ByteVector& data, bool endMark);

struct LegacyFile
{
    std::string path;
    ByteVector data;
};

// "VeltoWeb" (LZMA stream) or "VeltoRaw" (stored): the directory heads the uncompressed data.
struct LegacyStreamSpec
{
    bool web = true;
    uint32_t formatVersion = 3;
    std::string versionPattern = "5.x.x";
    std::string engineVersion = "1.2.3t4";
    std::vector<LegacyFile> files;
    uint32_t pairCount = 1;
    // Stored in place of the pair count (damage); pairCount pairs are still written.
    std::optional<uint32_t> pairCountOverride;
    std::optional<uint32_t> secondCountOverride;
    std::optional<uint32_t> nodeCountOverride;
    // Node offsets moved by this many bytes (damage).
    uint64_t nodeOffsetShift = 0;
};

ByteVector WriteLegacyStream(const LegacyStreamSpec& spec);
// The uncompressed data of a legacy stream (directory, then the files).
ByteVector LegacyStreamData(const LegacyStreamSpec& spec);

// "VeltoArchive": a second header after the signature, explicit block boundaries.
struct OldArchiveSpec
{
    uint32_t formatVersion = 5;
    std::string versionPattern = "5.x.x";
    std::string engineVersion = "1.2.3t4";
    std::vector<ArchiveWriterBlock> blocks;
    std::vector<ArchiveWriterNode> nodes;
    // Swaps the first two uncompressed boundaries (damage: falling boundaries).
    bool fallingBoundaries = false;
    // Stored in place of the counts (damage); the true lists are still written.
    std::optional<uint32_t> nodeCountOverride;
    std::optional<uint32_t> blockCountOverride;
};

ByteVector WriteOldArchive(const OldArchiveSpec& spec);
