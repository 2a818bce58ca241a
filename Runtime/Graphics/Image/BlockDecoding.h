#pragma once

// Software decoding of block-compressed texture data into plain pixels: DXT1, DXT3, DXT5, BC4, BC5,
// BC6H and BC7. Blocks are written whole: the destination holds 4 * blocks-per-row pixels per row
// (dstPitch pixels apart) and 4 * block-rows rows. The decoders allocate nothing and log nothing.

#include <cstdint>

// Decodes one level of one face. The destination format matters only for BC6H (RGBAHalf, RGBAFloat, else
// RGBA32); the other formats always write RGBA32. Returns false, writing nothing, for any other source
// format, a negative size, a pitch narrower than the decoded rows, or a source shorter than the level's
// size (texture data come from files). A width or height of 0 writes nothing and succeeds.
bool DecompressTextureBlocks(int32_t sourceFormat, int32_t destinationFormat, int32_t width, int32_t height,
                             const void* source, uint32_t sourceSize, int32_t dstPitch, void* destination);

// Whether DecompressTextureBlocks decodes the format.
bool IsSoftwareDecodableFormat(int32_t format);

void DecodeDXT1Blocks(int32_t blocksX, int32_t blocksY, int32_t dstPitch, const uint8_t* source, void* destination);
void DecodeDXT3Blocks(int32_t blocksX, int32_t blocksY, int32_t dstPitch, const uint8_t* source, void* destination);
void DecodeDXT5Blocks(int32_t blocksX, int32_t blocksY, int32_t dstPitch, const uint8_t* source, void* destination);
// twoChannels: false for BC4 (m, 0, 0, 0), true for BC5 (m0, m1, 0, 0).
void DecodeBC4BC5Blocks(int32_t blocksX, int32_t blocksY, int32_t dstPitch, const uint8_t* source, void* destination,
                        bool twoChannels);

// The forms other parts of the engine call: one level whose data the caller has sized, decoded into a
// destination of paddedWidth x paddedHeight pixels (multiples of 4 covering the level). False when the
// padded size does not cover the level's blocks.
bool DecompressNativeTextureFormat(int32_t format, int32_t destinationFormat, int32_t width, int32_t height,
                                   int32_t level, const void* source, int32_t paddedWidth, int32_t paddedHeight,
                                   void* destination);
bool DecompressImage(int32_t sourceFormat, int32_t destinationFormat, int32_t width, int32_t height, const void* source,
                     int32_t destinationWidth, int32_t destinationHeight, void* destination);
