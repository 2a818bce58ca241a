#pragma once

// The constant tables behind the inline texture format queries; include TextureFormat.h, not this.

#include "Runtime/Graphics/Formats/TextureFormat.h"

#include <array>
#include <cstdint>

namespace texformat_detail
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

inline constexpr const char* kUnsupported = "Unsupported";
inline constexpr const char* kUncompressed = "Uncompressed";

// Rows 0..63; the unassigned ids 0 and 37..40 are empty rows.
inline constexpr TextureFormatRow kNoRow = {0, 1, 1, false, kUnsupported, kUncompressed, 0, 0};
inline constexpr std::array<TextureFormatRow, 64> kRows = {{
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
inline constexpr std::array<TextureFormatRow, 3> kCpuRows = {{
    {4, 1, 1, false, kUnsupported, kUncompressed, 0, 0},
    {1, 1, 1, false, kUnsupported, kUncompressed, 0, 0},
    {2, 1, 1, false, kUnsupported, kUncompressed, 0, 0},
}};

inline constexpr int32_t kCpuFirst = kTexFormatABGR32;

constexpr const TextureFormatRow& Row(int32_t format)
{
    if (static_cast<uint32_t>(format) < kRows.size())
        return kRows[format];
    if (static_cast<uint32_t>(format - kCpuFirst) < kCpuRows.size())
        return kCpuRows[format - kCpuFirst];
    return kNoRow;
}

inline constexpr TextureFormatChannel kNone = {0, 0, 0};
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
inline constexpr TextureFormatLayout kRGBA32Layout = Integer(4, Bits(8, 24), Bits(8, 0), Bits(8, 8), Bits(8, 16));

inline constexpr std::array<TextureFormatLayout, 64> BuildLayouts()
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

inline constexpr std::array<TextureFormatLayout, 64> kLayouts = BuildLayouts();
inline constexpr TextureFormatLayout kABGR32Layout = Integer(4, Bits(8, 0), Bits(8, 24), Bits(8, 16), Bits(8, 8));
inline constexpr TextureFormatLayout kARGB1555Layout = Integer(2, Bits(1, 15), Bits(5, 10), Bits(5, 5), Bits(5, 0));

constexpr bool InRange(int32_t value, int32_t first, int32_t last)
{
    return value >= first && value <= last;
}
// Flat columns over every id 0..1002 plus one neutral slot, so the hot queries are one compare and one
// load whatever the id.
inline constexpr uint32_t kFlatCount = 1004;
constexpr uint32_t FlatIndex(int32_t format)
{
    return static_cast<uint32_t>(format) < kFlatCount - 1 ? static_cast<uint32_t>(format) : kFlatCount - 1;
}

struct FlatColumns
{
    std::array<int8_t, kFlatCount> bytesPerPixel;
    // [id][colour space]; the sRGB column already falls back to the linear entry.
    std::array<std::array<int16_t, 2>, kFlatCount> graphicsFormat;
    std::array<const TextureFormatLayout*, kFlatCount> layout;
};

constexpr FlatColumns BuildFlatColumns()
{
    FlatColumns columns{};
    for (uint32_t i = 0; i < kFlatCount; ++i)
    {
        const int32_t id = i == kFlatCount - 1 ? -1 : static_cast<int32_t>(i);
        const TextureFormatRow& row = Row(id);
        columns.bytesPerPixel[i] = row.bytesPerPixel;
        columns.graphicsFormat[i] = {row.graphicsFormat,
                                     row.graphicsFormatSRGB != 0 ? row.graphicsFormatSRGB : row.graphicsFormat};
        if (i < kLayouts.size() && kLayouts[i].pixelSize != 0)
            columns.layout[i] = &kLayouts[i];
        else if (id == kTexFormatABGR32)
            columns.layout[i] = &kABGR32Layout;
        else if (id == kTexFormatARGB1555)
            columns.layout[i] = &kARGB1555Layout;
        else
            columns.layout[i] = &kLayouts[kTexFormatRGBA32];
    }
    return columns;
}
inline constexpr FlatColumns kFlat = BuildFlatColumns();
} // namespace texformat_detail
