#include "Runtime/Graphics/Image/CrunchDecoding.h"

#include "Runtime/Core/Memory/LabelledAllocation.h"
#include "Runtime/Graphics/Formats/TextureFormat.h"
#include "Runtime/Graphics/Image/Crunch/CrunchLayer.h"
#include "Runtime/Graphics/Image/ImageLog.h"
#include "Runtime/Graphics/Image/ImageSizes.h"

#include <algorithm>

namespace
{
int32_t OutputFormat(uint32_t crunchFormat)
{
    switch (crunchFormat)
    {
    case kCrunchFormatDXT1:
        return kTexFormatDXT1;
    case kCrunchFormatDXT3:
        return kTexFormatDXT3;
    case kCrunchFormatDXT5:
        return kTexFormatDXT5;
    default:
        return 0;
    }
}

uint8_t* FailLevel(CrunchUnpackContext* context, uint8_t* buffer, MemoryLabel label)
{
    FreeWithLabel(buffer, label);
    if (crnd_is_valid_context(context))
        crnd_unpack_end(context);
    LogImageMessage("Failed unpacking crunch mip level.");
    return nullptr;
}
} // namespace

uint8_t* DecompressCrunchedTexture(const void* data, uint32_t& size, int32_t& format, int32_t levelCount, int32_t width,
                                   int32_t height, int32_t faceCount, MemoryLabel label)
{
    CrunchUnpackContext* context = crnd_unpack_begin(data, size);
    CrunchTextureInfo info = {};
    info.structSize = sizeof(CrunchTextureInfo);
    if (!crnd_get_texture_info(data, size, &info))
    {
        if (crnd_is_valid_context(context))
            crnd_unpack_end(context);
        LogImageMessage("Failed getting crunch texture info.");
        return nullptr;
    }
    // Formats without a DXT form, and sizes or face counts no chain can be laid out for, are refused
    // before anything is allocated.
    const int32_t outputFormat = OutputFormat(info.format);
    if (outputFormat == 0 || width <= 0 || height <= 0 || faceCount < 1 || faceCount > 6)
        return FailLevel(context, nullptr, label);
    const int32_t chainSize = CalculateMipChainSize(width, height, outputFormat);
    const uint64_t total = uint64_t(chainSize) * uint64_t(faceCount);
    if (chainSize <= 0 || total > uint64_t(INT32_MAX))
        return FailLevel(context, nullptr, label);

    format = outputFormat;
    size = uint32_t(total);
    uint8_t* buffer = static_cast<uint8_t*>(MallocWithLabel(size_t(total), 16, label));
    if (buffer == nullptr)
        return FailLevel(context, nullptr, label);

    const int32_t blockBytes = CompressedBlockBytes(outputFormat);
    const int32_t chainLevels = CalculateMipMapCount3D(width, height, 1);
    for (int32_t level = 0; level < levelCount; ++level)
    {
        // A level past the caller's own chain would land in the next face or past the buffer.
        if (!crnd_is_valid_context(context) || level >= int32_t(kCrunchMaxLevels) || level >= chainLevels)
            return FailLevel(context, buffer, label);
        const int32_t levelWidth = std::max(width >> level, 1), levelHeight = std::max(height >> level, 1);
        const int32_t offset = CalculateMipMapOffset(width, height, outputFormat, level);
        void* destinations[6] = {};
        for (int32_t face = 0; face < faceCount; ++face)
            destinations[face] = buffer + size_t(face) * size_t(chainSize) + size_t(offset);
        const uint32_t pitch = uint32_t((levelWidth + 3) / 4 * blockBytes);
        const uint32_t levelSize = uint32_t(CalculateImageSize(levelWidth, levelHeight, outputFormat));
        if (!crnd_unpack_level(context, destinations, uint32_t(faceCount), levelSize, pitch, uint32_t(level)))
            return FailLevel(context, buffer, label);
    }
    if (!crnd_is_valid_context(context))
    {
        FreeWithLabel(buffer, label);
        LogImageMessage("Failed crunch end.");
        return nullptr;
    }
    crnd_unpack_end(context);
    return buffer;
}
