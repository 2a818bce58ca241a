#pragma once

// The OpenGL part of the capabilities record: plain data the GL device's detection fills and the GL code
// reads instead of testing extensions again. It lives here, beside GraphicsCaps, so the core library never
// depends on the back end. Fields the general record already names are not repeated; the GL detection
// writes them there:
//   shaderCaps = shaderCapabilities, maxMRTs = maxRenderTargets, uvStartsAtBottom = usesOpenGLTextureCoords,
//   hasSRGBReadWrite = supportsLinearRendering, maxCubeMapSize = maxCubemapSize,
//   has3DTextures = supports3DTextures, hasRenderTo3DTexture = supports3DRenderTextures,
//   hasRawDepthSampling = supportsRawShadowDepthSampling, hasHalfFloatFiltering = hasHalfFiltering,
//   hasMirrorOnce = hasMirrorOnceWrap, gpuProgramTypes = programTypes, gpuProgramTypeCount = programTypeCount,
//   isPowerVR (general) = isPowerVR here.

#include <cstdint>

constexpr int32_t kMaxGLProgramTypes = 10;
constexpr int32_t kPixelFormatCount = 142;

// Bits of pixelFormatUsage: sample, random write (image load/store), render.
enum GLPixelFormatUsage : uint32_t
{
    kGLFormatSample = 0x2,
    kGLFormatRandomWrite = 0x4,
    kGLFormatRender = 0x8,
};

struct GraphicsCapsGLES
{
    int32_t contextLevel;
    bool clampedToLevel;
    int32_t maxVertexAttributes;
    int32_t maxSamples;
    uint32_t hasVertexTextureFetch;
    int32_t maxUniformBufferBindings;
    int32_t maxTransformFeedbackBuffers;
    int32_t maxShaderStorageBindings;
    int32_t maxAtomicCounterBindings;
    int32_t maxUniformBlockSize;
    int32_t maxVertexUniformComponents;
    int32_t minBufferSize;
    int32_t driverESMajorVersion;
    // The program types this device builds; only the first programTypeCount are valid.
    int32_t programTypes[kMaxGLProgramTypes];
    int32_t programTypeCount;
    int32_t backBufferFormat;
    int32_t bufferUploadTarget;
    bool isVideoCore, isPowerVR, isMali, isAdreno, isTegra, isIntel, isNVIDIA, isAMD, isVivante;
    bool isLowEndES2;
    bool adrenoQuirks;
    // The default blend object takes source factors Zero and destination factors One; no driver the
    // detection knows needs it.
    bool zeroOneDefaultBlend;
    bool powerVROrMaliQuirks;
    bool hasSRGBDecode;
    bool hasSRGBWriteControl;
    bool hasARBES3Compatibility, hasARBES31Compatibility;
    // Never set: programs are always built from source.
    bool useProgramBinaryCache;
    bool programBinaryRetrievableHint;
    bool hasUniformBuffers;
    // Never set: GL debug output stays off, labels use the marker extension.
    bool hasDebugOutput, hasDebugMarkers;
    bool hasDebugLabel;
    bool hasFramebufferBlit, hasSeparateReadDrawFramebuffers;
    int32_t drawFramebufferTarget;
    bool hasBlitScaled;
    bool hasInvalidateFramebuffer;
    bool hasDrawBuffers;
    bool framebufferQuirk;
    bool hasDepth24;
    bool hasTextureSwizzle;
    bool hasTextureStorage;
    bool hasTextureBuffer;
    bool isESLevel;
    bool hasTextureBaseLevel;
    bool hasDirectStateAccess;
    bool isDesktopContext;
    bool hasES2TextureStorage;
    bool hasSamplerObjects;
    bool hasMapBuffer, hasMapBufferRange, hasCopyBuffer, hasMapBufferRangeAlt, hasVertexArrayObjects;
    bool hasDrawIndirect, hasBaseVertex;
    bool hasPackedDepthStencil;
    bool hasFenceSync;
    bool hasES3DrawPath;
    bool hasMultiviewOVR;
    bool hasClipCullDistance;
    int32_t maxClipDistances;
    bool hasHighpFragment;
    bool hasShaderTextureLod;
    bool noUniformBuffers;
    bool useGivenProgramCacheKey;
    bool noStorageForETC2;
    bool noStorageForDXT;
    bool adrenoDepthCubeQuirk;
    bool invalidateStencilAlone;
    bool bindBuffersToOwnTarget;
    bool opaqueBackBuffer;
    bool isDesktopLevel;
    bool hasES2Compatibility;
    bool hasDisjointTimerQuery;
    bool hasInternalFormatQuery;
    bool hasNVDepthNonlinear, hasCoverageSampling;
    bool framebufferFlag;
    // Drivers that stall on uploads into textures still in use: one glFinish per frame before the first.
    bool finishBeforeUploads;
    int32_t glMajor, glMinor;
    // Per graphics format: kGLFormatSample, kGLFormatRandomWrite, kGLFormatRender. The detection mirrors
    // the sample and render bits into the general record's formatUsage.
    uint32_t pixelFormatUsage[kPixelFormatCount];
};

// The defaults of a record no GL device has filled: all zero.
void InitGraphicsCapsGL(GraphicsCapsGLES& caps);
