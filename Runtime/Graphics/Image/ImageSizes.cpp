#include "Runtime/Graphics/Image/ImageSizes.h"

#include "Runtime/Graphics/Formats/TextureFormat.h"
#include "Runtime/Graphics/Image/ImageLog.h"

#include <algorithm>
#include <cstring>

namespace
{
uint32_t BitsPerPixelSize(uint32_t w, uint32_t h, uint32_t bits, uint32_t minW, uint32_t minH, uint32_t round)
{
    return (std::max(w, minW) * bits * std::max(h, minH) + round) >> 3;
}

uint32_t BlockGrid(uint32_t w, uint32_t h, uint32_t edge)
{
    return 16u * ((w + edge - 1) / edge) * ((h + edge - 1) / edge);
}

// Index of the highest set bit, -1 for 0: three halvings, then a table for the last nibble.
int32_t HighestBit(uint32_t v)
{
    static constexpr int8_t kNibble[16] = {-1, 0, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3};
    int32_t result = 0;
    if (v >> 16)
    {
        v >>= 16;
        result += 16;
    }
    if (v >> 8)
    {
        v >>= 8;
        result += 8;
    }
    if (v >> 4)
    {
        v >>= 4;
        result += 4;
    }
    return result + kNibble[v];
}

int32_t CeilDiv(int32_t a, int32_t b)
{
    return (a + b - 1) / b;
}
} // namespace

int32_t CalculateImageSize(int32_t width, int32_t height, int32_t format)
{
    if (width <= 0 || height <= 0)
        return 0;
    const uint32_t w = uint32_t(width);
    const uint32_t h = uint32_t(height);
    uint32_t size;
    switch (format)
    {
    case kTexFormatDXT1:
    case kTexFormatBC4:
    case kTexFormatATC_RGB4:
        size = ((2 * w + 6) & ~7u) * ((h + 3) >> 2);
        break;
    case kTexFormatDXT3:
    case kTexFormatDXT5:
    case kTexFormatBC6H:
    case kTexFormatBC7:
    case kTexFormatBC5:
    case kTexFormatATC_RGBA8:
    case kTexFormatASTC_RGB_4x4:
    case kTexFormatASTC_RGBA_4x4:
        size = ((4 * w + 12) & ~15u) * ((h + 3) >> 2);
        break;
    case kTexFormatPVRTC_RGB2:
    case kTexFormatPVRTC_RGBA2:
        size = BitsPerPixelSize(w, h, 2, 16, 8, 7);
        break;
    case kTexFormatPVRTC_RGB4:
    case kTexFormatPVRTC_RGBA4:
        size = BitsPerPixelSize(w, h, 4, 8, 8, 7);
        break;
    case kTexFormatETC_RGB4:
    case kTexFormatEAC_R:
    case kTexFormatEAC_R_SIGNED:
    case kTexFormatETC2_RGB:
    case kTexFormatETC2_RGBA1:
    case kTexFormatETC_RGB4_3DS:
        size = BitsPerPixelSize(w, h, 4, 4, 4, 7);
        break;
    case kTexFormatEAC_RG:
    case kTexFormatEAC_RG_SIGNED:
    case kTexFormatETC2_RGBA8:
    case kTexFormatETC_RGBA8_3DS:
        size = BitsPerPixelSize(w, h, 8, 4, 4, 0);
        break;
    case kTexFormatASTC_RGB_5x5:
    case kTexFormatASTC_RGBA_5x5:
        size = BlockGrid(w, h, 5);
        break;
    case kTexFormatASTC_RGB_6x6:
    case kTexFormatASTC_RGBA_6x6:
        size = BlockGrid(w, h, 6);
        break;
    case kTexFormatASTC_RGB_8x8:
    case kTexFormatASTC_RGBA_8x8:
        size = ((2 * w + 14) & ~15u) * ((h + 7) >> 3);
        break;
    case kTexFormatASTC_RGB_10x10:
    case kTexFormatASTC_RGBA_10x10:
        size = BlockGrid(w, h, 10);
        break;
    case kTexFormatASTC_RGB_12x12:
    case kTexFormatASTC_RGBA_12x12:
        size = BlockGrid(w, h, 12);
        break;
    case kTexFormatYUV:
        size = 2 * w * h;
        break;
    default:
        size = uint32_t(TextureFormatBytesPerPixel(format)) * w * h;
        break;
    }
    return int32_t(size);
}

int32_t CalculateMipMapCount3D(int32_t width, int32_t height, int32_t depth)
{
    const int32_t highest =
        std::max({HighestBit(uint32_t(width)), HighestBit(uint32_t(height)), HighestBit(uint32_t(depth))});
    return highest + 1;
}

int32_t CalculateMipMapOffset(int32_t width, int32_t height, int32_t format, int32_t level)
{
    if (width == 0 || height == 0)
        return 0;
    uint32_t total = 0;
    for (int32_t i = 0; i < level; ++i)
        total += uint32_t(CalculateMipMapSize(width, height, format, i));
    return int32_t(total);
}

int32_t CalculateMipChainSize(int32_t width, int32_t height, int32_t format)
{
    if (width == 0 || height == 0)
        return 0;
    return CalculateMipMapOffset(width, height, format, CalculateMipMapCount3D(width, height, 1));
}

int32_t CalculateMipMapSize(int32_t width, int32_t height, int32_t format, int32_t level)
{
    const int32_t shift = level & 31;
    return CalculateImageSize(std::max(1, width >> shift), std::max(1, height >> shift), format);
}

int32_t CompressedBlockBytes(int32_t format)
{
    switch (format)
    {
    case kTexFormatDXT1:
    case kTexFormatBC4:
    case kTexFormatETC_RGB4:
    case kTexFormatATC_RGB4:
    case kTexFormatEAC_R:
    case kTexFormatEAC_R_SIGNED:
    case kTexFormatETC2_RGB:
    case kTexFormatETC2_RGBA1:
        return 8;
    default:
        return 16;
    }
}

int32_t CompressedBlockEdge(int32_t format)
{
    static constexpr int32_t kAstcEdges[5] = {5, 6, 8, 10, 12};
    if (format >= kTexFormatASTC_RGB_5x5 && format <= kTexFormatASTC_RGB_12x12)
        return kAstcEdges[format - kTexFormatASTC_RGB_5x5];
    if (format >= kTexFormatASTC_RGBA_5x5 && format <= kTexFormatASTC_RGBA_12x12)
        return kAstcEdges[format - kTexFormatASTC_RGBA_5x5];
    return 4;
}

bool CopyCompressedBlockRows(int32_t format, const void* source, int32_t sourceWidth, int32_t sourceHeight,
                             void* destination, int32_t destinationWidth, int32_t destinationHeight, bool zeroPadding)
{
    const int32_t blockBytes = CompressedBlockBytes(format);
    const int32_t edge = CompressedBlockEdge(format);
    if (source == nullptr || destination == nullptr || sourceWidth <= 0 || sourceHeight <= 0)
        return false;
    // A narrower destination would make every block row overrun into the next one.
    if (destinationWidth < sourceWidth)
    {
        LogImageError("Compressed block copy refused: the destination width %d is narrower than the source width %d",
                      destinationWidth, sourceWidth);
        return false;
    }
    const int32_t sourceRowBytes = blockBytes * CeilDiv(sourceWidth, edge);
    const int32_t destinationRowBytes = blockBytes * CeilDiv(destinationWidth, edge);
    const int32_t rows = CeilDiv(sourceHeight, edge);
    const auto* from = static_cast<const uint8_t*>(source);
    auto* to = static_cast<uint8_t*>(destination);
    for (int32_t row = 0; row < rows; ++row)
    {
        uint8_t* line = to + size_t(row) * size_t(destinationRowBytes);
        std::memcpy(line, from + size_t(row) * size_t(sourceRowBytes), size_t(sourceRowBytes));
        if (zeroPadding)
            std::memset(line + sourceRowBytes, 0, size_t(destinationRowBytes - sourceRowBytes));
    }
    if (zeroPadding)
    {
        const int32_t destinationRows = CeilDiv(std::max(destinationHeight, 0), edge);
        for (int32_t row = rows; row < destinationRows; ++row)
            std::memset(to + size_t(row) * size_t(destinationRowBytes), 0, size_t(destinationRowBytes));
    }
    return true;
}

void ExpandDXT1BlocksToDXT5(const void* source, int32_t width, int32_t height, void* destination,
                            int32_t destinationWidth)
{
    if (source == nullptr || destination == nullptr || width <= 0 || height <= 0)
        return;
    const int32_t blocksX = CeilDiv(width, 4);
    const int32_t blocksY = CeilDiv(height, 4);
    const size_t destinationRowBytes = size_t(CeilDiv(destinationWidth, 4)) * 16;
    const auto* from = static_cast<const uint8_t*>(source);
    for (int32_t by = 0; by < blocksY; ++by)
    {
        auto* to = static_cast<uint8_t*>(destination) + size_t(by) * destinationRowBytes;
        for (int32_t bx = 0; bx < blocksX; ++bx, from += 8, to += 16)
        {
            std::memset(to, 0xFF, 8);
            std::memcpy(to + 8, from, 8);
        }
    }
}
