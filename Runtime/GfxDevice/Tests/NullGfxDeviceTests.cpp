#include "Runtime/GfxDevice/NullGfxDevice.h"

#include "Runtime/Core/Logging/ConsoleStream.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Tests/Support/CoreLogCapture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace
{
std::string s_Console;

bool RecordConsole(LogKind, const char* format, va_list args)
{
    char text[512];
    std::vsnprintf(text, sizeof(text), format, args);
    s_Console += text;
    return false;
}

struct ConsoleScope
{
    ConsoleHook previous = GetConsoleHook();
    ConsoleScope()
    {
        s_Console.clear();
        SetConsoleHook(&RecordConsole);
    }
    ~ConsoleScope() { SetConsoleHook(previous); }
};

std::unique_ptr<GfxDevice> MakeNullDevice()
{
    ConsoleScope console;
    return std::unique_ptr<GfxDevice>(CreateNullGfxDevice());
}
} // namespace

TEST(NullGfxDevice, CreationWritesCapsAndPrintsTheSummary)
{
    ConsoleScope console;
    std::unique_ptr<GfxDevice> device(CreateNullGfxDevice());
    EXPECT_EQ(s_Console, "NullGfxDevice:\n    Version:  NULL 1.0 [1.0]\n    Renderer: Null Device\n    Vendor:   Velto "
                         "Technologies\n");
    const GraphicsCaps& caps = GetGraphicsCaps();
    EXPECT_EQ(caps.shaderCapabilities, 227);
    EXPECT_EQ(caps.videoMemoryMB, 128.0f);
    EXPECT_EQ(caps.maxRenderTextureSize, 4096);
    EXPECT_EQ(device->GetRendererId(), 4);
    EXPECT_EQ(device->GetMaxQueuedFrames(), -1);
}

TEST(NullGfxDevice, RenderTargetsFallBackToTheBackBuffer)
{
    std::unique_ptr<GfxDevice> device = MakeNullDevice();
    EXPECT_EQ(device->GetActiveRenderTargetWidth(), 0);
    EXPECT_TRUE(device->IsActiveTargetBackBuffer());
    EXPECT_EQ(device->GetRenderSurfaceSize(true), 32u);

    RenderSurfaceHandle a = device->CreateRenderColorSurface(40, 8, 4, 1, 1, 2, 0, 0);
    RenderSurfaceHandle b = device->CreateRenderColorSurface(41, 8, 4, 1, 1, 2, 0, 0);
    EXPECT_EQ(a->flags & kRenderSurfaceCreationFailed, 0u);
    RenderTargetSetup setup{};
    setup.color[0] = a;
    setup.color[1] = b;
    setup.colorCount = 2;
    device->SetRenderTargets(setup);
    EXPECT_EQ(device->GetActiveRenderTargetCount(), 2);
    EXPECT_EQ(device->GetActiveRenderColorSurface(1), b);
    EXPECT_EQ(device->GetActiveRenderColorSurface(5), device->GetBackBufferColorSurface());
    EXPECT_EQ(device->GetActiveRenderDepthSurface(), device->GetBackBufferDepthSurface());
    EXPECT_EQ(device->GetActiveRenderTargetWidth(), 8);
    RenderSurfaceHandle colors[kMaxRenderTargets] = {};
    RenderSurfaceHandle depth = nullptr;
    EXPECT_EQ(device->GetActiveRenderTargets(colors, &depth), 2);
    EXPECT_EQ(colors[0], a);
    device->DestroyRenderSurface(a);
    device->DestroyRenderSurface(b);
}

TEST(NullGfxDevice, PlaceholdersAndAnswers)
{
    std::unique_ptr<GfxDevice> device = MakeNullDevice();
    const auto& firstDesc = *reinterpret_cast<const GfxBlendStateDesc*>("a");
    const auto& secondDesc = *reinterpret_cast<const GfxBlendStateDesc*>("b");
    EXPECT_EQ(device->CreateBlendState(firstDesc), device->CreateBlendState(secondDesc));

    Matrix4x4f projection;
    projection.MakeIdentity();
    projection.Get(1, 3) = 0.25f;
    device->SetProjectionMatrix(projection);
    const Matrix4x4f before = device->GetDeviceProjectionMatrix();
    device->SetInvertProjectionMatrix(true);
    EXPECT_EQ(std::memcmp(&before, &device->GetDeviceProjectionMatrix(), sizeof(before)), 0);

    uint8_t destination[16];
    std::memset(destination, 0xAB, sizeof(destination));
    EXPECT_TRUE(device->CaptureScreenshot(0, 0, 2, 2, destination));
    for (uint8_t byte : destination)
        EXPECT_EQ(byte, 0xAB);

    const GfxRectInt viewport = device->GetViewport();
    EXPECT_EQ(viewport.x, 0);
    EXPECT_EQ(viewport.y, 0);
    EXPECT_EQ(viewport.width, 1);
    EXPECT_EQ(viewport.height, 1);

    // Buffers exist without storage; the default streams are made through them.
    GfxDevice::DefaultVertexBuffer stream = device->GetDefaultVertexBuffer(0, 3);
    EXPECT_NE(stream.buffer, nullptr);
    EXPECT_EQ(device->BeginBufferWrite(stream.buffer, 0, 4), nullptr);

    device->BeginFrame();
    EXPECT_TRUE(device->GetContextState().insideFrame);
    device->EndFrame();
    EXPECT_FALSE(device->GetContextState().insideFrame);

    CoreLogCapture log;
    GfxRealDevice& real = static_cast<GfxRealDevice&>(*device);
    real.GfxRealDevice::SetShadersMainThread(*reinterpret_cast<const GfxPassPrograms*>("p"));
    EXPECT_TRUE(log.Contains("Don't call SetShadersMainThread on threadable device! Use GraphicsHelper instead"));
}
