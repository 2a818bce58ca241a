// The GL device's remaining operations on the recording fake driver: the render-target switch and its
// force flag, context activation with the pending mipmaps, the rebuild after a context loss, further
// displays, the stage flags, the default HDR format, native pointers, the compute buffer registry, and
// render-surface aliases with a texture id of their own.

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/GraphicsResourceReload.h"
#include "Runtime/GfxDevice/opengles/Buffers/DataBufferGLES.h"
#include "Runtime/GfxDevice/opengles/Buffers/GfxBufferGLES.h"
#include "Runtime/GfxDevice/opengles/Tests/Support/GLProgramTestSupport.h"
#include "Runtime/GfxDevice/opengles/Tests/Support/RenderTargetTestSupport.h"
#include "Runtime/Graphics/Formats/GraphicsFormat.h"
#include "Runtime/Platform/Linux/Window/Displays.h"
#include "Tests/Support/CoreLogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
using gltest::FakeGLDriver;

class FakeRemainingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(m_Device.get(), nullptr);
        m_Device->BeginFrameStats();
        m_Fake.ClearCalls();
    }
    RenderSurfaceHandle Color(int32_t mips = 1)
    {
        return m_Device->CreateRenderColorSurface(m_Device->CreateTextureID(), 16, 16, 1, 1, 2, 0,
                                                  mips > 1 ? 0x1u : 0u);
    }
    int32_t TargetChanges() const
    {
        return m_Device->GetFrameStats().GetUploadCounter(GfxDeviceStats::kRenderTargetChanges);
    }

    FakeGLDriver m_Fake;
    gltest::FakeGLDeviceScope m_Device{m_Fake};
};

TEST_F(FakeRemainingTest, AnAliasWithItsOwnTextureIdSharesTheGLTextureUntilTheLastOneIsDestroyed)
{
    const TextureID sourceId = m_Device->CreateTextureID();
    RenderSurfaceHandle source = m_Device->CreateRenderColorSurface(sourceId, 16, 16, 1, 1, 2, 0, 0);
    ASSERT_NE(source, nullptr);
    ASSERT_NE(FindTextureRecord(sourceId), nullptr);
    const uint32_t texture = FindTextureRecord(sourceId)->texture;
    const TextureID aliasId = m_Device->CreateTextureID();
    RenderSurfaceHandle alias = m_Device->CreateRenderSurfaceAliasWithTexture(aliasId, *source);
    ASSERT_NE(alias, nullptr);
    ASSERT_NE(FindTextureRecord(aliasId), nullptr) << "the alias's id names the texture";
    EXPECT_EQ(FindTextureRecord(aliasId)->texture, texture);
    // An alias under the same id only shares the objects.
    RenderSurfaceHandle sameId = m_Device->CreateRenderSurfaceAliasWithTexture(sourceId, *source);
    EXPECT_EQ(FindTextureRecord(sourceId)->texture, texture);

    m_Fake.ClearCalls();
    m_Device->DestroyRenderSurface(source);
    m_Device->DestroyRenderSurface(sameId);
    EXPECT_EQ(m_Fake.Count("glDeleteTextures"), 0u) << "the alias still holds the texture";
    ASSERT_NE(FindTextureRecord(aliasId), nullptr);
    EXPECT_EQ(FindTextureRecord(aliasId)->texture, texture);
    m_Device->DestroyRenderSurface(alias);
    EXPECT_EQ(m_Fake.Count("glDeleteTextures"), 1u);
    EXPECT_EQ(FindTextureRecord(aliasId), nullptr);
}

TEST_F(FakeRemainingTest, TheSameRenderTargetsTwiceChangeOnceUnlessForced)
{
    RenderSurfaceHandle color = Color();
    const RenderTargetSetup setup = gltest::OneColourTarget(color);
    m_Device->SetRenderTargets(setup);
    m_Device->SetRenderTargets(setup);
    EXPECT_EQ(TargetChanges(), 1);
    EXPECT_TRUE(m_Device->GetFramebuffers()->IsPending()) << "binding waits for the next draw";
    m_Device->BeforeDrawCall();

    RenderTargetSetup forced = setup;
    forced.flags = GfxDeviceGLES::kRenderTargetForceFlag;
    m_Device->SetRenderTargets(forced);
    EXPECT_EQ(TargetChanges(), 2);
    EXPECT_FALSE(m_Device->GetFramebuffers()->IsPending()) << "a forced setup is bound at once";
    m_Device->SetRenderTargets(gltest::OneColourTarget(m_Device->GetBackBufferColorSurface()));
    m_Device->BeforeDrawCall();
    m_Device->DestroyRenderSurface(color);
}

TEST_F(FakeRemainingTest, ActivatingTheCurrentContextMakesNothingCurrentButMakesThePendingMipmaps)
{
    RenderSurfaceHandle color = Color();
    FramebufferManagerGLES& manager = *m_Device->GetFramebuffers();
    IFramebufferDeviceHooks& hooks = manager.Hooks();
    hooks.AppendPendingMipmap(color);
    hooks.AppendPendingMipmap(color);
    EXPECT_EQ(m_Device->PendingMipmapCount(), 2u);
    m_Fake.ClearCalls();
    m_Device->SetActiveContext(GetMasterGraphicsContext());
    EXPECT_EQ(m_Fake.Count("makeCurrent"), 0u);
    EXPECT_EQ(m_Fake.Count("glGenerateMipmap"), 2u);
    EXPECT_EQ(m_Device->PendingMipmapCount(), 0u);
    EXPECT_EQ(m_Device->GetContextRegistry()->CurrentHandle(), GetCurrentNativeGLContextHandle());

    // A destroyed surface leaves the list wherever it stood.
    RenderSurfaceHandle other = Color();
    hooks.AppendPendingMipmap(color);
    hooks.AppendPendingMipmap(other);
    hooks.AppendPendingMipmap(color);
    hooks.RemovePendingMipmap(color);
    EXPECT_EQ(m_Device->PendingMipmapCount(), 1u);
    m_Device->DestroyRenderSurface(other);
    EXPECT_EQ(m_Device->PendingMipmapCount(), 0u);
    m_Device->DestroyRenderSurface(color);
}

int s_TextureReloads = 0;
int s_RenderTextureReloads = 0;

TEST_F(FakeRemainingTest, ARebuildAfterContextLossReloadsWhatItCanAndReportsShaders)
{
    SetTextureReloadHook([] { ++s_TextureReloads; });
    SetRenderTextureReloadHook([] { ++s_RenderTextureReloads; });
    CoreLogCapture log;
    EXPECT_TRUE(m_Device->RecreateAfterContextLoss());
    EXPECT_EQ(log.Count("Cannot reload shaders on this platform"), 1u);
    EXPECT_EQ(s_TextureReloads, 1);
    EXPECT_EQ(s_RenderTextureReloads, 1);
    EXPECT_EQ(DataBufferPoolGLES::Get().PendingCount(), 0u);
    ASSERT_NE(m_Device->GetFramebuffers(), nullptr) << "the current context has its layer again";
    SetTextureReloadHook(nullptr);
    SetRenderTextureReloadHook(nullptr);
}

int OneDisplay()
{
    return 1;
}

int DisplayBounds(int, SDL_Rect* rect)
{
    *rect = {0, 0, 320, 240};
    return 0;
}

TEST(FakeDisplayTest, OneDisplayHasNoFurtherWindowToMakeCurrentOrPresent)
{
    FakeGLDriver fake;
    const SDLVideoFunctions previous = SetSDLVideoFunctions({nullptr, &OneDisplay, &DisplayBounds, nullptr});
    ASSERT_TRUE(InitDisplays());
    {
        gltest::FakeGLDeviceScope device(fake);
        ASSERT_NE(device.get(), nullptr);
        EXPECT_EQ(device->GetDisplayContexts().Count(), 1u);
        fake.ClearCalls();
        EXPECT_TRUE(device->SetActiveDisplay(1));
        EXPECT_TRUE(fake.calls.empty());
        device->GetDisplayContexts().PresentAll();
        EXPECT_EQ(fake.Count("makeCurrent"), 0u) << "the current context stays";
        EXPECT_EQ(fake.Count("swapWindow"), 0u);
        EXPECT_FALSE(device->InitializeDisplay(3));
    }
    ClearDisplays();
    SetSDLVideoFunctions(previous);
}

TEST_F(FakeRemainingTest, StageFlagsOutsideTheSixSlotsAreZero)
{
    for (int32_t index : {-1, 0, 5, 6, 1000})
        EXPECT_EQ(m_Device->GetProgramStageFlag(index), 0) << "no current program";
}

TEST_F(FakeRemainingTest, TheHDRDefaultIsHalfFloatWhenTheDeviceRendersIt)
{
    GetGraphicsCaps().formatUsage[kFormatRGBA16_SFloat] |= kUsageRender;
    EXPECT_EQ(m_Device->GetDefaultHDRRenderTextureFormat(), 2);
    GetGraphicsCaps().formatUsage[kFormatRGBA16_SFloat] = 0;
    for (uint32_t& usage : GetGraphicsCaps().formatUsage)
        usage &= ~kUsageRender;
    EXPECT_EQ(m_Device->GetDefaultHDRRenderTextureFormat(), m_Device->GetDefaultRenderTextureFormat());
}

TEST_F(FakeRemainingTest, ComputeBuffersAreFoundByTheirGLName)
{
    GfxBufferDesc desc = {};
    desc.size = 64;
    desc.words[0] = 0x4;
    desc.words[4] = 91;
    GfxBuffer* buffer = m_Device->CreateBuffer(desc, nullptr);
    const uint32_t name = GfxBufferGLES::From(buffer)->GetData()->glBuffer;
    EXPECT_EQ(m_Device->FindBufferByNativeHandle(name), buffer);
    EXPECT_EQ(m_Device->GetNativeComputeBufferPointer(91), reinterpret_cast<void*>(uintptr_t(name)));
    EXPECT_EQ(m_Device->GetNativeVertexBufferPointer(buffer), reinterpret_cast<void*>(uintptr_t(name)));
    m_Device->DeleteBuffer(buffer);
    EXPECT_EQ(m_Device->FindBufferByNativeHandle(name), nullptr);
    EXPECT_EQ(m_Device->GetNativeComputeBufferPointer(91), nullptr);
    EXPECT_EQ(m_Device->GetNativeVertexBufferPointer(nullptr), nullptr);
}
} // namespace
