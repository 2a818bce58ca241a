#include "Runtime/GfxDevice/opengles/GLCapsDetection.h"

#include "Runtime/Core/Logging/ConsoleStream.h"
#include "Runtime/Core/Registries/CommandLine.h"
#include "Runtime/Core/Text/StringUtility.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GLContextLevel.h"
#include "Runtime/GfxDevice/opengles/GLEnums.h"
#include "Runtime/GfxDevice/opengles/GLTranslationTables.h"
#include "Runtime/GfxDevice/opengles/GLWrapper.h"
#include "Runtime/Platform/Linux/Window/GLPlatform.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace
{
std::string s_PCIRoot = "/sys";

int32_t ReadHexFile(const std::string& path)
{
    FILE* file = std::fopen(path.c_str(), "r");
    if (!file)
        return 0;
    char line[8192] = {};
    const bool read = std::fgets(line, sizeof(line), file) != nullptr;
    std::fclose(file);
    return read ? int32_t(std::strtol(line, nullptr, 16)) : 0;
}

bool Contains(const std::string& text, const char* fragment)
{
    return text.find(fragment) != std::string::npos;
}

// A limit the driver answers, held inside [low, high]: a negative answer would otherwise drive the
// loops over units and bindings.
int32_t ClampLimit(int32_t value, int32_t low, int32_t high)
{
    return std::clamp(value, low, high);
}

struct Detection
{
    GLWrapper& api;
    GraphicsCaps& caps;
    GraphicsCapsGLES& gl;
    int32_t level;
    bool clamped;

    bool Has(const char* name) const { return api.HasExtension(name); }
    bool HasAny(std::initializer_list<const char*> names) const
    {
        for (const char* name : names)
            if (api.HasExtension(name))
                return true;
        return false;
    }
    bool Desktop() const { return IsDesktopContextLevel(level); }
    bool In(int32_t first, int32_t last) const { return LevelIn(level, first, last); }
    void SetCaps(uint32_t bits, bool on)
    {
        caps.shaderCapabilities =
            int32_t(on ? uint32_t(caps.shaderCapabilities) | bits : uint32_t(caps.shaderCapabilities) & ~bits);
    }
    bool HasCaps(uint32_t bits) const { return (uint32_t(caps.shaderCapabilities) & bits) == bits; }
};

void DetectLevel(Detection& d)
{
    const int32_t requested = d.level;
    if (requested == kGLContextLevelES20)
    {
        d.gl.glMajor = 2;
        d.gl.glMinor = 0;
    }
    else
    {
        d.gl.glMajor = d.api.GetInteger(GL_MAJOR_VERSION);
        d.gl.glMinor = d.api.GetInteger(GL_MINOR_VERSION);
    }
    const int32_t major = d.gl.glMajor, minor = d.gl.glMinor;
    int32_t cap = requested;
    if (IsESContextLevel(requested))
    {
        if (major == 2)
            cap = kGLContextLevelES20;
        else if (major == 3 && minor == 0)
            cap = kGLContextLevelES30;
    }
    else if (major == 3)
        cap = minor > 2 ? kGLContextLevelCore33 : kGLContextLevelCore32;
    else if (major == 4)
        cap = kGLContextLevelCore40 + minor;
    else
        cap = kGLContextLevelCore45;
    d.level = std::min(requested, cap);
    d.gl.contextLevel = d.level;
}

void DetectStrings(Detection& d)
{
    d.caps.deviceVendor = GetGLString(d.api, 0);
    d.caps.deviceName = GetGLString(d.api, 1);
    d.caps.driverVersion = GetGLString(d.api, 2);
    d.gl.clampedToLevel = d.clamped;
    d.caps.driverInfo = "n/a";
    d.gl.driverESMajorVersion = 0;
    // At most four parts split at single spaces, the fourth keeping the rest.
    std::vector<std::string> parts;
    const std::string& version = d.caps.driverVersion;
    size_t start = 0;
    while (start <= version.size() && parts.size() < 3)
    {
        const size_t space = version.find(' ', start);
        if (space == std::string::npos)
            break;
        if (space > start)
            parts.push_back(version.substr(start, space - start));
        start = space + 1;
    }
    if (start < version.size())
        parts.push_back(version.substr(start));
    if (parts.size() >= 3 && parts[0] == "OpenGL" && parts[1] == "ES")
    {
        d.gl.driverESMajorVersion = int32_t(std::strtol(parts[2].c_str(), nullptr, 10));
        if (parts.size() >= 4)
            d.caps.driverInfo = parts[3];
    }
    d.caps.deviceVersion = !parts.empty() && parts[0] == "OpenGL" ? version : "OpenGL " + version;
}

void DetectVendor(Detection& d)
{
    const std::string& renderer = d.caps.deviceName;
    d.gl.isVideoCore = Contains(renderer, "VideoCore");
    d.gl.isPowerVR = Contains(renderer, "PowerVR");
    d.gl.isMali = Contains(renderer, "Mali");
    d.gl.isAdreno = Contains(renderer, "Adreno");
    d.gl.isTegra = Contains(renderer, "Tegra");
    d.gl.isIntel = Contains(renderer, "Intel");
    d.gl.isNVIDIA = Contains(renderer, "NVIDIA");
    d.gl.isAMD = Contains(renderer, "AMD") || Contains(renderer, "ATI");
    d.gl.isVivante = Contains(d.caps.deviceVendor, "Vivante");
    d.gl.isLowEndES2 = d.level == kGLContextLevelES20 && IsLowEndES2Renderer(d.caps);
    d.caps.hasTileBasedGPU = d.gl.isPowerVR || d.gl.isAdreno || d.gl.isMali || d.gl.isVivante;
    d.gl.adrenoQuirks = d.gl.isAdreno;
    d.gl.powerVROrMaliQuirks = d.gl.isPowerVR || d.gl.isMali;
    d.gl.framebufferFlag = true;
}

void DetectVideoMemory(Detection& d)
{
    int32_t megabytes = 0;
    if (d.Has("GL_NVX_gpu_memory_info"))
        megabytes = d.api.GetInteger(GL_GPU_MEMORY_INFO_DEDICATED_VIDMEM_NVX) / 1024;
    if (d.Has("GL_ATI_meminfo"))
    {
        GLint values[4] = {};
        d.api.gl.glGetIntegerv(GL_TEXTURE_FREE_MEMORY_ATI, values);
        megabytes = values[0] / 1024;
    }
    if (d.Has("GLX_MESA_query_renderer"))
    {
        auto query = reinterpret_cast<PFNGLXQUERYCURRENTRENDERERINTEGERMESAPROC>(
            GetGLPlatform().getProcAddress("glXQueryCurrentRendererIntegerMESA"));
        if (query)
        {
            unsigned int value = 0;
            query(GLX_RENDERER_VIDEO_MEMORY_MESA, &value);
            megabytes = int32_t(value);
        }
    }
    if (megabytes <= 0)
        megabytes = 512;
    else if (megabytes < 128)
        megabytes = 128;
    d.caps.videoMemoryMB = float(megabytes);
}

void DetectCompute(Detection& d)
{
    d.caps.maxRandomWriteTargets = 0;
    const bool compute = d.In(10, 12) || d.In(3, 4) ||
                         (!d.clamped && d.Has("GL_ARB_compute_shader") && d.Has("GL_ARB_shader_image_load_store") &&
                          d.Has("GL_ARB_shader_storage_buffer_object"));
    if (compute)
        d.SetCaps(0x4000, true);
    if (d.HasCaps(0x4000))
    {
        d.gl.maxShaderStorageBindings =
            ClampLimit(d.api.GetInteger(GL_MAX_SHADER_STORAGE_BUFFER_BINDINGS), 0, kGLStorageBufferSlots);
        d.gl.maxAtomicCounterBindings =
            ClampLimit(d.api.GetInteger(GL_MAX_ATOMIC_COUNTER_BUFFER_BINDINGS), 0, kGLAtomicCounterSlots);
        d.caps.maxRandomWriteTargets =
            ClampLimit(d.api.GetInteger(GL_MAX_IMAGE_UNITS), 0, d.gl.maxShaderStorageBindings);
        d.SetCaps(0x8000, d.caps.maxRandomWriteTargets >= 1);
    }
}

void PrintDriverSummary(Detection& d)
{
    PrintToConsole("Renderer: %s\n", d.caps.deviceName.c_str());
    PrintToConsole("Vendor:   %s\n", d.caps.deviceVendor.c_str());
    PrintToConsole("Version:  %s\n", d.caps.driverVersion.c_str());
    PrintToConsole("GLES:     %d\n", d.gl.driverESMajorVersion);
    const EngineString extensions = GetExtensionsString(d.api);
    if (extensions.empty())
        PrintToConsole("glGetString(GL_EXTENSIONS) - failure\n");
    else
        PrintLinesToConsole(extensions.c_str(), 1023);
}

void DetectMultisampling(Detection& d)
{
    d.caps.hasMultisampledRenderToTexture =
        !d.clamped && d.HasAny({"GL_EXT_multisampled_render_to_texture", "GL_IMG_multisampled_render_to_texture"});
    if (d.Desktop() || d.In(2, 4))
        d.caps.hasMultisampleTargets = true;
    else
        d.caps.hasMultisampleTargets =
            !d.clamped && (d.HasAny({"GL_EXT_multisampled_render_to_texture", "GL_IMG_multisampled_render_to_texture",
                                     "GL_ARB_framebuffer_object", "GL_APPLE_framebuffer_multisample"}) ||
                           (d.Has("GL_NV_framebuffer_multisample") && d.Has("GL_NV_framebuffer_blit")));
    if (d.caps.hasMultisampleTargets || d.caps.hasMultisampledRenderToTexture)
    {
        const int32_t samples =
            d.api.GetInteger(d.Has("GL_IMG_multisampled_render_to_texture") ? GL_MAX_SAMPLES_IMG : GL_MAX_SAMPLES);
        if (samples <= 0)
        {
            d.caps.hasMultisampleTargets = d.caps.hasMultisampledRenderToTexture = false;
            d.gl.maxSamples = 1;
        }
        else
            d.gl.maxSamples = samples;
    }
    else
        d.gl.maxSamples = 1;
}

void DetectTextures(Detection& d)
{
    const bool desktop = d.Desktop();
    d.gl.hasSRGBDecode = !d.clamped && d.Has("GL_EXT_texture_sRGB_decode");
    d.gl.hasSRGBWriteControl = desktop || d.HasAny({"GL_EXT_sRGB_write_control", "GL_ARB_framebuffer_sRGB"});
    d.caps.supportsLinearRendering =
        d.level != kGLContextLevelES20 || (d.Has("GL_EXT_sRGB") && (d.Has("GL_NV_sRGB_formats") || d.gl.isIntel));
    d.caps.sRGBBlitQuirk = false;
    d.caps.restrictSRGBWrite = false;
    d.caps.isDesktopGL = desktop;
    d.caps.hasTextureMaxLevel = d.level != kGLContextLevelES20 || (!d.clamped && d.Has("GL_APPLE_texture_max_level"));
    d.gl.hasTextureBaseLevel = d.level != kGLContextLevelES20;
    d.caps.npotSupport = d.level == kGLContextLevelES20 ? (!d.clamped && d.Has("GL_OES_texture_npot") ? 2 : 1) : 2;
    d.caps.hasMirrorOnceWrap =
        d.In(11, 12) || (!d.clamped && d.HasAny({"GL_ARB_texture_mirror_clamp_to_edge", "GL_EXT_texture_mirror_clamp",
                                                 "GL_ATI_texture_mirror_once"}));
    d.gl.hasTextureStorage = SupportsTextureStorage(d.api, d.gl.driverESMajorVersion, d.level, d.clamped);
    d.caps.sparseTextureSupport = !d.clamped && d.HasAny({"GL_ARB_sparse_texture", "GL_EXT_sparse_texture"}) ? 1 : 0;
    d.gl.hasTextureBuffer = d.In(10, 12) || (d.In(3, 4) && !d.clamped && d.Has("GL_EXT_texture_buffer"));
    d.gl.hasES2TextureStorage = d.level == kGLContextLevelES20 && d.gl.hasTextureStorage;
    const std::string& renderer = d.caps.deviceName;
    if (Contains(renderer, "Radeon HD 2") || Contains(renderer, "Radeon HD 3") || Contains(renderer, "Radeon HD 4"))
        d.gl.hasTextureSwizzle = false;
    else
        d.gl.hasTextureSwizzle =
            d.In(6, 12) || d.In(2, 4) || (!d.clamped && d.HasAny({"GL_ARB_texture_swizzle", "GL_EXT_texture_swizzle"}));
    d.gl.isESLevel = d.level < kGLContextLevelCore32 || d.level > kGLContextLevelCore45;
    d.caps.supports3DTextures = d.level != kGLContextLevelES20 || d.Has("GL_OES_texture_3D");
    // Set exactly when the vendor is not Vivante and the level is not ES 2.0.
    d.SetCaps(0x400, !d.gl.isVivante && d.level != kGLContextLevelES20);
    if (d.In(7, 12) || (!d.clamped && d.Has("GL_ARB_texture_cube_map_array")))
        d.SetCaps(0x2000, true);
    d.gl.hasDirectStateAccess = d.level == kGLContextLevelCore45 ||
                                (!d.clamped && d.HasAny({"GL_EXT_direct_state_access", "GL_ARB_direct_state_access"}));
    d.caps.copyTextureSupport =
        d.In(10, 12) || d.level == kGLContextLevelES31AEP ||
                (!d.clamped && d.HasAny({"GL_ARB_copy_image", "GL_OES_copy_image", "GL_EXT_copy_image"}))
            ? 0x1f
            : 0;
    d.caps.hasHalfFiltering =
        d.level != kGLContextLevelES20 || d.HasAny({"GL_OES_texture_half_float_linear", "GL_ARB_texture_float"});
    d.caps.hasFloatFiltering = desktop || d.HasAny({"GL_OES_texture_float_linear", "GL_ARB_texture_float"});
    d.caps.hasDepthFiltering = desktop;
    d.gl.isDesktopContext = desktop || HasCommandLineArgument("force-desktop-glcontext");
    d.gl.hasSamplerObjects = d.In(6, 12) || d.In(2, 4) || (!d.clamped && d.Has("GL_ARB_sampler_objects"));
    d.gl.hasInternalFormatQuery = d.In(10, 12) || (!d.clamped && d.Has("GL_ARB_internalformat_query2"));
}

void DetectLimits(Detection& d)
{
    d.caps.maxTextureUnits = ClampLimit(d.api.GetInteger(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS), 0, kGLMaxTextureUnits);
    d.gl.hasVertexTextureFetch = d.api.GetInteger(GL_MAX_VERTEX_TEXTURE_IMAGE_UNITS) > 0 ? 1u : 0u;
    d.caps.maxTextureSize = std::max(0, d.api.GetInteger(GL_MAX_TEXTURE_SIZE));
    d.caps.maxCubemapSize = std::max(0, d.api.GetInteger(GL_MAX_CUBE_MAP_TEXTURE_SIZE));
    d.caps.maxTextureArraySlices = d.HasCaps(0x400) ? std::max(0, d.api.GetInteger(GL_MAX_ARRAY_TEXTURE_LAYERS)) : 1;
    if (!d.clamped && d.HasAny({"GL_EXT_texture_filter_anisotropic", "WEBKIT_EXT_texture_filter_anisotropic"}))
        d.caps.maxAnisoLevel = std::max(1, d.api.GetInteger(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT));
    else
        d.caps.maxAnisoLevel = 1;
    d.caps.hasAnisoFilter = d.caps.maxAnisoLevel > 1;
}

// The default framebuffer's colour bits, read through the framebuffer attachment query.
bool IsRGB565BackBuffer(GLWrapper& api)
{
    if (!api.gl.glGetFramebufferAttachmentParameteriv)
        return false;
    GLint bits[3] = {};
    const GLenum names[3] = {GL_FRAMEBUFFER_ATTACHMENT_RED_SIZE, GL_FRAMEBUFFER_ATTACHMENT_GREEN_SIZE,
                             GL_FRAMEBUFFER_ATTACHMENT_BLUE_SIZE};
    for (int32_t i = 0; i < 3; ++i)
        api.gl.glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_BACK, names[i], &bits[i]);
    return bits[0] == 5 && bits[1] == 6 && bits[2] == 5;
}

void DetectFramebuffers(Detection& d)
{
    const bool desktop = d.Desktop();
    d.gl.backBufferFormat = IsESContextLevel(d.level) && IsRGB565BackBuffer(d.api) ? 4 : 0;
    d.caps.supports3DRenderTextures = d.caps.supports3DTextures && d.HasCaps(0x400);
    d.gl.adrenoDepthCubeQuirk =
        d.level == kGLContextLevelES20 && d.gl.isAdreno && !d.Has("GL_OES_depth_texture_cube_map");
    d.caps.hasDepthTextures = d.level != kGLContextLevelES20 ||
                              d.HasAny({"GL_OES_depth_texture", "GL_GOOGLE_depth_texture", "WEBGL_depth_texture",
                                        "GL_WEBGL_depth_texture", "GL_ARB_depth_texture"});
    d.gl.hasPackedDepthStencil =
        desktop || d.In(2, 4) ||
        (d.level == kGLContextLevelES20 && d.HasAny({"GL_OES_packed_depth_stencil", "GL_EXT_packed_depth_stencil"}));
    d.caps.hasDepthRenderTextures = d.caps.hasDepthTextures && !d.gl.adrenoDepthCubeQuirk;
    d.gl.hasInvalidateFramebuffer =
        d.In(10, 12) || d.In(2, 4) ||
        (!d.clamped && d.HasAny({"GL_ARB_invalidate_subdata", "GL_EXT_discard_framebuffer"}));
    if (desktop || d.In(2, 4) ||
        (!d.clamped &&
         ((d.Has("GL_NV_framebuffer_blit") && d.Has("GL_NV_read_buffer")) || d.Has("GL_ARB_framebuffer_blit"))))
        d.gl.hasFramebufferBlit = d.gl.hasSeparateReadDrawFramebuffers = true;
    else
    {
        d.gl.hasFramebufferBlit = false;
        d.gl.hasSeparateReadDrawFramebuffers = d.Has("GL_APPLE_framebuffer_multisample");
    }
    d.gl.hasBlitScaled = !d.clamped && d.Has("GL_EXT_framebuffer_multisample_blit_scaled");
    d.gl.framebufferQuirk = desktop && !(d.Has("GL_ARB_ES2_compatibility") && !d.gl.isIntel && !d.gl.isAMD);

    const bool drawBuffersByLevel = desktop || d.In(2, 4);
    const bool drawBuffersByExtension =
        d.level == kGLContextLevelES20 &&
        (d.Has("WEBGL_draw_buffers") || (d.Has("GL_NV_draw_buffers") && d.Has("GL_NV_fbo_color_attachments")));
    d.gl.hasDrawBuffers = drawBuffersByLevel || drawBuffersByExtension;
    if (d.gl.hasDrawBuffers)
    {
        const int32_t limit = std::max(1, d.api.GetInteger(GL_MAX_COLOR_ATTACHMENTS));
        if (limit >= 4)
            d.SetCaps(0x10, true);
        if (limit >= 8)
            d.SetCaps(0x200000, true);
        d.caps.maxRenderTargets = std::min(limit, 8);
    }
    else
        d.caps.maxRenderTargets = 1;
    d.caps.npotRenderTextureSupport = d.caps.npotSupport;
    d.caps.isES2 = d.gl.contextLevel == kGLContextLevelES20;
    d.caps.isDesktopGL2 = desktop;
    d.gl.drawFramebufferTarget =
        d.gl.hasSeparateReadDrawFramebuffers && d.gl.isVivante ? GL_DRAW_FRAMEBUFFER : GL_FRAMEBUFFER;
    d.gl.hasDepth24 = d.level != kGLContextLevelES20 || d.Has("GL_OES_depth24");
    d.gl.hasES2Compatibility =
        d.In(8, 12) || IsESContextLevel(d.level) || (!d.clamped && d.Has("GL_ARB_ES2_compatibility"));
    d.caps.maxRenderTextureSize = std::max(0, d.api.GetInteger(GL_MAX_RENDERBUFFER_SIZE));
    if (d.level == kGLContextLevelES20)
    {
        d.caps.hasNativeShadowMaps = false;
        d.caps.hasShadowMaps = d.caps.hasDepthTextures;
    }
    else
        d.caps.hasNativeShadowMaps = d.caps.hasShadowMaps = true;
}

void DetectBuffersAndPrograms(Detection& d)
{
    const bool desktop = d.Desktop();
    const bool es3Up = desktop || d.In(2, 4);
    for (int32_t i = 0; i < 13; ++i)
        d.caps.vertexFormatUsage[i] = 0xf;
    d.caps.vertexFormatUsage[1] = es3Up || (!d.clamped && d.Has("GL_OES_vertex_half_float")) ? 0xf : 0;
    d.gl.hasMapBuffer = desktop || (!d.clamped && d.HasAny({"GL_OES_mapbuffer", "GL_ARB_vertex_buffer_object"}));
    d.gl.hasMapBufferRange = d.gl.hasMapBufferRangeAlt =
        es3Up || (!d.clamped && d.HasAny({"GL_EXT_map_buffer_range", "GL_ARB_map_buffer_range"}));
    d.gl.hasCopyBuffer = es3Up || (!d.clamped && d.Has("GL_ARB_copy_buffer"));
    d.gl.hasVertexArrayObjects =
        desktop || d.In(3, 4) || (d.In(1, 2) && d.HasAny({"GL_ARB_vertex_array_object", "GL_OES_vertex_array_object"}));
    d.caps.supportsRawShadowDepthSampling = d.caps.hasShadowMaps;
    d.caps.activeTier = desktop ? 2 : d.In(2, 4) ? 1 : (IsLowEndES2Renderer(d.caps) ? 0 : 1);
    d.gl.hasARBES3Compatibility = desktop && d.Has("GL_ARB_ES3_compatibility");
    d.gl.hasARBES31Compatibility = desktop && d.Has("GL_ARB_ES3_1_compatibility");
    if (d.level == kGLContextLevelES20 && d.api.gl.glGetShaderPrecisionFormat)
    {
        GLint range[2] = {};
        GLint precision = 0;
        d.api.gl.glGetShaderPrecisionFormat(GL_FRAGMENT_SHADER, GL_HIGH_FLOAT, range, &precision);
        d.gl.hasHighpFragment = precision != 0 || range[0] != 0 || range[1] != 0;
    }
    else
        d.gl.hasHighpFragment = d.level != kGLContextLevelES20;
    d.caps.isES = IsESContextLevel(d.level);
    d.gl.hasShaderTextureLod = d.level != kGLContextLevelES20 || d.Has("GL_EXT_shader_texture_lod");
    d.gl.hasFenceSync = d.level >= kGLContextLevelES30;

    if (d.In(2, 4) && !d.clamped)
    {
        d.gl.hasMultiviewOVR = d.Has("GL_OVR_multiview");
        d.caps.hasMultiviewMSRTT = d.Has("GL_OVR_multiview_multisampled_render_to_texture");
    }
    if (desktop || d.level == kGLContextLevelES31AEP || d.caps.hasMultiviewMSRTT)
        d.caps.hasLayeredRendering = true;
    d.gl.noUniformBuffers = d.gl.useGivenProgramCacheKey = d.gl.noStorageForETC2 = false;
    d.gl.noStorageForDXT = d.gl.isVivante;
    d.gl.programTypeCount = 0;
    auto addType = [&](int32_t type) { d.gl.programTypes[d.gl.programTypeCount++] = type; };
    if (desktop)
    {
        addType(6);
        if (d.level >= kGLContextLevelCore41)
            addType(7);
        if (d.level >= kGLContextLevelCore43)
            addType(8);
    }
    else if (d.level == kGLContextLevelES20)
        addType(5);
    else if (d.In(2, 4))
    {
        addType(4);
        if (d.level >= kGLContextLevelES31)
            addType(3);
        if (d.level == kGLContextLevelES31AEP)
            addType(2);
    }

    d.gl.useProgramBinaryCache = d.gl.programBinaryRetrievableHint = false;
    const bool unclampedOrAEP = !d.clamped || d.level == kGLContextLevelES31AEP;
    if (desktop ||
        (unclampedOrAEP && d.HasAny({"GL_ARB_geometry_shader4", "GL_OES_geometry_shader", "GL_EXT_geometry_shader"})))
        d.SetCaps(0x1000, true);
    d.gl.hasES3DrawPath = d.level >= kGLContextLevelES30;
    if (d.In(7, 12) || (unclampedOrAEP && d.HasAny({"GL_ARB_tessellation_shader", "GL_OES_tessellation_shader",
                                                    "GL_EXT_tessellation_shader"})))
        d.SetCaps(0x30000, true);

    if (d.level == kGLContextLevelES20)
        d.gl.maxTransformFeedbackBuffers = 0;
    else if (d.In(2, 6))
        d.gl.maxTransformFeedbackBuffers = 1;
    else
        d.gl.maxTransformFeedbackBuffers =
            ClampLimit(d.api.GetInteger(GL_MAX_TRANSFORM_FEEDBACK_BUFFERS), 0, kGLTransformFeedbackSlots);
    d.caps.hasGPUSkinning = false;
    d.gl.minBufferSize = 64;
    d.gl.maxVertexUniformComponents = d.level == kGLContextLevelES20
                                          ? std::max(0, d.api.GetInteger(GL_MAX_VERTEX_UNIFORM_VECTORS)) * 4
                                          : std::max(0, d.api.GetInteger(GL_MAX_VERTEX_UNIFORM_COMPONENTS));

    if (!d.gl.noUniformBuffers)
        d.gl.hasUniformBuffers = es3Up || (!d.clamped && d.Has("GL_ARB_uniform_buffer_object"));
    if (d.gl.hasUniformBuffers)
    {
        d.gl.maxUniformBlockSize = std::max(0, d.api.GetInteger(GL_MAX_UNIFORM_BLOCK_SIZE));
        d.gl.maxUniformBufferBindings =
            ClampLimit(d.api.GetInteger(GL_MAX_UNIFORM_BUFFER_BINDINGS), 0, kGLUniformBufferSlots);
    }
    const bool instancing = es3Up || (!d.clamped && d.HasAny({"GL_NV_draw_instanced", "GL_EXT_draw_instanced",
                                                              "GL_ARB_draw_instanced", "ANGLE_instanced_arrays"}));
    d.SetCaps(0x800, instancing && d.gl.hasUniformBuffers);
    d.gl.maxVertexAttributes = ClampLimit(d.api.GetInteger(GL_MAX_VERTEX_ATTRIBS), 0, kGLMaxVertexAttributes);
    d.gl.bindBuffersToOwnTarget = d.gl.isMali;

    d.caps.hasDrawBuffersBlend = d.In(7, 12) || (d.In(5, 6) && d.Has("GL_ARB_draw_buffers_blend"));
    d.caps.hasBlendMinMax = d.level != kGLContextLevelES20 || d.Has("GL_EXT_blend_minmax");
    if (unclampedOrAEP)
    {
        d.caps.hasAdvancedBlend = d.HasAny({"GL_KHR_blend_equation_advanced", "GL_NV_blend_equation_advanced"});
        d.caps.hasAdvancedBlendCoherent = !d.clamped && d.HasAny({"GL_KHR_blend_equation_advanced_coherent",
                                                                  "GL_NV_blend_equation_advanced_coherent"});
    }
    else
        d.caps.hasAdvancedBlend = d.caps.hasAdvancedBlendCoherent = false;
    d.gl.isDesktopLevel = desktop;
    const bool disjointVendor = !d.gl.isNVIDIA && !d.gl.isTegra && !d.gl.isAdreno;
    if (d.In(6, 12))
        d.caps.hasTimerQuery = true;
    else if (d.clamped)
        d.caps.hasTimerQuery = false;
    else if (d.HasAny({"GL_ARB_timer_query", "GL_NV_timer_query"}))
        d.caps.hasTimerQuery = true;
    else
        d.caps.hasTimerQuery = disjointVendor && d.Has("GL_EXT_disjoint_timer_query");
    d.gl.hasDisjointTimerQuery = disjointVendor && !d.clamped && d.Has("GL_EXT_disjoint_timer_query");
    d.gl.hasClipCullDistance = desktop || (!d.clamped && d.Has("GL_EXT_clip_cull_distance"));
}
} // namespace

void SetPCIDeviceIdRoot(const char* root)
{
    s_PCIRoot = root ? root : "/sys";
}

void ReadPCIDeviceIds(int32_t& vendor, int32_t& device)
{
    device = ReadHexFile(s_PCIRoot + "/class/drm/card0/device/device");
    vendor = ReadHexFile(s_PCIRoot + "/class/drm/card0/device/vendor");
}

bool IsLowEndES2Renderer(const GraphicsCaps& caps)
{
    static const char* const kNames[] = {"Mali-200", "Mali-300",       "Mali-400",      "Mali-450",
                                         "Mali-470", "PowerVR SGX",    "Adreno (TM) 2", "Tegra 3",
                                         "Tegra 4",  "Vivante GC1000", "VideoCore IV",  "Bluestacks"};
    for (const char* name : kNames)
        if (Contains(caps.deviceName, name))
            return true;
    return false;
}

bool SupportsTextureStorage(const GLWrapper& api, int32_t driverESMajorVersion, int32_t level, bool clamped)
{
    if (LevelIn(level, 9, 12) || LevelIn(level, 2, 4))
        return true;
    if (clamped)
        return false;
    if (api.HasExtension("GL_ARB_texture_storage"))
        return true;
    if (!api.HasExtension("GL_EXT_texture_storage"))
        return false;
    if (level != kGLContextLevelES20)
        return true;
    return api.HasExtension("GL_APPLE_texture_max_level") || driverESMajorVersion > 2;
}

const char* GetGLString(const GLWrapper& api, int32_t index)
{
    if (!api.gl.glGetString)
        return "";
    const GLubyte* text = api.gl.glGetString(GLenum(GL_VENDOR + index));
    return text ? reinterpret_cast<const char*>(text) : "";
}

EngineString GetExtensionsString(const GLWrapper& api)
{
    if (GLCaps().contextLevel == kGLContextLevelES20)
        return EngineString(GetGLString(api, 3));
    EngineString result;
    const int32_t count = api.GetInteger(GL_NUM_EXTENSIONS);
    if (!api.gl.glGetStringi)
        return result;
    for (int32_t i = 0; i < count; ++i)
    {
        const GLubyte* name = api.gl.glGetStringi(GL_EXTENSIONS, GLuint(i));
        result += ' ';
        if (name)
            result += reinterpret_cast<const char*>(name);
    }
    return result;
}

void SubmitCommandsGLES(const GLWrapper& api, int32_t mode)
{
    if (mode == 0 && api.gl.glFlush)
        api.gl.glFlush();
    else if (mode == 1 && api.gl.glFinish)
        api.gl.glFinish();
}

void DetectCapsGLES(GLWrapper& api, GraphicsCaps& caps, int32_t& level)
{
    Detection d{api, caps, caps.gl, level, HasCommandLineArgument("force-clamped")};
    DetectLevel(d);
    level = d.level;
    caps.vertexChannelMask = 0x86;
    caps.shaderCapabilities = int32_t(GetContextLevelInfo(d.level).defaultShaderCaps);
    caps.vendorID = caps.deviceID = 0;
    ReadPCIDeviceIds(caps.vendorID, caps.deviceID);
    DetectStrings(d);
    DetectVendor(d);
    DetectVideoMemory(d);
    caps.hasStereo = d.Desktop() && api.GetInteger(GL_STEREO) == 1;
    caps.gl.hasDebugOutput = caps.gl.hasDebugMarkers = false;
    caps.gl.hasDebugLabel = d.Has("GL_EXT_debug_label");
    caps.gl.hasNVDepthNonlinear = !d.clamped && d.Has("GL_NV_depth_nonlinear");
    caps.gl.hasCoverageSampling = !d.clamped && d.Has("GL_NV_coverage_sample");
    DetectCompute(d);
    caps.gl.hasDrawIndirect = d.In(7, 12) || d.In(3, 4) || (!d.clamped && d.Has("GL_ARB_draw_indirect"));
    caps.gl.hasBaseVertex =
        d.Desktop() || (!d.clamped && d.HasAny({"GL_EXT_draw_elements_base_vertex", "GL_OES_draw_elements_base_vertex",
                                                "GL_ARB_draw_elements_base_vertex"}));
    PrintDriverSummary(d);
    caps.gl.bufferUploadTarget =
        d.Desktop() || d.In(2, 4) ? 2 : (d.clamped ? 1 : (d.Has("GL_ARB_copy_buffer") ? 2 : 1));
    DetectMultisampling(d);
    DetectTextures(d);
    DetectLimits(d);
    DetectFramebuffers(d);
    DetectBuffersAndPrograms(d);
    caps.usesOpenGLTextureCoords = true;
    caps.maxVSyncCount = 4;
    caps.deviceClearsSubRect = false;
    DetectFormatUsageGLES(api, caps, d.level, d.clamped);
}
