// Texture records and the GL objects of render surfaces on the fake driver: the map's replace rule,
// dummy surfaces, cube records, aliasing and release, separate stencil renderbuffers, depth comparison,
// texture deletion and sparse tiles.

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/opengles/GLTranslationTables.h"
#include "Runtime/GfxDevice/opengles/GLWrapper.h"
#include "Runtime/GfxDevice/opengles/State/DeviceStateGLES.h"
#include "Runtime/GfxDevice/opengles/State/ProgramApplicationGLES.h"
#include "Runtime/GfxDevice/opengles/Tests/Support/FakeGLDriver.h"
#include "Runtime/GfxDevice/opengles/Tests/Support/GLTestSupport.h"
#include "Runtime/GfxDevice/opengles/Textures/TextureRecordsGLES.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace
{
using gltest::FakeGLDriver;

constexpr int32_t kRGBA8 = 8;
constexpr int32_t kDepth24Stencil8 = 85;

class RenderSurfacesTest : public ::testing::Test
{
protected:
    void SetUp() override { CreateTextureIdMap(); }
    void TearDown() override
    {
        for (TextureID id : m_Ids)
            if (GLTextureRecord* record = FindTextureRecord(id))
            {
                UnregisterTextureIdMapEntry(id);
                FreeTextureRecord(record);
            }
    }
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
        m_Fake.SetLimit(GL_MAX_SAMPLES, 8);
        m_Api.Init(level);
        ApplyDefaultGLState(m_Api, m_Layer);
        m_State = std::make_unique<DeviceStateGLES>();
        m_State->api = &m_Api;
        m_Fake.ClearCalls();
    }
    RenderSurfaceGLES MakeSurface(TextureID id, bool color, int32_t dimension = 2)
    {
        RenderSurfaceGLES surface;
        std::memset(static_cast<void*>(&surface), 0, sizeof(surface));
        surface.textureID = id;
        surface.width = 64;
        surface.height = 32;
        surface.depth = 1;
        surface.samples = 1;
        surface.dimension = dimension;
        surface.isColor = color ? 1 : 0;
        if (id != 0)
            m_Ids.push_back(id);
        return surface;
    }

    FakeGLDriver m_Fake;
    GLWrapper m_Api;
    gltest::FixedFramebufferLayer m_Layer;
    std::unique_ptr<DeviceStateGLES> m_State;
    std::vector<TextureID> m_Ids;
};

TEST_F(RenderSurfacesTest, InsertingAPresentIdReplacesItsRecord)
{
    Start(12);
    m_Ids.push_back(700);
    GLTextureRecord* first = GetOrCreateTextureRecordForId(700);
    ASSERT_NE(first, nullptr);
    const size_t count = GetTextureIdMapCount();
    GLTextureRecord* second = AllocateTextureRecord();
    ASSERT_TRUE(RegisterTextureIdMapEntry(700, second));
    EXPECT_EQ(GetTextureIdMapCount(), count);
    EXPECT_EQ(FindTextureRecord(700), second);
    EXPECT_EQ(GetOrCreateTextureRecordForId(700), second);
    EXPECT_EQ(second->target, uint32_t(GL_TEXTURE_2D));
    EXPECT_EQ(second->format, 8);
    EXPECT_EQ(second->mipCount, 1);
    FreeTextureRecord(first);
    EXPECT_EQ(GetOrCreateTextureRecordForId(0), nullptr) << "id 0 names no texture";
}

TEST_F(RenderSurfacesTest, ADummySurfaceHasACounterAndNoGLObjects)
{
    Start(12);
    RenderSurfaceGLES surface = MakeSurface(701, true);
    InitDummySurface(surface, true, 16, 8);
    ASSERT_NE(surface.useCounter, nullptr);
    EXPECT_EQ(*surface.useCounter, 1);
    EXPECT_TRUE(IsDummySurface(&surface));
    ReleaseSurfaceGL(*m_State, surface);

    RenderSurfaceGLES created = MakeSurface(702, true);
    created.flags = kRenderSurfaceCreationFailed;
    CreateColorSurfaceGL(*m_State, created, kRGBA8);
    ASSERT_NE(created.useCounter, nullptr);
    EXPECT_EQ(FindTextureRecord(702), nullptr);
    EXPECT_EQ(created.renderbuffer, 0u);
    EXPECT_EQ(m_Fake.Count("glGenTextures") + m_Fake.Count("glGenRenderbuffers"), 0u);
    ReleaseSurfaceGL(*m_State, created);
    EXPECT_EQ(m_Fake.Count("glDeleteTextures") + m_Fake.Count("glDeleteRenderbuffers"), 0u);
}

TEST_F(RenderSurfacesTest, ACubeSurfaceRecordsDepthSixAndItsStorage)
{
    Start(12);
    RenderSurfaceGLES surface = MakeSurface(703, true, 4);
    surface.width = surface.height = 32;
    surface.flags = kSurfaceFlagMipmaps;
    CreateColorSurfaceGL(*m_State, surface, kRGBA8);
    const GLTextureRecord* record = FindTextureRecord(703);
    ASSERT_NE(record, nullptr);
    EXPECT_NE(record->texture, 0u);
    EXPECT_EQ(record->target, uint32_t(GL_TEXTURE_CUBE_MAP));
    EXPECT_EQ(record->depth, 6);
    EXPECT_EQ(record->mipCount, 6);
    EXPECT_EQ(record->format, kRGBA8);
    const auto storage = m_Fake.CallsNamed("glTexStorage2D");
    ASSERT_EQ(storage.size(), 1u);
    EXPECT_EQ(storage[0].args, (std::vector<double>{GL_TEXTURE_CUBE_MAP, 6, GL_RGBA8, 32, 32}));
    for (const gltest::FakeGLCall& call : m_Fake.CallsNamed("glTexParameteri"))
        EXPECT_NE(call.args[1], double(GL_TEXTURE_WRAP_S)) << "only 2D surfaces get the default sampling";
    ReleaseSurfaceGL(*m_State, surface);
}

TEST_F(RenderSurfacesTest, ReleasingOneOfTwoAliasesKeepsTheTextureAndTheOtherEntry)
{
    Start(12);
    RenderSurfaceGLES source = MakeSurface(704, true);
    CreateColorSurfaceGL(*m_State, source, kRGBA8);
    const uint32_t texture = FindTextureRecord(704)->texture;
    RenderSurfaceGLES alias = source;
    alias.textureID = 705;
    m_Ids.push_back(705);
    AliasSurfaceGL(source, 705);
    EXPECT_EQ(*source.useCounter, 2);
    ASSERT_NE(FindTextureRecord(705), nullptr);
    EXPECT_EQ(FindTextureRecord(705)->texture, texture);

    m_Fake.ClearCalls();
    ReleaseSurfaceGL(*m_State, alias);
    EXPECT_EQ(FindTextureRecord(705), nullptr);
    ASSERT_NE(FindTextureRecord(704), nullptr);
    EXPECT_EQ(FindTextureRecord(704)->texture, texture);
    EXPECT_EQ(m_Fake.Count("glDeleteTextures"), 0u);
    EXPECT_EQ(*source.useCounter, 1);
    EXPECT_EQ(alias.useCounter, nullptr);

    ReleaseSurfaceGL(*m_State, source);
    EXPECT_EQ(FindTextureRecord(704), nullptr);
    ASSERT_EQ(m_Fake.CallsNamed("glDeleteTextures").size(), 1u);
    // A second release of either surface touches nothing: the counter is gone.
    ReleaseSurfaceGL(*m_State, source);
    ReleaseSurfaceGL(*m_State, alias);
    EXPECT_EQ(m_Fake.Count("glDeleteTextures"), 1u);
}

TEST_F(RenderSurfacesTest, ARenderbufferDepthSurfaceGetsAStencilBufferOnlyWhereItsFormatNeedsOne)
{
    struct Case
    {
        int32_t level;
        int32_t format;
        bool stencil;
    } cases[] = {{1, kDepth24Stencil8, true}, {1, 83, false}, {12, kDepth24Stencil8, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "level " << c.level << " format " << c.format);
        Start(c.level);
        ASSERT_FALSE(GLCaps().hasPackedDepthStencil && c.level == 1);
        RenderSurfaceGLES surface = MakeSurface(0, false);
        surface.samples = 4;
        CreateDepthSurfaceGL(*m_State, surface, c.format);
        EXPECT_NE(surface.renderbuffer, 0u);
        EXPECT_EQ(surface.stencilRenderbuffer != 0, c.stencil);
        EXPECT_EQ(surface.samples, GLCaps().maxSamples >= 4 ? 4 : std::max(GLCaps().maxSamples, 1))
            << "clamped to the GL maximum";
        auto storage = m_Fake.CallsNamed("glRenderbufferStorage");
        for (const gltest::FakeGLCall& call : m_Fake.calls)
            if (call.name.rfind("glRenderbufferStorageMultisample", 0) == 0)
            {
                // The multisampled form carries the samples first.
                gltest::FakeGLCall plain = call;
                plain.args.erase(plain.args.begin() + 1);
                storage.push_back(plain);
            }
        ASSERT_EQ(storage.size(), c.stencil ? 2u : 1u);
        if (c.stencil)
        {
            EXPECT_EQ(storage[1].args[1], double(GetGLFormatEntry(m_Api.Tables(), 88).internalFormat));
            EXPECT_EQ(storage[1].args[2], 64.0);
        }
        m_Fake.ClearCalls();
        ReleaseSurfaceGL(*m_State, surface);
        EXPECT_EQ(m_Fake.Count("glDeleteRenderbuffers"), c.stencil ? 2u : 1u);
    }
}

TEST_F(RenderSurfacesTest, ADepthSurfaceSampledWithComparisonGetsCompareParameters)
{
    Start(12);
    for (uint32_t flags : {0u, uint32_t(kSurfaceFlagDepthCompare)})
    {
        SCOPED_TRACE(flags);
        m_Fake.ClearCalls();
        RenderSurfaceGLES surface = MakeSurface(flags ? 706 : 707, false);
        surface.flags = flags;
        CreateDepthSurfaceGL(*m_State, surface, kDepth24Stencil8);
        size_t compares = 0;
        for (const gltest::FakeGLCall& call : m_Fake.CallsNamed("glTexParameteri"))
            if (call.args[1] == GL_TEXTURE_COMPARE_MODE)
            {
                EXPECT_EQ(call.args[2], double(GL_COMPARE_REF_TO_TEXTURE));
                ++compares;
            }
        EXPECT_EQ(compares, flags ? 1u : 0u);
        ReleaseSurfaceGL(*m_State, surface);
    }
}

TEST_F(RenderSurfacesTest, DeletingATextureForgetsTheUnitsThatHeldIt)
{
    Start(12);
    for (DeviceStateGLES::TextureUnit& entry : m_State->textureUnits)
        ResetTextureUnitEntry(entry);
    m_Ids.push_back(708);
    GLTextureRecord* record = GetOrCreateTextureRecordForId(708);
    record->texture = m_Api.CreateTextureName();
    const uint32_t name = record->texture;
    BindTextureToUnit(*m_State, name, GL_TEXTURE_2D, 3, -1);
    m_Fake.ClearCalls();
    DeleteTextureGL(*m_State, 708);
    EXPECT_EQ(FindTextureRecord(708), nullptr);
    EXPECT_EQ(m_State->textureUnits[3].texture, -1);
    EXPECT_EQ(m_Fake.Count("glDeleteTextures"), 1u);
    m_Fake.ClearCalls();
    BindTextureToUnit(*m_State, name, GL_TEXTURE_2D, 3, -1);
    EXPECT_EQ(m_Fake.Count("glBindTexture"), 1u);
    // An id without a record is nothing to delete.
    m_Fake.ClearCalls();
    DeleteTextureGL(*m_State, 709);
    EXPECT_TRUE(m_Fake.calls.empty());
}

TEST_F(RenderSurfacesTest, TilesAtOrAboveTheSparseLevelsAreUploadedWithoutACommit)
{
    m_Fake.extensions = {"GL_ARB_sparse_texture"};
    Start(12);
    m_Fake.internalFormatAnswers[GL_VIRTUAL_PAGE_SIZE_X_ARB] = 128;
    m_Fake.internalFormatAnswers[GL_VIRTUAL_PAGE_SIZE_Y_ARB] = 64;
    m_Fake.texParameters[GL_NUM_SPARSE_LEVELS_ARB] = 2;
    m_Ids.push_back(710);
    const SparseTileSize tile = CreateSparseTextureGL(*m_State, 710, 512, 256, kRGBA8, 5);
    EXPECT_EQ(tile.width, 128);
    EXPECT_EQ(tile.height, 64);
    EXPECT_TRUE(IsSparseTexture(710));
    const uint8_t pixels[128 * 64 * 4] = {};
    struct Case
    {
        int32_t level;
        const void* pixels;
        size_t commits;
        size_t uploads;
        double commit;
    } cases[] = {{1, pixels, 1, 1, GL_TRUE}, {1, nullptr, 1, 0, GL_FALSE}, {2, pixels, 0, 1, 0}, {4, pixels, 0, 1, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "level " << c.level << (c.pixels ? " with pixels" : " without"));
        m_Fake.ClearCalls();
        UploadSparseTileGL(*m_State, 710, 1, 1, c.level, c.pixels);
        const auto commits = m_Fake.CallsNamed("glTexPageCommitmentARB");
        ASSERT_EQ(commits.size(), c.commits);
        if (c.commits)
            EXPECT_EQ(commits[0].args,
                      (std::vector<double>{GL_TEXTURE_2D, double(c.level), 128, 64, 0, 128, 64, 1, c.commit}));
        const auto uploads = m_Fake.CallsNamed("glTexSubImage2D");
        ASSERT_EQ(uploads.size(), c.uploads);
        if (c.uploads)
        {
            // The region is the tile, cut to the level's size.
            EXPECT_EQ(uploads[0].args[4], double(std::min(128, 512 >> c.level)));
            EXPECT_EQ(uploads[0].args[5], double(std::min(64, 256 >> c.level)));
        }
    }
    m_Fake.ClearCalls();
    UploadSparseTileGL(*m_State, 711, 0, 0, 0, pixels);
    EXPECT_TRUE(m_Fake.calls.empty()) << "an id that is not sparse";
    DeleteTextureGL(*m_State, 710);
    EXPECT_FALSE(IsSparseTexture(710));
}
} // namespace
