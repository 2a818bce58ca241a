#pragma once

// The engine's own resize kernel and the per-axis filter choice of the filtered resize. Filter numbers
// are those of the image resize library's table; 6 is the kernel below, added to that table.

#include <cstdint>

constexpr int32_t kResizeFilterCubicBSpline = 3;
constexpr int32_t kResizeFilterMitchell = 5;
constexpr int32_t kResizeFilterPositiveMitchell = 6;

// The Mitchell-Netravali cubic (B = C = 1/3) lifted by 2/27 and scaled by 27/35: positive over its support
// [-2, 2], still integrating to 1. The cubic is evaluated in single precision, the lift in double. The
// scale argument is ignored; it is there for the library's kernel signature.
float ResizeFilterPositiveMitchell(float t, float scale);

// Shrinking an HDR format: 6; shrinking any other format: 5; keeping or enlarging: 3.
int32_t ChooseResizeFilter(int32_t sourceSize, int32_t destinationSize, int32_t sourceFormat);
