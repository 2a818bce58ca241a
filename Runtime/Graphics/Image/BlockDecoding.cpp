#include "Runtime/Graphics/Image/BlockDecoding.h"

#include "Runtime/Graphics/Formats/TextureFormat.h"
#include "Runtime/Graphics/Image/BC6HBC7Decoding.h"
#include "Runtime/Graphics/Image/ImageSizes.h"

#include <cstring>

namespace
{
uint32_t ReadU16(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8);
}

// The four RGBA32 entries of a colour block; c0 <= c1 gives the three-colour palette with transparent
// black, for the colour half of DXT3 and DXT5 as well.
void ColorPalette(const uint8_t* block, uint8_t palette[4][4])
{
    const uint32_t c0 = ReadU16(block);
    const uint32_t c1 = ReadU16(block + 2);
    const uint32_t ends[2] = {c0, c1};
    for (int e = 0; e < 2; ++e)
    {
        const uint32_t r5 = ends[e] >> 11, g6 = (ends[e] >> 5) & 63u, b5 = ends[e] & 31u;
        palette[e][0] = uint8_t((r5 << 3) | (r5 >> 2));
        palette[e][1] = uint8_t((g6 << 2) | (g6 >> 4));
        palette[e][2] = uint8_t((b5 << 3) | (b5 >> 2));
        palette[e][3] = 255;
    }
    if (c0 > c1)
    {
        for (int c = 0; c < 3; ++c)
        {
            palette[2][c] = uint8_t((2 * palette[0][c] + palette[1][c]) / 3);
            palette[3][c] = uint8_t((palette[0][c] + 2 * palette[1][c]) / 3);
        }
        palette[2][3] = palette[3][3] = 255;
    }
    else
    {
        for (int c = 0; c < 3; ++c)
            palette[2][c] = uint8_t((palette[0][c] + palette[1][c]) >> 1);
        palette[2][3] = 255;
        std::memset(palette[3], 0, 4);
    }
}

// The eight values of an interpolated channel block, then its 16 three-bit indices.
void InterpolatedChannel(const uint8_t* block, uint8_t values[16])
{
    const int e0 = block[0], e1 = block[1];
    int table[8] = {e0, e1};
    if (e0 > e1)
    {
        for (int i = 2; i < 8; ++i)
            table[i] = ((8 - i) * e0 + (i - 1) * e1 + 3) / 7;
    }
    else
    {
        for (int i = 2; i < 6; ++i)
            table[i] = ((6 - i) * e0 + (i - 1) * e1 + 2) / 5;
        table[6] = 0;
        table[7] = 255;
    }
    uint64_t indices = 0;
    for (int i = 0; i < 6; ++i)
        indices |= uint64_t(block[2 + i]) << (8 * i);
    for (int pixel = 0; pixel < 16; ++pixel)
        values[pixel] = uint8_t(table[(indices >> (3 * pixel)) & 7u]);
}

// Walks the blocks in order and hands each one, with its four destination rows, to the writer.
template <typename WriteBlock>
void WalkBlocks(int32_t blocksX, int32_t blocksY, int32_t dstPitch, const uint8_t* source, void* destination,
                int32_t blockBytes, WriteBlock writeBlock)
{
    const intptr_t rowBytes = intptr_t(dstPitch) * 4;
    uint8_t* out = static_cast<uint8_t*>(destination);
    for (int32_t by = 0; by < blocksY; ++by)
    {
        uint8_t* blockRow = out + intptr_t(by) * 4 * rowBytes;
        for (int32_t bx = 0; bx < blocksX; ++bx, source += blockBytes)
        {
            uint8_t* rows[4];
            for (int y = 0; y < 4; ++y)
                rows[y] = blockRow + y * rowBytes + intptr_t(bx) * 16;
            writeBlock(source, rows);
        }
    }
}

void WriteColorBlock(const uint8_t* block, uint8_t* rows[4], const uint8_t* alpha)
{
    uint8_t palette[4][4];
    ColorPalette(block, palette);
    for (int y = 0; y < 4; ++y)
    {
        const uint32_t bits = block[4 + y];
        for (int x = 0; x < 4; ++x)
        {
            uint8_t* pixel = rows[y] + x * 4;
            std::memcpy(pixel, palette[(bits >> (2 * x)) & 3u], 4);
            if (alpha)
                pixel[3] = alpha[y * 4 + x];
        }
    }
}
} // namespace

void DecodeDXT1Blocks(int32_t blocksX, int32_t blocksY, int32_t dstPitch, const uint8_t* source, void* destination)
{
    WalkBlocks(blocksX, blocksY, dstPitch, source, destination, 8,
               [](const uint8_t* block, uint8_t* rows[4]) { WriteColorBlock(block, rows, nullptr); });
}

void DecodeDXT3Blocks(int32_t blocksX, int32_t blocksY, int32_t dstPitch, const uint8_t* source, void* destination)
{
    WalkBlocks(blocksX, blocksY, dstPitch, source, destination, 16,
               [](const uint8_t* block, uint8_t* rows[4])
               {
                   uint8_t alpha[16];
                   for (int y = 0; y < 4; ++y)
                   {
                       const uint32_t row = ReadU16(block + 2 * y);
                       for (int x = 0; x < 4; ++x)
                           alpha[y * 4 + x] = uint8_t(((row >> (4 * x)) & 15u) * 17u);
                   }
                   WriteColorBlock(block + 8, rows, alpha);
               });
}

void DecodeDXT5Blocks(int32_t blocksX, int32_t blocksY, int32_t dstPitch, const uint8_t* source, void* destination)
{
    WalkBlocks(blocksX, blocksY, dstPitch, source, destination, 16,
               [](const uint8_t* block, uint8_t* rows[4])
               {
                   uint8_t alpha[16];
                   InterpolatedChannel(block, alpha);
                   WriteColorBlock(block + 8, rows, alpha);
               });
}

void DecodeBC4BC5Blocks(int32_t blocksX, int32_t blocksY, int32_t dstPitch, const uint8_t* source, void* destination,
                        bool twoChannels)
{
    WalkBlocks(blocksX, blocksY, dstPitch, source, destination, twoChannels ? 16 : 8,
               [twoChannels](const uint8_t* block, uint8_t* rows[4])
               {
                   uint8_t first[16];
                   uint8_t second[16] = {};
                   InterpolatedChannel(block, first);
                   if (twoChannels)
                       InterpolatedChannel(block + 8, second);
                   for (int y = 0; y < 4; ++y)
                       for (int x = 0; x < 4; ++x)
                       {
                           uint8_t* pixel = rows[y] + x * 4;
                           pixel[0] = first[y * 4 + x];
                           pixel[1] = second[y * 4 + x];
                           pixel[2] = 0;
                           pixel[3] = 0;
                       }
               });
}

bool IsSoftwareDecodableFormat(int32_t format)
{
    switch (format)
    {
    case kTexFormatDXT1:
    case kTexFormatDXT3:
    case kTexFormatDXT5:
    case kTexFormatBC6H:
    case kTexFormatBC7:
    case kTexFormatBC4:
    case kTexFormatBC5:
        return true;
    default:
        return false;
    }
}

bool DecompressTextureBlocks(int32_t sourceFormat, int32_t destinationFormat, int32_t width, int32_t height,
                             const void* source, uint32_t sourceSize, int32_t dstPitch, void* destination)
{
    if (!IsSoftwareDecodableFormat(sourceFormat) || width < 0 || height < 0)
        return false;
    if (width == 0 || height == 0)
        return true;
    const int32_t blocksX = (width + 3) / 4;
    const int32_t blocksY = (height + 3) / 4;
    const int32_t blockBytes = CompressedBlockBytes(sourceFormat);
    if (dstPitch < blocksX * 4 || source == nullptr || destination == nullptr ||
        uint64_t(sourceSize) < uint64_t(blocksX) * uint64_t(blocksY) * uint64_t(blockBytes))
        return false;
    const uint8_t* blocks = static_cast<const uint8_t*>(source);
    switch (sourceFormat)
    {
    case kTexFormatDXT1:
        DecodeDXT1Blocks(blocksX, blocksY, dstPitch, blocks, destination);
        break;
    case kTexFormatDXT3:
        DecodeDXT3Blocks(blocksX, blocksY, dstPitch, blocks, destination);
        break;
    case kTexFormatDXT5:
        DecodeDXT5Blocks(blocksX, blocksY, dstPitch, blocks, destination);
        break;
    case kTexFormatBC6H:
        DecodeBC6HBlocks(blocksX, blocksY, dstPitch, blocks, destination, destinationFormat);
        break;
    case kTexFormatBC7:
        DecodeBC7Blocks(blocksX, blocksY, dstPitch, blocks, destination);
        break;
    case kTexFormatBC4:
        DecodeBC4BC5Blocks(blocksX, blocksY, dstPitch, blocks, destination, false);
        break;
    default:
        DecodeBC4BC5Blocks(blocksX, blocksY, dstPitch, blocks, destination, true);
        break;
    }
    return true;
}

bool DecompressImage(int32_t sourceFormat, int32_t destinationFormat, int32_t width, int32_t height, const void* source,
                     int32_t destinationWidth, int32_t destinationHeight, void* destination)
{
    if (destinationHeight < (height + 3) / 4 * 4)
        return false;
    const int32_t size = CalculateImageSize(width, height, sourceFormat);
    return DecompressTextureBlocks(sourceFormat, destinationFormat, width, height, source,
                                   uint32_t(size > 0 ? size : 0), destinationWidth, destination);
}

bool DecompressNativeTextureFormat(int32_t format, int32_t destinationFormat, int32_t width, int32_t height,
                                   int32_t /*level*/, const void* source, int32_t paddedWidth, int32_t paddedHeight,
                                   void* destination)
{
    return DecompressImage(format, destinationFormat, width, height, source, paddedWidth, paddedHeight, destination);
}
