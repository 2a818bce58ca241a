#pragma once

// Decode vectors of high-range and encoded textures (lightmaps, RGBM data, normal maps) and whole-image
// conversions of ARGBFloat spans (pixels of four floats a, r, g, b) between colour spaces and into RGBM.
// The conversions split the rows over the job system and return when every row is done.

#include "Runtime/Graphics/Image/ImageSpan.h"
#include "Runtime/Math/Vector/Vector4f.h"

#include <cstdint>

// usageMode is the texture's lightmap format value; linear is true when the project renders in linear
// space and the texture's colour space is non-zero.
Vector4f GetTextureDecodeValues(int32_t usageMode, bool linear);
// colorSpace is the active colour space (1 = linear), which decides how the intensity is read.
Vector4f GetTextureDecodeValuesWithIntensity(int32_t usageMode, bool linear, int32_t colorSpace, float intensity);

void ConvertImageGammaToLinear(const ImageSpan& span);
void ConvertImageLinearToGamma(const ImageSpan& span);
// Gamma-space high-range colours to RGBM: the multiplier in the alpha float, every float at most 1.
void EncodeImageRGBM(const ImageSpan& span);
// Alpha 0, each colour min(1, value / 2); on the calling thread.
void HalveAndClampImage(const ImageSpan& span);

// Converts rows [firstRow, endRow) of the span.
using ImageRowJobFunction = void (*)(const ImageSpan& span, int32_t firstRow, int32_t endRow);
// At most 64 jobs of rows / jobs rows each, the first also taking the remainder; waits for all of them.
void RunImageRowJobs(const ImageSpan& span, ImageRowJobFunction function);
