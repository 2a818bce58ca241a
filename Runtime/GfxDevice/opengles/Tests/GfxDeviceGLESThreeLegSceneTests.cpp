// The device-level scene in three legs on Mesa's llvmpipe through EGL: the direct device on a core 4.5
// context, the same device behind the threaded client (its worker thread owns the device and its context,
// handed over through the GL platform), and the direct device on ES 3.2. Each leg draws the unlit-colour
// triangle and the point-sampled checker with values prepared from property tables, reads both 64 x 64
// images back, and the three legs must agree byte for byte; the checker also matches its golden.
// Skipped without EGL.

#include "Runtime/GfxDevice/GfxDeviceDescs.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/GfxDevice/Programs/GfxPassPrograms.h"
#include "Runtime/GfxDevice/Programs/GpuProgram.h"
#include "Runtime/GfxDevice/RendererSelection.h"
#include "Runtime/GfxDevice/Tests/FakePropertyTables.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceWorker.h"
#include "Runtime/GfxDevice/opengles/Tests/Support/EGLTestPlatform.h"
#include "Runtime/GfxDevice/opengles/Tests/Support/GLProgramTestSupport.h"
#include "Runtime/GfxDevice/opengles/Tests/Support/GoldenImage.h"
#include "Runtime/GfxDevice/opengles/Tests/Support/RenderTargetTestSupport.h"
#include "Runtime/Graphics/Formats/TextureFormat.h"
#include "Runtime/Platform/Linux/Window/GLPlatform.h"
#include "Runtime/Platform/Linux/Window/ScreenManagerLinux.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
using gltest::EGLContextKind;
using gltest::EGLTestPlatform;
using gltest::ReadShaderFixture;

constexpr int32_t kSize = 64;

struct SceneImages
{
    std::vector<uint8_t> triangle;
    std::vector<uint8_t> checker;
};

// Draws the two scenes through the device interface alone, so that the client and the device run the
// same calls. A device behind the client gets its values prepared by the client; the direct device gets
// the same preparation here.
class SceneRunner
{
public:
    SceneRunner(GfxDevice& device, bool es, bool client) : m_Device(device), m_ES(es), m_Client(client) {}
    ~SceneRunner()
    {
        for (GfxBuffer* buffer : m_Buffers)
            m_Device.DeleteBuffer(buffer);
        for (GpuProgram* program : m_Programs)
            m_Device.DestroyGpuProgram(program);
        for (TextureID texture : m_Textures)
            m_Device.DeleteTexture(texture);
    }

    SceneImages Run()
    {
        SceneImages images;
        images.triangle = Triangle();
        images.checker = Checker();
        return images;
    }

private:
    struct Program
    {
        GpuProgram* program = nullptr;
        const GpuProgramParameters* parameters = nullptr;
    };
    Program Build(const char* core, const char* es)
    {
        const std::string text = ReadShaderFixture(m_ES ? es : core);
        m_Infos.push_back(std::make_unique<GpuProgramCreateInfo>());
        GpuProgram* program = m_Device.CreateGpuProgram(m_ES ? 4 : 8, text.data(), text.size(), m_Infos.back().get());
        if (program)
            m_Programs.push_back(program);
        if (!program || !program->IsSupported())
            return {};
        return {program, m_Infos.back()->reflectedParameters};
    }
    void SetShaders(const Program& program, const gfxtest::FakeTable& table)
    {
        GfxPassPrograms programs;
        programs.programs[0] = program.program;
        programs.parameters[0] = program.parameters;
        programs.localProperties = table.AsTable();
        if (m_Client)
        {
            m_Device.SetShadersMainThread(programs);
            return;
        }
        dynamic_array<uint8_t> values(kLabelGfxDevice);
        program.parameters->PrepareValues(table.AsTable(), nullptr, values, 0, nullptr, nullptr);
        programs.values[0] = values.data();
        programs.valueSizes[0] = values.size();
        static_cast<GfxRealDevice&>(m_Device).SetShaders(programs);
    }
    GfxBuffer* Buffer(uint32_t flags, const void* data, uint32_t size)
    {
        GfxBufferDesc desc = {};
        desc.size = size;
        desc.words[0] = flags;
        m_Buffers.push_back(m_Device.CreateBuffer(desc, data));
        return m_Buffers.back();
    }
    void Draw(const float* vertices, uint32_t vertexBytes, const uint16_t* indices, int32_t stride, bool texCoords)
    {
        GfxBuffer* vertexBuffer = Buffer(kGfxBufferVertex, vertices, vertexBytes);
        GfxBuffer* indexBuffer = Buffer(kGfxBufferIndex, indices, 3 * sizeof(uint16_t));
        VertexChannelLayout layout = {};
        layout.channels[0] = {0, 0, 0, 4};
        if (texCoords)
            layout.channels[3] = {0, 16, 0, 2};
        const GfxVertexStream streams[1] = {{vertexBuffer, uint32_t(stride)}};
        const GfxDrawRange range = {0, 0, 3, 0, 0, 3, 1, 0};
        m_Device.DrawBuffers(indexBuffer, streams, 1, &range, 1, m_Device.GetVertexDeclaration(layout),
                             texCoords ? 0b1001u : 1u);
    }
    std::vector<uint8_t> Capture()
    {
        std::vector<uint8_t> image(kSize * kSize * 4);
        EXPECT_TRUE(m_Device.CaptureScreenshot(0, 0, kSize, kSize, image.data()));
        return image;
    }
    std::vector<uint8_t> Triangle()
    {
        const Program program = Build("UnlitColor.glsl", "UnlitColorES.glsl");
        if (!program.program)
            return {};
        gfxtest::FakeTable table;
        table.Set(kShaderPropertyVector, FastPropertyName("_Color").index, {0.0f, 1.0f, 0.0f, 1.0f});
        m_Device.BeginFrame();
        m_Device.SetViewport({0, 0, kSize, kSize});
        const float black[4] = {0, 0, 0, 1};
        m_Device.Clear(1, black, 1.0f, 0);
        SetShaders(program, table);
        const float vertices[] = {-0.5f, -0.5f, 0, 1, 0.5f, -0.5f, 0, 1, 0, 0.5f, 0, 1};
        const uint16_t indices[] = {0, 2, 1};
        Draw(vertices, sizeof(vertices), indices, 16, false);
        std::vector<uint8_t> image = Capture();
        m_Device.EndFrame();
        return image;
    }
    std::vector<uint8_t> Checker()
    {
        const Program program = Build("UnlitTexture.glsl", "UnlitTextureES.glsl");
        if (!program.program)
            return {};
        uint8_t texels[4][4][4];
        gltest::FillCheckerTexels(texels);
        const TextureID texture = m_Device.CreateTextureID();
        m_Textures.push_back(texture);
        m_Device.UploadTexture2D(texture, 2, texels, sizeof(texels), 4, 4, kFormatRGBA8_UNorm, 1, 0, 0);
        GfxSamplerDesc sampler = {};
        sampler.dimension = 2;
        sampler.filterMode = 0;
        sampler.wrapU = sampler.wrapV = sampler.wrapW = 1;
        m_Device.SetTextureParams(texture, sampler);
        gfxtest::FakeTable table;
        table.Set(kShaderPropertyVector, FastPropertyName("_MainTex_ST").index, {1.0f, 1.0f, 0.0f, 0.0f});
        table.textures[FastPropertyName("_MainTex").index] = {texture, 2};

        m_Device.BeginFrame();
        m_Device.SetViewport({0, 0, kSize, kSize});
        SetShaders(program, table);
        // One full-screen triangle: positions, then texture coordinates 0 ... 2.
        const float vertices[] = {-1, -1, 0, 1, 0, 0, -1, 3, 0, 1, 0, 2, 3, -1, 0, 1, 2, 0};
        const uint16_t indices[] = {0, 1, 2};
        Draw(vertices, sizeof(vertices), indices, 24, true);
        std::vector<uint8_t> image = Capture();
        m_Device.EndFrame();
        return image;
    }

    GfxDevice& m_Device;
    bool m_ES;
    bool m_Client;
    std::vector<std::unique_ptr<GpuProgramCreateInfo>> m_Infos;
    std::vector<GpuProgram*> m_Programs;
    std::vector<GfxBuffer*> m_Buffers;
    std::vector<TextureID> m_Textures;
};

class ThreeLegScene : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_PreviousLookup = GetShaderPropertyLookup();
        SetShaderPropertyLookup(&m_Lookup);
    }
    void TearDown() override { SetShaderPropertyLookup(m_PreviousLookup); }

    // False (the test skips) without EGL.
    bool RunDirect(EGLContextKind kind, SceneImages& images)
    {
        EGLTestPlatform platform(kind);
        if (!platform.Available())
        {
            m_SkipReason = platform.Reason();
            return false;
        }
        GfxDeviceGLES* device = platform.CreateDevice();
        EXPECT_NE(device, nullptr);
        if (!device)
            return false;
        SetMainGfxDevice(device);
        {
            SceneRunner runner(*device, kind == EGLContextKind::ES3, false);
            images = runner.Run();
        }
        EXPECT_EQ(device->GetWrapper().gl.glGetError(), GLenum(GL_NO_ERROR));
        SetMainGfxDevice(nullptr);
        delete device;
        return true;
    }

    // The device behind the threaded client: the worker's thread takes the device and its context from
    // this thread, and gives them back when it stops. The hand-over runs only while a window layer exists.
    bool RunThreaded(SceneImages& images, uint32_t& acquiredOnWorker)
    {
        EGLTestPlatform platform(EGLContextKind::DesktopCore);
        if (!platform.Available())
        {
            m_SkipReason = platform.Reason();
            return false;
        }
        CreateScreenManager();
        GfxDeviceGLES* device = platform.CreateDevice();
        EXPECT_NE(device, nullptr);
        if (!device)
        {
            DestroyScreenManager();
            return false;
        }
        GfxDeviceClient* client = CreateGfxDeviceClient(kGfxRendererOpenGLCore, kGfxCreateWithWorker,
                                                        GfxDeviceClient::kDefaultRingSize, device);
        EXPECT_NE(client, nullptr);
        if (client)
        {
            EXPECT_TRUE(client->GetWorker()->HasThread());
            EXPECT_TRUE(client->IsSerializing());
            // The worker's thread owns the context: this thread has none current.
            acquiredOnWorker = GetGLPlatform().getCurrentContext() == nullptr ? 1u : 0u;
            SetMainGfxDevice(client);
            {
                SceneRunner runner(*client, false, true);
                images = runner.Run();
            }
            client->FinishRendering();
            EXPECT_FALSE(client->IsDeviceLost());
            SetMainGfxDevice(nullptr);
            delete client;
        }
        SetGfxThreadingMode(kGfxThreadingDirect);
        DestroyScreenManager();
        return true;
    }

    gltest::ConsoleRecorder m_Console;
    gltest::ShaderNamesScope m_Names;
    gfxtest::FakeLookup m_Lookup;
    const IShaderPropertyLookup* m_PreviousLookup = nullptr;
    std::string m_SkipReason;
};

TEST_F(ThreeLegScene, CoreDirectThreadedAndESAgreeByteForByte)
{
    SceneImages core, threaded, es;
    if (!RunDirect(EGLContextKind::DesktopCore, core))
        GTEST_SKIP() << "no EGL/llvmpipe context: " << m_SkipReason;
    uint32_t acquiredOnWorker = 0;
    ASSERT_TRUE(RunThreaded(threaded, acquiredOnWorker));
    EXPECT_EQ(acquiredOnWorker, 1u);
    ASSERT_TRUE(RunDirect(EGLContextKind::ES3, es));

    ASSERT_EQ(core.triangle.size(), size_t(kSize * kSize * 4));
    ASSERT_EQ(core.checker.size(), size_t(kSize * kSize * 4));
    // The triangle: its colour at the centre, the clear colour in a corner.
    const size_t centre = size_t(kSize / 2 * kSize + kSize / 2) * 4;
    EXPECT_EQ(std::vector<uint8_t>(core.triangle.begin() + centre, core.triangle.begin() + centre + 4),
              (std::vector<uint8_t>{0, 255, 0, 255}));
    EXPECT_EQ(std::vector<uint8_t>(core.triangle.begin(), core.triangle.begin() + 4),
              (std::vector<uint8_t>{0, 0, 0, 255}));
    EXPECT_EQ(gltest::CompareWithGolden("UnlitTextureChecker.png", core.checker.data(), kSize, kSize), "");
    EXPECT_TRUE(threaded.triangle == core.triangle) << "the threaded triangle differs from the direct one";
    EXPECT_TRUE(threaded.checker == core.checker) << "the threaded checker differs from the direct one";
    EXPECT_TRUE(es.triangle == core.triangle) << "the ES triangle differs from the core one";
    EXPECT_TRUE(es.checker == core.checker) << "the ES checker differs from the core one";
}
} // namespace
