#pragma once

// Ids, handles and small records that pass through the graphics device interface.

#include <cstddef>
#include <cstdint>

static_assert(sizeof(void*) == 4, "the device records are laid out for the 32-bit player");

// Names one GPU texture; 0 is no texture. Issued from a process-wide counter.
using TextureID = int32_t;
// Names one compute or structured buffer.
using ComputeBufferID = int32_t;

enum RenderSurfaceFlags : uint32_t
{
    kRenderSurfaceCreationFailed = 0x40,
    kRenderSurfaceSpecialLoadStore = 0x2000,
};

// The head every device's surface record starts with; back ends append their own data after it.
struct RenderSurface
{
    TextureID textureID;
    int32_t width;
    int32_t height;
    int32_t depth;
    int32_t samples;
    uint32_t flags;
    int32_t dimension;
    uint8_t loadAction;
    uint8_t storeAction;
    uint8_t isColor;
    uint8_t isBackBuffer;
};
static_assert(sizeof(RenderSurface) == 32, "the surface head is 32 bytes");
static_assert(offsetof(RenderSurface, loadAction) == 28, "the action bytes follow the seven words");

using RenderSurfaceHandle = RenderSurface*;

struct GfxRectInt
{
    int32_t x;
    int32_t y;
    int32_t width;
    int32_t height;
};

enum GfxPrimitiveType : int32_t
{
    kPrimitiveTriangles = 0,
    kPrimitiveTriangleStrip = 1,
    kPrimitiveQuads = 2,
    kPrimitiveLines = 3,
    kPrimitiveLineStrip = 4,
    kPrimitivePoints = 5,
};

// Primitives drawn from n vertices or indices; an unknown topology, or too few elements for one
// primitive of a strip, counts none.
inline int32_t GetPrimitiveCount(int32_t topology, int32_t count)
{
    if (count <= 0)
        return 0;
    switch (topology)
    {
    case kPrimitiveTriangles:
        return count / 3;
    case kPrimitiveTriangleStrip:
        return count > 2 ? count - 2 : 0;
    case kPrimitiveQuads:
        return count / 4;
    case kPrimitiveLines:
        return count / 2;
    case kPrimitiveLineStrip:
        return count - 1;
    case kPrimitivePoints:
        return count;
    default:
        return 0;
    }
}

// Bit 2 of the transform type that comes with a world matrix: the matrix mirrors geometry.
constexpr uint32_t kTransformTypeOddNegativeScale = 4;

// How one device texture is sampled, as the texture's sampler settings hand it to SetTextureParams.
struct GfxSamplerDesc
{
    int32_t dimension;
    int32_t filterMode;
    int32_t wrapU;
    int32_t wrapV;
    int32_t wrapW;
    int32_t anisoLevel;
    float mipBias;
    bool hasMipMaps;
    int32_t colorSpace; // 1 when the device decodes the texture as sRGB
    int32_t shadowSamplingMode;
};
