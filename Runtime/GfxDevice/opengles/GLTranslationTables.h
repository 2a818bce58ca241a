#pragma once

// Translation between the engine's enumerations (graphics formats, texture dimensions, vertex channel
// formats, object kinds) and GL enums, built once per device from the detected capabilities, and the
// per-format usage bits (sample, random write, render) of the caps. Read-only afterwards, except that
// texture targets can be registered at run time.

#include "Runtime/GfxDevice/GraphicsCapsGLES.h"

#include <cstdint>
#include <vector>

class GLWrapper;
struct GraphicsCaps;

struct GLFormatEntry
{
    uint32_t internalFormat;
    uint32_t format;  // 0 for compressed rows
    uint32_t type;    // 0 for compressed rows
    uint32_t storage; // 1 when glTexStorage2D/3D may allocate the format
};
static_assert(sizeof(GLFormatEntry) == 16, "four words per row");

// Vertex component kinds.
enum GLVertexKind : uint32_t
{
    kGLVertexFloat = 0,
    kGLVertexInteger = 1,
    kGLVertexNormalized = 2,
};
struct GLVertexType
{
    uint32_t type;
    uint32_t kind;
};

constexpr int32_t kGLVertexFormatCount = 13;
constexpr int32_t kFirstTextureDimension = 2; // 2D; 3 3D, 4 cube, 5 2D array, 6 cube array, 7 buffer
constexpr int32_t kLastTextureDimension = 7;

struct GLTranslationTables
{
    uint32_t drawFramebufferBindTarget;
    uint32_t readFramebufferBindTarget;
    // Targets registered at run time, sorted by target: (target, dimension).
    std::vector<std::pair<uint32_t, int32_t>> registeredTargets;
    std::vector<uint32_t> targetsByDimension[kLastTextureDimension - kFirstTextureDimension + 1];
    // Sorted by sampler type: (type, dimension).
    std::vector<std::pair<uint32_t, int32_t>> samplerTypes;
    GLFormatEntry formatTable[kPixelFormatCount];
    GLVertexType vertexTypes[kGLVertexFormatCount];
    uint32_t objectLabelTypes[10];
};

// Fills pixelFormatUsage of the caps' GL block (and mirrors sample and render into formatUsage).
void DetectFormatUsageGLES(const GLWrapper& api, GraphicsCaps& caps, int32_t level, bool clamped);
void InitGLTranslationTables(GLTranslationTables& tables, const GraphicsCaps& caps, int32_t level);

inline const GLFormatEntry& GetGLFormatEntry(const GLTranslationTables& tables, int32_t pixelFormat)
{
    return tables.formatTable[pixelFormat];
}
inline GLVertexType GetVertexType(const GLTranslationTables& tables, int32_t channelFormat)
{
    return tables.vertexTypes[channelFormat];
}
// 0 draw, 1 read.
inline uint32_t GetFramebufferTarget(const GLTranslationTables& tables, int32_t which)
{
    return which == 0 ? tables.drawFramebufferBindTarget : tables.readFramebufferBindTarget;
}
uint32_t GetObjectLabelType(const GLTranslationTables& tables, int32_t kind);

// Unlisted internal formats give 8 (GL_RGBA8).
int32_t PixelFormatFromGLInternalFormat(uint32_t internalFormat);
// -1 when the target is not known.
int32_t GetTextureDimensionForGLType(const GLTranslationTables& tables, uint32_t target);
int32_t GetTextureDimensionForSamplerType(const GLTranslationTables& tables, uint32_t samplerType);
// 1 plus the targets registered for the dimension; n 0 is the fixed target of the dimension.
int32_t GetGLTextureTargetCount(const GLTranslationTables& tables, int32_t dimension);
uint32_t GetGLTextureTarget(const GLTranslationTables& tables, int32_t dimension, int32_t n);
// False, changing nothing, when the sampler type or the target already maps to another dimension.
bool RegisterTextureTarget(GLTranslationTables& tables, int32_t dimension, uint32_t target, uint32_t samplerType);

// The graphics format a render-texture format (0 ... 25) is drawn in, linear or sRGB; 0 when none.
int32_t GetPixelFormatForRenderTextureFormat(int32_t renderTextureFormat, bool sRGB);
// The format itself when sampleable, else the first sampleable one along its fallback links, else 0.
int32_t GetSupportedPixelFormat(int32_t pixelFormat);
