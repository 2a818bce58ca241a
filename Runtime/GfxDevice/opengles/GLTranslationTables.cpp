#include "Runtime/GfxDevice/opengles/GLTranslationTables.h"

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GLContextLevel.h"
#include "Runtime/GfxDevice/opengles/GLEnums.h"
#include "Runtime/GfxDevice/opengles/GLWrapper.h"

#include <algorithm>

namespace
{
struct FormatRow
{
    uint32_t internalFormat;
    uint32_t format;
    uint32_t type;
};

// The GL side of every graphics format before the capability rules; rows whose values depend on the
// caps are rewritten by BuildGLFormatTable. All-zero rows have no GL form.
constexpr FormatRow kFormatRows[kPixelFormatCount] = {
    {0, 0, 0},
    {GL_SR8_EXT, GL_RED, GL_UNSIGNED_BYTE},
    {GL_SRG8_EXT, GL_RG, GL_UNSIGNED_BYTE},
    {GL_SRGB8, GL_RGB, GL_UNSIGNED_BYTE},
    {GL_SRGB8_ALPHA8, GL_RGBA, GL_UNSIGNED_BYTE},
    {GL_R8, GL_RED, GL_UNSIGNED_BYTE},
    {GL_RG8, GL_RG, GL_UNSIGNED_BYTE},
    {GL_RGB8, GL_RGB, GL_UNSIGNED_BYTE},
    {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE},
    {GL_R8_SNORM, GL_RED, GL_BYTE},
    {GL_RG8_SNORM, GL_RG, GL_BYTE}, // 10
    {GL_RGB8_SNORM, GL_RGB, GL_BYTE},
    {GL_RGBA8_SNORM, GL_RGBA, GL_BYTE},
    {GL_R8UI, GL_RED_INTEGER, GL_UNSIGNED_BYTE},
    {GL_RG8UI, GL_RG_INTEGER, GL_UNSIGNED_BYTE},
    {GL_RGB8UI, GL_RGB_INTEGER, GL_UNSIGNED_BYTE},
    {GL_RGBA8UI, GL_RGBA_INTEGER, GL_UNSIGNED_BYTE},
    {GL_R8I, GL_RED_INTEGER, GL_BYTE},
    {GL_RG8I, GL_RG_INTEGER, GL_BYTE},
    {GL_RGB8I, GL_RGB_INTEGER, GL_BYTE},
    {GL_RGBA8I, GL_RGBA_INTEGER, GL_BYTE}, // 20
    {GL_R16, GL_RED, GL_UNSIGNED_SHORT},
    {GL_RG16, GL_RG, GL_UNSIGNED_SHORT},
    {GL_RGB16, GL_RGB, GL_UNSIGNED_SHORT},
    {GL_RGBA16, GL_RGBA, GL_UNSIGNED_SHORT},
    {GL_R16_SNORM, GL_RED, GL_SHORT},
    {GL_RG16_SNORM, GL_RG, GL_SHORT},
    {GL_RGB16_SNORM, GL_RGB, GL_SHORT},
    {GL_RGBA16_SNORM, GL_RGBA, GL_SHORT},
    {GL_R16UI, GL_RED_INTEGER, GL_UNSIGNED_SHORT},
    {GL_RG16UI, GL_RG_INTEGER, GL_UNSIGNED_SHORT}, // 30
    {GL_RGB16UI, GL_RGB_INTEGER, GL_UNSIGNED_SHORT},
    {GL_RGBA16UI, GL_RGBA_INTEGER, GL_UNSIGNED_SHORT},
    {GL_R16I, GL_RED_INTEGER, GL_SHORT},
    {GL_RG16I, GL_RG_INTEGER, GL_SHORT},
    {GL_RGB16I, GL_RGB_INTEGER, GL_SHORT},
    {GL_RGBA16I, GL_RGBA_INTEGER, GL_SHORT},
    {GL_R32UI, GL_RED_INTEGER, GL_UNSIGNED_INT},
    {GL_RG32UI, GL_RG_INTEGER, GL_UNSIGNED_INT},
    {GL_RGB32UI, GL_RGB_INTEGER, GL_UNSIGNED_INT},
    {GL_RGBA32UI, GL_RGBA_INTEGER, GL_UNSIGNED_INT}, // 40
    {GL_R32I, GL_RED_INTEGER, GL_INT},
    {GL_RG32I, GL_RG_INTEGER, GL_INT},
    {GL_RGB32I, GL_RGB_INTEGER, GL_INT},
    {GL_RGBA32I, GL_RGBA_INTEGER, GL_INT},
    {GL_R16F, GL_RED, GL_HALF_FLOAT},
    {GL_RG16F, GL_RG, GL_HALF_FLOAT},
    {GL_RGB16F, GL_RGB, GL_HALF_FLOAT},
    {GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT},
    {GL_R32F, GL_RED, GL_FLOAT},
    {GL_RG32F, GL_RG, GL_FLOAT}, // 50
    {GL_RGB32F, GL_RGB, GL_FLOAT},
    {GL_RGBA32F, GL_RGBA, GL_FLOAT},
    {GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5},
    {GL_RGB5_A1, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1},
    {GL_RGBA4, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4},
    {GL_RGB10_A2, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV},
    // An integer internal format takes the integer external format (GL refuses GL_RGBA here).
    {GL_RGB10_A2UI, GL_RGBA_INTEGER, GL_UNSIGNED_INT_2_10_10_10_REV},
    {0, 0, 0},
    {GL_RGB9_E5, GL_RGB, GL_UNSIGNED_INT_5_9_9_9_REV},
    {GL_R11F_G11F_B10F, GL_RGB, GL_UNSIGNED_INT_10F_11F_11F_REV}, // 60
    {GL_R8, GL_RED, GL_UNSIGNED_BYTE},
    {GL_R16, GL_RED, GL_UNSIGNED_SHORT},
    {GL_SRGB8, GL_RGB, GL_UNSIGNED_BYTE},
    {GL_SRGB8_ALPHA8, GL_RGBA, GL_UNSIGNED_BYTE},
    {GL_RGB8, GL_RGB, GL_UNSIGNED_BYTE},
    {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE},
    // 67 to 72 pair 16-bit SNORM and 32-bit integer formats with 8-bit types, which only desktop GL
    // converts; their usage is desktop-only.
    {GL_RGB16_SNORM, GL_RGB, GL_BYTE},
    {GL_RGBA16_SNORM, GL_RGBA, GL_BYTE},
    {GL_RGB32UI, GL_RGB_INTEGER, GL_UNSIGNED_BYTE},
    {GL_RGBA32UI, GL_RGBA_INTEGER, GL_UNSIGNED_BYTE}, // 70
    {GL_RGB32I, GL_RGB_INTEGER, GL_BYTE},
    {GL_RGBA32I, GL_RGBA_INTEGER, GL_BYTE},
    {GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5},
    {GL_RGB5_A1, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1},
    {GL_RGBA4, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4},
    {GL_RGB10_A2, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV},
    {GL_RGB10_A2UI, GL_RGBA_INTEGER, GL_UNSIGNED_INT_2_10_10_10_REV},
    {0, 0, 0},
    {0, 0, 0},
    {GL_SRGB8_ALPHA8, GL_RGBA, GL_UNSIGNED_BYTE}, // 80
    {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE},
    {GL_RGBA32F, GL_RGBA, GL_FLOAT},
    {GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT},
    {GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT},
    {GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8},
    {GL_DEPTH_COMPONENT32F, GL_DEPTH_COMPONENT, GL_FLOAT},
    {GL_DEPTH32F_STENCIL8, GL_DEPTH_STENCIL, GL_FLOAT_32_UNSIGNED_INT_24_8_REV},
    {GL_STENCIL_INDEX8, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE},
    {GL_COMPRESSED_SRGB_S3TC_DXT1_EXT, 0, 0},
    {GL_COMPRESSED_RGB_S3TC_DXT1_EXT, 0, 0}, // 90
    {GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT3_EXT, 0, 0},
    {GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 0, 0},
    {GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT5_EXT, 0, 0},
    {GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0, 0},
    {GL_COMPRESSED_RED_RGTC1, 0, 0},
    {GL_COMPRESSED_SIGNED_RED_RGTC1, 0, 0},
    {GL_COMPRESSED_RG_RGTC2, 0, 0},
    {GL_COMPRESSED_SIGNED_RG_RGTC2, 0, 0},
    {GL_COMPRESSED_RGB_BPTC_UNSIGNED_FLOAT, 0, 0},
    {GL_COMPRESSED_RGB_BPTC_SIGNED_FLOAT, 0, 0}, // 100
    {GL_COMPRESSED_SRGB_ALPHA_BPTC_UNORM, 0, 0},
    {GL_COMPRESSED_RGBA_BPTC_UNORM, 0, 0},
    {GL_COMPRESSED_SRGB_PVRTC_2BPPV1_EXT, 0, 0},
    {GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG, 0, 0},
    {GL_COMPRESSED_SRGB_PVRTC_4BPPV1_EXT, 0, 0},
    {GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG, 0, 0},
    {GL_COMPRESSED_SRGB_ALPHA_PVRTC_2BPPV1_EXT, 0, 0},
    {GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG, 0, 0},
    {GL_COMPRESSED_SRGB_ALPHA_PVRTC_4BPPV1_EXT, 0, 0},
    {GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG, 0, 0}, // 110
    {GL_ATC_RGB_AMD, 0, 0},
    {GL_ATC_RGBA_INTERPOLATED_ALPHA_AMD, 0, 0},
    {GL_COMPRESSED_RGB8_ETC2, 0, 0},
    {GL_COMPRESSED_SRGB8_ETC2, 0, 0},
    {GL_COMPRESSED_RGB8_ETC2, 0, 0},
    {GL_COMPRESSED_SRGB8_PUNCHTHROUGH_ALPHA1_ETC2, 0, 0},
    {GL_COMPRESSED_RGB8_PUNCHTHROUGH_ALPHA1_ETC2, 0, 0},
    {GL_COMPRESSED_SRGB8_ALPHA8_ETC2_EAC, 0, 0},
    {GL_COMPRESSED_RGBA8_ETC2_EAC, 0, 0},
    {GL_COMPRESSED_R11_EAC, 0, 0}, // 120
    {GL_COMPRESSED_SIGNED_R11_EAC, 0, 0},
    {GL_COMPRESSED_RG11_EAC, 0, 0},
    {GL_COMPRESSED_SIGNED_RG11_EAC, 0, 0},
    {GL_COMPRESSED_SRGB8_ALPHA8_ASTC_4x4_KHR, 0, 0},
    {GL_COMPRESSED_RGBA_ASTC_4x4_KHR, 0, 0},
    {GL_COMPRESSED_SRGB8_ALPHA8_ASTC_5x5_KHR, 0, 0},
    {GL_COMPRESSED_RGBA_ASTC_5x5_KHR, 0, 0},
    {GL_COMPRESSED_SRGB8_ALPHA8_ASTC_6x6_KHR, 0, 0},
    {GL_COMPRESSED_RGBA_ASTC_6x6_KHR, 0, 0},
    {GL_COMPRESSED_SRGB8_ALPHA8_ASTC_8x8_KHR, 0, 0}, // 130
    {GL_COMPRESSED_RGBA_ASTC_8x8_KHR, 0, 0},
    {GL_COMPRESSED_SRGB8_ALPHA8_ASTC_10x10_KHR, 0, 0},
    {GL_COMPRESSED_RGBA_ASTC_10x10_KHR, 0, 0},
    {GL_COMPRESSED_SRGB8_ALPHA8_ASTC_12x12_KHR, 0, 0},
    {GL_COMPRESSED_RGBA_ASTC_12x12_KHR, 0, 0},
    {0, 0, 0},
    {GL_RGBA4, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4},
    {GL_RGBA4, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4},
    {GL_RGBA4, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4},
    {GL_RGBA4, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4}, // 140
    {0, 0, 0},
};

void BuildGLFormatTable(GLTranslationTables& tables, const GraphicsCaps& caps, int32_t level)
{
    const GraphicsCapsGLES& gl = caps.gl;
    const bool storage = gl.hasTextureStorage;
    const bool sized = !(level == kGLContextLevelES20 && !storage);
    const bool swizzle = gl.hasTextureSwizzle;
    for (int32_t pf = 0; pf < kPixelFormatCount; ++pf)
    {
        const FormatRow& row = kFormatRows[pf];
        tables.formatTable[pf] = {row.internalFormat, row.format, row.type, storage ? 1u : 0u};
    }
    GLFormatEntry* t = tables.formatTable;
    // (a), (b): sRGB rows.
    const uint32_t srgb = sized ? GL_SRGB8 : GL_SRGB;
    const uint32_t srgbAlpha = sized ? GL_SRGB8_ALPHA8 : GL_SRGB_ALPHA;
    const bool unsizedSRGBFormat = level == kGLContextLevelES20 && caps.supportsLinearRendering && !storage;
    t[3].internalFormat = t[63].internalFormat = srgb;
    t[4].internalFormat = t[64].internalFormat = t[80].internalFormat = srgbAlpha;
    t[3].format = t[63].format = unsizedSRGBFormat ? GL_SRGB : GL_RGB;
    t[4].format = unsizedSRGBFormat ? GL_SRGB_ALPHA : GL_RGBA;
    // (c): half-float type.
    const uint32_t half = level == kGLContextLevelES20 ? GL_HALF_FLOAT_OES : GL_HALF_FLOAT;
    for (int32_t pf : {45, 46, 47, 48})
        t[pf].type = half;
    // (d): the one-channel alpha format.
    if (swizzle)
        t[61] = {GL_R8, GL_RED, GL_UNSIGNED_BYTE, storage ? 1u : 0u};
    else
        t[61] = {GL_ALPHA, GL_ALPHA, GL_UNSIGNED_BYTE, 0};
    // (e), (f): BGRA rows.
    t[64].format = t[66].format = swizzle ? GL_RGBA : GL_BGRA;
    if (swizzle)
        t[66].internalFormat = sized ? GL_RGBA8 : GL_RGBA;
    else if (IsDesktopContextLevel(level))
        t[66].internalFormat = GL_RGBA8;
    else
        t[66].internalFormat = storage ? GL_BGRA8_EXT : GL_BGRA;
    // (g), (h), (i): depth rows.
    t[83].internalFormat = gl.hasNVDepthNonlinear ? GL_DEPTH_COMPONENT16_NONLINEAR_NV : GL_DEPTH_COMPONENT16;
    if (gl.hasDepth24)
    {
        t[84].internalFormat = GL_DEPTH_COMPONENT24;
        t[84].type = GL_UNSIGNED_INT;
    }
    else
    {
        t[84].internalFormat = t[83].internalFormat;
        t[84].type = GL_UNSIGNED_SHORT;
    }
    if (gl.hasPackedDepthStencil)
        t[85] = {GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, t[85].storage};
    else
        t[85] = {t[84].internalFormat, GL_DEPTH_COMPONENT, t[84].type, t[85].storage};
    // (j): ETC1 on ES 2.0.
    t[113].internalFormat = level == kGLContextLevelES20 ? GL_ETC1_RGB8_OES : GL_COMPRESSED_RGB8_ETC2;
    // (k), (l): rows some drivers cannot allocate with immutable storage.
    for (int32_t pf = 89; pf <= 94; ++pf)
        t[pf].storage = storage && !gl.noStorageForDXT ? 1u : 0u;
    for (int32_t pf = 113; pf <= 123; ++pf)
        t[pf].storage = storage && !gl.noStorageForETC2 ? 1u : 0u;
}

void InsertSorted(std::vector<std::pair<uint32_t, int32_t>>& map, uint32_t key, int32_t dimension)
{
    auto it = std::lower_bound(map.begin(), map.end(), key,
                               [](const std::pair<uint32_t, int32_t>& entry, uint32_t k) { return entry.first < k; });
    if (it != map.end() && it->first == key)
        it->second = dimension;
    else
        map.insert(it, {key, dimension});
}

const std::pair<uint32_t, int32_t>* FindSorted(const std::vector<std::pair<uint32_t, int32_t>>& map, uint32_t key)
{
    auto it = std::lower_bound(map.begin(), map.end(), key,
                               [](const std::pair<uint32_t, int32_t>& entry, uint32_t k) { return entry.first < k; });
    return it != map.end() && it->first == key ? &*it : nullptr;
}

void BuildSamplerTypeTables(GLTranslationTables& tables)
{
    static const std::pair<uint32_t, int32_t> kTypes[] = {
        {GL_SAMPLER_2D, 2},
        {GL_SAMPLER_2D_SHADOW, 2},
        {GL_SAMPLER_2D_MULTISAMPLE, 2},
        {GL_INT_SAMPLER_2D, 2},
        {GL_INT_SAMPLER_2D_MULTISAMPLE, 2},
        {GL_UNSIGNED_INT_SAMPLER_2D, 2},
        {GL_UNSIGNED_INT_SAMPLER_2D_MULTISAMPLE, 2},
        {GL_SAMPLER_3D, 3},
        {GL_INT_SAMPLER_3D, 3},
        {GL_UNSIGNED_INT_SAMPLER_3D, 3},
        {GL_SAMPLER_CUBE, 4},
        {GL_SAMPLER_CUBE_SHADOW, 4},
        {GL_INT_SAMPLER_CUBE, 4},
        {GL_UNSIGNED_INT_SAMPLER_CUBE, 4},
        {GL_SAMPLER_2D_ARRAY, 5},
        {GL_SAMPLER_CUBE_MAP_ARRAY, 6},
        {GL_SAMPLER_BUFFER, 7},
        {GL_INT_SAMPLER_BUFFER, 7},
        {GL_UNSIGNED_INT_SAMPLER_BUFFER, 7},
    };
    tables.samplerTypes.clear();
    for (const auto& entry : kTypes)
        InsertSorted(tables.samplerTypes, entry.first, entry.second);
}

void BuildVertexTypeTable(GLTranslationTables& tables, int32_t level)
{
    const uint32_t half = level == kGLContextLevelES20 ? GL_HALF_FLOAT_OES : GL_HALF_FLOAT;
    const GLVertexType types[kGLVertexFormatCount] = {
        {GL_FLOAT, kGLVertexFloat},
        {half, kGLVertexFloat},
        {GL_UNSIGNED_BYTE, kGLVertexNormalized},
        {GL_UNSIGNED_BYTE, kGLVertexNormalized},
        {GL_BYTE, kGLVertexNormalized},
        {GL_UNSIGNED_SHORT, kGLVertexNormalized},
        {GL_SHORT, kGLVertexNormalized},
        {GL_UNSIGNED_BYTE, kGLVertexInteger},
        {GL_BYTE, kGLVertexInteger},
        {GL_UNSIGNED_SHORT, kGLVertexInteger},
        {GL_SHORT, kGLVertexInteger},
        {GL_UNSIGNED_INT, kGLVertexInteger},
        {GL_INT, kGLVertexInteger},
    };
    std::copy(types, types + kGLVertexFormatCount, tables.vertexTypes);
}

void SetObjectLabelTypes(GLTranslationTables& tables, const GraphicsCapsGLES& gl)
{
    const uint32_t core[5] = {GL_BUFFER, GL_SHADER, GL_PROGRAM, GL_VERTEX_ARRAY, GL_QUERY};
    const uint32_t marker[5] = {GL_BUFFER_OBJECT_EXT, GL_SHADER_OBJECT_EXT, GL_PROGRAM_OBJECT_EXT,
                                GL_VERTEX_ARRAY_OBJECT_EXT, GL_QUERY_OBJECT_EXT};
    std::copy(gl.hasDebugOutput ? core : marker, (gl.hasDebugOutput ? core : marker) + 5, tables.objectLabelTypes);
    tables.objectLabelTypes[5] = GL_TRANSFORM_FEEDBACK;
    tables.objectLabelTypes[6] = GL_SAMPLER;
    tables.objectLabelTypes[7] = GL_TEXTURE;
    tables.objectLabelTypes[8] = GL_RENDERBUFFER;
    tables.objectLabelTypes[9] = GL_FRAMEBUFFER;
}

constexpr uint32_t kFixedTargets[6] = {
    GL_TEXTURE_2D,    GL_TEXTURE_3D, GL_TEXTURE_CUBE_MAP, GL_TEXTURE_2D_ARRAY, GL_TEXTURE_CUBE_MAP_ARRAY,
    GL_TEXTURE_BUFFER};

bool IsDimension(int32_t dimension)
{
    return dimension >= kFirstTextureDimension && dimension <= kLastTextureDimension;
}
} // namespace

void InitGLTranslationTables(GLTranslationTables& tables, const GraphicsCaps& caps, int32_t level)
{
    BuildGLFormatTable(tables, caps, level);
    BuildSamplerTypeTables(tables);
    BuildVertexTypeTable(tables, level);
    SetObjectLabelTypes(tables, caps.gl);
    const bool separate = caps.gl.hasSeparateReadDrawFramebuffers;
    tables.drawFramebufferBindTarget = separate ? GL_DRAW_FRAMEBUFFER : GL_FRAMEBUFFER;
    tables.readFramebufferBindTarget = separate ? GL_READ_FRAMEBUFFER : GL_FRAMEBUFFER;
}

uint32_t GetObjectLabelType(const GLTranslationTables& tables, int32_t kind)
{
    return kind >= 0 && kind < kGLObjectKindCount ? tables.objectLabelTypes[kind] : 0;
}

int32_t PixelFormatFromGLInternalFormat(uint32_t internalFormat)
{
    switch (internalFormat)
    {
    case GL_ALPHA:
    case GL_ALPHA8:
        return 61;
    case GL_ALPHA16:
        return 62;
    case GL_SRGB8:
        return 3;
    case GL_SRGB_ALPHA:
    case GL_SRGB8_ALPHA8:
        return 4;
    case GL_R8:
        return 5;
    case GL_RG8:
        return 6;
    case GL_RGB8:
        return 7;
    case GL_R16:
        return 21;
    case GL_RG16:
        return 22;
    case GL_RGB16:
        return 23;
    case GL_RGBA16:
        return 24;
    case GL_R16F:
        return 45;
    case GL_RG16F:
        return 46;
    case GL_RGB16F:
        return 47;
    case GL_RGBA16F:
        return 48;
    case GL_R32F:
        return 49;
    case GL_RG32F:
        return 50;
    case GL_RGB32F:
        return 51;
    case GL_RGBA32F:
        return 52;
    case GL_RGB565:
        return 53;
    case GL_RGB5_A1:
        return 54;
    case GL_RGBA4:
        return 55;
    case GL_RGB10_A2:
        return 56;
    case GL_RGB9_E5:
        return 59;
    case GL_R11F_G11F_B10F:
        return 60;
    case GL_BGRA8_EXT:
        return 66;
    case GL_DEPTH_COMPONENT16:
    case GL_DEPTH_COMPONENT16_NONLINEAR_NV:
        return 83;
    case GL_DEPTH_COMPONENT24:
        return 84;
    case GL_DEPTH24_STENCIL8:
        return 85;
    case GL_COMPRESSED_SRGB_S3TC_DXT1_EXT:
        return 89;
    case GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT3_EXT:
        return 91;
    case GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT5_EXT:
        return 93;
    case GL_COMPRESSED_RGB_S3TC_DXT1_EXT:
        return 90;
    case GL_COMPRESSED_RGBA_S3TC_DXT3_EXT:
        return 92;
    case GL_COMPRESSED_RGBA_S3TC_DXT5_EXT:
        return 94;
    case GL_COMPRESSED_RED_RGTC1:
        return 95;
    case GL_COMPRESSED_RG_RGTC2:
        return 97;
    case GL_COMPRESSED_RGB_BPTC_UNSIGNED_FLOAT:
        return 99;
    case GL_COMPRESSED_RGB_BPTC_SIGNED_FLOAT:
        return 100;
    case GL_COMPRESSED_SRGB_ALPHA_BPTC_UNORM:
        return 101;
    case GL_COMPRESSED_RGBA_BPTC_UNORM:
        return 102;
    case GL_COMPRESSED_SRGB_PVRTC_2BPPV1_EXT:
        return 103;
    case GL_COMPRESSED_SRGB_PVRTC_4BPPV1_EXT:
        return 105;
    case GL_COMPRESSED_SRGB_ALPHA_PVRTC_2BPPV1_EXT:
        return 107;
    case GL_COMPRESSED_SRGB_ALPHA_PVRTC_4BPPV1_EXT:
        return 109;
    case GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG:
        return 104;
    case GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG:
        return 106;
    case GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG:
        return 108;
    case GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG:
        return 110;
    case GL_ATC_RGB_AMD:
        return 111;
    case GL_ATC_RGBA_INTERPOLATED_ALPHA_AMD:
        return 112;
    case GL_ETC1_RGB8_OES:
    case GL_COMPRESSED_RGB8_ETC2:
        return 115;
    case GL_COMPRESSED_RGB8_PUNCHTHROUGH_ALPHA1_ETC2:
        return 117;
    case GL_COMPRESSED_RGBA8_ETC2_EAC:
        return 119;
    case GL_COMPRESSED_R11_EAC:
        return 120;
    case GL_COMPRESSED_SIGNED_R11_EAC:
        return 121;
    case GL_COMPRESSED_RG11_EAC:
        return 122;
    case GL_COMPRESSED_SIGNED_RG11_EAC:
        return 123;
    case GL_COMPRESSED_RGBA_ASTC_4x4_KHR:
        return 125;
    case GL_COMPRESSED_RGBA_ASTC_5x5_KHR:
        return 127;
    case GL_COMPRESSED_RGBA_ASTC_6x6_KHR:
        return 129;
    case GL_COMPRESSED_RGBA_ASTC_8x8_KHR:
        return 131;
    case GL_COMPRESSED_RGBA_ASTC_10x10_KHR:
        return 133;
    case GL_COMPRESSED_RGBA_ASTC_12x12_KHR:
        return 135;
    case GL_COMPRESSED_SRGB8_ALPHA8_ASTC_4x4_KHR:
        return 124;
    case GL_COMPRESSED_SRGB8_ALPHA8_ASTC_5x5_KHR:
        return 126;
    case GL_COMPRESSED_SRGB8_ALPHA8_ASTC_6x6_KHR:
        return 128;
    case GL_COMPRESSED_SRGB8_ALPHA8_ASTC_8x8_KHR:
        return 130;
    case GL_COMPRESSED_SRGB8_ALPHA8_ASTC_10x10_KHR:
        return 132;
    case GL_COMPRESSED_SRGB8_ALPHA8_ASTC_12x12_KHR:
        return 134;
    default:
        return 8;
    }
}

int32_t GetTextureDimensionForGLType(const GLTranslationTables& tables, uint32_t target)
{
    for (int32_t i = 0; i < 6; ++i)
        if (kFixedTargets[i] == target)
            return kFirstTextureDimension + i;
    const auto* entry = FindSorted(tables.registeredTargets, target);
    return entry ? entry->second : -1;
}

int32_t GetTextureDimensionForSamplerType(const GLTranslationTables& tables, uint32_t samplerType)
{
    const auto* entry = FindSorted(tables.samplerTypes, samplerType);
    return entry ? entry->second : -1;
}

int32_t GetGLTextureTargetCount(const GLTranslationTables& tables, int32_t dimension)
{
    if (!IsDimension(dimension))
        return 0;
    return 1 + int32_t(tables.targetsByDimension[dimension - kFirstTextureDimension].size());
}

uint32_t GetGLTextureTarget(const GLTranslationTables& tables, int32_t dimension, int32_t n)
{
    if (!IsDimension(dimension) || n < 0 || n >= GetGLTextureTargetCount(tables, dimension))
        return 0;
    if (n == 0)
        return kFixedTargets[dimension - kFirstTextureDimension];
    return tables.targetsByDimension[dimension - kFirstTextureDimension][size_t(n - 1)];
}

bool RegisterTextureTarget(GLTranslationTables& tables, int32_t dimension, uint32_t target, uint32_t samplerType)
{
    if (!IsDimension(dimension))
        return false;
    const int32_t samplerDimension = GetTextureDimensionForSamplerType(tables, samplerType);
    const int32_t targetDimension = GetTextureDimensionForGLType(tables, target);
    if ((samplerDimension != -1 && samplerDimension != dimension) ||
        (targetDimension != -1 && targetDimension != dimension))
        return false;
    if (samplerDimension == -1)
        InsertSorted(tables.samplerTypes, samplerType, dimension);
    if (targetDimension == -1)
    {
        InsertSorted(tables.registeredTargets, target, dimension);
        tables.targetsByDimension[dimension - kFirstTextureDimension].push_back(target);
    }
    return true;
}

int32_t GetPixelFormatForRenderTextureFormat(int32_t renderTextureFormat, bool sRGB)
{
    // Per render-texture format: the linear row and the sRGB row that serve it.
    static constexpr int32_t kRows[26][2] = {
        {8, 4},     {139, 139}, {48, 48}, {140, 140}, {53, 53}, {55, 55}, {54, 54}, {137, 137}, {56, 56},
        {138, 138}, {24, 24},   {52, 52}, {50, 50},   {46, 46}, {49, 49}, {45, 45}, {5, 5},     {44, 44},
        {42, 42},   {41, 41},   {66, 64}, {141, 141}, {60, 60}, {22, 22}, {32, 32}, {6, 6},
    };
    if (renderTextureFormat < 0 || renderTextureFormat >= 26)
        return 0;
    return kRows[renderTextureFormat][sRGB ? 1 : 0];
}

int32_t GetSupportedPixelFormat(int32_t pixelFormat)
{
    return GetGraphicsCaps().GetSupportedFormat(pixelFormat, kUsageSample);
}
