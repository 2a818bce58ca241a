#pragma once

// The project's colour space, the sRGB transfer curves, black-body colours and RGBM encoding.

#include "Runtime/Math/Color/ColorRGBA.h"

#include <cstdint>

enum ColorSpace : int32_t
{
    // No player settings exist to say.
    kUninitializedColorSpace = -1,
    kGammaColorSpace = 0,
    kLinearColorSpace = 1,
};

// The player settings answer for the colour space through a reader they register when they are
// created; it returns false while no settings object exists. Math sits below the settings, so it
// cannot ask them directly.
using ActiveColorSpaceReader = bool (*)(int32_t& colorSpace);
void SetActiveColorSpaceReader(ActiveColorSpaceReader reader);
// The settings' m_ActiveColorSpace, or -1 while there are none.
int32_t GetActiveColorSpace();

// sRGB decoding and encoding of one channel; values above 1 follow a plain power curve.
float GammaToLinearSpace(float value);
float LinearToGammaSpace(float value);

// The colour of a black body at the temperature (alpha 1), from a rational fit that holds its end
// values below 1000 K and above 40000 K.
ColorRGBA ColorTemperatureToRGB(float kelvin);

// rgb / range as 8-bit RGB times a shared multiplier kept in alpha.
ColorRGBA32 EncodeRGBM(const ColorRGBA& rgb, int range);
