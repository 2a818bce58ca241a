#include "Runtime/Math/Color/HtmlColor.h"

#include "Runtime/Core/Text/NumberConversion.h"
#include "Runtime/Core/Text/StringUtility.h"

#include <algorithm>

namespace
{
struct NamedColor
{
    const char* name;
    uint8_t r, g, b;
};

// The first match wins.
constexpr NamedColor kNamedColors[] = {
    {"red", 255, 0, 0},           {"cyan", 0, 255, 255},    {"blue", 0, 0, 255},       {"darkblue", 0, 0, 160},
    {"lightblue", 173, 216, 230}, {"purple", 128, 0, 128},  {"yellow", 255, 255, 0},   {"lime", 0, 255, 0},
    {"fuchsia", 255, 0, 255},     {"white", 255, 255, 255}, {"silver", 192, 192, 192}, {"grey", 128, 128, 128},
    {"black", 0, 0, 0},           {"orange", 255, 165, 0},  {"brown", 165, 42, 42},    {"maroon", 128, 0, 0},
    {"green", 0, 128, 0},         {"olive", 128, 128, 0},   {"navy", 0, 0, 128},       {"teal", 0, 128, 128},
    {"aqua", 0, 255, 255},        {"magenta", 255, 0, 255},
};
static_assert(sizeof(kNamedColors) / sizeof(kNamedColors[0]) == 22);

bool IsHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
} // namespace

bool ParseHtmlColor(const EngineString& text, ColorRGBA32& color)
{
    color = ColorRGBA32(255, 255, 255, 255);
    const char* characters = text.c_str();
    if (characters[0] != '#')
    {
        for (const NamedColor& named : kNamedColors)
        {
            if (CompareCaseInsensitive(characters, named.name) == 0)
            {
                color = ColorRGBA32(named.r, named.g, named.b, 255);
                return true;
            }
        }
        return false;
    }

    uint32_t length = text.length();
    if (length > 9)
        return false;
    for (uint32_t i = 1; i < length; ++i)
    {
        if (!IsHexDigit(characters[i]))
            return false;
    }

    // The short forms write every digit twice: #a1f is #aa11ff.
    char expanded[8];
    const char* digits = characters + 1;
    uint32_t pairs;
    if (length == 7 || length == 9)
    {
        pairs = (length - 1) / 2;
    }
    else if (length == 4 || length == 5)
    {
        pairs = length - 1;
        for (uint32_t i = 0; i < pairs; ++i)
            expanded[2 * i] = expanded[2 * i + 1] = digits[i];
        digits = expanded;
    }
    else
    {
        return false;
    }

    uint8_t bytes[4] = {255, 255, 255, 255};
    DecodeHex(digits, pairs, bytes);
    color = ColorRGBA32(bytes[0], bytes[1], bytes[2], bytes[3]);
    return true;
}

uint32_t ScaleColorChannel(uint32_t pixel, uint32_t factor, uint32_t mask, uint32_t shift)
{
    return std::min(((pixel & mask) >> shift) * factor / 510u, 255u) << shift;
}

ColorRGBA ColorFromRGBA32WithIntensity(const ColorRGBA32& color, int intensity)
{
    float k = float(intensity * color.a) / 65025.0f;
    return ColorRGBA(color.r * k, color.g * k, color.b * k, 1.0f);
}
