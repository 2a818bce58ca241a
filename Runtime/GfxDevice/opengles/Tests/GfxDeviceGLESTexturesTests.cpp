// Texture operations of the GL device on the recording fake driver: the images and levels an upload
// sends, CPU decompression with its warning, storage of arrays, the finish before uploads, refused
// uploads, copy checks and their messages, deletion from the units, resolves that an implicit resolve
// makes unnecessary, and the resolve warnings.

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Programs/ParameterValueStream.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/opengles/Tests/Support/GLProgramTestSupport.h"
#include "Runtime/Graphics/Formats/GraphicsFormat.h"
#include "Tests/Support/CoreLogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using gltest::ConsoleRecorder;
using gltest::FakeGLDriver;

constexpr int32_t kRGBA8 = kFormatRGBA8_UNorm;
constexpr int32_t kDXT5 = 94;

class FakeTextureTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(m_Device.get(), nullptr);
        m_Fake.ClearCalls();
    }
    // The image uploads, in order: 2D and cube-face images and array layers, plain and compressed.
    std::vector<gltest::FakeGLCall> Uploads() const
    {
        std::vector<gltest::FakeGLCall> uploads;
        for (const gltest::FakeGLCall& call : m_Fake.calls)
            if (call.name.find("TexSubImage") != std::string::npos || call.name == "glTexImage2D" ||
                call.name == "glCompressedTexImage2D")
                uploads.push_back(call);
        return uploads;
    }
    TextureID Upload2D(int32_t width, int32_t height, int32_t format, int32_t mips)
    {
        const TextureID id = m_Device->CreateTextureID();
        std::vector<uint8_t> data(4096, 0);
        m_Device->UploadTexture2D(id, 2, data.data(), data.size(), width, height, format, mips, 0, 0);
        return id;
    }

    FakeGLDriver m_Fake;
    gltest::FakeGLDeviceScope m_Device{m_Fake};
};

TEST_F(FakeTextureTest, ACubeMapOfThreeMipsUploadsEighteenImagesWithTheStrideBetweenFaces)
{
    const size_t face = 4 * 4 * 4 + 2 * 2 * 4 + 4;
    std::vector<uint8_t> data(6 * face, 0);
    m_Device->UploadTextureCube(m_Device->CreateTextureID(), data.data(), 4, 0, data.size(), kRGBA8, 3, 0);
    const std::vector<gltest::FakeGLCall> uploads = Uploads();
    ASSERT_EQ(uploads.size(), 18u);
    const double base = double(reinterpret_cast<uintptr_t>(data.data()));
    for (int32_t i = 0; i < 18; ++i)
    {
        SCOPED_TRACE(i);
        const int32_t faceIndex = i / 3, level = i % 3;
        EXPECT_EQ(uploads[i].args[0], double(GL_TEXTURE_CUBE_MAP_POSITIVE_X + faceIndex));
        EXPECT_EQ(uploads[i].args[1], double(level));
        const double levelOffset = level == 0 ? 0 : (level == 1 ? 64 : 80);
        EXPECT_EQ(uploads[i].args.back(), base + double(faceIndex * face) + levelOffset);
    }
}

TEST_F(FakeTextureTest, EveryLevelTakesItsHalvedSizeDownToOne)
{
    Upload2D(16, 4, kRGBA8, 5);
    const std::vector<gltest::FakeGLCall> uploads = Uploads();
    ASSERT_EQ(uploads.size(), 5u);
    const int32_t sizes[5][2] = {{16, 4}, {8, 2}, {4, 1}, {2, 1}, {1, 1}};
    for (int32_t m = 0; m < 5; ++m)
    {
        SCOPED_TRACE(m);
        // glTexSubImage2D (target, level, x, y, width, height, ...).
        ASSERT_EQ(uploads[m].name, "glTexSubImage2D");
        EXPECT_EQ(uploads[m].args[4], double(sizes[m][0]));
        EXPECT_EQ(uploads[m].args[5], double(sizes[m][1]));
    }
}

TEST_F(FakeTextureTest, ACompressedFormatTheDeviceCannotSampleIsDecompressedWithOneWarning)
{
    GetGraphicsCaps().formatUsage[kDXT5] &= ~kUsageSample;
    ConsoleRecorder console;
    const TextureID id = m_Device->CreateTextureID();
    std::vector<uint8_t> blocks(64 + 16, 0);
    m_Device->UploadTexture2D(id, 2, blocks.data(), blocks.size(), 8, 8, kDXT5, 2, 0, 0);
    size_t warnings = 0;
    for (const std::string& line : console.Lines())
        warnings += line.find("format is not supported, decompressing texture") != std::string::npos;
    EXPECT_EQ(warnings, 1u);
    const std::vector<gltest::FakeGLCall> uploads = Uploads();
    ASSERT_EQ(uploads.size(), 2u) << "one decompressed image per level";
    for (const gltest::FakeGLCall& upload : uploads)
        EXPECT_EQ(upload.name, "glTexSubImage2D");
    const GLTextureRecord* record = FindTextureRecord(id);
    ASSERT_NE(record, nullptr);
    EXPECT_NE(record->format, kDXT5);
    EXPECT_FALSE(IsCompressedFormat(record->format));
}

TEST_F(FakeTextureTest, A2DArrayIsAllocatedFirstWhateverTheTableSays)
{
    std::vector<uint8_t> data(3 * 16 * 4, 0);
    m_Device->UploadTexture2DArray(m_Device->CreateTextureID(), data.data(), 16 * 4, 4, 4, 3, kRGBA8, 1, 0, 0);
    ASSERT_FALSE(m_Fake.calls.empty());
    size_t storage = 0, firstUpload = 0;
    for (size_t i = 0; i < m_Fake.calls.size(); ++i)
    {
        const std::string& name = m_Fake.calls[i].name;
        if (name.find("TexStorage3D") != std::string::npos || name == "glTexImage3D")
            storage = storage ? storage : i + 1;
        if (name == "glTexSubImage3D")
            firstUpload = firstUpload ? firstUpload : i + 1;
    }
    ASSERT_NE(storage, 0u);
    EXPECT_LT(storage, firstUpload);
    EXPECT_EQ(m_Fake.Count("glTexSubImage3D"), 3u) << "one upload per layer";
}

TEST_F(FakeTextureTest, UploadsFinishOncePerFrameWhenTheDriverAsksForIt)
{
    GLCaps().finishBeforeUploads = true;
    m_Device->BeginFrame();
    Upload2D(4, 4, kRGBA8, 1);
    Upload2D(4, 4, kRGBA8, 1);
    EXPECT_EQ(m_Fake.Count("glFinish"), 1u);
    m_Device->EndFrame();
    Upload2D(4, 4, kRGBA8, 1);
    EXPECT_EQ(m_Fake.Count("glFinish"), 2u);
    GLCaps().finishBeforeUploads = false;
}

TEST_F(FakeTextureTest, UploadsThatCannotBeMadeAreRefusedWithAnError)
{
    CoreLogCapture log;
    const TextureID shortData = m_Device->CreateTextureID();
    std::vector<uint8_t> data(16 * 16 * 4, 0);
    // Two levels of 16 x 16 need 1280 bytes.
    m_Device->UploadTexture2D(shortData, 2, data.data(), data.size(), 16, 16, kRGBA8, 2, 0, 0);
    EXPECT_EQ(log.Count("Texture upload refused"), 1u);
    // A 3D texture of 4 x 4 x 4 with 3 levels needs 256 + 32 + 4 bytes.
    const TextureID volume = m_Device->CreateTextureID();
    m_Device->UploadTexture3D(volume, data.data(), 291, 4, 4, 4, kRGBA8, 3, 0);
    EXPECT_EQ(log.Count("Texture upload refused: 4x4x4 with 3 mip levels needs 292 bytes, 291 given"), 1u);
    EXPECT_TRUE(Uploads().empty());
    m_Device->UploadTexture3D(volume, data.data(), 292, 4, 4, 4, kRGBA8, 3, 0);
    EXPECT_EQ(Uploads().size(), 3u) << "one image per level";
    m_Fake.ClearCalls();

    // Nothing along the format's fallback chain can be sampled.
    for (uint32_t& usage : GetGraphicsCaps().formatUsage)
        usage &= ~kUsageSample;
    const TextureID unsampleable = m_Device->CreateTextureID();
    m_Device->UploadTexture2D(unsampleable, 2, data.data(), data.size(), 4, 4, kFormatR16_SFloat, 1, 0, 0);
    EXPECT_EQ(log.Count("Texture upload skipped"), 1u);
    EXPECT_TRUE(Uploads().empty());
}

TEST_F(FakeTextureTest, CopiesNeedBothTexturesAndOneBlockSize)
{
    CoreLogCapture log;
    const TextureID rgba = Upload2D(16, 16, kRGBA8, 1);
    const TextureID half = Upload2D(16, 16, kFormatR16_SFloat, 1);
    const TextureID sRGB = Upload2D(16, 16, kFormatRGBA8_SRGB, 1);
    m_Fake.ClearCalls();
    m_Device->CopyTexture(rgba, half);
    EXPECT_EQ(log.Count("Graphics.CopyTexture can only copy between same texture format groups (OpenGL internal "
                        "formats: src=32856, blockSize=4 ; dst=33325, blockSize=2)"),
              1u);
    m_Device->CopyTexture(12345, rgba);
    EXPECT_EQ(log.Count("Graphics.CopyTexture could not find source GL texture object. Maybe it is a RenderTexture "
                        "that is not created yet?"),
              1u);
    m_Device->CopyTexture(rgba, 12345);
    EXPECT_EQ(log.Count("Graphics.CopyTexture could not find destination GL texture object. Maybe it is a "
                        "RenderTexture that is not created yet?"),
              1u);
    EXPECT_EQ(m_Fake.Count("glCopyImageSubData"), 0u);
    m_Device->CopyTexture(rgba, sRGB);
    EXPECT_EQ(m_Fake.Count("glCopyImageSubData"), 1u) << "two formats of one block size copy";
}

TEST_F(FakeTextureTest, ADeletedTextureLeavesItsUnitSoTheNextBindIsIssued)
{
    const TextureID first = Upload2D(4, 4, kRGBA8, 1);
    const GfxTextureBinding unit3 = {3, -1, first};
    m_Device->SetTextures(0, 1, &unit3);
    m_Device->DeleteTexture(first);
    EXPECT_EQ(FindTextureRecord(first), nullptr);
    const TextureID second = Upload2D(4, 4, kRGBA8, 1);
    const GfxTextureBinding again = {3, -1, second};
    m_Device->SetTextures(0, 1, &again);
    m_Fake.ClearCalls();
    // The unit holds the second texture now; binding the first id again (no record) binds 0 there.
    const GfxTextureBinding stale = {3, -1, first};
    m_Device->SetTextures(0, 1, &stale);
    EXPECT_EQ(m_Fake.Count("glBindTexture"), 1u);
}

TEST_F(FakeTextureTest, AnImplicitResolveMakesNoTemporarySurface)
{
    GetGraphicsCaps().hasMultisampleTargets = true;
    GetGraphicsCaps().hasMultisampledRenderToTexture = true;
    RenderSurfaceHandle source = m_Device->CreateRenderColorSurface(m_Device->CreateTextureID(), 16, 16, 4, 1, 2, 0, 0);
    RenderSurfaceHandle destination =
        m_Device->CreateRenderColorSurface(m_Device->CreateTextureID(), 16, 16, 1, 1, 2, 0, 0);
    ASSERT_NE(source, nullptr);
    ASSERT_NE(destination, nullptr);
    EXPECT_FALSE(m_Device->NeedsResolve(*source, destination));
    m_Fake.ClearCalls();
    m_Device->ResolveColorSurfaceGLES(*m_Device->GetFramebuffers(), *source, *destination);
    EXPECT_TRUE(m_Fake.calls.empty());
    m_Device->GrabIntoRenderTexture(destination, nullptr, 0, 0, 8, 8);
    EXPECT_EQ(m_Device->ResolveSurfacesMade(), 0u);

    // With explicit resolves a multisampled source must be resolved, and float against non-float always.
    GetGraphicsCaps().hasMultisampledRenderToTexture = false;
    EXPECT_TRUE(m_Device->NeedsResolve(*source, destination));
    EXPECT_FALSE(m_Device->NeedsResolve(*destination, nullptr));
    AsGLSurface(*destination).format = kFormatRGBA16_SFloat;
    EXPECT_TRUE(m_Device->NeedsResolve(*destination, source)) << "a single-sample float source";
    m_Device->DestroyRenderSurface(source);
    m_Device->DestroyRenderSurface(destination);
}

TEST_F(FakeTextureTest, ResolvesOfTheWrongSurfacesAreWarnings)
{
    CoreLogCapture log;
    RenderSurfaceHandle color = m_Device->CreateRenderColorSurface(m_Device->CreateTextureID(), 8, 8, 1, 1, 2, 0, 0);
    RenderSurfaceHandle depth = m_Device->CreateRenderDepthSurface(m_Device->CreateTextureID(), 8, 8, 1, 1, 2, 2, 0);
    m_Device->ResolveColorSurface(color, depth);
    EXPECT_EQ(log.Count("RenderTexture: Resolving non-color surfaces."), 1u);
    RenderSurface unbacked = *color;
    unbacked.textureID = 999999;
    m_Device->ResolveColorSurface(color, &unbacked);
    EXPECT_EQ(log.Count("RenderTexture: Resolving NULL buffers."), 1u);
    m_Device->DestroyRenderSurface(color);
    m_Device->DestroyRenderSurface(depth);
}
} // namespace
