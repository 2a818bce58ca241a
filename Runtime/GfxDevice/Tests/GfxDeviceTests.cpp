#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Tests/GfxDeviceTestSupport.h"
#include "Tests/Support/CoreLogCapture.h"

#include <gtest/gtest.h>

#include <cstring>

using gfxtest::RecordingDevice;

namespace
{
Matrix4x4f MakeMatrix(float base)
{
    Matrix4x4f m;
    for (int i = 0; i < 16; ++i)
        m[i] = base + float(i);
    return m;
}

Matrix4x4f Translation(float x, float y, float z)
{
    Matrix4x4f m;
    m.MakeIdentity();
    m.Get(0, 3) = x;
    m.Get(1, 3) = y;
    m.Get(2, 3) = z;
    return m;
}

bool SameMatrix(const Matrix4x4f& a, const Matrix4x4f& b)
{
    return std::memcmp(a.m_Data, b.m_Data, sizeof(a.m_Data)) == 0;
}

struct CapsScope
{
    GraphicsCaps saved = GetGraphicsCaps();
    ~CapsScope() { GetGraphicsCaps() = saved; }
};
} // namespace

TEST(GfxDeviceTransforms, ViewResetsWorldAndFeedsViewProjection)
{
    RecordingDevice device;
    device.SetWorldMatrix(MakeMatrix(1.0f));
    const Matrix4x4f view = Translation(1.0f, 2.0f, 3.0f);
    device.SetViewMatrix(view);

    Matrix4x4f identity;
    identity.MakeIdentity();
    EXPECT_TRUE(SameMatrix(device.GetWorldMatrix(), identity));
    EXPECT_TRUE(SameMatrix(device.GetViewMatrix(), view));
    EXPECT_EQ(device.GetMatrixChangeFlags() & 1u, 1u);
    const Matrix4x4f& inverse = device.GetBuiltinParams().matrices[kBuiltinMatrixInverseView];
    EXPECT_FLOAT_EQ(inverse.Get(0, 3), -1.0f);
    EXPECT_FLOAT_EQ(inverse.Get(2, 3), -3.0f);

    // World-view is computed lazily from the new world.
    device.SetWorldMatrixAndType(Translation(0.0f, 0.0f, 5.0f), kTransformTypeOddNegativeScale);
    EXPECT_TRUE(device.negativeWinding);
    EXPECT_FLOAT_EQ(device.GetWorldViewMatrix().Get(2, 3), 8.0f);

    // A singular view gives an all-zero inverse.
    Matrix4x4f singular;
    std::memset(&singular, 0, sizeof(singular));
    device.SetViewMatrix(singular);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(device.GetBuiltinParams().matrices[kBuiltinMatrixInverseView][i], 0.0f);
}

TEST(GfxDeviceTransforms, InvertProjectionFlipsOnlyOnChange)
{
    RecordingDevice device;
    device.SetProjectionMatrix(MakeMatrix(1.0f));
    device.ClearMatrixChangeFlags();
    device.ClearStateDirty();

    device.SetInvertProjectionMatrix(false);
    EXPECT_FALSE(device.IsStateDirty());
    EXPECT_EQ(device.GetMatrixChangeFlags(), 0u);

    const Matrix4x4f before = device.GetDeviceProjectionMatrix();
    device.SetInvertProjectionMatrix(true);
    EXPECT_TRUE(device.IsStateDirty());
    EXPECT_EQ(device.GetMatrixChangeFlags(), 2u);
    const Matrix4x4f& after = device.GetDeviceProjectionMatrix();
    for (int i = 0; i < 16; ++i)
    {
        const bool flipped = i == 1 * 1 + 1 * 4 || i == 1 + 3 * 4;
        EXPECT_EQ(after[i], flipped ? -before[i] : before[i]) << i;
    }
    EXPECT_EQ(device.GetBuiltinParams().vectors[kBuiltinVectorProjectionParams].x, -1.0f);
    // The projection as given is untouched.
    EXPECT_TRUE(SameMatrix(device.GetProjectionMatrix(), MakeMatrix(1.0f)));
}

TEST(GfxDeviceTransforms, GpuProjectionConversions)
{
    CapsScope caps;
    RecordingDevice device;
    const Matrix4x4f original = MakeMatrix(1.0f);

    GetGraphicsCaps().usesReversedZBuffer = false;
    Matrix4x4f m = original;
    device.CalculateGPUProjectionMatrix(m, true, false);
    EXPECT_TRUE(SameMatrix(m, original));

    GetGraphicsCaps().usesReversedZBuffer = true;
    m = original;
    device.CalculateGPUProjectionMatrix(m, true, true);
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(m[c * 4 + 2], -original[c * 4 + 2]);

    // Direct-style clip space: Y flipped, depth remapped (reversed here).
    m = original;
    device.CalculateGPUProjectionMatrix(m, false, true);
    for (int c = 0; c < 4; ++c)
    {
        EXPECT_EQ(m[c * 4 + 1], -original[c * 4 + 1]);
        EXPECT_FLOAT_EQ(m[c * 4 + 2], original[c * 4 + 2] * -0.5f + original[c * 4 + 3] * 0.5f);
    }
}

TEST(GfxDeviceDefaultVertexBuffer, GrowsByPowersOfTwoAndReuses)
{
    RecordingDevice device;
    GfxDevice::DefaultVertexBuffer first = device.GetDefaultVertexBuffer(2, 5);
    ASSERT_NE(first.buffer, nullptr);
    EXPECT_EQ(first.stride, 28);
    const gfxtest::RecordedBuffer* recorded = RecordingDevice::Recorded(first.buffer);
    EXPECT_EQ(recorded->desc.size, 8u * 28u);
    EXPECT_EQ(recorded->desc.words[0], 1u);
    EXPECT_EQ(recorded->desc.words[2], 1u);
    float vertex[7];
    std::memcpy(vertex, recorded->bytes.data() + 7 * 28, sizeof(vertex));
    const float expected[7] = {0.0f, 0.0f, -1.0f, 1.0f, 0.0f, 0.0f, -1.0f};
    EXPECT_EQ(std::memcmp(vertex, expected, sizeof(vertex)), 0);

    EXPECT_EQ(device.GetDefaultVertexBuffer(2, 8).buffer, first.buffer);
    EXPECT_EQ(device.createdBuffers, 1);
    GfxDevice::DefaultVertexBuffer grown = device.GetDefaultVertexBuffer(2, 9);
    EXPECT_EQ(RecordingDevice::Recorded(grown.buffer)->desc.size, 16u * 28u);
    EXPECT_EQ(device.deletedBuffers, 1);

    // Kind 0: white then zero; a zero count is one vertex; an absurd count is capped, not wrapped.
    GfxDevice::DefaultVertexBuffer white = device.GetDefaultVertexBuffer(0, 0);
    EXPECT_EQ(white.stride, 8);
    uint32_t words[2];
    std::memcpy(words, RecordingDevice::Recorded(white.buffer)->bytes.data(), sizeof(words));
    EXPECT_EQ(words[0], 0xFFFFFFFFu);
    EXPECT_EQ(words[1], 0u);
    EXPECT_EQ(RecordingDevice::Recorded(white.buffer)->desc.size, 8u);
    EXPECT_EQ(device.GetDefaultVertexBuffer(3, 1).buffer, nullptr);
}

TEST(GfxDeviceDefaultVertexBuffer, KindOneSwapsColourBytesWhenTheCapsSaySo)
{
    CapsScope caps;
    GetGraphicsCaps().swapsColorBytes = true;
    RecordingDevice device;
    uint32_t words[2];
    std::memcpy(words, RecordingDevice::Recorded(device.GetDefaultVertexBuffer(1, 1).buffer)->bytes.data(),
                sizeof(words));
    EXPECT_EQ(words[0], 0x000000FFu);
    EXPECT_EQ(words[1], 0x00FF0000u);
}

TEST(GfxDeviceRenderTargets, RefusesWrongKindsAndCountsKeepingTheBinding)
{
    RecordingDevice device;
    RenderSurfaceHandle color = device.CreateRenderColorSurface(20, 64, 32, 1, 1, 2, 0, 0);
    RenderSurfaceHandle depth = device.CreateRenderDepthSurface(21, 64, 32, 1, 1, 2, 0, 0);

    RenderTargetSetup setup{};
    setup.colorCount = 1;
    setup.color[0] = depth;
    struct Case
    {
        RenderSurfaceHandle color0;
        RenderSurfaceHandle depth;
        int32_t count;
        const char* message;
    };
    const Case refused[] = {
        {depth, nullptr, 1, "SetRenderTargets: Cannot set a depth surface as a color render target"},
        {color, color, 1, "SetRenderTargets: Cannot set a color surface as a depth render target"},
        {color, depth, 9, "SetRenderTargets: Color render target count must be between 0 and 8"},
        {color, depth, -1, "SetRenderTargets: Color render target count must be between 0 and 8"},
    };
    for (const Case& c : refused)
    {
        CoreLogCapture log;
        setup.color[0] = c.color0;
        setup.depth = c.depth;
        setup.colorCount = c.count;
        device.SetRenderTargets(setup);
        EXPECT_TRUE(log.Contains(c.message)) << c.message;
        EXPECT_EQ(device.boundTargets, 0);
        EXPECT_EQ(device.GetActiveRenderColorSurface(0), device.GetBackBufferColorSurface());
    }

    setup.color[0] = color;
    setup.depth = depth;
    setup.colorCount = 1;
    setup.cubeFace = 3;
    device.ClearStateDirty();
    device.SetRenderTargets(setup);
    EXPECT_EQ(device.boundTargets, 1);
    EXPECT_TRUE(device.IsStateDirty());
    EXPECT_EQ(device.GetContextState().activeCubeFace, 3);
    EXPECT_EQ(device.GetActiveRenderTargetWidth(), 64);
    EXPECT_EQ(device.GetActiveRenderTargetHeight(), 32);
    EXPECT_FALSE(device.IsActiveTargetBackBuffer());

    device.DestroyRenderSurface(color);
    device.DestroyRenderSurface(depth);
    EXPECT_EQ(color, nullptr);
    EXPECT_EQ(device.destroyedSurfaces, 2);
    // The back buffer is never destroyed through the handle.
    RenderSurfaceHandle backBuffer = device.GetBackBufferColorSurface();
    device.DestroyRenderSurface(backBuffer);
    EXPECT_EQ(backBuffer, device.GetBackBufferColorSurface());
    EXPECT_EQ(device.destroyedSurfaces, 2);
}

TEST(GfxDeviceRenderSurfaces, CreationRecordsTheRequestAndFailure)
{
    CapsScope caps;
    GetGraphicsCaps().hasSpecialLoadStore = true;
    RecordingDevice device;
    device.platformCreationSucceeds = false;
    RenderSurfaceHandle surface = device.CreateRenderColorSurface(30, 16, 8, 4, 1, 2, 0, 0x2001);
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(surface->textureID, 30);
    EXPECT_EQ(surface->samples, 4);
    EXPECT_EQ(surface->flags, 0x2001u | kRenderSurfaceCreationFailed);
    EXPECT_EQ(surface->loadAction, 2);
    EXPECT_EQ(surface->storeAction, 1);
    EXPECT_EQ(surface->isColor, 1);

    RenderSurfaceHandle alias = device.CreateRenderSurfaceAliasWithTexture(31, *surface);
    EXPECT_EQ(alias->textureID, 31);
    EXPECT_EQ(alias->width, 16);
    device.DestroyRenderSurface(surface);
    device.DestroyRenderSurface(alias);
}

TEST(GfxDeviceState, ContextBlockCopiesAndStatsSlots)
{
    RecordingDevice source;
    source.SetGlobalDepthBias(1.5f, 2.5f);
    source.SetStereoActiveEye(1);
    RecordingDevice target;
    target.CopyContextDataFrom(source);
    float bias = 0.0f;
    float slope = 0.0f;
    target.GetGlobalDepthBias(bias, slope);
    EXPECT_EQ(bias, 1.5f);
    EXPECT_EQ(slope, 2.5f);
    EXPECT_EQ(target.GetContextState().stereoActiveEye, 1);
    EXPECT_EQ(target.GetBuiltinParams().vectors[kBuiltinVectorStereoEyeIndex].x, 1.0f);

    target.IncrementSetPassCallCount();
    EXPECT_EQ(target.GetFrameStats().GetDrawCounter(GfxDeviceStats::kSetPassCalls), 0);
    target.BeginFrameStats();
    target.IncrementSetPassCallCount();
    target.EndFrameStats();
    target.SaveFrameStats();
    target.ResetFrameStats();
    EXPECT_EQ(target.GetFrameStats().GetDrawCounter(GfxDeviceStats::kSetPassCalls), 0);
    target.RestoreFrameStats();
    EXPECT_EQ(target.GetFrameStats().GetDrawCounter(GfxDeviceStats::kSetPassCalls), 1);
}

TEST(GfxDeviceState, FlipRectVertically)
{
    const GfxRectInt flipped = GfxDevice::FlipRectVertically({2, 10, 5, 30}, 100);
    EXPECT_EQ(flipped.y, 60);
    EXPECT_EQ(flipped.height, 30);
    // A rectangle reaching above the target is clamped at 0.
    const GfxRectInt clamped = GfxDevice::FlipRectVertically({0, 90, 5, 20}, 100);
    EXPECT_EQ(clamped.y, 0);
    EXPECT_EQ(clamped.height, 10);
}

TEST(BuiltinShaderParams, ResetValues)
{
    BuiltinShaderParamValues values;
    std::memset(&values, 0x7f, sizeof(values));
    values.Reset();
    for (const Matrix4x4f& m : values.matrices)
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(m[i], 0.0f);
    for (int v = 0; v < kBuiltinVectorCount; ++v)
    {
        EXPECT_EQ(values.vectors[v].x, v >= 8 && v <= 15 ? 1.0f : 0.0f) << v;
        EXPECT_EQ(values.vectors[v].w, 0.0f);
    }
    for (const BuiltinTextureRecord& t : values.textures)
    {
        const int32_t expected[5] = {0, 0, 1, 0, -1};
        EXPECT_EQ(std::memcmp(t.words, expected, sizeof(expected)), 0);
    }
}
