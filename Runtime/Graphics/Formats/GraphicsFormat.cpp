#include "Runtime/Graphics/Formats/GraphicsFormat.h"

#include "Runtime/Core/Logging/ConsoleStream.h"

#include <algorithm>
#include <array>

namespace
{
constexpr int32_t R = kComponentR;
constexpr int32_t G = kComponentG;
constexpr int32_t B = kComponentB;
constexpr int32_t A = kComponentA;
constexpr int32_t Z = kComponentZero;
constexpr int32_t O = kComponentOne;

constexpr uint32_t C = kFormatPropertyCompressed;
constexpr uint32_t P = kFormatPropertyPacked;
constexpr uint32_t S = kFormatPropertySRGB;
constexpr uint32_t N = kFormatPropertyNormalized;
constexpr uint32_t U = kFormatPropertyUnsigned;
constexpr uint32_t Sg = kFormatPropertySigned;
constexpr uint32_t I = kFormatPropertyInteger;
constexpr uint32_t F = kFormatPropertyFloat;
constexpr uint32_t D = kFormatPropertyDepth;
constexpr uint32_t St = kFormatPropertyStencil;
constexpr uint32_t BM = kFormatPropertyBlockMinimum;

constexpr int32_t kNoRenderTextureFormat = 26;

// Descriptors 1..52: thirteen families of R, RG, RGB and RGBA entries.
struct Family
{
    uint8_t componentBytes;
    uint32_t flags;
};
constexpr Family kFamilies[13] = {
    {1, S | N | U}, {1, N | U},  {1, N | Sg}, {1, U | I},  {1, Sg | I}, {2, N | U},  {2, N | Sg},
    {2, U | I},     {2, Sg | I}, {4, U | I},  {4, Sg | I}, {2, Sg | F}, {4, Sg | F},
};

struct FamilyFormats
{
    int32_t format;
    int32_t textureFormat;
};
constexpr FamilyFormats kFamilyTextureFormats[] = {{3, 3},   {7, 3},   {4, 4},   {8, 4},   {5, 63},  {6, 62}, {45, 15},
                                                   {46, 16}, {48, 17}, {49, 18}, {50, 19}, {51, 23}, {52, 20}};
constexpr FamilyFormats kFamilyRenderTextureFormats[] = {{4, 0},   {8, 0},   {5, 16},  {6, 25},  {22, 23}, {24, 10},
                                                         {32, 24}, {41, 19}, {42, 18}, {44, 17}, {45, 15}, {46, 13},
                                                         {48, 2},  {49, 14}, {50, 12}, {52, 11}};

// Descriptors 53..141, one per row.
constexpr GraphicsFormatDesc kRows[] = {
    /*53*/ {2, 1, 1, 1, {R, G, B, O}, 8, 55, 7, 4, 3, 0, "R5G6B5", P | N | U},
    /*54*/ {2, 1, 1, 1, {R, G, B, A}, 8, 55, 0, 6, 3, 1, "RGB5A1", P | N | U},
    /*55*/ {2, 1, 1, 1, {R, G, B, A}, 8, 55, 13, 5, 3, 1, "RGBA4", P | N | U},
    /*56*/ {4, 1, 1, 1, {R, G, B, A}, 0, 56, 0, 8, 3, 1, "RGB10A2", P | N | U},
    /*57*/ {4, 1, 1, 1, {R, G, B, A}, 0, 57, 0, 26, 3, 1, "RGB10A2", P | U | I},
    /*58*/ {4, 1, 1, 1, {R, G, B, A}, 0, 58, 0, 26, 3, 1, "RGB10A2", P | Sg | I},
    /*59*/ {4, 1, 1, 1, {R, G, B, O}, 47, 48, 22, 26, 3, 0, "RGB9E5", P | U | F},
    /*60*/ {4, 1, 1, 1, {R, G, B, O}, 47, 48, 0, 22, 3, 0, "RG11B10", P | U | F},
    /*61*/ {1, 1, 1, 1, {Z, Z, Z, R}, 8, 61, 1, 26, 0, 1, "", N | U},
    /*62*/ {2, 1, 1, 1, {Z, Z, Z, R}, 61, 62, 9, 26, 0, 1, "", N | U},
    /*63*/ {3, 1, 1, 1, {B, G, R, O}, 3, 64, 8, 26, 3, 0, "", S | N | U},
    /*64*/ {4, 1, 1, 1, {B, G, R, A}, 4, 64, 14, 20, 3, 1, "", S | N | U},
    /*65*/ {3, 1, 1, 1, {B, G, R, O}, 7, 66, 8, 26, 3, 0, "", N | U},
    /*66*/ {4, 1, 1, 1, {B, G, R, A}, 8, 66, 14, 20, 3, 1, "", N | U},
    /*67*/ {3, 1, 1, 1, {B, G, R, O}, 11, 68, 0, 26, 3, 0, "", N | Sg},
    /*68*/ {4, 1, 1, 1, {B, G, R, A}, 12, 68, 0, 26, 3, 1, "", N | Sg},
    /*69*/ {3, 1, 1, 1, {B, G, R, O}, 15, 70, 0, 26, 3, 0, "", U | I},
    /*70*/ {4, 1, 1, 1, {B, G, R, A}, 16, 70, 0, 26, 3, 1, "", U | I},
    /*71*/ {3, 1, 1, 1, {B, G, R, O}, 19, 72, 0, 26, 3, 0, "", Sg | I},
    /*72*/ {4, 1, 1, 1, {B, G, R, A}, 20, 72, 0, 26, 3, 1, "", Sg | I},
    /*73*/ {2, 1, 1, 1, {B, G, R, O}, 53, 75, 0, 26, 3, 0, "B5G6B5", P | N | U},
    /*74*/ {2, 1, 1, 1, {B, G, R, A}, 54, 75, 0, 26, 3, 1, "BGR5A1", P | N | U},
    /*75*/ {2, 1, 1, 1, {B, G, R, A}, 55, 75, 2, 26, 3, 1, "BGRA4", P | N | U},
    /*76*/ {4, 1, 1, 1, {B, G, R, A}, 56, 76, 0, 26, 3, 1, "BGR10A2", P | N | U},
    /*77*/ {4, 1, 1, 1, {B, G, R, A}, 57, 77, 0, 26, 3, 1, "BGR10A2", P | U | I},
    /*78*/ {4, 1, 1, 1, {B, G, R, A}, 0, 78, 0, 26, 3, 1, "BGR10A2XR", P | S | N | U},
    /*79*/ {4, 1, 1, 1, {B, G, R, A}, 0, 79, 0, 26, 3, 1, "BGR10A2XR", P | N | U},
    /*80*/ {4, 1, 1, 1, {A, R, G, B}, 4, 80, 5, 26, 3, 1, "", S | N | U},
    /*81*/ {4, 1, 1, 1, {A, R, G, B}, 8, 81, 5, 26, 3, 1, "", N | U},
    /*82*/ {16, 1, 1, 1, {A, R, G, B}, 52, 82, 6, 26, 3, 1, "", Sg | F},
    /*83*/ {2, 1, 1, 1, {R, G, B, A}, 0, 0, 0, 26, 1, 0, "D16 UInt", P | I | D},
    /*84*/ {3, 1, 1, 1, {R, G, B, A}, 0, 0, 0, 26, 1, 0, "D24 UInt", P | I | D},
    /*85*/ {4, 1, 1, 1, {R, G, B, A}, 0, 0, 0, 26, 2, 0, "D24 UInt S8 UInt", P | I | D | St},
    /*86*/ {4, 1, 1, 1, {R, G, B, A}, 0, 0, 0, 26, 1, 0, "D32 SFloat", P | F | D},
    /*87*/ {8, 1, 1, 1, {R, G, B, A}, 0, 0, 0, 26, 2, 0, "D32 SFloat S8 UInt", P | F | D | St},
    /*88*/ {1, 1, 1, 1, {R, G, B, A}, 0, 0, 0, 26, 1, 0, "S8 UInt", P | I | St},
    /*89*/ {8, 4, 4, 1, {R, G, B, O}, 4, 93, 10, 26, 3, 0, "DXT1", C | S | N | U},
    /*90*/ {8, 4, 4, 1, {R, G, B, O}, 8, 94, 10, 26, 3, 0, "DXT1", C | N | U},
    /*91*/ {16, 4, 4, 1, {R, G, B, A}, 4, 91, 11, 26, 3, 1, "DXT3", C | S | N | U},
    /*92*/ {16, 4, 4, 1, {R, G, B, A}, 8, 92, 11, 26, 3, 1, "DXT3", C | N | U},
    /*93*/ {16, 4, 4, 1, {R, G, B, A}, 4, 93, 12, 26, 3, 1, "DXT5", C | S | N | U},
    /*94*/ {16, 4, 4, 1, {R, G, B, A}, 8, 94, 12, 26, 3, 1, "DXT5", C | N | U},
    /*95*/ {8, 4, 4, 1, {R, Z, Z, O}, 5, 0, 26, 26, 1, 0, "BC4", C | N | U},
    /*96*/ {8, 4, 4, 1, {R, Z, Z, O}, 10, 0, 0, 26, 1, 0, "BC4", C | N | Sg},
    /*97*/ {16, 4, 4, 1, {R, G, Z, O}, 6, 0, 27, 26, 2, 0, "BC5", C | N | U},
    /*98*/ {16, 4, 4, 1, {R, G, Z, O}, 10, 0, 0, 26, 2, 0, "BC5", C | N | Sg},
    /*99*/ {16, 4, 4, 1, {R, G, B, O}, 48, 0, 24, 26, 3, 0, "BC6H", C | U | F},
    /*100*/ {16, 4, 4, 1, {R, G, B, O}, 48, 0, 0, 26, 3, 0, "BC6H", C | Sg | F},
    /*101*/ {16, 4, 4, 1, {R, G, B, A}, 4, 101, 25, 26, 3, 1, "BC7", C | S | N | U},
    /*102*/ {16, 4, 4, 1, {R, G, B, A}, 8, 102, 25, 26, 3, 1, "BC7", C | N | U},
    /*103*/ {32, 16, 8, 1, {R, G, B, O}, 4, 107, 30, 26, 3, 0, "PVRTC 2BPP", C | S | N | U | BM},
    /*104*/ {32, 16, 8, 1, {R, G, B, O}, 8, 108, 30, 26, 3, 0, "PVRTC 2BPP", C | N | U | BM},
    /*105*/ {32, 8, 8, 1, {R, G, B, O}, 4, 109, 32, 26, 3, 0, "PVRTC 4BPP", C | S | N | U | BM},
    /*106*/ {32, 8, 8, 1, {R, G, B, O}, 8, 110, 32, 26, 3, 0, "PVRTC 4BPP", C | N | U | BM},
    /*107*/ {32, 16, 8, 1, {R, G, B, A}, 4, 107, 31, 26, 3, 1, "PVRTC 2BPP", C | S | N | U | BM},
    /*108*/ {32, 16, 8, 1, {R, G, B, A}, 8, 108, 31, 26, 3, 1, "PVRTC 2BPP", C | N | U | BM},
    /*109*/ {32, 8, 8, 1, {R, G, B, A}, 4, 109, 33, 26, 3, 1, "PVRTC 4BPP", C | S | N | U | BM},
    /*110*/ {32, 8, 8, 1, {R, G, B, A}, 8, 110, 33, 26, 3, 1, "PVRTC 4BPP", C | N | U | BM},
    /*111*/ {8, 4, 4, 1, {R, G, B, O}, 8, 112, 35, 26, 3, 0, "ATC", C | N | U},
    /*112*/ {16, 4, 4, 1, {R, G, B, A}, 8, 112, 36, 26, 3, 1, "ATC", C | N | U},
    /*113*/ {8, 4, 4, 1, {R, G, B, O}, 8, 119, 34, 26, 3, 0, "ETC", C | N | U | BM},
    /*114*/ {8, 4, 4, 1, {R, G, B, O}, 4, 118, 45, 26, 3, 0, "ETC2", C | S | N | U | BM},
    /*115*/ {8, 4, 4, 1, {R, G, B, O}, 8, 119, 45, 26, 3, 0, "ETC2", C | N | U | BM},
    /*116*/ {8, 4, 4, 1, {R, G, B, A}, 4, 118, 46, 26, 3, 1, "ETC2 punchthrough", C | S | N | U | BM},
    /*117*/ {8, 4, 4, 1, {R, G, B, A}, 8, 119, 46, 26, 3, 1, "ETC2 punchthrough", C | N | U | BM},
    /*118*/ {16, 4, 4, 1, {R, G, B, A}, 4, 118, 47, 26, 3, 1, "ETC2", C | S | N | U | BM},
    /*119*/ {16, 4, 4, 1, {R, G, B, A}, 8, 119, 47, 26, 3, 1, "ETC2", C | N | U | BM},
    /*120*/ {8, 4, 4, 1, {R, Z, Z, O}, 5, 0, 41, 26, 1, 0, "EAC", C | N | U | BM},
    /*121*/ {8, 4, 4, 1, {R, Z, Z, O}, 10, 0, 42, 26, 1, 0, "EAC", C | N | Sg | BM},
    /*122*/ {16, 4, 4, 1, {R, G, Z, O}, 6, 0, 43, 26, 2, 0, "EAC", C | N | U | BM},
    /*123*/ {16, 4, 4, 1, {R, G, Z, O}, 10, 0, 44, 26, 2, 0, "EAC", C | N | Sg | BM},
    /*124*/ {16, 4, 4, 1, {R, G, B, A}, 4, 124, 48, 26, 3, 1, "ASTC4X4", C | S | N | U},
    /*125*/ {16, 4, 4, 1, {R, G, B, A}, 8, 125, 48, 26, 3, 1, "ASTC4X4", C | N | U},
    /*126*/ {16, 5, 5, 1, {R, G, B, A}, 4, 126, 49, 26, 3, 1, "ASTC5X5", C | S | N | U},
    /*127*/ {16, 5, 5, 1, {R, G, B, A}, 8, 127, 49, 26, 3, 1, "ASTC5X5", C | N | U},
    /*128*/ {16, 6, 6, 1, {R, G, B, A}, 4, 128, 50, 26, 3, 1, "ASTC6X6", C | S | N | U},
    /*129*/ {16, 6, 6, 1, {R, G, B, A}, 8, 129, 50, 26, 3, 1, "ASTC6X6", C | N | U},
    /*130*/ {16, 8, 8, 1, {R, G, B, A}, 4, 130, 51, 26, 3, 1, "ASTC8X8", C | S | N | U},
    /*131*/ {16, 8, 8, 1, {R, G, B, A}, 8, 131, 51, 26, 3, 1, "ASTC8X8", C | N | U},
    /*132*/ {16, 10, 10, 1, {R, G, B, A}, 4, 132, 52, 26, 3, 1, "ASTC10X10", C | S | N | U},
    /*133*/ {16, 10, 10, 1, {R, G, B, A}, 8, 133, 52, 26, 3, 1, "ASTC10X10", C | N | U},
    /*134*/ {16, 12, 12, 1, {R, G, B, A}, 4, 134, 53, 26, 3, 1, "ASTC12X12", C | S | N | U},
    /*135*/ {16, 12, 12, 1, {R, G, B, A}, 8, 135, 53, 26, 3, 1, "ASTC12X12", C | N | U},
    /*136*/ {2, 2, 2, 2, {Z, Z, Z, O}, 0, 0, 21, 26, 3, 0, "YUV", 0},
    /*137*/ {2, 1, 1, 1, {R, G, B, A}, 55, 137, 13, 7, 3, 1, "RGBA4", P | N | U},
    /*138*/ {2, 1, 1, 1, {R, G, B, A}, 55, 138, 13, 9, 3, 1, "RGBA4", P | N | U},
    /*139*/ {2, 1, 1, 1, {R, G, B, A}, 55, 0, 13, 1, 3, 1, "RGBA4", P | N | U | D},
    /*140*/ {2, 1, 1, 1, {R, G, B, A}, 55, 0, 13, 3, 3, 1, "RGBA4", P | N | U | D},
    /*141*/ {2, 2, 2, 2, {Z, Z, Z, O}, 0, 0, 0, 21, 3, 0, "Video", 0},
};

constexpr std::array<GraphicsFormatDesc, kGraphicsFormatCount> BuildDescriptors()
{
    std::array<GraphicsFormatDesc, kGraphicsFormatCount> table{};
    table[0] = {0, 0, 0, 0, {Z, Z, Z, O}, 0, 0, 0, kNoRenderTextureFormat, 0, 0, "None", 0};
    constexpr int32_t kCodes[4][4] = {{R, Z, Z, O}, {R, G, Z, O}, {R, G, B, O}, {R, G, B, A}};
    for (int32_t family = 0; family < 13; ++family)
    {
        const int32_t rgba = 1 + family * 4 + 3;
        // The 32-bit integer families have nowhere to fall back to.
        const bool integer32 = family == 9 || family == 10;
        for (int32_t channels = 1; channels <= 4; ++channels)
        {
            const int32_t id = 1 + family * 4 + channels - 1;
            GraphicsFormatDesc& desc = table[id];
            desc.blockSize = static_cast<uint8_t>(channels * kFamilies[family].componentBytes);
            desc.blockWidth = desc.blockHeight = desc.blockDepth = 1;
            for (int32_t i = 0; i < 4; ++i)
                desc.components[i] = kCodes[channels - 1][i];
            desc.fallback = (channels < 4 && !integer32) ? rgba : 0;
            desc.counterpart = rgba;
            desc.textureFormat = 0;
            desc.renderTextureFormat = kNoRenderTextureFormat;
            desc.colorComponents = static_cast<uint8_t>(std::min(channels, 3));
            desc.alphaComponents = channels == 4 ? 1 : 0;
            desc.name = "";
            desc.flags = kFamilies[family].flags;
        }
    }
    // Half-precision RGBA falls back to full precision.
    table[48].fallback = 52;
    for (const FamilyFormats& entry : kFamilyTextureFormats)
        table[entry.format].textureFormat = entry.textureFormat;
    for (const FamilyFormats& entry : kFamilyRenderTextureFormats)
        table[entry.format].renderTextureFormat = entry.textureFormat;
    for (size_t i = 0; i < std::size(kRows); ++i)
        table[53 + i] = kRows[i];
    return table;
}

static_assert(std::size(kRows) == kGraphicsFormatCount - 53);
constexpr std::array<GraphicsFormatDesc, kGraphicsFormatCount> kDescriptors = BuildDescriptors();

bool HasFlag(int32_t format, uint32_t flag)
{
    return (GetGraphicsFormatDesc(format).flags & flag) != 0;
}

// Block bytes over the number of components: 2 for half formats, 4 for 32-bit float ones.
int32_t BytesPerComponent(const GraphicsFormatDesc& desc)
{
    const int32_t components = desc.colorComponents + desc.alphaComponents;
    return components == 0 ? 0 : desc.blockSize / components;
}

constexpr char kLetters[4] = {'R', 'G', 'B', 'A'};
} // namespace

const GraphicsFormatDesc& GetGraphicsFormatDesc(int32_t format)
{
    if (format < 0 || format >= kGraphicsFormatCount)
        return kDescriptors[0];
    return kDescriptors[format];
}

int32_t GetBlockSize(int32_t format)
{
    return GetGraphicsFormatDesc(format).blockSize;
}
int32_t GetColorComponentCount(int32_t format)
{
    return GetGraphicsFormatDesc(format).colorComponents;
}
int32_t GetAlphaComponentCount(int32_t format)
{
    return GetGraphicsFormatDesc(format).alphaComponents;
}
int32_t GetComponentCount(int32_t format)
{
    const GraphicsFormatDesc& desc = GetGraphicsFormatDesc(format);
    return desc.colorComponents + desc.alphaComponents;
}
int32_t GetTextureFormat(int32_t format)
{
    return GetGraphicsFormatDesc(format).textureFormat;
}
int32_t GetRenderTextureFormat(int32_t format)
{
    return GetGraphicsFormatDesc(format).renderTextureFormat;
}
int32_t GetFallbackFormat(int32_t format)
{
    return GetGraphicsFormatDesc(format).fallback;
}

bool IsCompressedFormat(int32_t format)
{
    return HasFlag(format, C);
}
bool IsPackedFormat(int32_t format)
{
    return HasFlag(format, P);
}
bool IsSRGBFormat(int32_t format)
{
    return HasFlag(format, S);
}
bool IsNormalizedFormat(int32_t format)
{
    return HasFlag(format, N);
}
bool IsUnsignedFormat(int32_t format)
{
    return HasFlag(format, U);
}
bool IsSignedFormat(int32_t format)
{
    return HasFlag(format, Sg);
}
bool IsIntegerFormat(int32_t format)
{
    return HasFlag(format, I);
}
bool IsFloatFormat(int32_t format)
{
    return HasFlag(format, F);
}
bool IsDepthFormat(int32_t format)
{
    return HasFlag(format, D);
}
bool IsStencilFormat(int32_t format)
{
    return HasFlag(format, St);
}

bool IsHalfFormat(int32_t format)
{
    const GraphicsFormatDesc& desc = GetGraphicsFormatDesc(format);
    return (desc.flags & F) != 0 && BytesPerComponent(desc) == 2;
}

bool IsFloat32Format(int32_t format)
{
    const GraphicsFormatDesc& desc = GetGraphicsFormatDesc(format);
    return (desc.flags & F) != 0 && BytesPerComponent(desc) == 4;
}

bool IsIEEE754OrIntegerFormat(int32_t format)
{
    const uint32_t flags = GetGraphicsFormatDesc(format).flags;
    return (flags & N) == 0 || (flags & I) != 0;
}

int32_t GetMinimumBlockExtent(int32_t format)
{
    const GraphicsFormatDesc& desc = GetGraphicsFormatDesc(format);
    if ((desc.flags & BM) == 0)
        return 1;
    return std::max({desc.blockWidth, desc.blockHeight, desc.blockDepth});
}

uint64_t ComputeTextureSize(int32_t width, int32_t height, int32_t format)
{
    if (width <= 0 || height <= 0)
        return 0;
    const GraphicsFormatDesc& desc = GetGraphicsFormatDesc(format);
    if ((desc.flags & BM) != 0)
    {
        const int32_t extent = GetMinimumBlockExtent(format);
        width = std::max(width, extent);
        height = std::max(height, extent);
    }
    const uint64_t w = static_cast<uint64_t>(width);
    const uint64_t h = static_cast<uint64_t>(height);
    // PVRTC, ETC, ETC2 and EAC are sized per pixel, not per block.
    if ((format >= 103 && format <= 110) || (format >= 113 && format <= 123))
    {
        const uint64_t bitsPerPixel = (desc.blockSize * 8u / desc.blockWidth) / desc.blockHeight;
        const uint64_t paddedWidth = std::max<uint64_t>(w, desc.blockWidth);
        const uint64_t paddedHeight = std::max<uint64_t>(h, desc.blockHeight);
        return (paddedWidth * bitsPerPixel * paddedHeight + 7) / 8;
    }
    if ((desc.flags & C) != 0)
        return ((w + desc.blockWidth - 1) / desc.blockWidth) * ((h + desc.blockHeight - 1) / desc.blockHeight) *
               desc.blockSize;
    return w * h * desc.blockSize;
}

uint64_t ComputeTextureSize3D(int32_t width, int32_t height, int32_t depth, int32_t format)
{
    if (depth <= 0)
        return 0;
    return static_cast<uint64_t>(depth) * ComputeTextureSize(width, height, format);
}

EngineString GetGraphicsFormatName(int32_t format)
{
    if (format < 0 || format >= kGraphicsFormatCount)
        format = 0;
    if (format == 0)
        return EngineString("None");
    if (format == kFormatYUV2 || format == kFormatVideo)
        return EngineString("YUV");
    const GraphicsFormatDesc& desc = kDescriptors[format];
    char text[64];
    size_t length = 0;
    auto append = [&](const char* piece)
    {
        while (*piece != '\0' && length + 1 < sizeof(text))
            text[length++] = *piece++;
    };
    if ((desc.flags & P) != 0)
    {
        append(desc.name);
        if ((desc.flags & St) != 0)
            return EngineString(text, static_cast<uint32_t>(length));
    }
    else
    {
        if (desc.alphaComponents == 1 && desc.colorComponents == 0)
            append("Alpha");
        else
            for (int32_t code : desc.components)
                if (code >= kComponentR && code <= kComponentA)
                    text[length++] = kLetters[code];
        if ((desc.flags & C) != 0)
        {
            append(" Compressed ");
            append(desc.name);
        }
        else
        {
            char bits[8];
            const int32_t components = desc.colorComponents + desc.alphaComponents;
            const int32_t value = components == 0 ? 0 : desc.blockSize * 8 / components;
            int32_t count = 0;
            for (int32_t v = value; count == 0 || v != 0; v /= 10)
                bits[count++] = static_cast<char>('0' + v % 10);
            while (count > 0)
                text[length++] = bits[--count];
        }
    }
    const uint32_t flags = desc.flags;
    const char* suffix = "";
    if ((flags & D) != 0)
        suffix = "";
    else if ((flags & S) != 0)
        suffix = " sRGB";
    else if ((flags & F) != 0 && (flags & U) != 0)
        suffix = " UFloat";
    else if ((flags & F) != 0 && (flags & Sg) != 0)
        suffix = " SFloat";
    else if ((flags & N) != 0 && (flags & U) != 0)
        suffix = " UNorm";
    else if ((flags & N) != 0 && (flags & Sg) != 0)
        suffix = " SNorm";
    else if ((flags & U) != 0 && ((flags & N) == 0 || (flags & I) != 0))
        suffix = " UInt";
    else if ((flags & Sg) != 0 && ((flags & N) == 0 || (flags & I) != 0))
        suffix = " SInt";
    append(suffix);
    return EngineString(text, static_cast<uint32_t>(length));
}

void WarnDecompressingFormat(int32_t format)
{
    const EngineString name = GetGraphicsFormatName(format);
    PrintToConsole("WARNING: %s format is not supported, decompressing texture\n", name.c_str());
}

SampleCountDesc GetSampleCountDesc(int32_t index)
{
    static constexpr SampleCountDesc kDescs[4] = {{3, 1}, {4, 2}, {5, 4}, {6, 8}};
    if (index < 0 || index > 3)
        return {0, 0};
    return kDescs[index];
}
