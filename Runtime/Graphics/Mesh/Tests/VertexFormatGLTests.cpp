// The shared vertex formats on the real OpenGL core device (llvmpipe through Mesa's surfaceless EGL):
// every static format gets its declaration from the GL device, and equal layouts share one declaration
// object. Skipped without EGL.

#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/Buffers/VertexDeclarationGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/Tests/Support/EGLTestPlatform.h"
#include "Runtime/Graphics/Mesh/VertexFormat.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
using gltest::EGLContextKind;
using gltest::EGLTestPlatform;

TEST(VertexFormatOnLlvmpipe, StaticFormatsAndEqualLayoutsGetTheDevicesDeclarations)
{
    EGLTestPlatform platform(EGLContextKind::DesktopCore);
    VELTO_REQUIRE_EGL(platform);
    GfxDeviceGLES* device = platform.CreateDevice();
    ASSERT_NE(device, nullptr);
    GfxDevice* saved = CurrentGfxDevice();
    BindGfxDeviceToCurrentThread(device);

    InitializeStaticVertexFormats();
    ASSERT_GT(GetVertexFormatRequestCount(), 0u);
    for (uint32_t i = 0; i < GetVertexFormatRequestCount(); ++i)
    {
        const VertexFormatRequest& request = GetVertexFormatRequest(i);
        ASSERT_NE(request.format, nullptr);
        VertexDeclaration* declaration = request.format->GetVertexDeclaration(request.channelMask);
        ASSERT_NE(declaration, nullptr) << "mask " << request.channelMask;
        const auto* gl = dynamic_cast<VertexDeclarationGLES*>(declaration);
        ASSERT_NE(gl, nullptr);
        // The device's declaration holds the format's own channels.
        for (uint32_t c = 0; c < kShaderChannelCount; ++c)
        {
            if (request.channelMask & (1u << c))
            {
                EXPECT_EQ(std::memcmp(&gl->layout.channels[c], &request.format->GetLayout().channels[c], 4), 0);
            }
        }
    }

    // Two meshes with equal layouts: the same format, and through it the same declaration. A second format
    // object of the same layout (outside the manager) still gets the device's one object.
    VertexData first;
    VertexData second;
    first.ComputeLayout(4, 0x8B, 0, StreamLayout{{0x3, 0x88, 0, 0}}, DefaultChannelFormats());
    second.ComputeLayout(9, 0x8B, 0, StreamLayout{{0x3, 0x88, 0, 0}}, DefaultChannelFormats());
    ChannelLayoutKey firstKey;
    ChannelLayoutKey secondKey;
    MakeChannelLayoutKey(firstKey, first.GetChannels());
    MakeChannelLayoutKey(secondKey, second.GetChannels());
    VertexFormat* format = GetMeshVertexFormatManager().GetVertexFormat(firstKey);
    EXPECT_EQ(GetMeshVertexFormatManager().GetVertexFormat(secondKey), format);
    VertexDeclaration* declaration = format->GetVertexDeclaration(0x8B);
    ASSERT_NE(declaration, nullptr);
    VertexFormat outside(0xFFFFu, secondKey, false);
    EXPECT_EQ(outside.GetVertexDeclaration(0x8B), declaration);
    // Published between frames, the object stays the same.
    device->BeginFrame();
    device->EndFrame();
    EXPECT_EQ(device->GetVertexDeclaration(*reinterpret_cast<const VertexChannelLayout*>(&firstKey)),
              format->GetVertexDeclaration(0x8B));

    BindGfxDeviceToCurrentThread(saved);
    delete device;
}
} // namespace
