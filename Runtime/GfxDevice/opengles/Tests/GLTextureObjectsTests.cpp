// The wrapper's texture objects on the fake driver: allocated levels and the calls that allocate them,
// immutable textures, deletion across units, the sampler state's compare modes, sparse textures, sampler
// objects and the probing of texture targets.

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GLTranslationTables.h"
#include "Runtime/GfxDevice/opengles/GLWrapper.h"
#include "Runtime/GfxDevice/opengles/Tests/Support/FakeGLDriver.h"
#include "Runtime/GfxDevice/opengles/Tests/Support/GLTestSupport.h"
#include "Tests/Support/CoreLogCapture.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using gltest::FakeGLDriver;

constexpr int32_t kDXT5 = 94;
constexpr int32_t kRGBA8 = 8;

class TextureObjectsTest : public ::testing::Test
{
protected:
    void Start(int32_t level)
    {
        gltest::ResetGraphicsCaps();
        if (level <= 4)
        {
            m_Fake.version = level == 1 ? "OpenGL ES 2.0 Fake" : "OpenGL ES 3.2 Fake";
            m_Fake.SetLimit(GL_MAJOR_VERSION, level == 1 ? 2 : 3);
            m_Fake.SetLimit(GL_MINOR_VERSION, level == 1 ? 0 : 2);
        }
        m_Fake.SetLimit(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, 16);
        m_Api.Init(level);
        ApplyDefaultGLState(m_Api, m_Layer);
        m_Fake.ClearCalls();
    }
    // The value the last glTexParameteri of the parameter set, -1 when none did.
    double LastTexParameter(uint32_t pname) const
    {
        double value = -1;
        for (const gltest::FakeGLCall& call : m_Fake.CallsNamed("glTexParameteri"))
            if (call.args[1] == double(pname))
                value = call.args[2];
        return value;
    }

    FakeGLDriver m_Fake;
    GLWrapper m_Api;
    gltest::FixedFramebufferLayer m_Layer;
};

struct LevelCase
{
    int32_t format;
    int32_t mips;
    int32_t expected;
};

TEST_F(TextureObjectsTest, LevelsSmallerThanACompressedBlockAreDropped)
{
    Start(12);
    const LevelCase cases[] = {{kDXT5, 10, 8}, {kRGBA8, 10, 10}, {kDXT5, 2, 1}, {kDXT5, 1, 1}, {kRGBA8, 1, 1}};
    for (const LevelCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "format " << c.format << " mips " << c.mips);
        m_Fake.ClearCalls();
        EXPECT_EQ(m_Api.AllocateTexture(5, GL_TEXTURE_2D, c.format, c.mips, 512, 512, 1), c.expected);
        EXPECT_EQ(LastTexParameter(GL_TEXTURE_MAX_LEVEL), c.expected - 1);
        const auto storage = m_Fake.CallsNamed("glTexStorage2D");
        ASSERT_EQ(storage.size(), 1u);
        EXPECT_EQ(storage[0].args[1], c.expected);
        EXPECT_EQ(LastTexParameter(GL_TEXTURE_MIN_FILTER), c.mips < 2 ? GL_NEAREST : GL_NEAREST_MIPMAP_NEAREST);
    }
}

TEST_F(TextureObjectsTest, AnImmutableTextureIsLeftAloneAndItsLevelsCounted)
{
    Start(12);
    m_Fake.texParameters[GL_TEXTURE_IMMUTABLE_FORMAT] = 1;
    EXPECT_EQ(m_Api.AllocateTexture(5, GL_TEXTURE_2D, kDXT5, 10, 256, 256, 1), 8);
    EXPECT_EQ(m_Fake.Count("glTexParameteri"), 0u);
    EXPECT_EQ(m_Fake.Count("glTexStorage2D"), 0u);
    EXPECT_EQ(m_Api.unitTextures[0], 0u) << "the unit's texture is bound again";
}

TEST_F(TextureObjectsTest, WithoutStorageOnlyLevelZeroIsSpecifiedAndCompressedSizesAreNotZero)
{
    Start(1);
    ASSERT_FALSE(GLCaps().hasTextureStorage);
    m_Api.AllocateTexture(5, GL_TEXTURE_CUBE_MAP, kDXT5, 4, 16, 16, 1);
    const auto images = m_Fake.CallsNamed("glCompressedTexImage2D");
    ASSERT_EQ(images.size(), 6u);
    for (size_t face = 0; face < 6; ++face)
    {
        EXPECT_EQ(images[face].args[0], double(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face));
        EXPECT_EQ(images[face].args[6], 256.0) << "16 x 16 DXT5 is 16 blocks of 16 bytes";
    }
    EXPECT_EQ(m_Fake.Count("glGenerateMipmap"), 1u);

    m_Fake.ClearCalls();
    m_Api.AllocateTexture(6, GL_TEXTURE_2D, kRGBA8, 1, 8, 4, 1);
    const auto plain = m_Fake.CallsNamed("glTexImage2D");
    ASSERT_EQ(plain.size(), 1u);
    EXPECT_EQ(plain[0].args[2], double(GL_RGBA)) << "ES 2.0 takes the format as the internal format";
    EXPECT_EQ(m_Fake.Count("glGenerateMipmap"), 0u);
}

TEST_F(TextureObjectsTest, DeletingATextureUnbindsItsUnitsAndKeepsTheActiveUnit)
{
    Start(12);
    for (int32_t unit : {0, 3})
    {
        m_Api.SetActiveTextureUnit(unit);
        m_Api.BindTexture(9, GL_TEXTURE_2D);
    }
    m_Api.SetActiveTextureUnit(5);
    m_Api.BindTexture(4, GL_TEXTURE_2D);
    m_Fake.ClearCalls();
    uint32_t texture = 9;
    m_Api.DeleteTexture(texture);
    EXPECT_EQ(texture, kGLNoName);
    EXPECT_EQ(m_Api.activeTextureUnit, 5);
    EXPECT_EQ(m_Api.unitTextures[0], 0u);
    EXPECT_EQ(m_Api.unitTextures[3], 0u);
    EXPECT_EQ(m_Api.unitTextures[5], 4u);
    const auto active = m_Fake.CallsNamed("glActiveTexture");
    ASSERT_EQ(active.size(), 3u);
    EXPECT_EQ(active.back().args[0], double(GL_TEXTURE0 + 5));
    ASSERT_EQ(m_Fake.CallsNamed("glDeleteTextures").size(), 1u);

    for (uint32_t name : {0u, kGLNoName})
    {
        m_Fake.ClearCalls();
        uint32_t none = name;
        m_Api.DeleteTexture(none);
        EXPECT_TRUE(m_Fake.calls.empty());
    }
}

TEST_F(TextureObjectsTest, CompareModesSetClearOrLeaveTheCompareState)
{
    Start(12);
    struct Case
    {
        int32_t mode;
        double compareMode;
        double compareFunc;
    } cases[] = {{0, GL_COMPARE_REF_TO_TEXTURE, GL_LEQUAL}, {1, GL_NONE, -1}, {2, -1, -1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mode);
        m_Fake.ClearCalls();
        const GLSamplerState state = {2, 0, 1, 3, 0, 0.0f, true, c.mode};
        m_Api.ApplySamplerState(GL_TEXTURE_2D, state, 1);
        EXPECT_EQ(LastTexParameter(GL_TEXTURE_COMPARE_MODE), c.compareMode);
        EXPECT_EQ(LastTexParameter(GL_TEXTURE_COMPARE_FUNC), c.compareFunc);
        EXPECT_EQ(LastTexParameter(GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_LINEAR);
        EXPECT_EQ(LastTexParameter(GL_TEXTURE_WRAP_S), GL_REPEAT);
        EXPECT_EQ(LastTexParameter(GL_TEXTURE_WRAP_T), GL_CLAMP_TO_EDGE);
    }
}

TEST_F(TextureObjectsTest, MirrorOnceFallsBackToMirrorWithoutMirrorClamp)
{
    Start(12);
    for (bool mirrorClamp : {true, false})
    {
        GetGraphicsCaps().hasMirrorOnceWrap = mirrorClamp;
        m_Fake.ClearCalls();
        m_Api.CreateSamplerObject(0, 3, 3, 3, 0);
        const auto parameters = m_Fake.CallsNamed("glSamplerParameteri");
        ASSERT_FALSE(parameters.empty());
        EXPECT_EQ(parameters[0].args[2], mirrorClamp ? GL_MIRROR_CLAMP_TO_EDGE : GL_MIRRORED_REPEAT);
    }
}

TEST_F(TextureObjectsTest, ASparseSizeThatIsNoTileMultipleIsRefused)
{
    m_Fake.extensions = {"GL_ARB_sparse_texture"};
    Start(12);
    m_Fake.internalFormatAnswers[GL_VIRTUAL_PAGE_SIZE_X_ARB] = 256;
    m_Fake.internalFormatAnswers[GL_VIRTUAL_PAGE_SIZE_Y_ARB] = 256;
    int32_t tileWidth = 0, tileHeight = 0, levels = 0;
    CoreLogCapture log;
    EXPECT_FALSE(m_Api.CreateSparseTexture(GL_TEXTURE_2D, 1, kRGBA8, 1000, 1000, &tileWidth, &tileHeight, &levels));
    EXPECT_EQ(log.Count("Sparse textures on OpenGL must be multiple of tile size. Tile size for this format is "
                        "256x256; trying to create texture of size 1000x1000"),
              1u);
    EXPECT_EQ(m_Fake.Count("glTexStorage2D"), 0u);
    EXPECT_EQ(tileWidth, 256);

    // A fitting size: sparse storage, and the mip tail committed once.
    m_Fake.texParameters[GL_NUM_SPARSE_LEVELS_ARB] = 3;
    EXPECT_TRUE(m_Api.CreateSparseTexture(GL_TEXTURE_2D, 5, kRGBA8, 1024, 512, &tileWidth, &tileHeight, &levels));
    EXPECT_EQ(levels, 3);
    const auto commits = m_Fake.CallsNamed("glTexPageCommitmentARB");
    ASSERT_EQ(commits.size(), 1u);
    EXPECT_EQ(commits[0].args, (std::vector<double>{GL_TEXTURE_2D, 3, 0, 0, 0, 128, 64, 1, GL_TRUE}));
}

TEST_F(TextureObjectsTest, TheProbeMakesOneTestTexturePerCandidateOnce)
{
    m_Fake.extensions = {"GL_OES_EGL_image_external"};
    Start(4);
    ASSERT_TRUE(RegisterTextureTarget(m_Api.Tables(), 2, GL_TEXTURE_EXTERNAL_OES, GL_SAMPLER_EXTERNAL_OES));
    ASSERT_EQ(GetGLTextureTargetCount(m_Api.Tables(), 2), 2);
    // The fake answers no error to every bind, so the bind test cannot tell the targets apart; no
    // framebuffer is complete and the context has no direct state access either: the default stays.
    EXPECT_EQ(m_Api.ResolveTextureTarget(2, 77), uint32_t(GL_TEXTURE_2D));
    EXPECT_EQ(m_Fake.Count("glGenTextures"), 2u);
    EXPECT_EQ(m_Fake.Count("glDeleteTextures"), 2u);
    EXPECT_EQ(m_Api.TargetResolver(2), kGLTargetResolverDefault);
    EXPECT_EQ(m_Api.unitTextures[0], 0u) << "the unit's texture is bound again";
    m_Fake.ClearCalls();
    EXPECT_EQ(m_Api.ResolveTextureTarget(2, 78), uint32_t(GL_TEXTURE_2D));
    EXPECT_EQ(m_Fake.Count("glGenTextures"), 0u);

    // One candidate: no test textures at all.
    m_Fake.ClearCalls();
    EXPECT_EQ(m_Api.ResolveTextureTarget(4, 79), uint32_t(GL_TEXTURE_CUBE_MAP));
    EXPECT_EQ(m_Fake.Count("glGenTextures"), 0u);
    EXPECT_EQ(m_Api.ResolveTextureTarget(1, 79), 0u);
}

TEST_F(TextureObjectsTest, TheFirstResolverThatAnswersEveryTestTextureIsKept)
{
    m_Fake.extensions = {"GL_OES_EGL_image_external"};
    Start(4);
    RegisterTextureTarget(m_Api.Tables(), 2, GL_TEXTURE_EXTERNAL_OES, GL_SAMPLER_EXTERNAL_OES);
    // The driver's answers to the bind test, in order: the 2D test texture (drain, 2D bind fine), the
    // external one (drain, 2D bind refused, external bind fine). The query cannot answer without direct
    // state access, so the bind test is the first that tells both apart.
    m_Fake.errors = {GL_NO_ERROR, GL_NO_ERROR, GL_NO_ERROR, GL_INVALID_OPERATION};
    EXPECT_EQ(m_Api.ResolveTextureTarget(2, 77), uint32_t(GL_TEXTURE_2D));
    EXPECT_EQ(m_Api.TargetResolver(2), kGLTargetResolverBindTest);
    m_Fake.errors = {GL_NO_ERROR, GL_INVALID_OPERATION};
    EXPECT_EQ(m_Api.ResolveTextureTarget(2, 78), uint32_t(GL_TEXTURE_EXTERNAL_OES));
}
} // namespace
