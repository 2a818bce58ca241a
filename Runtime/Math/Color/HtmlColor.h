#pragma once

// Colours written the HTML way (a name or '#' with hexadecimal digits), and two 8-bit colour helpers
// of the image and lighting code.

#include "Runtime/Core/Text/EngineString.h"
#include "Runtime/Math/Color/ColorRGBA.h"

#include <cstdint>

// A colour name (ASCII case ignored) or #RGB, #RGBA, #RRGGBB, #RRGGBBAA. The output is opaque white
// first, and stays so when the text is not a colour (false).
bool ParseHtmlColor(const EngineString& text, ColorRGBA32& color);

// One channel of a packed pixel scaled by factor / 510, saturated at 255, back in its place.
uint32_t ScaleColorChannel(uint32_t pixel, uint32_t factor, uint32_t mask, uint32_t shift);

// The colour's RGB times intensity * alpha / 65025, with alpha 1.
ColorRGBA ColorFromRGBA32WithIntensity(const ColorRGBA32& color, int intensity);
