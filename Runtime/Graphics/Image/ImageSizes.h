#pragma once

// Byte sizes of image data in every texture format, the mip-level layout of chains stored back to back,
// and the small routines that move block-compressed data and pad images. The size rule works in
// unsigned 32-bit arithmetic and wraps for very large inputs: it describes layouts, and callers that
// allocate compute their sizes in 64 bits.

#include <cstdint>

// 0 when width or height is not positive; 0 for formats without a size of their own (crunched data).
int32_t CalculateImageSize(int32_t width, int32_t height, int32_t format);
// 1 + the largest floor(log2) of the three arguments taken as unsigned, floor(log2(0)) being -1.
int32_t CalculateMipMapCount3D(int32_t width, int32_t height, int32_t depth);
// Bytes of levels 0 to level - 1; 0 when width or height is 0.
int32_t CalculateMipMapOffset(int32_t width, int32_t height, int32_t format, int32_t level);
// Bytes of the whole 2D chain; 0 when width or height is 0.
int32_t CalculateMipChainSize(int32_t width, int32_t height, int32_t format);
// Bytes of one level.
int32_t CalculateMipMapSize(int32_t width, int32_t height, int32_t format, int32_t level);

// The names other parts of the engine use for the same layout questions.
inline int32_t CalculateMipLevelsSize(int32_t width, int32_t height, int32_t format, int32_t levels)
{
    return CalculateMipMapOffset(width, height, format, levels);
}
inline int32_t CalculateMipLevelSize(int32_t width, int32_t height, int32_t format, int32_t level)
{
    return CalculateMipMapSize(width, height, format, level);
}

// Block bytes and block edge of a compressed format, as the block-row copy uses them.
int32_t CompressedBlockBytes(int32_t format);
int32_t CompressedBlockEdge(int32_t format);

// Copies block rows into a surface whose block rows are at least as wide; with zeroPadding the rest of
// each destination block row and the block rows below the copied ones are zeroed. A narrower
// destination is refused with an error. Returns whether anything was copied.
bool CopyCompressedBlockRows(int32_t format, const void* source, int32_t sourceWidth, int32_t sourceHeight,
                             void* destination, int32_t destinationWidth, int32_t destinationHeight, bool zeroPadding);

inline bool CopyCompressedImageBlocks(int32_t format, const void* source, int32_t sourceWidth, int32_t sourceHeight,
                                      void* destination, int32_t destinationWidth, int32_t destinationHeight,
                                      bool zeroPadding)
{
    return CopyCompressedBlockRows(format, source, sourceWidth, sourceHeight, destination, destinationWidth,
                                   destinationHeight, zeroPadding);
}

// Turns packed 8-byte DXT1 blocks into 16-byte DXT5 blocks led by an opaque alpha block; destination
// block rows are ceil(destinationWidth / 4) blocks apart.
void ExpandDXT1BlocksToDXT5(const void* source, int32_t width, int32_t height, void* destination,
                            int32_t destinationWidth);
