#include "Runtime/Graphics/Formats/TextureFormat.h"

#include <array>

using namespace texformat_detail;

bool IsValidTextureFormat(int32_t format)
{
    return InRange(format, 1, 36) || InRange(format, 41, 63);
}

bool IsHalfTextureFormat(int32_t format)
{
    return InRange(format, 15, 17);
}

bool IsFloatTextureFormat(int32_t format)
{
    return format == 6 || InRange(format, 18, 20) || format == 23;
}

bool IsHDRTextureFormat(int32_t format)
{
    return format == 6 || InRange(format, 15, 20) || InRange(format, 22, 24);
}

bool IsCompressedTextureFormat(int32_t format)
{
    return InRange(format, 10, 12) || InRange(format, 24, 36) || InRange(format, 41, 59);
}

bool IsReadPixelsTargetFormat(int32_t format, int32_t renderer)
{
    switch (format)
    {
    case kTexFormatRGB24:
    case kTexFormatRGBA32:
    case kTexFormatARGB32:
    case kTexFormatARGBFloat:
    case kTexFormatRGBAHalf:
    case kTexFormatRGBAFloat:
        return true;
    case kTexFormatAlpha8:
        // OpenGL ES 2, OpenGL ES 3 and Metal read alpha-only targets back.
        return renderer == 8 || renderer == 11 || renderer == 16;
    default:
        return false;
    }
}

const char* GetTextureFormatString(int32_t format)
{
    return InRange(format, 1, 61) ? Row(format).displayName : kUnsupported;
}

const char* GetCompressionTypeName(int32_t format)
{
    if (InRange(format, 48, 59))
        return "ASTC";
    if (format < 10 || format > 61)
        return kUncompressed;
    return Row(format).compressionName;
}

bool IsDepthRenderTextureFormat(int32_t format)
{
    return format == kRTFormatDepth || format == kRTFormatShadowmap;
}

bool IsHalfRenderTextureFormat(int32_t format)
{
    return format == kRTFormatRGBAHalf || format == kRTFormatRGHalf || format == kRTFormatRHalf;
}

bool IsFloatRenderTextureFormat(int32_t format)
{
    return format == kRTFormatRGBAFloat || format == kRTFormatRGFloat || format == kRTFormatRFloat;
}

bool IsHalfOrFloatRenderTextureFormat(int32_t format)
{
    return IsHalfRenderTextureFormat(format) || IsFloatRenderTextureFormat(format) || format == kRTFormatRG11B10Float;
}

const char* GetTextureDimensionString(int32_t dimension)
{
    static constexpr const char* kNames[] = {"NONE", "any", "2D", "3D", "cubemap", "texarray", "cubearray"};
    return InRange(dimension, 0, 6) ? kNames[dimension] : kUnsupported;
}

const char* GetTextureColorSpaceString(int32_t colorSpace)
{
    if (colorSpace == kTexColorSpaceLinear)
        return "Linear";
    if (colorSpace == kTexColorSpaceSRGB)
        return "sRGB";
    return kUnsupported;
}
