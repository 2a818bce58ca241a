// The GL format rows, usage bits and enum tables for chosen capability sets.

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GLTranslationTables.h"
#include "Runtime/GfxDevice/opengles/GLWrapper.h"
#include "Runtime/GfxDevice/opengles/Tests/Support/FakeGLDriver.h"
#include "Runtime/GfxDevice/opengles/Tests/Support/GLTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
using gltest::FakeGLDriver;

std::unique_ptr<GLTranslationTables> Build(const GraphicsCaps& caps, int32_t level)
{
    auto tables = std::make_unique<GLTranslationTables>();
    InitGLTranslationTables(*tables, caps, level);
    return tables;
}

void ExpectRow(const GLTranslationTables& tables, int32_t pf, uint32_t internalFormat, uint32_t format, uint32_t type)
{
    SCOPED_TRACE(pf);
    const GLFormatEntry& row = GetGLFormatEntry(tables, pf);
    EXPECT_EQ(row.internalFormat, internalFormat);
    EXPECT_EQ(row.format, format);
    EXPECT_EQ(row.type, type);
}

TEST(GLTranslationTables, ESTwoSRGBRowsFollowTextureStorage)
{
    GraphicsCaps caps;
    caps.supportsLinearRendering = true;
    auto unsized = Build(caps, 1);
    ExpectRow(*unsized, 3, GL_SRGB, GL_SRGB, GL_UNSIGNED_BYTE);
    ExpectRow(*unsized, 4, GL_SRGB_ALPHA, GL_SRGB_ALPHA, GL_UNSIGNED_BYTE);
    ExpectRow(*unsized, 45, GL_R16F, GL_RED, GL_HALF_FLOAT_OES);
    EXPECT_EQ(GetGLFormatEntry(*unsized, 113).internalFormat, uint32_t(GL_ETC1_RGB8_OES));
    caps.gl.hasTextureStorage = true;
    auto sized = Build(caps, 1);
    ExpectRow(*sized, 3, GL_SRGB8, GL_RGB, GL_UNSIGNED_BYTE);
    ExpectRow(*sized, 4, GL_SRGB8_ALPHA8, GL_RGBA, GL_UNSIGNED_BYTE);
}

TEST(GLTranslationTables, RowsThatDependOnSwizzleDepthAndStorage)
{
    GraphicsCaps caps;
    caps.gl.hasTextureSwizzle = false;
    caps.gl.hasPackedDepthStencil = false;
    caps.gl.hasDepth24 = true;
    auto desktop = Build(caps, 12);
    ExpectRow(*desktop, 66, GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE);
    ExpectRow(*desktop, 61, GL_ALPHA, GL_ALPHA, GL_UNSIGNED_BYTE);
    ExpectRow(*desktop, 85, GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT);
    ExpectRow(*desktop, 48, GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT);

    caps.gl.hasTextureSwizzle = true;
    caps.gl.hasTextureStorage = true;
    caps.gl.hasDepth24 = false;
    caps.gl.noStorageForDXT = true;
    auto vivante = Build(caps, 12);
    ExpectRow(*vivante, 61, GL_R8, GL_RED, GL_UNSIGNED_BYTE);
    ExpectRow(*vivante, 84, GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT);
    for (int32_t pf = 1; pf < kPixelFormatCount; ++pf)
    {
        const bool dxt = pf >= 89 && pf <= 94;
        EXPECT_EQ(GetGLFormatEntry(*vivante, pf).storage, dxt ? 0u : 1u) << pf;
    }
}

TEST(GLTranslationTables, InverseLookupOfInternalFormats)
{
    struct Case
    {
        uint32_t internalFormat;
        int32_t pf;
    } cases[] = {{GL_COMPRESSED_RGBA8_ETC2_EAC, 119},
                 {GL_COMPRESSED_RGB8_PUNCHTHROUGH_ALPHA1_ETC2, 117},
                 {GL_ETC1_RGB8_OES, 115},
                 {GL_DEPTH_COMPONENT16_NONLINEAR_NV, 83},
                 {GL_ALPHA8, 61},
                 {GL_COMPRESSED_SRGB8_ALPHA8_ASTC_12x12_KHR, 134},
                 {GL_RGBA8, 8},
                 {0x1234, 8}};
    for (const auto& c : cases)
        EXPECT_EQ(PixelFormatFromGLInternalFormat(c.internalFormat), c.pf) << c.internalFormat;
}

TEST(GLTranslationTables, RegisteredTargetsAndSamplerTypes)
{
    GraphicsCaps caps;
    auto tables = Build(caps, 12);
    EXPECT_EQ(GetTextureDimensionForGLType(*tables, GL_TEXTURE_CUBE_MAP_ARRAY), 6);
    EXPECT_EQ(GetTextureDimensionForSamplerType(*tables, GL_UNSIGNED_INT_SAMPLER_BUFFER), 7);
    EXPECT_EQ(GetTextureDimensionForGLType(*tables, GL_TEXTURE_EXTERNAL_OES), -1);
    EXPECT_EQ(GetGLTextureTargetCount(*tables, 2), 1);

    EXPECT_TRUE(RegisterTextureTarget(*tables, 2, GL_TEXTURE_EXTERNAL_OES, GL_SAMPLER_EXTERNAL_OES));
    EXPECT_EQ(GetTextureDimensionForGLType(*tables, GL_TEXTURE_EXTERNAL_OES), 2);
    EXPECT_EQ(GetTextureDimensionForSamplerType(*tables, GL_SAMPLER_EXTERNAL_OES), 2);
    EXPECT_EQ(GetGLTextureTargetCount(*tables, 2), 2);
    EXPECT_EQ(GetGLTextureTarget(*tables, 2, 0), uint32_t(GL_TEXTURE_2D));
    EXPECT_EQ(GetGLTextureTarget(*tables, 2, 1), uint32_t(GL_TEXTURE_EXTERNAL_OES));
    EXPECT_TRUE(RegisterTextureTarget(*tables, 2, GL_TEXTURE_EXTERNAL_OES, GL_SAMPLER_EXTERNAL_OES));
    EXPECT_EQ(GetGLTextureTargetCount(*tables, 2), 2) << "a known target is not listed twice";

    // Conflicts change nothing.
    EXPECT_FALSE(RegisterTextureTarget(*tables, 3, GL_TEXTURE_EXTERNAL_OES, 0x9999));
    EXPECT_FALSE(RegisterTextureTarget(*tables, 3, 0x8888, GL_SAMPLER_2D));
    EXPECT_EQ(GetTextureDimensionForSamplerType(*tables, 0x9999), -1);
    EXPECT_EQ(GetTextureDimensionForGLType(*tables, 0x8888), -1);
    EXPECT_EQ(GetGLTextureTargetCount(*tables, 3), 1);
}

TEST(GLTranslationTables, VertexTypesAndLabelsAndFramebufferTargets)
{
    GraphicsCaps caps;
    caps.gl.hasSeparateReadDrawFramebuffers = true;
    auto tables = Build(caps, 1);
    EXPECT_EQ(GetVertexType(*tables, 1).type, uint32_t(GL_HALF_FLOAT_OES));
    EXPECT_EQ(GetVertexType(*tables, 12).kind, uint32_t(kGLVertexInteger));
    EXPECT_EQ(GetVertexType(*tables, 6).kind, uint32_t(kGLVertexNormalized));
    EXPECT_EQ(GetObjectLabelType(*tables, 0), uint32_t(GL_BUFFER_OBJECT_EXT));
    EXPECT_EQ(GetObjectLabelType(*tables, 9), uint32_t(GL_FRAMEBUFFER));
    EXPECT_EQ(GetFramebufferTarget(*tables, 1), uint32_t(GL_READ_FRAMEBUFFER));
}

TEST(GLTranslationTables, RenderTextureFormatsMapToLinearAndSRGBRows)
{
    EXPECT_EQ(GetPixelFormatForRenderTextureFormat(0, false), 8);
    EXPECT_EQ(GetPixelFormatForRenderTextureFormat(0, true), 4);
    EXPECT_EQ(GetPixelFormatForRenderTextureFormat(20, true), 64);
    EXPECT_EQ(GetPixelFormatForRenderTextureFormat(2, true), 48);
    EXPECT_EQ(GetPixelFormatForRenderTextureFormat(26, false), 0);
    EXPECT_EQ(GetPixelFormatForRenderTextureFormat(-1, false), 0);
    // Every row a render-texture format names serves that format.
    for (int32_t rtf = 0; rtf < 26; ++rtf)
        for (bool srgb : {false, true})
        {
            const int32_t pf = GetPixelFormatForRenderTextureFormat(rtf, srgb);
            if (pf >= 137)
                continue; // the device-default rows
            EXPECT_EQ(GetRenderTextureFormat(pf), rtf) << rtf << " " << srgb;
        }
}

// Usage bits need the extension query, so they run on the fake.
uint32_t DetectUsage(FakeGLDriver& fake, int32_t level, int32_t pf)
{
    gltest::ResetGraphicsCaps();
    GLWrapper api;
    api.Init(level);
    return GetGraphicsCaps().gl.pixelFormatUsage[pf];
}

TEST(GLTranslationTables, UsageBitsForVendorsAndLevels)
{
    {
        FakeGLDriver fake;
        fake.renderer = "AMD Radeon RX";
        for (int32_t pf = 114; pf <= 123; ++pf)
            EXPECT_EQ(DetectUsage(fake, 12, pf), 0u) << pf;
        EXPECT_EQ(DetectUsage(fake, 12, 113), 0u);
        fake.extensions = {"GL_OES_compressed_ETC1_RGB8_texture"};
        EXPECT_EQ(DetectUsage(fake, 12, 113), uint32_t(kGLFormatSample));
    }
    {
        FakeGLDriver fake;
        fake.renderer = "ATI Radeon HD 4850";
        fake.SetLimit(GL_MAJOR_VERSION, 3);
        fake.SetLimit(GL_MINOR_VERSION, 3);
        EXPECT_EQ(DetectUsage(fake, 6, 61), 0u) << "one-channel alpha needs swizzle above ES 2.0";
    }
    {
        FakeGLDriver fake;
        EXPECT_EQ(DetectUsage(fake, 12, 8), kGLFormatSample | kGLFormatRender | kGLFormatRandomWrite);
        EXPECT_EQ(GetGraphicsCaps().formatUsage[8], uint32_t(kUsageSample | kUsageRender));
        EXPECT_EQ(GetSupportedPixelFormat(8), 8);
    }
}

TEST(GLTranslationTables, ClampedAEPStillSamplesASTCWithTheExtension)
{
    gltest::CommandLineScope commandLine({"-force-clamped"});
    FakeGLDriver fake;
    fake.version = "OpenGL ES 3.2 Fake";
    fake.SetLimit(GL_MAJOR_VERSION, 3);
    fake.SetLimit(GL_MINOR_VERSION, 2);
    fake.extensions = {"GL_KHR_texture_compression_astc_ldr"};
    EXPECT_EQ(DetectUsage(fake, 4, 125), uint32_t(kGLFormatSample));
    EXPECT_EQ(DetectUsage(fake, 3, 125), 0u);
}
} // namespace
