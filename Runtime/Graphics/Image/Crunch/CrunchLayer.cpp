#include "Runtime/Graphics/Image/Crunch/CrunchLayer.h"

#include <cstring>
#include <new>

struct CrunchUnpackContext
{
    uint32_t magic;
    const uint8_t* data;
    uint32_t size;
    uint32_t format, width, height, levels, faces;
    uint32_t levelOffsets[kCrunchMaxLevels];
};

namespace
{
constexpr uint32_t kContextMagic = 0x43724E63;
constexpr char kFileMagic[4] = {'V', 'C', 'R', 'N'};

uint32_t ReadU32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint32_t BlockBytes(uint32_t format)
{
    return format == kCrunchFormatDXT1 || format == kCrunchFormatBC4 || format == kCrunchFormatETC1 ? 8 : 16;
}

uint32_t LevelEdge(uint32_t size, uint32_t level)
{
    const uint32_t edge = size >> level;
    return edge ? edge : 1;
}

// Parses and checks the header; every level of every face must lie inside the data.
bool ParseHeader(const void* data, uint32_t size, CrunchUnpackContext& out)
{
    if (data == nullptr || size < kCrunchHeaderSize)
        return false;
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    if (std::memcmp(bytes, kFileMagic, 4) != 0)
        return false;
    out.format = ReadU32(bytes + 4);
    out.width = ReadU32(bytes + 8);
    out.height = ReadU32(bytes + 12);
    out.levels = ReadU32(bytes + 16);
    out.faces = ReadU32(bytes + 20);
    if (out.format >= kCrunchFormatCount || out.width == 0 || out.height == 0 || out.width > 65536 ||
        out.height > 65536 || out.levels == 0 || out.levels > kCrunchMaxLevels || out.faces == 0 || out.faces > 6)
        return false;
    uint64_t offset = kCrunchHeaderSize;
    for (uint32_t level = 0; level < out.levels; ++level)
    {
        out.levelOffsets[level] = uint32_t(offset);
        offset += uint64_t(CrunchLevelBytes(out.format, out.width, out.height, level)) * out.faces;
        if (offset > size)
            return false;
    }
    out.data = bytes;
    out.size = size;
    return true;
}
} // namespace

uint32_t CrunchLevelBytes(uint32_t format, uint32_t width, uint32_t height, uint32_t level)
{
    const uint64_t blocks = uint64_t((LevelEdge(width, level) + 3) / 4) * uint64_t((LevelEdge(height, level) + 3) / 4);
    return uint32_t(blocks * BlockBytes(format));
}

CrunchUnpackContext* crnd_unpack_begin(const void* data, uint32_t size)
{
    CrunchUnpackContext parsed = {};
    if (!ParseHeader(data, size, parsed))
        return nullptr;
    CrunchUnpackContext* context = new (std::nothrow) CrunchUnpackContext(parsed);
    if (context)
        context->magic = kContextMagic;
    return context;
}

bool crnd_is_valid_context(const CrunchUnpackContext* context)
{
    return context != nullptr && context->magic == kContextMagic;
}

bool crnd_get_texture_info(const void* data, uint32_t size, CrunchTextureInfo* info)
{
    CrunchUnpackContext parsed = {};
    if (info == nullptr || info->structSize != sizeof(CrunchTextureInfo) || !ParseHeader(data, size, parsed))
        return false;
    info->width = parsed.width;
    info->height = parsed.height;
    info->levels = parsed.levels;
    info->faces = parsed.faces;
    info->bytesPerBlock = BlockBytes(parsed.format);
    info->format = parsed.format;
    return true;
}

bool crnd_unpack_level(CrunchUnpackContext* context, void* const* destinations, uint32_t destinationCount,
                       uint32_t destinationSize, uint32_t rowPitch, uint32_t level)
{
    if (!crnd_is_valid_context(context) || destinations == nullptr || level >= context->levels ||
        destinationCount < context->faces || context->format == kCrunchFormatDXT3)
        return false;
    const uint32_t rowBytes = (LevelEdge(context->width, level) + 3) / 4 * BlockBytes(context->format);
    const uint32_t rows = (LevelEdge(context->height, level) + 3) / 4;
    if (rowPitch < rowBytes || uint64_t(rows - 1) * rowPitch + rowBytes > destinationSize)
        return false;
    const uint32_t levelBytes = rowBytes * rows;
    for (uint32_t face = 0; face < context->faces; ++face)
    {
        if (destinations[face] == nullptr)
            return false;
        const uint8_t* source = context->data + context->levelOffsets[level] + face * levelBytes;
        uint8_t* destination = static_cast<uint8_t*>(destinations[face]);
        for (uint32_t row = 0; row < rows; ++row)
            std::memcpy(destination + size_t(row) * rowPitch, source + size_t(row) * rowBytes, rowBytes);
    }
    return true;
}

bool crnd_unpack_end(CrunchUnpackContext* context)
{
    if (!crnd_is_valid_context(context))
        return false;
    context->magic = 0;
    delete context;
    return true;
}

std::vector<uint8_t> WriteCrunchContainer(uint32_t format, uint32_t width, uint32_t height, uint32_t faces,
                                          const std::vector<std::vector<std::vector<uint8_t>>>& levels)
{
    std::vector<uint8_t> out(kCrunchHeaderSize);
    std::memcpy(out.data(), kFileMagic, 4);
    const uint32_t fields[5] = {format, width, height, uint32_t(levels.size()), faces};
    for (int i = 0; i < 5; ++i)
        for (int b = 0; b < 4; ++b)
            out[4 + i * 4 + b] = uint8_t(fields[i] >> (8 * b));
    for (const auto& level : levels)
        for (const auto& face : level)
            out.insert(out.end(), face.begin(), face.end());
    return out;
}
