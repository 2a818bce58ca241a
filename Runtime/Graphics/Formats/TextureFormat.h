#pragma once

// Texture formats, render texture formats, texture dimensions and colour spaces: pure functions of
// constant tables, callable from any thread. Values outside the tables get the neutral answer (0 bytes,
// no graphics format, the RGBA32 layout, "Unsupported").

#include <cstdint>

enum TextureFormat : int32_t
{
    kTexFormatNone = 0,
    kTexFormatAlpha8 = 1,
    kTexFormatARGB4444 = 2,
    kTexFormatRGB24 = 3,
    kTexFormatRGBA32 = 4,
    kTexFormatARGB32 = 5,
    kTexFormatARGBFloat = 6,
    kTexFormatRGB565 = 7,
    kTexFormatBGR24 = 8,
    kTexFormatAlpha16 = 9,
    kTexFormatDXT1 = 10,
    kTexFormatDXT3 = 11,
    kTexFormatDXT5 = 12,
    kTexFormatRGBA4444 = 13,
    kTexFormatBGRA32 = 14,
    kTexFormatRHalf = 15,
    kTexFormatRGHalf = 16,
    kTexFormatRGBAHalf = 17,
    kTexFormatRFloat = 18,
    kTexFormatRGFloat = 19,
    kTexFormatRGBAFloat = 20,
    kTexFormatYUV = 21,
    kTexFormatRGB9e5Float = 22,
    kTexFormatRGBFloat = 23,
    kTexFormatBC6H = 24,
    kTexFormatBC7 = 25,
    kTexFormatBC4 = 26,
    kTexFormatBC5 = 27,
    kTexFormatDXT1Crunched = 28,
    kTexFormatDXT5Crunched = 29,
    kTexFormatPVRTC_RGB2 = 30,
    kTexFormatPVRTC_RGBA2 = 31,
    kTexFormatPVRTC_RGB4 = 32,
    kTexFormatPVRTC_RGBA4 = 33,
    kTexFormatETC_RGB4 = 34,
    kTexFormatATC_RGB4 = 35,
    kTexFormatATC_RGBA8 = 36,
    kTexFormatEAC_R = 41,
    kTexFormatEAC_R_SIGNED = 42,
    kTexFormatEAC_RG = 43,
    kTexFormatEAC_RG_SIGNED = 44,
    kTexFormatETC2_RGB = 45,
    kTexFormatETC2_RGBA1 = 46,
    kTexFormatETC2_RGBA8 = 47,
    kTexFormatASTC_RGB_4x4 = 48,
    kTexFormatASTC_RGB_5x5 = 49,
    kTexFormatASTC_RGB_6x6 = 50,
    kTexFormatASTC_RGB_8x8 = 51,
    kTexFormatASTC_RGB_10x10 = 52,
    kTexFormatASTC_RGB_12x12 = 53,
    kTexFormatASTC_RGBA_4x4 = 54,
    kTexFormatASTC_RGBA_5x5 = 55,
    kTexFormatASTC_RGBA_6x6 = 56,
    kTexFormatASTC_RGBA_8x8 = 57,
    kTexFormatASTC_RGBA_10x10 = 58,
    kTexFormatASTC_RGBA_12x12 = 59,
    kTexFormatETC_RGB4_3DS = 60,
    kTexFormatETC_RGBA8_3DS = 61,
    kTexFormatRG16 = 62,
    kTexFormatR8 = 63,
    // Formats of CPU-side images only: no graphics format, no display name.
    kTexFormatABGR32 = 1000,
    kTexFormatGray8 = 1001,
    kTexFormatL8 = 1001,
    kTexFormatARGB1555 = 1002,
};

enum RenderTextureFormat : int32_t
{
    kRTFormatRGBA32 = 0,
    kRTFormatDepth = 1,
    kRTFormatRGBAHalf = 2,
    kRTFormatShadowmap = 3,
    kRTFormatRGB565 = 4,
    kRTFormatRGBA4444 = 5,
    kRTFormatRGBA5551 = 6,
    kRTFormatDefault = 7,
    kRTFormatRGBA1010102 = 8,
    kRTFormatDefaultHDR = 9,
    kRTFormatRGBA64 = 10,
    kRTFormatRGBAFloat = 11,
    kRTFormatRGFloat = 12,
    kRTFormatRGHalf = 13,
    kRTFormatRFloat = 14,
    kRTFormatRHalf = 15,
    kRTFormatR8 = 16,
    kRTFormatRGBAInt = 17,
    kRTFormatRGInt = 18,
    kRTFormatRInt = 19,
    kRTFormatBGRA32 = 20,
    kRTFormatVideo = 21,
    kRTFormatRG11B10Float = 22,
    kRTFormatRG32 = 23,
    kRTFormatRGBA16UInt = 24,
    kRTFormatRG16 = 25,
    kRTFormatCount = 26,
    // Inside graphics format descriptors only: the format has no render texture format.
    kRTFormatNone = 26,
};

enum TextureDimension : int32_t
{
    kTexDimNone = 0,
    kTexDimAny = 1,
    kTexDim2D = 2,
    kTexDim3D = 3,
    kTexDimCube = 4,
    kTexDim2DArray = 5,
    kTexDimCubeArray = 6,
};

enum TextureColorSpace : int32_t
{
    kTexColorSpaceLinear = 0,
    kTexColorSpaceSRGB = 1,
};

// The bit layout the image blitter and pixel readers take a format's pixels in. Integer channels are
// (bit count, shift, mask) inside the pixel read as a little-endian integer of pixelSize bytes; float
// and half channels have count 1, shift = component index and mask = 1 << index. Count 0: absent.
struct TextureFormatChannel
{
    int32_t count;
    int32_t shift;
    int32_t mask;
};

struct TextureFormatLayout
{
    uint8_t isInteger;
    uint8_t isFloat;
    uint8_t isHalf;
    int32_t pixelSize;
    TextureFormatChannel luminance; // 0 in every record
    TextureFormatChannel a;
    TextureFormatChannel r;
    TextureFormatChannel g;
    TextureFormatChannel b;
};
static_assert(sizeof(TextureFormatChannel) == 12);
static_assert(sizeof(TextureFormatLayout) == 68);

#include "Runtime/Graphics/Formats/TextureFormatTables.h"

// The table lookups are inline: image and upload loops call them per row and per level.
inline int32_t TextureFormatBytesPerPixel(int32_t format)
{
    return texformat_detail::kFlat.bytesPerPixel[texformat_detail::FlatIndex(format)];
}
// Width times bytes per pixel: 0 for compressed formats, whose sizes follow their block rules.
inline int32_t TextureFormatRowBytes(int32_t width, int32_t format)
{
    return width * TextureFormatBytesPerPixel(format);
}
inline int32_t GetTextureFormatBlockSize(int32_t format)
{
    return texformat_detail::Row(format).blockSize;
}
inline int32_t TextureFormatDecodeBlockSize(int32_t format)
{
    return GetTextureFormatBlockSize(format);
}
// The smallest width and height one stored mip level of the format has.
inline int32_t TextureFormatSizeMultiple(int32_t format)
{
    return texformat_detail::Row(format).sizeMultiple;
}
inline bool TextureFormatHasAlpha(int32_t format)
{
    return texformat_detail::Row(format).alpha;
}
// The graphics format a texture of this format uploads as; the sRGB entry when colorSpace is 1 and the
// format has one. 0 when the format has none.
inline int32_t GetGraphicsFormat(int32_t format, int32_t colorSpace)
{
    return texformat_detail::kFlat
        .graphicsFormat[texformat_detail::FlatIndex(format)][colorSpace == kTexColorSpaceSRGB];
}
// Formats without a layout of their own share the one RGBA32 record.
inline const TextureFormatLayout& GetBlitterPixelFormat(int32_t format)
{
    return *texformat_detail::kFlat.layout[texformat_detail::FlatIndex(format)];
}
inline const TextureFormatLayout* GetTextureFormatLayout(int32_t format)
{
    return &GetBlitterPixelFormat(format);
}
// The same, and whether the format has a record of its own. Without one the RGBA32 record stands in:
// a caller converting such pixels sizes rows from the record's pixel size, not from the format's.
inline const TextureFormatLayout& GetBlitterPixelFormat(int32_t format, bool& hasOwnRecord)
{
    const TextureFormatLayout& layout = GetBlitterPixelFormat(format);
    hasOwnRecord = format == kTexFormatRGBA32 || &layout != &GetBlitterPixelFormat(kTexFormatRGBA32);
    return layout;
}

constexpr int32_t TextureImagePadding()
{
    return 16;
}
constexpr int32_t TextureFormatImagePadding(int32_t /*format*/)
{
    return 16;
}

bool IsValidTextureFormat(int32_t format);
bool IsHalfTextureFormat(int32_t format);
bool IsFloatTextureFormat(int32_t format);
bool IsHDRTextureFormat(int32_t format);
bool IsCompressedTextureFormat(int32_t format);
// Whether pixels can be read back from the GPU into a texture of this format on the renderer.
bool IsReadPixelsTargetFormat(int32_t format, int32_t renderer);

const char* GetTextureFormatString(int32_t format);
const char* GetCompressionTypeName(int32_t format);
bool IsDepthRenderTextureFormat(int32_t format);
bool IsHalfRenderTextureFormat(int32_t format);
bool IsFloatRenderTextureFormat(int32_t format);
bool IsHalfOrFloatRenderTextureFormat(int32_t format);

const char* GetTextureDimensionString(int32_t dimension);
const char* GetTextureColorSpaceString(int32_t colorSpace);
