#pragma once

// The capabilities record the back end fills at start-up; the base device reads the few answers its
// default behaviour depends on.

#include <cstdint>
#include <string>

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
