#pragma once

// The crunch unpack interface the image code calls, over the project's own container:
//
//   "VCRN"  magic
//   uint32  crunch format (CrunchFormat)
//   uint32  width, height of level 0, level count (1..16), face count (1..6)
//   then for each level, for each face: the level's DXT blocks, block rows packed
//
// All values little-endian. Every header field is checked against the data size before anything is
// unpacked: texture data come from files.

#include <cstddef>
#include <cstdint>
#include <vector>

enum CrunchFormat : uint32_t
{
    kCrunchFormatDXT1 = 0,
    kCrunchFormatDXT3 = 1,
    kCrunchFormatDXT5 = 2,
    // Block formats a container may hold that have no DXT form; the texture code refuses them.
    kCrunchFormatBC4 = 3,
    kCrunchFormatBC5 = 4,
    kCrunchFormatETC1 = 5,
    kCrunchFormatCount = 6,
};

constexpr uint32_t kCrunchMaxLevels = 16;
constexpr uint32_t kCrunchHeaderSize = 24;

// The texture description; structSize must hold sizeof(CrunchTextureInfo) before the query.
struct CrunchTextureInfo
{
    uint32_t structSize;
    uint32_t width;
    uint32_t height;
    uint32_t levels;
    uint32_t faces;
    uint32_t bytesPerBlock;
    uint32_t format;
    uint32_t reserved[3];
};
static_assert(sizeof(CrunchTextureInfo) == 40, "the record size callers set");

struct CrunchUnpackContext;

// Null when the data are not a valid container.
CrunchUnpackContext* crnd_unpack_begin(const void* data, uint32_t size);
bool crnd_is_valid_context(const CrunchUnpackContext* context);
bool crnd_get_texture_info(const void* data, uint32_t size, CrunchTextureInfo* info);
// Writes level `level` of every face, face f to destinations[f], each block row rowPitch bytes after the
// previous one. Fails for a level the container lacks, fewer destinations than faces, a pitch below the
// level's packed row, a destination too small, or DXT3 data (which this layer, like the format's
// reference, does not unpack).
bool crnd_unpack_level(CrunchUnpackContext* context, void* const* destinations, uint32_t destinationCount,
                       uint32_t destinationSize, uint32_t rowPitch, uint32_t level);
bool crnd_unpack_end(CrunchUnpackContext* context);

// Bytes of one packed level of the container's format.
uint32_t CrunchLevelBytes(uint32_t format, uint32_t width, uint32_t height, uint32_t level);

// Builds a container; levels[l][f] holds the packed blocks of level l, face f. For tests and tools: the
// project's content never crunches.
std::vector<uint8_t> WriteCrunchContainer(uint32_t format, uint32_t width, uint32_t height, uint32_t faces,
                                          const std::vector<std::vector<std::vector<uint8_t>>>& levels);
