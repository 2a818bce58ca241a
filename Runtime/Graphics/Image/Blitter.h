#pragma once

// The 8-bit-channel blitter: converts between the uncompressed 8-bit formats, scales with point or
// bilinear sampling and copies at offsets, row by row through small row functions picked once per blit
// from fixed tables. Blits in which either side stores half or float channels go to FloatBlitter.
// No locks; the luminance table is the only shared state and is built once, thread-safely.

#include "Runtime/Graphics/Image/ImageSpan.h"

#include <cstdint>

// The 8-bit formats served, as indices of the converter table.
enum FormatClass : int32_t
{
    kFormatClassNone = 0,
    kFormatClassL8 = 1,
    kFormatClassAlpha8 = 2,
    kFormatClassRGB565 = 3,
    kFormatClassRGB24 = 4,
    kFormatClassARGB1555 = 5,
    kFormatClassARGB4444 = 6,
    kFormatClassARGB32 = 7,
    kFormatClassBGR24 = 8,
    kFormatClassABGR32 = 9,
    kFormatClassRGBA4444 = 10,
    kFormatClassBGRA32 = 11,
    kFormatClassRGBA32 = 12,
};
constexpr int32_t kFormatClassCount = 13;

FormatClass GetFormatClass(int32_t format);

// What every row function receives. Converters read the destination, source row 0 and the count; point
// samplers also the x start and step (16.16 fixed point); bilinear samplers everything. The 8-bit
// samplers take the low 16 bits of yFraction, the float samplers yFractionFloat. sourceWidth bounds the
// right neighbour of the last column.
struct BlitRowArgs
{
    uint8_t* destination;
    const uint8_t* source0;
    const uint8_t* source1;
    uint32_t count;
    uint32_t xStart;
    uint32_t xStep;
    union
    {
        uint32_t yFraction;
        float yFractionFloat;
    };
    uint32_t sourceWidth;
};

using BlitRowFunction = void (*)(const BlitRowArgs& args);

// A plan for converting rows: direct, or two steps through an ARGB32 temporary row of capacity + 1
// pixels that grows on demand. Release the temporary row with ReleasePixelConverter.
struct PixelConverter
{
    bool twoStep = false;
    BlitRowFunction first = nullptr;
    BlitRowFunction second = nullptr;
    uint8_t* temporaryRow = nullptr;
    uint32_t temporaryCapacity = 0;
    uint32_t intermediatePixelSize = 0;

    bool IsValid() const { return first != nullptr && (!twoStep || second != nullptr); }
    // Converts count pixels; false when the temporary row could not be had.
    bool ConvertRow(uint8_t* destination, const uint8_t* source, uint32_t count);
};
void ReleasePixelConverter(PixelConverter& converter);

// Entry v: trunc(v * 0.299), trunc(v * 0.587), trunc(v * 0.114), 0 in single precision.
struct LuminanceTable
{
    uint8_t entries[256][4];
    uint8_t Luminance(uint8_t r, uint8_t g, uint8_t b) const
    {
        return uint8_t(entries[r][0] + entries[g][1] + entries[b][2]);
    }
};
const LuminanceTable& GetLuminanceTable();

enum BlitRowKind : int32_t
{
    kBlitRowConvert = 0,
    kBlitRowPoint = 1,
    kBlitRowBilinear = 2,
};
// kind 0: the direct converter of the pair; 1: the point sampler of the source's pixel size; 2: the
// bilinear sampler of the source's class. Null when there is none.
BlitRowFunction GetBlitRowFunction(int32_t sourceFormat, int32_t destinationFormat, int32_t kind);
PixelConverter MakePixelConverter(int32_t sourceFormat, int32_t destinationFormat);

// The largest width or height the 16.16 steps scale exactly; larger scaling is refused.
constexpr int32_t kMaxScaledImageSize = 32767;

// Steps of one axis in 16.16 fixed point, computed in 64 bits.
struct BlitAxisSteps
{
    uint32_t start;
    uint32_t step;
};
BlitAxisSteps ComputeBlitSteps(int32_t sourceSize, int32_t destinationSize, int32_t mode);
// Logs and returns false when either span is too large to be scaled.
bool CheckScalableSizes(const ImageSpan& source, const ImageSpan& destination);

void BlitSpans(const ImageSpan& source, const ImageSpan& destination, int32_t mode);
void FlipImageRows(const ImageSpan& span);
