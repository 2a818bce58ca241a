// Capability detection on scripted drivers: the final level, the version strings, video memory, GPU
// classes and their quirks, the clamped pass, colour targets, PCI ids and limits a driver answers out
// of range.

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GLCapsDetection.h"
#include "Runtime/GfxDevice/opengles/GLWrapper.h"
#include "Runtime/GfxDevice/opengles/Tests/Support/FakeGLDriver.h"
#include "Runtime/GfxDevice/opengles/Tests/Support/GLTestSupport.h"
#include "Tests/Support/TestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace
{
using gltest::FakeGLDriver;

void ScriptVersion(FakeGLDriver& fake, const std::string& version, int32_t major, int32_t minor)
{
    fake.version = version;
    fake.SetLimit(GL_MAJOR_VERSION, major);
    fake.SetLimit(GL_MINOR_VERSION, minor);
}

// Runs the detection through the wrapper's initialisation; returns the final level.
int32_t Detect(int32_t requested)
{
    gltest::ResetGraphicsCaps();
    GLWrapper api;
    api.Init(requested);
    return GetGraphicsCaps().gl.contextLevel;
}

TEST(GLCapsDetection, LevelIsCappedByTheDriverVersion)
{
    struct Case
    {
        const char* version;
        int32_t major, minor, requested, expected;
    } cases[] = {
        {"3.3.0 Fake", 3, 3, 12, 6},        {"3.2.0 Fake", 3, 2, 12, 5},        {"4.6.0 Fake", 4, 6, 12, 12},
        {"4.1.0 Fake", 4, 1, 12, 8},        {"OpenGL ES 3.0 Fake", 3, 0, 4, 2}, {"OpenGL ES 3.2 Fake", 3, 2, 4, 4},
        {"OpenGL ES 2.0 Fake", 2, 0, 2, 1}, {"4.5.0 Fake", 4, 5, 9, 9},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.version);
        FakeGLDriver fake;
        ScriptVersion(fake, c.version, c.major, c.minor);
        EXPECT_EQ(Detect(c.requested), c.expected);
        EXPECT_EQ(GetGraphicsCaps().gl.glMajor, c.major);
    }
}

TEST(GLCapsDetection, VersionStringsGiveTheESMajorAndTheDriverText)
{
    struct Case
    {
        const char* version;
        int32_t level;
        int32_t esMajor;
        const char* driverInfo;
        const char* deviceVersion;
    } cases[] = {
        {"OpenGL ES 3.2 build 1.2 3", 4, 3, "build 1.2 3", "OpenGL ES 3.2 build 1.2 3"},
        {"4.5.0 NVIDIA 390.1", 12, 0, "n/a", "OpenGL 4.5.0 NVIDIA 390.1"},
        {"OpenGL ES 3.0", 2, 3, "n/a", "OpenGL ES 3.0"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.version);
        FakeGLDriver fake;
        ScriptVersion(fake, c.version, c.level == 12 ? 4 : 3, c.level == 12 ? 5 : (c.level == 2 ? 0 : 2));
        Detect(c.level);
        const GraphicsCaps& caps = GetGraphicsCaps();
        EXPECT_EQ(caps.gl.driverESMajorVersion, c.esMajor);
        EXPECT_EQ(caps.driverInfo, c.driverInfo);
        EXPECT_EQ(caps.deviceVersion, c.deviceVersion);
        EXPECT_EQ(caps.driverVersion, c.version);
    }
}

TEST(GLCapsDetection, VideoMemoryTakesTheLastSourceWithinItsBounds)
{
    struct Case
    {
        int32_t nvxKB;  // < 0: no NVX extension
        int32_t mesaMB; // < 0: no MESA query
        float expected;
    } cases[] = {{2097152, -1, 2048.0f}, {2097152, 0, 512.0f}, {65536, -1, 128.0f},
                 {-1, 64, 128.0f},       {-1, -1, 512.0f},     {-1, 3072, 3072.0f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.nvxKB << " " << c.mesaMB);
        FakeGLDriver fake;
        if (c.nvxKB >= 0)
        {
            fake.extensions.push_back("GL_NVX_gpu_memory_info");
            fake.SetLimit(GL_GPU_MEMORY_INFO_DEDICATED_VIDMEM_NVX, c.nvxKB);
        }
        if (c.mesaMB >= 0)
        {
            fake.extensions.push_back("GLX_MESA_query_renderer");
            fake.mesaVideoMemory = c.mesaMB;
        }
        Detect(12);
        EXPECT_EQ(GetGraphicsCaps().videoMemoryMB, c.expected);
    }
}

TEST(GLCapsDetection, GPUClassesSetTheirQuirks)
{
    {
        FakeGLDriver fake;
        fake.renderer = "AMD Radeon HD 4850";
        ScriptVersion(fake, "3.3.0 Fake", 3, 3);
        EXPECT_EQ(Detect(6), 6);
        EXPECT_FALSE(GetGraphicsCaps().gl.hasTextureSwizzle);
        EXPECT_TRUE(GetGraphicsCaps().gl.isAMD);
    }
    {
        FakeGLDriver fake;
        fake.vendor = "Vivante Corporation";
        Detect(12);
        const GraphicsCaps& caps = GetGraphicsCaps();
        EXPECT_TRUE(caps.hasTileBasedGPU);
        EXPECT_TRUE(caps.gl.noStorageForDXT);
        EXPECT_EQ(uint32_t(caps.shaderCapabilities) & 0x400u, 0u) << "cleared even where the level default has it";
        EXPECT_EQ(caps.gl.drawFramebufferTarget, int32_t(GL_DRAW_FRAMEBUFFER));
    }
    {
        FakeGLDriver fake;
        fake.renderer = "Mali-400 MP";
        ScriptVersion(fake, "OpenGL ES 2.0 Fake", 2, 0);
        Detect(1);
        const GraphicsCaps& caps = GetGraphicsCaps();
        EXPECT_TRUE(caps.gl.isLowEndES2);
        EXPECT_TRUE(caps.gl.bindBuffersToOwnTarget);
        EXPECT_EQ(caps.activeTier, 0);
    }
}

TEST(GLCapsDetection, ClampedPassKeepsOnlyWhatTheLevelGuarantees)
{
    for (bool clamped : {false, true})
    {
        SCOPED_TRACE(clamped);
        gltest::CommandLineScope commandLine(clamped ? std::vector<const char*>{"-force-clamped"}
                                                     : std::vector<const char*>{});
        FakeGLDriver fake;
        ScriptVersion(fake, "3.2.0 Fake", 3, 2);
        fake.extensions = {"GL_ARB_compute_shader",
                           "GL_ARB_shader_image_load_store",
                           "GL_ARB_shader_storage_buffer_object",
                           "GL_EXT_texture_filter_anisotropic",
                           "GL_EXT_multisampled_render_to_texture",
                           "GL_EXT_texture_sRGB_decode"};
        fake.SetLimit(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, 16);
        Detect(5);
        const GraphicsCaps& caps = GetGraphicsCaps();
        EXPECT_EQ((uint32_t(caps.shaderCapabilities) & 0x4000u) != 0, !clamped);
        EXPECT_EQ(caps.maxRandomWriteTargets, clamped ? 0 : 24);
        EXPECT_EQ(caps.maxAnisoLevel, clamped ? 1 : 16);
        EXPECT_EQ(caps.hasMultisampledRenderToTexture, !clamped);
        EXPECT_EQ(caps.gl.hasSRGBDecode, !clamped);
        EXPECT_TRUE(caps.gl.hasSRGBWriteControl);
        EXPECT_EQ(caps.gl.clampedToLevel, clamped);
    }
}

TEST(GLCapsDetection, ColourAttachmentsSetTheTargetCountAndItsBits)
{
    struct Case
    {
        int32_t attachments, expected;
        bool four, eight;
    } cases[] = {{16, 8, true, true},  {8, 8, true, true},   {4, 4, true, false},
                 {2, 2, false, false}, {0, 1, false, false}, {-3, 1, false, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.attachments);
        FakeGLDriver fake;
        ScriptVersion(fake, "OpenGL ES 2.0 Fake", 2, 0);
        fake.extensions = {"WEBGL_draw_buffers"};
        fake.SetLimit(GL_MAX_COLOR_ATTACHMENTS, c.attachments);
        Detect(1);
        const uint32_t bits = uint32_t(GetGraphicsCaps().shaderCapabilities);
        EXPECT_EQ(GetGraphicsCaps().maxRenderTargets, c.expected);
        EXPECT_EQ((bits & 0x10u) != 0, c.four);
        EXPECT_EQ((bits & 0x200000u) != 0, c.eight);
    }
}

TEST(GLCapsDetection, LimitsAnsweredOutOfRangeAreHeldInsideTheShadows)
{
    FakeGLDriver fake;
    fake.SetLimit(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, -5);
    fake.SetLimit(GL_MAX_VERTEX_ATTRIBS, -1);
    fake.SetLimit(GL_MAX_UNIFORM_BUFFER_BINDINGS, -8);
    fake.SetLimit(GL_MAX_SHADER_STORAGE_BUFFER_BINDINGS, 1000);
    fake.SetLimit(GL_MAX_SAMPLES, -2);
    fake.SetLimit(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, -4);
    fake.extensions = {"GL_EXT_texture_filter_anisotropic"};
    Detect(12);
    const GraphicsCaps& caps = GetGraphicsCaps();
    EXPECT_EQ(caps.maxTextureUnits, 0);
    EXPECT_EQ(caps.gl.maxVertexAttributes, 0);
    EXPECT_EQ(caps.gl.maxUniformBufferBindings, 0);
    EXPECT_EQ(caps.gl.maxShaderStorageBindings, 24);
    EXPECT_EQ(caps.gl.maxSamples, 1);
    EXPECT_FALSE(caps.hasMultisampleTargets);
    EXPECT_EQ(caps.maxAnisoLevel, 1);
}

TEST(GLCapsDetection, DesktopFourFiveDefaultsOnTheFake)
{
    FakeGLDriver fake;
    EXPECT_EQ(Detect(12), 12);
    const GraphicsCaps& caps = GetGraphicsCaps();
    EXPECT_EQ(uint32_t(caps.shaderCapabilities), 0x23ffffu);
    EXPECT_EQ(caps.maxTextureUnits, 32);
    EXPECT_EQ(caps.gl.maxVertexAttributes, 15);
    EXPECT_EQ(caps.gl.maxUniformBufferBindings, 64);
    EXPECT_EQ(caps.gl.programTypeCount, 3);
    EXPECT_EQ(caps.activeTier, 2);
    EXPECT_EQ(caps.copyTextureSupport, 0x1f);
    EXPECT_TRUE(caps.usesOpenGLTextureCoords);
    EXPECT_FALSE(caps.deviceClearsSubRect);
    EXPECT_EQ(caps.vertexChannelMask, 0x86u);
}

TEST(GLCapsDetection, PCIIdsComeFromTheSysfsFiles)
{
    ScratchDirectory files;
    const std::filesystem::path root = files.Join("sys");
    const std::filesystem::path device = root / "class/drm/card0/device";
    std::filesystem::create_directories(device);
    std::ofstream(device / "vendor") << "0x10de\n";
    std::ofstream(device / "device") << "1b80\n";
    SetPCIDeviceIdRoot(root.string().c_str());
    int32_t vendor = -1, id = -1;
    ReadPCIDeviceIds(vendor, id);
    EXPECT_EQ(vendor, 0x10DE);
    EXPECT_EQ(id, 0x1B80);
    std::filesystem::remove(device / "device");
    ReadPCIDeviceIds(vendor, id);
    EXPECT_EQ(vendor, 0x10DE);
    EXPECT_EQ(id, 0);
    SetPCIDeviceIdRoot(nullptr);
}
} // namespace
