#pragma once

// The capabilities record the back end fills at start-up; the base device reads the few answers its
// default behaviour depends on.

#include "Runtime/Core/Text/EngineString.h"
#include "Runtime/GfxDevice/GraphicsCapsGLES.h"
#include "Runtime/Graphics/Formats/GraphicsFormat.h"
#include "Runtime/Graphics/Formats/TextureFormat.h"

#include <cstdint>
#include <string>

// Bits of a graphics format's usage word.
enum GraphicsFormatUsage : uint32_t
{
    kUsageSample = 1u << 1,
    kUsageRender = 1u << 2,
    // Multisampled rendering with 1, 2, 4 and 8 samples: bits 3 to 6 (GetSampleCountDesc).
    kUsageMSAA1x = 1u << 3,
    kUsageMSAA2x = 1u << 4,
    kUsageMSAA4x = 1u << 5,
    kUsageMSAA8x = 1u << 6,
};

struct GraphicsCaps
{
    int32_t activeTier = 0;
    int32_t maxRenderTextureSize = 0;
    bool usesOpenGLTextureCoords = false;
    bool usesReversedZBuffer = false;
    bool swapsColorBytes = false;
    bool hasSpecialLoadStore = false;

    std::string deviceName;
    std::string deviceVendor;
    std::string deviceVersionShort;
    std::string deviceVersion;
    std::string driverVersion;
    float videoMemoryMB = 0.0f;
    int32_t vendorID = 0;
    int32_t deviceID = 0;
    int32_t shaderCapabilities = 0;
    int32_t maxTextureSize = 0;
    int32_t maxCubemapSize = 0;
    int32_t npotSupport = 0;
    int32_t imageEffectSupport = 0;
    bool supports3DTextures = false;
    bool supportsRenderToCubemap = false;
    bool hasHalfFiltering = false;
    bool hasFloatFiltering = false;
    bool hasDepthFiltering = false;
    bool hasMirrorOnceWrap = false;
    int32_t maxRenderTargets = 1;
    bool supportsLinearRendering = false;
    int32_t sparseTextureSupport = 0;
    // The default colour targets are renderable before any device says more.
    uint8_t supportsRenderTextureFormat[kRTFormatCount] = {0, 0, 0, 0, 0, 0, 0, 1, 0, 1};
    // Written by FinishInitialization: the device and machine can afford the deferred paths (A), and
    // with at least four colour targets (B).
    bool derivedFeatureA = false;
    bool derivedFeatureB = false;

    // Per graphics format, the usages the device supports directly.
    uint32_t formatUsage[kGraphicsFormatCount] = {};

    // The first format along the format's fallback chain (the format itself first) that the device
    // supports for every usage bit asked; 0 when none on the chain does.
    int32_t GetSupportedFormat(int32_t format, uint32_t usage) const;
    bool IsFormatSupported(int32_t format, uint32_t usage) const;

    static constexpr int32_t kMaxGLProgramTypes = ::kMaxGLProgramTypes;
    // The OpenGL part (InitGraphicsCapsGL gives its defaults).
    GraphicsCapsGLES gl;

    // Answers the back ends fill beside the fields above.
    std::string driverInfo;
    bool supports3DRenderTextures = false;
    bool supportsRawShadowDepthSampling = true;
    int32_t copyTextureSupport = 0;
    int32_t maxTextureUnits = 0;
    int32_t maxTextureArraySlices = 0;
    int32_t maxRandomWriteTargets = 0;
    int32_t maxAnisoLevel = 1;
    bool hasAnisoFilter = false;
    int32_t maxVSyncCount = 0;
    uint32_t vertexChannelMask = 0;
    int32_t npotRenderTextureSupport = 0;
    bool isDesktopGL = false, isDesktopGL2 = false, isES = false, isES2 = false;
    bool hasGPUSkinning = false;
    bool hasTextureMaxLevel = false;
    bool hasStereo = false;
    bool hasMultisampleTargets = false, hasMultisampledRenderToTexture = false;
    bool hasLayeredRendering = false, hasMultiviewMSRTT = false;
    bool hasDrawBuffersBlend = false, hasBlendMinMax = false, hasAdvancedBlend = false;
    bool hasAdvancedBlendCoherent = false, hasTimerQuery = false;
    bool hasTileBasedGPU = false;
    bool hasDepthTextures = false, hasDepthRenderTextures = false, hasShadowMaps = false;
    bool hasNativeShadowMaps = false;
    bool deviceClearsSubRect = true;
    bool sRGBBlitQuirk = false, restrictSRGBWrite = false;
    // Per vertex channel format (13), the usages the device supports.
    uint32_t vertexFormatUsage[13] = {};
    // The legacy per-format flags: per texture format (64) can sample, per render-texture format (26) can be
    // written randomly (renderable formats are supportsRenderTextureFormat above).
    uint8_t supportsTextureFormat[64] = {};
    uint8_t supportsRandomWriteRenderTextureFormat[26] = {};

    GraphicsCaps();

    // False when any bit of the mask is missing; the sparse-texture bit also needs sparse support.
    bool HasShaderCapabilities(uint32_t mask) const;

    // Runs once the device has filled the record: the derived features, then the caps-ready callbacks.
    void FinishInitialization();

    // The five description strings live until the main device is destroyed.
    void ReleaseStrings();
};

GraphicsCaps& GetGraphicsCaps();

enum ShaderCapabilityBits : uint32_t
{
    kShaderCapsDeferredTargets = 0x80,
    kShaderCapsSparseTextures = 0x40000,
};

// Empty when the calling thread's device (renderer id, -1 without one) is good enough to start the
// player on, else why not.
EngineString CheckGPURequirements(const GraphicsCaps& caps, int32_t renderer, int32_t activeColorSpace);
// The same for the calling thread's device and the project's colour space.
EngineString CheckGPURequirements(const GraphicsCaps& caps);
