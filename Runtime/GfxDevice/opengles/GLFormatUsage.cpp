// The per-format usage bits of the GL device: which graphics formats it samples (S), writes randomly
// (L) and renders to (R), by context level group and extension.

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GLContextLevel.h"
#include "Runtime/GfxDevice/opengles/GLTranslationTables.h"
#include "Runtime/GfxDevice/opengles/GLWrapper.h"

#include <initializer_list>

namespace
{
constexpr uint32_t S = kGLFormatSample;
constexpr uint32_t L = kGLFormatRandomWrite;
constexpr uint32_t R = kGLFormatRender;

struct UsageContext
{
    const GLWrapper& api;
    const GraphicsCaps& caps;
    bool es2, es3, aep, desktop, clamped, compute;
    bool Has(const char* name) const { return api.HasExtension(name); }
    bool HasAny(std::initializer_list<const char*> names) const
    {
        for (const char* name : names)
            if (api.HasExtension(name))
                return true;
        return false;
    }
    uint32_t If(bool condition, uint32_t bits) const { return condition ? bits : 0u; }
    // L at desktop levels with compute.
    uint32_t Ld() const { return If(desktop && compute, L); }
    uint32_t LC() const { return If(compute, L); }
    bool es3OrAep() const { return es3 || aep; }
};

uint32_t HalfRG(const UsageContext& c, int32_t)
{
    if (c.desktop)
        return S | R | c.Ld();
    if (c.aep)
        return S | R;
    const bool adreno3 = c.caps.deviceName.find("Adreno (TM) 3") != std::string::npos;
    if (c.es2)
    {
        if (c.clamped)
            return 0;
        const bool rg = c.Has("GL_EXT_texture_rg");
        const bool halfFloat = c.Has("GL_OES_texture_half_float");
        uint32_t usage = c.If(rg && halfFloat, S);
        if (!adreno3 &&
            (c.Has("GL_EXT_color_buffer_float") || (c.Has("GL_EXT_color_buffer_half_float") && rg && halfFloat)))
            usage |= R;
        return usage;
    }
    if (c.clamped)
        return S;
    uint32_t usage = S;
    if (!adreno3 && c.HasAny({"GL_EXT_color_buffer_float", "GL_EXT_color_buffer_half_float"}))
        usage |= R;
    return usage;
}

uint32_t FormatUsage(const UsageContext& c, int32_t pf)
{
    const bool unclamped = !c.clamped;
    const bool swizzle = c.caps.gl.hasTextureSwizzle;
    const bool isIntel = c.caps.gl.isIntel;
    const int32_t level = c.caps.gl.contextLevel;
    switch (pf)
    {
    case 1:
        return c.If(c.Has("GL_EXT_texture_sRGB_R8"), S);
    case 2:
        return c.If(c.Has("GL_EXT_texture_sRGB_RG8"), S);
    case 3:
        // Three-channel sRGB is not colour-renderable on ES.
        return c.es2 ? c.If(c.Has("GL_EXT_sRGB"), S) : (c.desktop ? S | R : S);
    case 4:
        return c.es2 ? c.If(c.Has("GL_EXT_sRGB"), S | R) : S | R;
    case 5:
    case 6:
        if (c.es2)
            return c.If(c.Has("GL_EXT_texture_rg"), S | R);
        return c.desktop ? S | R | c.Ld() : S | R;
    case 7:
        return S | R;
    case 8:
        return S | R | c.LC();
    case 9:
    case 10:
        if (c.es2)
            return c.If(c.Has("GL_EXT_render_snorm"), R);
        if (c.es3OrAep())
            return S | c.If(c.Has("GL_EXT_render_snorm"), R);
        return S | R | c.Ld();
    case 11:
        return c.es2 ? 0u : (c.desktop ? S | R : S);
    case 12:
        if (c.es2)
            return c.If(c.Has("GL_EXT_render_snorm"), R) | c.LC();
        if (c.es3OrAep())
            return S | c.If(c.Has("GL_EXT_render_snorm"), R) | c.LC();
        return S | R | c.LC();
    case 13:
    case 14:
    case 17:
    case 18:
    case 29:
    case 30:
    case 33:
    case 34:
    case 38:
    case 42:
        return c.es2 ? 0u : (c.desktop ? S | R | c.Ld() : S | R);
    case 15:
    case 19:
    case 31:
    case 35:
    case 39:
    case 43:
        // Three-channel integer formats are not colour-renderable on ES.
        return c.es2 ? 0u : (c.desktop ? S | R : S);
    case 16:
    case 20:
    case 32:
    case 36:
    case 40:
    case 44:
    case 37:
    case 41:
        return c.es2 ? c.LC() : S | R | c.LC();
    case 21:
    case 22:
    case 24:
        if (c.es2)
            return S | c.If(c.Has("GL_EXT_texture_norm16"), R);
        if (c.es3OrAep())
            return c.If(c.Has("GL_EXT_texture_norm16"), S | R);
        return S | R | c.Ld();
    case 23:
    case 27:
        if (c.es2)
            return S;
        if (c.es3OrAep())
            return c.If(c.Has("GL_EXT_texture_norm16"), S);
        return S | R;
    case 25:
    case 26:
    case 28:
        if (c.es2)
            return S | c.If(c.Has("GL_EXT_render_snorm"), R);
        if (c.es3OrAep())
            return c.If(c.Has("GL_EXT_texture_norm16"), S) | c.If(c.Has("GL_EXT_render_snorm"), R);
        return S | R | c.Ld();
    case 45:
    case 46:
        return HalfRG(c, pf);
    case 47:
        if (c.es2)
            return c.If(unclamped && c.Has("GL_OES_texture_half_float"), S);
        return c.desktop ? S | R : S;
    case 48:
        if (c.es2)
            return unclamped
                       ? c.If(c.Has("GL_OES_texture_half_float"), S) |
                             c.If(c.HasAny({"GL_EXT_color_buffer_float", "GL_EXT_color_buffer_half_float"}), R) | c.LC()
                       : c.LC();
        if (c.es3)
            return S | c.If(unclamped && c.HasAny({"GL_EXT_color_buffer_float", "GL_EXT_color_buffer_half_float"}), R) |
                   c.LC();
        return S | R | c.LC();
    case 49:
    case 50:
    {
        const uint32_t l = pf == 49 ? c.LC() : c.Ld();
        if (c.es2)
            return (unclamped ? c.If(c.Has("GL_EXT_texture_rg") && c.Has("GL_OES_texture_float"), S) |
                                    c.If(c.Has("GL_EXT_color_buffer_float"), R)
                              : 0u) |
                   l;
        if (c.es3)
            return S | c.If(unclamped && c.Has("GL_EXT_color_buffer_float"), R) | l;
        return S | R | l;
    }
    case 51:
        if (c.es2)
            return c.If(unclamped && c.Has("GL_OES_texture_float"), S);
        return c.desktop ? S | R : S;
    case 52:
        if (c.es2)
            return (unclamped ? c.If(c.Has("GL_OES_texture_float"), S) |
                                    c.If(c.HasAny({"WEBGL_color_buffer_float", "GL_EXT_color_buffer_float"}), R)
                              : 0u) |
                   c.LC();
        if (c.es3)
            return S | c.If(unclamped && c.HasAny({"WEBGL_color_buffer_float", "GL_EXT_color_buffer_float"}), R) |
                   c.LC();
        return S | R | c.LC();
    case 53:
    case 54:
    case 55:
        return S | R;
    case 56:
    case 57:
        if (c.es2)
            return c.If(c.Has("GL_EXT_texture_type_2_10_10_10_REV"), S | R);
        return c.desktop ? S | R | c.Ld() : S | R;
    case 59:
    case 60:
    {
        uint32_t usage =
            c.es2 ? c.If(unclamped && c.HasAny({"GL_APPLE_texture_packed_float", "GL_NV_packed_float"}), S) : S;
        if (pf == 59)
        {
            if (unclamped && c.Has("GL_APPLE_color_buffer_packed_float") &&
                (LevelIn(level, 2, 4) || c.Has("GL_APPLE_texture_packed_float")))
                usage |= R;
            return usage;
        }
        if (c.desktop || c.aep)
            usage |= R;
        else if (c.es2 && unclamped &&
                 (c.Has("GL_NV_packed_float") ||
                  (c.Has("GL_APPLE_texture_packed_float") && c.Has("GL_APPLE_color_buffer_packed_float"))))
            usage |= R;
        else if (c.es3 && unclamped && c.HasAny({"GL_EXT_color_buffer_float", "GL_APPLE_color_buffer_packed_float"}))
            usage |= R;
        return usage | c.Ld();
    }
    case 61:
        return c.es2 ? S : c.If(swizzle, S);
    case 62:
        return c.If(swizzle && (!c.es3OrAep() || c.Has("GL_EXT_texture_norm16")), S);
    case 63:
    case 65:
        return c.If(swizzle, S);
    case 64:
    case 66:
        if (c.desktop)
            return S;
        return c.If(swizzle || c.HasAny({"GL_APPLE_texture_format_BGRA8888", "GL_EXT_texture_format_BGRA8888",
                                         "GL_IMG_texture_format_BGRA8888"}),
                    S);
    case 67:
    case 68:
    case 69:
    case 70:
    case 71:
    case 72:
        // ES refuses the 8-bit upload types of these rows.
        return c.desktop ? S : 0u;
    case 73:
    case 74:
    case 76:
    case 77:
        return c.es2 ? 0u : S;
    case 83:
        return S | R;
    case 84:
        return c.If(c.caps.gl.hasDepth24, S | R);
    case 85:
        return c.If(c.caps.gl.hasPackedDepthStencil, S | R);
    case 86:
    case 87:
    case 88:
        return c.es2 ? 0u : S | R;
    case 89:
    case 91:
    case 93:
        if (c.desktop)
            return S;
        return c.If(unclamped && (isIntel || c.HasAny({"GL_EXT_sRGB", "GL_NV_sRGB_formats",
                                                       "WEBGL_compressed_texture_s3tc_srgb"})),
                    S);
    case 90:
    case 92:
    case 94:
        if (c.desktop)
            return S;
        return c.If(unclamped && c.HasAny({"GL_EXT_texture_compression_s3tc", "WEBGL_compressed_texture_s3tc",
                                           "WEBKIT_WEBGL_compressed_texture_s3tc"}),
                    S);
    case 95:
    case 96:
    case 97:
    case 98:
        if (c.desktop)
            return S;
        return c.If(unclamped && c.HasAny({"GL_ARB_texture_compression_rgtc", "GL_EXT_texture_compression_rgtc"}), S);
    case 99:
    case 100:
    case 101:
    case 102:
        if (LevelIn(level, 9, 12))
            return S;
        return c.If(unclamped && c.Has("GL_ARB_texture_compression_bptc"), S);
    case 103:
    case 105:
    case 107:
    case 109:
        return c.If(unclamped && c.Has("GL_EXT_pvrtc_sRGB"), S);
    case 104:
    case 106:
    case 108:
    case 110:
        return c.If(unclamped && c.HasAny({"GL_IMG_texture_compression_pvrtc", "WEBGL_compressed_texture_pvrtc"}), S);
    case 111:
    case 112:
        return c.If(unclamped && c.HasAny({"GL_AMD_compressed_ATC_texture", "GL_ATI_texture_compression_atitc",
                                           "WEBGL_compressed_texture_atc"}),
                    S);
    case 124:
    case 125:
    case 126:
    case 127:
    case 128:
    case 129:
    case 130:
    case 131:
    case 132:
    case 133:
    case 134:
    case 135:
        return c.If((unclamped || level == kGLContextLevelES31AEP) &&
                        c.HasAny({"GL_KHR_texture_compression_astc_ldr", "WEBGL_compressed_texture_astc_ldr"}),
                    S);
    case 137:
    case 138:
        return R;
    case 139:
        return c.If(c.caps.hasDepthTextures, R);
    case 140:
        return c.If(c.caps.hasNativeShadowMaps, R);
    default:
        return 0;
    }
}

bool HasETC2(const UsageContext& c)
{
    if (c.caps.gl.isAMD)
        return false;
    const int32_t level = c.caps.gl.contextLevel;
    if (LevelIn(level, 10, 12) || LevelIn(level, 2, 4))
        return true;
    return !c.clamped && c.HasAny({"GL_ARB_ES3_compatibility", "WEBGL_compressed_texture_es3"});
}
} // namespace

void DetectFormatUsageGLES(const GLWrapper& api, GraphicsCaps& caps, int32_t level, bool clamped)
{
    UsageContext c{api,
                   caps,
                   level == kGLContextLevelES20,
                   LevelIn(level, 2, 3),
                   level == kGLContextLevelES31AEP,
                   IsDesktopContextLevel(level),
                   clamped,
                   (uint32_t(caps.shaderCapabilities) & 0x4000u) != 0};
    uint32_t* usage = caps.gl.pixelFormatUsage;
    for (int32_t pf = 0; pf < kPixelFormatCount; ++pf)
        usage[pf] = FormatUsage(c, pf);
    const bool etc2 = HasETC2(c);
    for (int32_t pf = 114; pf <= 123; ++pf)
        usage[pf] = etc2 ? S : 0u;
    usage[113] =
        etc2 || (!clamped && c.HasAny({"GL_OES_compressed_ETC1_RGB8_texture", "WEBGL_compressed_texture_etc1"})) ? S
                                                                                                                 : 0u;
    // The general record's usage word: sample and render.
    for (int32_t pf = 0; pf < kPixelFormatCount; ++pf)
        caps.formatUsage[pf] =
            (usage[pf] & S ? uint32_t(kUsageSample) : 0u) | (usage[pf] & R ? uint32_t(kUsageRender) : 0u);
}
