#pragma once

// The constant descriptor table behind the inline graphics format queries; include GraphicsFormat.h,
// not this.

#include "Runtime/Graphics/Formats/GraphicsFormat.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>

namespace gfxformat_detail
{
inline constexpr int32_t R = kComponentR;
inline constexpr int32_t G = kComponentG;
inline constexpr int32_t B = kComponentB;
inline constexpr int32_t A = kComponentA;
inline constexpr int32_t Z = kComponentZero;
inline constexpr int32_t O = kComponentOne;

inline constexpr uint32_t C = kFormatPropertyCompressed;
inline constexpr uint32_t P = kFormatPropertyPacked;
inline constexpr uint32_t S = kFormatPropertySRGB;
inline constexpr uint32_t N = kFormatPropertyNormalized;
inline constexpr uint32_t U = kFormatPropertyUnsigned;
inline constexpr uint32_t Sg = kFormatPropertySigned;
inline constexpr uint32_t I = kFormatPropertyInteger;
inline constexpr uint32_t F = kFormatPropertyFloat;
inline constexpr uint32_t D = kFormatPropertyDepth;
inline constexpr uint32_t St = kFormatPropertyStencil;
inline constexpr uint32_t BM = kFormatPropertyBlockMinimum;

inline constexpr int32_t kNoRenderTextureFormat = 26;

// Descriptors 1..52: thirteen families of R, RG, RGB and RGBA entries.
struct Family
{
    uint8_t componentBytes;
    uint32_t flags;
};
inline constexpr Family kFamilies[13] = {
    {1, S | N | U}, {1, N | U},  {1, N | Sg}, {1, U | I},  {1, Sg | I}, {2, N | U},  {2, N | Sg},
    {2, U | I},     {2, Sg | I}, {4, U | I},  {4, Sg | I}, {2, Sg | F}, {4, Sg | F},
};

struct FamilyFormats
{
    int32_t format;
    int32_t textureFormat;
};
inline constexpr FamilyFormats kFamilyTextureFormats[] = {{3, 3},   {7, 3},   {4, 4},   {8, 4},   {5, 63},
                                                          {6, 62},  {45, 15}, {46, 16}, {48, 17}, {49, 18},
                                                          {50, 19}, {51, 23}, {52, 20}};
inline constexpr FamilyFormats kFamilyRenderTextureFormats[] = {
    {4, 0},   {8, 0},   {5, 16},  {6, 25},  {22, 23}, {24, 10}, {32, 24}, {41, 19},
    {42, 18}, {44, 17}, {45, 15}, {46, 13}, {48, 2},  {49, 14}, {50, 12}, {52, 11}};

// Descriptors 53..141, one per row.
inline constexpr GraphicsFormatDesc kRows[] = {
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
inline constexpr std::array<GraphicsFormatDesc, kGraphicsFormatCount> kDescriptors = BuildDescriptors();

// How an image of each format is sized; sizes are asked per mip level, so the common rules stay inline.
enum SizeRule : uint8_t
{
    kSizePerPixel = 0,
    kSizePerBlock4x4 = 1,
    kSizePerBlock = 2,
    // PVRTC, ETC, ETC2 and EAC: bits per pixel over an image of at least one block.
    kSizePerPixelBits = 3,
};

constexpr std::array<uint8_t, kGraphicsFormatCount> BuildSizeRules()
{
    std::array<uint8_t, kGraphicsFormatCount> rules{};
    for (int32_t id = 0; id < kGraphicsFormatCount; ++id)
    {
        const GraphicsFormatDesc& desc = kDescriptors[id];
        if ((id >= 103 && id <= 110) || (id >= 113 && id <= 123))
            rules[id] = kSizePerPixelBits;
        else if ((desc.flags & kFormatPropertyCompressed) == 0)
            rules[id] = kSizePerPixel;
        else if (desc.blockWidth == 4 && desc.blockHeight == 4)
            rules[id] = kSizePerBlock4x4;
        else
            rules[id] = kSizePerBlock;
    }
    return rules;
}
inline constexpr std::array<uint8_t, kGraphicsFormatCount> kSizeRules = BuildSizeRules();

// Values outside 0..141 read as descriptor 0.
constexpr uint32_t DescIndex(int32_t format)
{
    return static_cast<uint32_t>(format) < static_cast<uint32_t>(kGraphicsFormatCount) ? static_cast<uint32_t>(format)
                                                                                       : 0u;
}

uint64_t ComputeBlockTextureSize(int32_t width, int32_t height, int32_t format);
} // namespace gfxformat_detail
