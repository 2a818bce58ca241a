#include "Runtime/GfxDevice/GraphicsCaps.h"

#include "Runtime/Core/Registries/EngineCallbacks.h"
#include "Runtime/Core/Registries/PlatformServices.h"
#include "Runtime/Math/Color/ColorUtility.h"

#include <gtest/gtest.h>

#include <string>

TEST(GraphicsCaps, AFormatUsageQueryWalksTheFallbackChain)
{
    GraphicsCaps caps;
    // R16 SFloat falls back to RGBA16 SFloat, then RGBA32 SFloat.
    caps.formatUsage[52] = kUsageSample | kUsageRender;
    caps.formatUsage[48] = kUsageSample;
    EXPECT_EQ(caps.GetSupportedFormat(45, kUsageSample), 48);
    EXPECT_EQ(caps.GetSupportedFormat(45, kUsageRender), 52);
    EXPECT_EQ(caps.GetSupportedFormat(45, kUsageSample | kUsageRender), 52);
    EXPECT_TRUE(caps.IsFormatSupported(48, kUsageSample));
    EXPECT_FALSE(caps.IsFormatSupported(45, kUsageSample));

    // No format on the chain has the bit.
    EXPECT_EQ(caps.GetSupportedFormat(45, kUsageMSAA4x), 0);
    EXPECT_EQ(caps.GetSupportedFormat(5, kUsageSample), 0);
    caps.formatUsage[5] = kUsageSample;
    EXPECT_EQ(caps.GetSupportedFormat(5, kUsageSample), 5);

    for (int32_t format : {0, -1, 142})
        EXPECT_EQ(caps.GetSupportedFormat(format, kUsageSample), 0) << format;
}

TEST(GraphicsCaps, ShaderCapabilityQueries)
{
    GraphicsCaps caps;
    caps.shaderCapabilities = int32_t(0x800 | 0x4000 | kShaderCapsSparseTextures);
    EXPECT_TRUE(caps.HasShaderCapabilities(0));
    EXPECT_TRUE(caps.HasShaderCapabilities(0x800 | 0x4000));
    EXPECT_FALSE(caps.HasShaderCapabilities(0x800 | 0x2000));
    // The sparse bit alone is not enough without the device's sparse-texture support.
    EXPECT_FALSE(caps.HasShaderCapabilities(kShaderCapsSparseTextures));
    caps.sparseTextureSupport = 1;
    EXPECT_TRUE(caps.HasShaderCapabilities(kShaderCapsSparseTextures | 0x800));
}

namespace
{
int32_t s_FakeMemoryMB = 0;
int32_t FakeMemory()
{
    return s_FakeMemoryMB;
}
int s_CapsReadyCalls = 0;
void CountCapsReady()
{
    ++s_CapsReadyCalls;
}
} // namespace

TEST(GraphicsCaps, FinishInitializationDerivesTheFeaturesThenRunsTheReadyCallbacks)
{
    struct Case
    {
        uint32_t shaderCaps;
        bool depthTargets;
        int32_t memoryMB;
        int32_t maxTargets;
        bool featureA;
        bool featureB;
    };
    const Case cases[] = {
        {0x80, true, 450, 4, true, true},    {0x80, true, 449, 4, false, false},   {0x80, true, 8192, 3, true, false},
        {0x7F, true, 8192, 8, false, false}, {0x80, false, 8192, 8, false, false},
    };
    SetPhysicalMemoryProvider(&FakeMemory);
    GetEngineCallbacks().graphicsCapsReady.Register(&CountCapsReady);
    for (const Case& c : cases)
    {
        GraphicsCaps caps;
        caps.shaderCapabilities = int32_t(c.shaderCaps);
        caps.supportsRenderTextureFormat[kRTFormatDepth] = c.depthTargets;
        caps.maxRenderTargets = c.maxTargets;
        caps.derivedFeatureB = true; // rewritten, not kept
        s_FakeMemoryMB = c.memoryMB;
        s_CapsReadyCalls = 0;
        caps.FinishInitialization();
        EXPECT_EQ(caps.derivedFeatureA, c.featureA) << c.shaderCaps << " " << c.memoryMB << " " << c.maxTargets;
        EXPECT_EQ(caps.derivedFeatureB, c.featureB) << c.shaderCaps << " " << c.memoryMB << " " << c.maxTargets;
        EXPECT_EQ(s_CapsReadyCalls, 1);
    }
    GetEngineCallbacks().graphicsCapsReady.Unregister(&CountCapsReady);
    SetPhysicalMemoryProvider(nullptr);
    EXPECT_GE(GetPhysicalMemoryMB(), 64);
}

TEST(GraphicsCaps, GPURequirementsByRendererAndVersion)
{
    struct Case
    {
        int32_t renderer;
        int32_t colorSpace;
        bool linearSupport;
        int32_t level;
        int32_t major;
        int32_t minor;
        const char* expected;
    };
    const Case cases[] = {
        {17, kGammaColorSpace, false, 12, 3, 1,
         "OpenGL 3.2 is required. Your GPU (Test GPU) or OpenGL drivers only supports OpenGL 3.1"},
        {17, kGammaColorSpace, false, 5, 3, 2, ""},
        {17, kLinearColorSpace, false, 12, 4, 5, "Your GPU (Test GPU) or driver doesn't support linear rendering"},
        {17, kLinearColorSpace, true, 12, 4, 5, ""},
        {4, kLinearColorSpace, false, 0, 0, 0, ""},
        {-1, kLinearColorSpace, false, 0, 0, 0, "Your GPU (Test GPU) or driver doesn't support linear rendering"},
        {8, kGammaColorSpace, false, 1, 1, 9,
         "OpenGL ES 2.0 is required. Your GPU (Test GPU) or OpenGL ES drivers only supports OpenGL 1.9"},
        {8, kGammaColorSpace, false, 1, 2, 0, ""},
        {11, kGammaColorSpace, false, 2, 0, 0, "Your GPU (Test GPU) or driver doesn't support OpenGL ES 3"},
        {11, kGammaColorSpace, false, 2, 2, 9,
         "OpenGL ES 3.0 is required. Your GPU (Test GPU) or OpenGL ES drivers only supports OpenGL 2.9"},
        {11, kGammaColorSpace, false, 2, 3, 0, ""},
        {11, kGammaColorSpace, false, 4, 3, 0,
         "OpenGL ES 3.1 is required. Your GPU (Test GPU) or OpenGL ES drivers only supports OpenGL 3.0"},
        {11, kGammaColorSpace, false, 3, 3, 1, ""},
        {21, kUninitializedColorSpace, false, 0, 0, 0, ""},
    };
    for (const Case& c : cases)
    {
        GraphicsCaps caps;
        caps.deviceName = "Test GPU";
        caps.supportsLinearRendering = c.linearSupport;
        caps.gl.contextLevel = c.level;
        caps.gl.glMajor = c.major;
        caps.gl.glMinor = c.minor;
        EXPECT_EQ(std::string(CheckGPURequirements(caps, c.renderer, c.colorSpace).c_str()), c.expected)
            << c.renderer << " level " << c.level << " " << c.major << "." << c.minor;
    }
}
