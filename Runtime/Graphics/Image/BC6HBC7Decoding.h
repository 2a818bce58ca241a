#pragma once

// CPU decoders of the two high-quality 16-byte block formats: BC6H (unsigned half-float RGB only) and
// BC7. Each block is decoded into 16 float colours in pixel raster order, then written out: BC6H as
// RGBAHalf, RGBAFloat or RGBA32 as the caller asks, BC7 always as RGBA32.

#include <cstdint>

// Clamp to [0, 1] (NaN and anything not above 0 become 0), * 255, + 0.001, truncate.
void FloatColorToRGBA32(uint8_t* out, const float* color);

// Reserved modes give opaque black; alpha is always 1.
void DecodeBC6HBlock(float* colors, const uint8_t* block);
// A first byte of 0 (no mode) gives transparent black.
void DecodeBC7Block(float* colors, const uint8_t* block);

void DecodeBC6HBlocks(int32_t blocksX, int32_t blocksY, int32_t dstPitch, const uint8_t* source, void* destination,
                      int32_t destinationFormat);
void DecodeBC7Blocks(int32_t blocksX, int32_t blocksY, int32_t dstPitch, const uint8_t* source, void* destination);
