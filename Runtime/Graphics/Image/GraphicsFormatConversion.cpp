#include "Runtime/Graphics/Image/GraphicsFormatConversion.h"

#include "Runtime/Core/Memory/LabelledAllocation.h"
#include "Runtime/Graphics/Formats/GraphicsFormat.h"
#include "Runtime/Graphics/Formats/TextureFormat.h"
#include "Runtime/Graphics/Image/BlockDecoding.h"
#include "Runtime/Graphics/Image/Image.h"

#include <cstring>

namespace
{
int32_t PackedRowBytes(int32_t width, int32_t format)
{
    const GraphicsFormatDesc& desc = GetGraphicsFormatDesc(format);
    return desc.blockWidth ? width * desc.blockSize / desc.blockWidth : 0;
}

// Bytes of one decoded pixel: BC6H may decode to halves or floats, every other format to RGBA32.
int32_t DecodedPixelBytes(int32_t sourceTextureFormat, int32_t destinationTextureFormat)
{
    if (sourceTextureFormat == kTexFormatBC6H && destinationTextureFormat == kTexFormatRGBAHalf)
        return 8;
    if (sourceTextureFormat == kTexFormatBC6H && destinationTextureFormat == kTexFormatRGBAFloat)
        return 16;
    return 4;
}

bool DecodeImage(int32_t sourceTextureFormat, const void* source, uint64_t sourceSize, int32_t destinationTextureFormat,
                 void* destination, int32_t width, int32_t height)
{
    if (width <= 0 || height <= 0)
        return true;
    const uint32_t size = uint32_t(sourceSize > UINT32_MAX ? UINT32_MAX : sourceSize);
    if (width % 4 == 0 && height % 4 == 0)
        return DecompressTextureBlocks(sourceTextureFormat, destinationTextureFormat, width, height, source, size,
                                       width, destination);
    // Blocks are written whole: decode into a rounded-up temporary, then keep the wanted rows.
    const int32_t paddedWidth = (width + 3) / 4 * 4, paddedHeight = (height + 3) / 4 * 4;
    const size_t pixelBytes = size_t(DecodedPixelBytes(sourceTextureFormat, destinationTextureFormat));
    uint8_t* temporary = static_cast<uint8_t*>(
        MallocWithLabel(size_t(paddedWidth) * size_t(paddedHeight) * pixelBytes, 16, kLabelTempAlloc));
    if (temporary == nullptr)
        return false;
    const bool decoded = DecompressTextureBlocks(sourceTextureFormat, destinationTextureFormat, width, height, source,
                                                 size, paddedWidth, temporary);
    if (decoded)
        for (int32_t y = 0; y < height; ++y)
            std::memcpy(static_cast<uint8_t*>(destination) + size_t(y) * width * pixelBytes,
                        temporary + size_t(y) * paddedWidth * pixelBytes, size_t(width) * pixelBytes);
    FreeWithLabel(temporary, kLabelTempAlloc);
    return decoded;
}
} // namespace

bool ConvertImage(int32_t sourceFormat, const void* source, int32_t destinationFormat, void* destination,
                  int32_t destinationRowBytes, int32_t width, int32_t height, int32_t count)
{
    const int32_t sourceTextureFormat = GetTextureFormat(sourceFormat);
    const int32_t destinationTextureFormat = GetTextureFormat(destinationFormat);
    if (sourceTextureFormat == kTexFormatNone || destinationTextureFormat == kTexFormatNone)
        return false;
    if (IsCompressedFormat(sourceFormat))
        return DecodeImage(sourceTextureFormat, source, ComputeTextureSize(width, height, sourceFormat),
                           destinationTextureFormat, destination, width, height);

    const uint64_t sourceSize = ComputeTextureSize(width, height, sourceFormat);
    const uint64_t destinationSize = ComputeTextureSize(width, height, destinationFormat);
    const int32_t sourceRowBytes = PackedRowBytes(width, sourceFormat);
    const uint8_t* from = static_cast<const uint8_t*>(source);
    uint8_t* to = static_cast<uint8_t*>(destination);
    for (int32_t i = 0; i < count; ++i)
    {
        const ImageSpan sourceView(width, height, sourceRowBytes, sourceTextureFormat, const_cast<uint8_t*>(from));
        const ImageSpan destinationView(width, height, destinationRowBytes, destinationTextureFormat, to);
        BlitImage(destinationView, sourceView, kBlitCopy);
        from += sourceSize;
        to += destinationSize;
    }
    return true;
}

bool ConvertImageRows(int32_t sourceFormat, const void* source, int32_t destinationFormat, void* destination,
                      int32_t width, int32_t height, int32_t count)
{
    return ConvertImage(sourceFormat, source, destinationFormat, destination, PackedRowBytes(width, destinationFormat),
                        width, height, count);
}
