#pragma once

// Blits in which either side stores 16-bit half or 32-bit float channels: conversion between those
// formats (direct for every pair), to and from the 8-bit formats (through one ARGB32 row at most), and
// bilinear scaling inside one half or float format. Point scaling runs bilinearly here.

#include "Runtime/Graphics/Image/Blitter.h"

#include <cstdint>

enum FloatFormatClass : int32_t
{
    kFloatClassRFloat = 0,
    kFloatClassRGFloat = 1,
    kFloatClassRGBFloat = 2,
    kFloatClassRGBAFloat = 3,
    kFloatClassARGBFloat = 4,
    kFloatClassRHalf = 5,
    kFloatClassRGHalf = 6,
    kFloatClassRGBAHalf = 7,
};
constexpr int32_t kFloatFormatClassCount = 8;

// -1 for a format that is neither half nor float.
int32_t GetFloatFormatClass(int32_t format);

// The row functions by class: from ARGB32, to ARGB32, the bilinear sampler, and the direct converter of
// two distinct classes (null for equal ones).
BlitRowFunction GetFloatFromARGB32Function(int32_t floatClass);
BlitRowFunction GetFloatToARGB32Function(int32_t floatClass);
BlitRowFunction GetFloatBilinearFunction(int32_t floatClass);
BlitRowFunction GetFloatConverterFunction(int32_t sourceClass, int32_t destinationClass);

void BlitFloatSpans(const ImageSpan& source, const ImageSpan& destination, int32_t mode);
// Plans from an 8-bit format into a half or float one and back; invalid when the 8-bit side has no class.
PixelConverter MakeToFloatConverter(int32_t sourceFormat, int32_t destinationFormat);
PixelConverter MakeFromFloatConverter(int32_t sourceFormat, int32_t destinationFormat);
// Converts min(heights) rows of min(widths) pixels; the caller releases the plan's temporary row.
void ConvertSpanRows(const ImageSpan& destination, const ImageSpan& source, PixelConverter& plan);
// Bilinear scaling between two spans of the same half or float format.
void ScaleFloatBilinear(const ImageSpan& source, const ImageSpan& destination);
