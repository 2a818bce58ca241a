#pragma once

// The graphics device's own pixel format vocabulary: one constant descriptor per value 0..141, the rule
// that names each value, the field queries, image byte sizes and the warning printed when a device has to
// decompress a format. Values outside 0..141 read as descriptor 0.

#include "Runtime/Core/Text/EngineString.h"

#include <cstdint>

enum GraphicsFormat : int32_t
{
    kFormatNone = 0,
    kFormatR8_SRGB = 1,
    kFormatRGBA8_SRGB = 4,
    kFormatR8_UNorm = 5,
    kFormatRGBA8_UNorm = 8,
    kFormatR16_SFloat = 45,
    kFormatRGBA16_SFloat = 48,
    kFormatRGBA32_SFloat = 52,
    kFormatYUV2 = 136,
    kFormatVideo = 141,
    kGraphicsFormatCount = 142,
};

// Component codes of a descriptor: the letters R, G, B, A and the constants zero and one.
enum GraphicsFormatComponent : int32_t
{
    kComponentR = 0,
    kComponentG = 1,
    kComponentB = 2,
    kComponentA = 3,
    kComponentZero = 4,
    kComponentOne = 5,
};

enum GraphicsFormatFlags : uint32_t
{
    kFormatPropertyCompressed = 1u << 0,
    // Components do not share one size; names print the stored name instead of a bit count.
    kFormatPropertyPacked = 1u << 1,
    kFormatPropertySRGB = 1u << 2,
    kFormatPropertyNormalized = 1u << 3,
    kFormatPropertyUnsigned = 1u << 4,
    kFormatPropertySigned = 1u << 5,
    kFormatPropertyInteger = 1u << 6,
    kFormatPropertyFloat = 1u << 7,
    kFormatPropertyDepth = 1u << 8,
    kFormatPropertyStencil = 1u << 9,
    // An image is never smaller than one block.
    kFormatPropertyBlockMinimum = 1u << 10,
};

struct GraphicsFormatDesc
{
    uint8_t blockSize; // bytes of one block; one pixel for uncompressed formats
    uint8_t blockWidth;
    uint8_t blockHeight;
    uint8_t blockDepth;
    int32_t components[4]; // per position R, G, B, A
    int32_t fallback;      // next format to try; 0 ends the chain
    int32_t counterpart;   // four-channel format of the same component type
    int32_t textureFormat;
    int32_t renderTextureFormat; // 26 when none
    uint8_t colorComponents;
    uint8_t alphaComponents;
    const char* name; // stored name of packed and compressed formats
    uint32_t flags;
};

int32_t GetBlockSize(int32_t format);
int32_t GetColorComponentCount(int32_t format);
int32_t GetAlphaComponentCount(int32_t format);
int32_t GetComponentCount(int32_t format);
int32_t GetTextureFormat(int32_t format);
int32_t GetRenderTextureFormat(int32_t format);
int32_t GetFallbackFormat(int32_t format);

bool IsCompressedFormat(int32_t format);
bool IsPackedFormat(int32_t format);
bool IsSRGBFormat(int32_t format);
bool IsNormalizedFormat(int32_t format);
bool IsUnsignedFormat(int32_t format);
bool IsSignedFormat(int32_t format);
bool IsIntegerFormat(int32_t format);
bool IsFloatFormat(int32_t format);
bool IsDepthFormat(int32_t format);
bool IsStencilFormat(int32_t format);
bool IsHalfFormat(int32_t format);
bool IsFloat32Format(int32_t format);
bool IsIEEE754OrIntegerFormat(int32_t format);

int32_t GetMinimumBlockExtent(int32_t format);
uint64_t ComputeTextureSize3D(int32_t width, int32_t height, int32_t depth, int32_t format);

EngineString GetGraphicsFormatName(int32_t format);
// Prints that the device decompresses a format it cannot sample.
void WarnDecompressingFormat(int32_t format);

struct SampleCountDesc
{
    int32_t capabilityBit;
    int32_t sampleCount;
};
// For the multisample count indices 0..3; {0, 0} for any other index.
SampleCountDesc GetSampleCountDesc(int32_t index);

#include "Runtime/Graphics/Formats/GraphicsFormatTables.h"

inline const GraphicsFormatDesc& GetGraphicsFormatDesc(int32_t format)
{
    return gfxformat_detail::kDescriptors[gfxformat_detail::DescIndex(format)];
}

// Bytes of one image; 0 when a side is 0 or less. Uncompressed and 4x4-block formats stay inline.
inline uint64_t ComputeTextureSize(int32_t width, int32_t height, int32_t format)
{
    if (width <= 0 || height <= 0)
        return 0;
    const uint32_t index = gfxformat_detail::DescIndex(format);
    const uint32_t blockSize = gfxformat_detail::kDescriptors[index].blockSize;
    switch (gfxformat_detail::kSizeRules[index])
    {
    case gfxformat_detail::kSizePerPixel:
        return static_cast<uint64_t>(static_cast<uint32_t>(width)) * static_cast<uint32_t>(height) * blockSize;
    case gfxformat_detail::kSizePerBlock4x4:
        return static_cast<uint64_t>((static_cast<uint32_t>(width) + 3) >> 2) *
               ((static_cast<uint32_t>(height) + 3) >> 2) * blockSize;
    default:
        return gfxformat_detail::ComputeBlockTextureSize(width, height, format);
    }
}
