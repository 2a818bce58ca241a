#include "Runtime/Graphics/Formats/TextureFormat.h"

#include <array>

namespace
{
struct TextureFormatRow
{
    int8_t bytesPerPixel;
    int8_t blockSize;
    int8_t sizeMultiple;
    bool alpha;
    const char* displayName;
    const char* compressionName;
    int16_t graphicsFormat;
    int16_t graphicsFormatSRGB;
};

constexpr const char* kUnsupported = "Unsupported";
constexpr const char* kUncompressed = "Uncompressed";

// Rows 0..63; the unassigned ids 0 and 37..40 are empty rows.
constexpr TextureFormatRow kNoRow = {0, 1, 1, false, kUnsupported, kUncompressed, 0, 0};
constexpr std::array<TextureFormatRow, 64> kRows = {{
    kNoRow,
    {1, 1, 1, true, "Alpha 8", kUncompressed, 61, 0},
    {2, 1, 1, true, "ARGB 16 bit", kUncompressed, 75, 0},
    {3, 1, 1, false, "RGB 24 bit", kUncompressed, 7, 3},
    {4, 1, 1, true, "RGBA 32 bit", kUncompressed, 8, 4},
    {4, 1, 1, true, "ARGB 32 bit", kUncompressed, 81, 80},
    {16, 1, 1, true, "ARGB float", kUncompressed, 82, 0},
    {2, 1, 1, false, "RGB 16 bit", kUncompressed, 53, 0},
    {3, 1, 1, false, "BGR 24 bit", kUncompressed, 65, 63},
    {2, 1, 1, true, "Alpha 16 bit", kUncompressed, 62, 0},
    {0, 4, 4, false, "RGB Compressed DXT1", "DXT1", 90, 89},
    {0, 4, 4, true, "RGBA Compressed DXT3", "DXT3", 92, 91},
    {0, 4, 4, true, "RGBA Compressed DXT5", "DXT5", 94, 93},
    {2, 1, 1, true, "RGBA 16 bit", kUncompressed, 55, 0},
    {4, 1, 1, true, "BGRA 32 bit", kUncompressed, 66, 64},
    {2, 1, 1, false, "R Half", kUncompressed, 45, 0},
    {4, 1, 1, false, "RG Half", kUncompressed, 46, 0},
    {8, 1, 1, true, "RGBA Half", kUncompressed, 48, 0},
    {4, 1, 1, false, "R Float", kUncompressed, 49, 0},
    {8, 1, 1, false, "RG Float", kUncompressed, 50, 0},
    {16, 1, 1, true, "RGBA Float", kUncompressed, 52, 0},
    {2, 1, 1, false, kUnsupported, kUncompressed, 136, 0},
    {4, 1, 1, false, kUnsupported, kUncompressed, 59, 0},
    {12, 1, 1, false, kUnsupported, kUncompressed, 51, 0},
    {0, 4, 4, false, "RGB HDR Compressed BC6H", "BC6H", 99, 0},
    {0, 4, 4, true, "RGB(A) Compressed BC7", "BC7", 102, 101},
    {0, 4, 4, false, "R Compressed BC4", "BC4", 95, 0},
    {0, 4, 4, false, "RG Compressed BC5", "BC5", 97, 0},
    {0, 4, 1, false, "RGB Crunched DXT1", "Crunch", 90, 89},
    {0, 4, 1, true, "RGBA Crunched DXT5", "Crunch", 94, 93},
    {0, 1, 16, false, "RGB Compressed PVRTC 2 bits", "PVRTC", 104, 103},
    {0, 1, 16, true, "RGBA Compressed PVRTC 2 bits", "PVRTC", 108, 107},
    {0, 1, 8, false, "RGB Compressed PVRTC 4 bits", "PVRTC", 106, 105},
    {0, 1, 8, true, "RGBA Compressed PVRTC 4 bits", "PVRTC", 110, 109},
    {0, 4, 4, false, "RGB Compressed ETC 4 bits", "ETC1", 113, 114},
    {0, 4, 4, false, "RGB Compressed ATC 4 bits", "ATC", 111, 0},
    {0, 4, 4, true, "RGBA Compressed ATC 8 bits", "ATC", 112, 0},
    kNoRow,
    kNoRow,
    kNoRow,
    kNoRow,
    {0, 4, 4, false, "11-bit R Compressed EAC 4 bit", "EAC", 120, 0},
    {0, 4, 4, false, "11-bit signed R Compressed EAC 4 bit", "EAC", 121, 0},
    {0, 4, 4, false, "11-bit RG Compressed EAC 8 bit", "EAC", 122, 0},
    {0, 4, 4, false, "11-bit signed RG Compressed EAC 8 bit", "EAC", 123, 0},
    {0, 4, 4, false, "RGB Compressed ETC2 4 bits", "ETC2", 115, 114},
    {0, 4, 4, true, "RGB + 1-bit Alpha Compressed ETC2 4 bits", "ETC2", 117, 116},
    {0, 4, 4, true, "RGBA Compressed ETC2 8 bits", "ETC2", 119, 118},
    {0, 1, 1, false, "RGB Compressed ASTC 4x4 block", "ASTC", 125, 124},
    {0, 1, 1, false, "RGB Compressed ASTC 5x5 block", "ASTC", 127, 126},
    {0, 1, 1, false, "RGB Compressed ASTC 6x6 block", "ASTC", 129, 128},
    {0, 1, 1, false, "RGB Compressed ASTC 8x8 block", "ASTC", 131, 130},
    {0, 1, 1, false, "RGB Compressed ASTC 10x10 block", "ASTC", 133, 132},
    {0, 1, 1, false, "RGB Compressed ASTC 12x12 block", "ASTC", 135, 134},
    {0, 1, 1, true, "RGBA Compressed ASTC 4x4 block", "ASTC", 125, 124},
    {0, 1, 1, true, "RGBA Compressed ASTC 5x5 block", "ASTC", 127, 126},
    {0, 1, 1, true, "RGBA Compressed ASTC 6x6 block", "ASTC", 129, 128},
    {0, 1, 1, true, "RGBA Compressed ASTC 8x8 block", "ASTC", 131, 130},
    {0, 1, 1, true, "RGBA Compressed ASTC 10x10 block", "ASTC", 133, 132},
    {0, 1, 1, true, "RGBA Compressed ASTC 12x12 block", "ASTC", 135, 134},
    {0, 1, 8, false, "RGB Compressed ETC 4 bits (3DS)", "ETC1 (3DS)", 113, 0},
    {0, 1, 8, true, "RGBA Compressed ETC 8 bits (3DS)", "ETC1 (3DS)", 119, 0},
    {2, 1, 1, false, kUnsupported, kUncompressed, 6, 2},
    {1, 1, 1, false, kUnsupported, kUncompressed, 5, 1},
}};

// The CPU-only formats 1000..1002.
constexpr std::array<TextureFormatRow, 3> kCpuRows = {{
    {4, 1, 1, false, kUnsupported, kUncompressed, 0, 0},
    {1, 1, 1, false, kUnsupported, kUncompressed, 0, 0},
    {2, 1, 1, false, kUnsupported, kUncompressed, 0, 0},
}};

constexpr int32_t kCpuFirst = kTexFormatABGR32;

const TextureFormatRow& Row(int32_t format)
{
    if (format >= 0 && format < static_cast<int32_t>(kRows.size()))
        return kRows[format];
    if (format >= kCpuFirst && format < kCpuFirst + static_cast<int32_t>(kCpuRows.size()))
        return kCpuRows[format - kCpuFirst];
    return kNoRow;
}

constexpr TextureFormatChannel kNone = {0, 0, 0};
constexpr TextureFormatChannel Bits(int32_t count, int32_t shift)
{
    return {count, shift, static_cast<int32_t>(((1u << count) - 1u) << shift)};
}
constexpr TextureFormatChannel Component(int32_t index)
{
    return {1, index, 1 << index};
}

constexpr TextureFormatLayout Integer(int32_t bytes, TextureFormatChannel a, TextureFormatChannel r,
                                      TextureFormatChannel g, TextureFormatChannel b)
{
    return {1, 0, 0, bytes, kNone, a, r, g, b};
}
constexpr TextureFormatLayout Float(int32_t bytes, TextureFormatChannel a, TextureFormatChannel r,
                                    TextureFormatChannel g, TextureFormatChannel b)
{
    return {0, 1, 0, bytes, kNone, a, r, g, b};
}
constexpr TextureFormatLayout Half(int32_t bytes, TextureFormatChannel a, TextureFormatChannel r,
                                   TextureFormatChannel g, TextureFormatChannel b)
{
    return {0, 0, 1, bytes, kNone, a, r, g, b};
}

// Rows without a layout keep pixel size 0.
constexpr TextureFormatLayout kRGBA32Layout = Integer(4, Bits(8, 24), Bits(8, 0), Bits(8, 8), Bits(8, 16));

constexpr std::array<TextureFormatLayout, 64> BuildLayouts()
{
    std::array<TextureFormatLayout, 64> layouts{};
    layouts[4] = kRGBA32Layout;
    layouts[1] = Integer(1, Bits(8, 0), kNone, kNone, kNone);
    layouts[2] = Integer(2, Bits(4, 12), Bits(4, 8), Bits(4, 4), Bits(4, 0));
    layouts[3] = Integer(3, kNone, Bits(8, 0), Bits(8, 8), Bits(8, 16));
    layouts[5] = Integer(4, Bits(8, 0), Bits(8, 8), Bits(8, 16), Bits(8, 24));
    layouts[6] = Float(16, Component(0), Component(1), Component(2), Component(3));
    layouts[7] = Integer(2, kNone, Bits(5, 11), Bits(6, 5), Bits(5, 0));
    layouts[8] = Integer(3, kNone, Bits(8, 16), Bits(8, 8), Bits(8, 0));
    layouts[13] = Integer(2, Bits(4, 0), Bits(4, 12), Bits(4, 8), Bits(4, 4));
    layouts[14] = Integer(4, Bits(8, 24), Bits(8, 16), Bits(8, 8), Bits(8, 0));
    layouts[15] = Half(2, kNone, Component(0), kNone, kNone);
    layouts[16] = Half(4, kNone, Component(0), Component(1), kNone);
    layouts[17] = Half(8, Component(3), Component(0), Component(1), Component(2));
    layouts[18] = Float(4, kNone, Component(0), kNone, kNone);
    layouts[19] = Float(8, kNone, Component(0), Component(1), kNone);
    layouts[20] = Float(16, Component(3), Component(0), Component(1), Component(2));
    layouts[21] = Integer(2, kNone, Bits(8, 8), Bits(8, 0), kNone);
    layouts[23] = Float(12, kNone, Component(0), Component(1), Component(2));
    layouts[62] = Integer(2, kNone, Bits(8, 8), Bits(8, 0), kNone);
    layouts[63] = Integer(1, kNone, Bits(8, 0), kNone, kNone);
    return layouts;
}

constexpr std::array<TextureFormatLayout, 64> kLayouts = BuildLayouts();
constexpr TextureFormatLayout kABGR32Layout = Integer(4, Bits(8, 0), Bits(8, 24), Bits(8, 16), Bits(8, 8));
constexpr TextureFormatLayout kARGB1555Layout = Integer(2, Bits(1, 15), Bits(5, 10), Bits(5, 5), Bits(5, 0));

constexpr bool InRange(int32_t value, int32_t first, int32_t last)
{
    return value >= first && value <= last;
}
} // namespace

int32_t TextureFormatBytesPerPixel(int32_t format)
{
    return Row(format).bytesPerPixel;
}

int32_t TextureFormatRowBytes(int32_t width, int32_t format)
{
    return width * Row(format).bytesPerPixel;
}

int32_t GetTextureFormatBlockSize(int32_t format)
{
    return Row(format).blockSize;
}

int32_t TextureFormatSizeMultiple(int32_t format)
{
    return Row(format).sizeMultiple;
}

bool TextureFormatHasAlpha(int32_t format)
{
    return Row(format).alpha;
}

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

int32_t GetGraphicsFormat(int32_t format, int32_t colorSpace)
{
    const TextureFormatRow& row = Row(format);
    if (colorSpace == kTexColorSpaceSRGB && row.graphicsFormatSRGB != 0)
        return row.graphicsFormatSRGB;
    return row.graphicsFormat;
}

const TextureFormatLayout& GetBlitterPixelFormat(int32_t format)
{
    // Formats without a layout of their own share the one RGBA32 record.
    if (format >= 0 && format < static_cast<int32_t>(kLayouts.size()) && kLayouts[format].pixelSize != 0)
        return kLayouts[format];
    if (format == kTexFormatABGR32)
        return kABGR32Layout;
    if (format == kTexFormatARGB1555)
        return kARGB1555Layout;
    return kLayouts[kTexFormatRGBA32];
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
