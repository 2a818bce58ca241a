// The device's GL buffers on Mesa's llvmpipe through EGL: the pool's fences hold a used buffer until the
// GPU is done with it, and a uniform block's values travel from the stream through the device's uniform
// buffer into a drawn pixel. Skipped without EGL.

#include "Runtime/GfxDevice/GfxDeviceDescs.h"
#include "Runtime/GfxDevice/opengles/Buffers/DataBufferGLES.h"
#include "Runtime/GfxDevice/opengles/Buffers/VertexInputGLES.h"
#include "Runtime/GfxDevice/opengles/Programs/GpuProgramGLES.h"
#include "Runtime/GfxDevice/opengles/Tests/Support/EGLTestPlatform.h"
#include "Runtime/GfxDevice/opengles/Tests/Support/GLProgramTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using gltest::EGLContextKind;
using gltest::EGLTestPlatform;

TEST(GLBuffersOnLlvmpipe, AReleasedBufferWaitsForTheFenceOfItsFrame)
{
    EGLTestPlatform platform(EGLContextKind::DesktopCore);
    VELTO_REQUIRE_EGL(platform);
    GfxDeviceGLES* device = platform.CreateDevice();
    ASSERT_NE(device, nullptr);
    DataBufferPoolGLES::Shutdown();
    DataBufferPoolGLES& pool = DataBufferPoolGLES::Get();
    DataBufferGLES* buffer = pool.Acquire(256, kDataBufferVertexDynamic, false);
    const std::vector<uint8_t> bytes(256, 7);
    buffer->Upload(0, 256, bytes.data());
    buffer->MarkUsed();
    pool.Release(buffer);
    EXPECT_EQ(pool.PendingCount(), 1u);
    // The step fences the frame the buffer was used in; until that fence signals it stays pending.
    pool.FrameStep();
    EXPECT_EQ(pool.FenceCount(), 1u);
    EXPECT_EQ(pool.PendingCount(), 1u);
    device->GetWrapper().Finish();
    pool.FrameStep();
    EXPECT_EQ(pool.PendingCount(), 0u);
    EXPECT_EQ(pool.FreeCount(kDataBufferVertexDynamic), 1u);
    EXPECT_EQ(pool.Acquire(200, kDataBufferVertexDynamic, false), buffer);
    pool.Release(buffer);
    delete device;
}

TEST(GLBuffersOnLlvmpipe, AUniformBlockMemberReachesTheDrawnPixel)
{
    gltest::ShaderNamesScope names;
    EGLTestPlatform platform(EGLContextKind::DesktopCore);
    VELTO_REQUIRE_EGL(platform);
    GfxDeviceGLES* device = platform.CreateDevice();
    ASSERT_NE(device, nullptr);
    {
        const std::string text = "#version 150\n#ifdef VERTEX\nin vec4 in_POSITION0;\nvoid main() { gl_Position = "
                                 "in_POSITION0; }\n#endif\n#ifdef FRAGMENT\nlayout(std140) uniform Material { vec4 "
                                 "_Pad; vec4 _Color; };\nout vec4 c;\nvoid main() { c = _Color + _Pad; }\n#endif\n";
        GpuProgramCreateInfo info;
        GpuProgramGLES program(*device, text.data(), text.size(), &info);
        ASSERT_TRUE(program.IsSupported());
        const GpuProgramParameters& parameters = *info.reflectedParameters;
        ASSERT_EQ(parameters.GetConstantBuffers().size(), 1u);
        const ConstantBufferRecord& material = parameters.GetConstantBuffers()[0];
        const int32_t color = gltest::FindValue(material.values, "_Color");
        ASSERT_GE(color, 0);
        EXPECT_EQ(material.values[color].index, 16);
        const std::vector<uint8_t> stream = gltest::MakeValueStream({}, {{{color, 1, {0.0f, 1.0f, 0.0f, 1.0f}}}}, 1);
        program.ApplyParameters(parameters, stream.data(), stream.size());
        GLWrapper& api = device->GetWrapper();
        device->GetUniformBuffers().UploadDirtyUniformBuffers(api);

        const float vertices[12] = {-1, -1, 0, 1, -1, 3, 0, 1, 3, -1, 0, 1};
        GfxBufferDesc desc = {};
        desc.size = sizeof(vertices);
        desc.words[0] = kGfxBufferVertex;
        GfxBuffer* buffer = device->CreateBuffer(desc, vertices);
        VertexChannelLayout layout = {};
        layout.channels[0] = {0, 0, 0, 4};
        const GfxVertexStream streams[1] = {{buffer, 16}};
        SetupVertexInput(*device, api, 1, layout, streams, 0, 1, 0);
        api.gl.glDrawArrays(GL_TRIANGLES, 0, 3);
        uint8_t pixel[4] = {};
        api.gl.glReadPixels(40, 200, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
        EXPECT_EQ(std::vector<int>(pixel, pixel + 4), (std::vector<int>{0, 255, 0, 255}));
        EXPECT_EQ(api.gl.glGetError(), GLenum(GL_NO_ERROR));
        device->DeleteBuffer(buffer);
    }
    delete device;
}
} // namespace
