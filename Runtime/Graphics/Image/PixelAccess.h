#pragma once

// Reading and writing single pixels and rectangles of level data as float or 8-bit colours, in every
// uncompressed format and, for reading, in the block formats that decode in pieces. The texture classes
// pick the level and check readability; these routines work on the raw level (rows of
// TextureFormatRowBytes bytes). Refusals log a fixed text as an error and leave the destination alone.

#include "Runtime/Graphics/Image/ImageSpan.h"
#include "Runtime/Math/Color/ColorRGBA.h"

#include <cstdint>

using ColorRGBA8 = ColorRGBA32;

// One pixel at the address, by the per-format table. Formats the table does not hold log the read-side
// (or write-side) message; the reads then return white.
ColorRGBA ReadPixelFloat(const void* pixel, int32_t format);
ColorRGBA8 ReadPixelRGBA8(const void* pixel, int32_t format);
void WritePixelFloat(void* pixel, const ColorRGBA& color, int32_t format);
void WritePixelRGBA8(void* pixel, const ColorRGBA8& color, int32_t format);
inline void WriteImagePixel(void* pixel, const ColorRGBA& color, int32_t format)
{
    WritePixelFloat(pixel, color, format);
}

// The shared-exponent packing of RGB9E5: 9-bit mantissas, a 5-bit exponent of bias 15. Channels are
// clamped to [0, 65408] first, NaN and negatives counting as 0.
float ClampRGB9E5Channel(float value);
uint32_t EncodeRGB9E5(float r, float g, float b);
// Reads the first three floats of the colour; its fourth is never read.
inline void EncodeRGB9E5(const float* color, uint32_t* destination)
{
    *destination = EncodeRGB9E5(color[0], color[1], color[2]);
}
ColorRGBA DecodeRGB9E5(uint32_t word);

// One coordinate against a size: clamp non-zero clamps, zero repeats (-1 on 4 is 3).
int32_t WrapPixelCoordinate(int32_t c, int32_t size, int32_t clamp);

ColorRGBA GetImagePixel(const uint8_t* data, int32_t width, int32_t height, int32_t format, int32_t clampX,
                        int32_t clampY, int32_t x, int32_t y);
ColorRGBA8 GetImagePixel32(const uint8_t* data, int32_t width, int32_t height, int32_t format, int32_t clampX,
                           int32_t clampY, int32_t x, int32_t y);
// u and v are normalised; no half-pixel shift.
ColorRGBA GetImagePixelBilinear(const uint8_t* data, int32_t width, int32_t height, int32_t format, int32_t clampX,
                                int32_t clampY, float u, float v);
// blockWidth * blockHeight colours, row-major.
bool GetImagePixels(const uint8_t* data, int32_t width, int32_t height, int32_t format, int32_t x, int32_t y,
                    int32_t blockWidth, int32_t blockHeight, ColorRGBA* colors);
bool GetImagePixels32(const uint8_t* data, int32_t width, int32_t height, int32_t format, int32_t x, int32_t y,
                      int32_t blockWidth, int32_t blockHeight, ColorRGBA8* colors);
inline bool GetImagePixelsChecked(const uint8_t* data, int32_t width, int32_t height, int32_t format, int32_t x,
                                  int32_t y, int32_t blockWidth, int32_t blockHeight, ColorRGBA* colors)
{
    return GetImagePixels(data, width, height, format, x, y, blockWidth, blockHeight, colors);
}

void SetImagePixel(const ImageSpan& span, int32_t x, int32_t y, int32_t clampX, int32_t clampY, const ColorRGBA& color);
// arraySize is the number of colours the caller holds.
bool SetImagePixels(uint8_t* data, int32_t width, int32_t height, int32_t format, int32_t x, int32_t y,
                    int32_t blockWidth, int32_t blockHeight, int32_t arraySize, const ColorRGBA* colors);

// The decoded blocks covering a rectangle of block-compressed data: RGBAFloat for BC6H, else RGBA32.
// The caller frees pixels with FreeWithLabel(kLabelTempAlloc); null when nothing could be decoded.
struct DecompressedImageRegion
{
    uint8_t* pixels;
    int32_t blockSize;
    int32_t decodedWidth;
    bool isFloat;
};
DecompressedImageRegion DecompressImageRegion(const uint8_t* data, int32_t width, int32_t height, int32_t format,
                                              int32_t x, int32_t y, int32_t regionWidth, int32_t regionHeight);
// Copies the width x height rectangle at (x, y) out of a decoded float region, quantised to 8 bits.
void CopyFloatPixelsToRGBA8(const float* pixels, ColorRGBA8* colors, int32_t x, int32_t y, int32_t blockSize,
                            int32_t decodedWidth, int32_t width, int32_t height);
