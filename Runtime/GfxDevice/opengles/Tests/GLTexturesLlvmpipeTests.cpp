// Texture objects and render surfaces on Mesa's llvmpipe through EGL, with the GL state read back: the
// allocated levels, immutable textures, deletion across units, the target probe on ES with external
// textures, the compare state and depth surfaces sampled with comparison. Skipped without EGL.

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GLTranslationTables.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/Tests/Support/EGLTestPlatform.h"
#include "Runtime/GfxDevice/opengles/Tests/Support/GLCallCounter.h"
#include "Runtime/GfxDevice/opengles/Tests/Support/GLTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using gltest::EGLContextKind;
using gltest::EGLTestPlatform;

constexpr int32_t kDXT5 = 94;
constexpr int32_t kRGBA8 = 8;

GLint TexParameter(const GLWrapper& api, GLenum target, GLenum pname)
{
    GLint value = -1;
    api.gl.glGetTexParameteriv(target, pname, &value);
    return value;
}

TEST(GLTexturesOnLlvmpipe, AllocatedLevelsAndImmutableTextures)
{
    EGLTestPlatform platform(EGLContextKind::DesktopCore);
    VELTO_REQUIRE_EGL(platform);
    gltest::ConsoleRecorder console;
    GfxDeviceGLES* device = platform.CreateDevice();
    ASSERT_NE(device, nullptr);
    GLWrapper& api = device->GetWrapper();
    struct Case
    {
        int32_t format;
        int32_t expected;
    } cases[] = {{kDXT5, 8}, {kRGBA8, 10}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.format);
        uint32_t texture = api.CreateTextureName();
        EXPECT_EQ(api.AllocateTexture(texture, GL_TEXTURE_2D, c.format, 10, 512, 512, 1), c.expected);
        api.BindTexture(texture, GL_TEXTURE_2D);
        EXPECT_EQ(TexParameter(api, GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL), c.expected - 1);
        EXPECT_EQ(TexParameter(api, GL_TEXTURE_2D, GL_TEXTURE_IMMUTABLE_FORMAT), GL_TRUE);
        EXPECT_EQ(TexParameter(api, GL_TEXTURE_2D, GL_TEXTURE_IMMUTABLE_LEVELS), c.expected);
        // A second allocation finds the texture immutable, changes nothing and raises no error.
        api.gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        EXPECT_EQ(api.AllocateTexture(texture, GL_TEXTURE_2D, c.format, 10, 512, 512, 1), c.expected);
        EXPECT_EQ(TexParameter(api, GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER), GL_LINEAR);
        EXPECT_EQ(api.gl.glGetError(), GLenum(GL_NO_ERROR));
        api.DeleteTexture(texture);
    }
    delete device;
}

TEST(GLTexturesOnLlvmpipe, DeletingATextureBoundOnTwoUnitsKeepsTheActiveUnit)
{
    EGLTestPlatform platform(EGLContextKind::DesktopCore);
    VELTO_REQUIRE_EGL(platform);
    gltest::ConsoleRecorder console;
    GfxDeviceGLES* device = platform.CreateDevice();
    ASSERT_NE(device, nullptr);
    GLWrapper& api = device->GetWrapper();
    uint32_t texture = api.CreateTexture(GL_TEXTURE_2D, kRGBA8, 1, 4, 4, 1);
    const uint32_t other = api.CreateTexture(GL_TEXTURE_2D, kRGBA8, 1, 4, 4, 1);
    for (int32_t unit : {0, 3})
    {
        api.SetActiveTextureUnit(unit);
        api.BindTexture(texture, GL_TEXTURE_2D);
    }
    api.SetActiveTextureUnit(5);
    api.BindTexture(other, GL_TEXTURE_2D);
    api.DeleteTexture(texture);
    GLint active = 0;
    api.gl.glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    EXPECT_EQ(active, GL_TEXTURE0 + 5);
    for (int32_t unit : {0, 3, 5})
    {
        api.gl.glActiveTexture(GL_TEXTURE0 + unit);
        GLint bound = -1;
        api.gl.glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        EXPECT_EQ(bound, unit == 5 ? GLint(other) : 0) << "unit " << unit;
    }
    api.gl.glActiveTexture(GL_TEXTURE0 + 5);
    delete device;
}

TEST(GLTexturesOnLlvmpipe, TheProbeOnESTestsEachCandidateOnceAndRestoresTheUnit)
{
    EGLTestPlatform platform(EGLContextKind::ES3);
    VELTO_REQUIRE_EGL(platform);
    gltest::ConsoleRecorder console;
    GfxDeviceGLES* device = platform.CreateDevice();
    ASSERT_NE(device, nullptr);
    GLWrapper& api = device->GetWrapper();
    ASSERT_TRUE(api.HasExtension("GL_OES_EGL_image_external"));
    ASSERT_TRUE(RegisterTextureTarget(api.Tables(), 2, GL_TEXTURE_EXTERNAL_OES, GL_SAMPLER_EXTERNAL_OES));
    const uint32_t bound = api.CreateTexture(GL_TEXTURE_2D, kRGBA8, 1, 4, 4, 1);
    api.SetActiveTextureUnit(2);
    api.BindTexture(bound, GL_TEXTURE_2D);
    const uint32_t texture = api.CreateTexture(GL_TEXTURE_2D, kRGBA8, 1, 4, 4, 1);
    {
        gltest::GLCallCounter counter(api);
        EXPECT_EQ(api.ResolveTextureTarget(2, texture), uint32_t(GL_TEXTURE_2D));
        EXPECT_EQ(counter.Count("glGenTextures"), 2u) << "one test texture per candidate";
        EXPECT_EQ(counter.Count("glDeleteTextures"), 2u);
        counter.Clear();
        EXPECT_EQ(api.ResolveTextureTarget(2, texture), uint32_t(GL_TEXTURE_2D));
        EXPECT_EQ(counter.Count("glGenTextures"), 0u);
    }
    // Whatever the probe kept, it answers the test textures' targets; the default answers 2D.
    EXPECT_NE(api.TargetResolver(2), kGLTargetResolverProbe);
    GLint active = 0, binding = 0;
    api.gl.glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    api.gl.glGetIntegerv(GL_TEXTURE_BINDING_2D, &binding);
    EXPECT_EQ(active, GL_TEXTURE0 + 2);
    EXPECT_EQ(binding, GLint(bound));
    EXPECT_EQ(api.gl.glGetError(), GLenum(GL_NO_ERROR));
    delete device;
}

TEST(GLTexturesOnLlvmpipe, CompareModeTwoLeavesTheCompareState)
{
    EGLTestPlatform platform(EGLContextKind::DesktopCore);
    VELTO_REQUIRE_EGL(platform);
    gltest::ConsoleRecorder console;
    GfxDeviceGLES* device = platform.CreateDevice();
    ASSERT_NE(device, nullptr);
    GLWrapper& api = device->GetWrapper();
    const uint32_t texture = api.CreateTexture(GL_TEXTURE_2D, 85, 1, 4, 4, 1);
    api.BindTexture(texture, GL_TEXTURE_2D);
    struct Step
    {
        int32_t mode;
        GLint expected;
    } steps[] = {{0, GL_COMPARE_REF_TO_TEXTURE}, {2, GL_COMPARE_REF_TO_TEXTURE}, {1, GL_NONE}, {2, GL_NONE}};
    for (const Step& step : steps)
    {
        const GLSamplerState state = {1, 1, 1, 1, 0, 0.0f, false, step.mode};
        api.ApplySamplerState(GL_TEXTURE_2D, state, 1);
        EXPECT_EQ(TexParameter(api, GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE), step.expected) << step.mode;
    }
    EXPECT_EQ(api.gl.glGetError(), GLenum(GL_NO_ERROR));
    delete device;
}

TEST(GLTexturesOnLlvmpipe, RenderSurfacesOfTheDevice)
{
    EGLTestPlatform platform(EGLContextKind::DesktopCore);
    VELTO_REQUIRE_EGL(platform);
    gltest::ConsoleRecorder console;
    GfxDeviceGLES* device = platform.CreateDevice();
    ASSERT_NE(device, nullptr);
    GLWrapper& api = device->GetWrapper();
    EXPECT_EQ(device->GetRenderSurfaceSize(true), sizeof(RenderSurfaceGLES));

    // A depth surface sampled with comparison.
    const TextureID depthId = device->CreateTextureID();
    RenderSurfaceHandle depth = device->CreateRenderDepthSurface(depthId, 64, 64, 1, 1, 2, 2, kSurfaceFlagDepthCompare);
    const GLTextureRecord* record = FindTextureRecord(depthId);
    ASSERT_NE(record, nullptr);
    api.gl.glBindTexture(GL_TEXTURE_2D, record->texture);
    EXPECT_EQ(TexParameter(api, GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE), GL_COMPARE_REF_TO_TEXTURE);
    EXPECT_EQ(TexParameter(api, GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC), GL_LEQUAL);
    EXPECT_EQ(TexParameter(api, GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER), GL_LINEAR);
    EXPECT_EQ(TexParameter(api, GL_TEXTURE_2D, GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE);
    api.gl.glBindTexture(GL_TEXTURE_2D, api.unitTextures[api.activeTextureUnit]);

    // A mipmapped cube surface.
    const TextureID cubeId = device->CreateTextureID();
    RenderSurfaceHandle cube = device->CreateRenderColorSurface(cubeId, 32, 32, 1, 1, 4, 0, kSurfaceFlagMipmaps);
    record = FindTextureRecord(cubeId);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->target, uint32_t(GL_TEXTURE_CUBE_MAP));
    EXPECT_EQ(record->depth, 6);
    EXPECT_EQ(record->mipCount, 6);
    EXPECT_EQ(api.gl.glGetError(), GLenum(GL_NO_ERROR));

    device->DestroyRenderSurface(depth);
    device->DestroyRenderSurface(cube);
    EXPECT_EQ(FindTextureRecord(depthId), nullptr);
    EXPECT_EQ(FindTextureRecord(cubeId), nullptr);
    delete device;
}
} // namespace
