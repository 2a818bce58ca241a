#pragma once

// The capabilities record the back end fills at start-up; the base device reads the few answers its
// default behaviour depends on.

#include "Runtime/Graphics/Formats/GraphicsFormat.h"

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
    // Per graphics format, the usages the device supports directly.
    uint32_t formatUsage[kGraphicsFormatCount] = {};

    // The first format along the format's fallback chain (the format itself first) that the device
    // supports for every usage bit asked; 0 when none on the chain does.
    int32_t GetSupportedFormat(int32_t format, uint32_t usage) const;
    bool IsFormatSupported(int32_t format, uint32_t usage) const;

    static constexpr int32_t kMaxGLProgramTypes = 10;
    struct GLCaps
    {
        // The program types the GL back end can build; only the first programTypeCount are valid.
        int32_t programTypes[kMaxGLProgramTypes] = {};
        int32_t programTypeCount = 0;
    } gl;

    // The five description strings live until the main device is destroyed.
    void ReleaseStrings();
};

GraphicsCaps& GetGraphicsCaps();
