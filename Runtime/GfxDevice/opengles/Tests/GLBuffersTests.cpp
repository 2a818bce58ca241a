// The device's GL buffers on the recording fake driver: which pooled buffer an acquisition gets, the
// frame delay that stands in for missing fences, the trim of idle buffers, refused usage kinds, the
// uniform-buffer copies, graphics buffer objects and their compute records, and vertex input.

#include "Runtime/GfxDevice/GfxDeviceDescs.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/Buffers/DataBufferGLES.h"
#include "Runtime/GfxDevice/opengles/Buffers/GfxBufferGLES.h"
#include "Runtime/GfxDevice/opengles/Buffers/UniformBufferCache.h"
#include "Runtime/GfxDevice/opengles/Buffers/VertexInputGLES.h"
#include "Runtime/GfxDevice/opengles/Tests/Support/GLProgramTestSupport.h"
#include "Tests/Support/CoreLogCapture.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using gltest::ConsoleRecorder;
using gltest::FakeGLDriver;

class FakeBufferTest : public ::testing::Test
{
protected:
    FakeBufferTest() { DataBufferPoolGLES::Shutdown(); }
    DataBufferPoolGLES& Pool() { return DataBufferPoolGLES::Get(); }
    // Steps the pool until its current frame is the given one.
    void StepTo(uint32_t frame)
    {
        while (Pool().CurrentFrame() < frame)
            Pool().FrameStep();
    }

    FakeGLDriver m_Fake;
    gltest::FakeGLDeviceScope m_Device{m_Fake};
};

TEST_F(FakeBufferTest, AcquisitionReusesTheSmallestFittingFreeBuffer)
{
    DataBufferGLES* small = Pool().Acquire(140, kDataBufferVertexDynamic, false);
    DataBufferGLES* large = Pool().Acquire(200, kDataBufferVertexDynamic, false);
    Pool().Release(large);
    // Only a buffer of up to half again the request is taken.
    DataBufferGLES* fresh = Pool().Acquire(100, kDataBufferVertexDynamic, false);
    EXPECT_NE(fresh, large);
    EXPECT_EQ(fresh->size, 100u);
    Pool().Release(small);
    EXPECT_EQ(Pool().Acquire(100, kDataBufferVertexDynamic, false), small);

    // Small requests are raised to the minimum buffer size, except compute buffers, which are reused at
    // their exact size only.
    EXPECT_EQ(Pool().Acquire(10, kDataBufferVertexStatic, false)->size, uint32_t(GLCaps().minBufferSize));
    DataBufferGLES* compute = Pool().Acquire(10, kDataBufferCompute, false);
    EXPECT_EQ(compute->size, 10u);
    Pool().Release(compute);
    DataBufferGLES* eight = Pool().Acquire(8, kDataBufferCompute, false);
    EXPECT_NE(eight, compute);
    EXPECT_EQ(Pool().Acquire(10, kDataBufferCompute, false), compute);
    EXPECT_EQ(GLCaps().minBufferSize, 64);
}

TEST_F(FakeBufferTest, UsagesThatAreNoKindAreRefused)
{
    CoreLogCapture log;
    EXPECT_EQ(Pool().Acquire(16, 11, false), nullptr);
    DataBufferGLES stray = {};
    stray.usage = 200;
    Pool().Release(&stray);
    EXPECT_EQ(log.Count("refused (usage kinds are 0 to 10)"), 2u);
    EXPECT_EQ(Pool().PendingCount(), 0u);
}

TEST_F(FakeBufferTest, AMappingTheDriverRefusesGivesNullAndNoUnmap)
{
    m_Fake.mapFails = true;
    DataBufferGLES* buffer = Pool().Acquire(64, kDataBufferCompute, true);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->Map(0, 64, GL_MAP_WRITE_BIT), nullptr);
    EXPECT_EQ(m_Fake.Count("glUnmapBuffer"), 0u) << "nothing was mapped";
    Pool().Release(buffer);
}

TEST_F(FakeBufferTest, WithoutFencesABufferUsedThisFrameWaitsFourFrameSteps)
{
    DataBufferGLES* buffer = Pool().Acquire(64, kDataBufferVertexStream, false);
    buffer->MarkUsed();
    Pool().Release(buffer);
    EXPECT_EQ(Pool().PendingCount(), 1u);
    for (int32_t step = 1; step <= 3; ++step)
    {
        Pool().FrameStep();
        EXPECT_EQ(Pool().PendingCount(), 1u) << "step " << step;
    }
    Pool().FrameStep();
    EXPECT_EQ(Pool().PendingCount(), 0u);
    EXPECT_EQ(Pool().FreeCount(kDataBufferVertexStream), 1u);
    EXPECT_EQ(Pool().FenceCount(), 0u);
}

TEST_F(FakeBufferTest, IdleBuffersAreTrimmedSoonerTheLargerTheyAre)
{
    StepTo(11);
    DataBufferGLES* large = Pool().Acquire(300000, kDataBufferVertexStatic, false);
    DataBufferGLES* small = Pool().Acquire(64, kDataBufferIndexStatic, false);
    large->MarkUsed();
    small->MarkUsed();
    Pool().Release(large);
    Pool().Release(small);
    StepTo(19);
    EXPECT_EQ(Pool().FreeCount(kDataBufferVertexStatic), 1u);
    // Nine idle frames at the next tenth frame take the 300,000-byte buffer.
    StepTo(20);
    EXPECT_EQ(Pool().FreeCount(kDataBufferVertexStatic), 0u);
    EXPECT_EQ(Pool().FreeCount(kDataBufferIndexStatic), 1u);
    StepTo(60);
    EXPECT_EQ(Pool().FreeCount(kDataBufferIndexStatic), 1u);
    StepTo(70);
    EXPECT_EQ(Pool().FreeCount(kDataBufferIndexStatic), 0u);
}

TEST_F(FakeBufferTest, AfterAContextLossThePoolForgetsItsBuffersWithoutGLCalls)
{
    DataBufferGLES* busy = Pool().Acquire(64, kDataBufferVertexStream, false);
    busy->MarkUsed();
    Pool().Release(busy);
    Pool().Release(Pool().Acquire(128, kDataBufferIndexStatic, true));
    ASSERT_EQ(Pool().PendingCount() + Pool().FreeCount(kDataBufferIndexStatic), 2u);
    m_Fake.ClearCalls();
    Pool().AbandonAll();
    EXPECT_EQ(Pool().PendingCount(), 0u);
    EXPECT_EQ(Pool().FreeCount(kDataBufferIndexStatic), 0u);
    EXPECT_EQ(Pool().FenceCount(), 0u);
    EXPECT_TRUE(m_Fake.calls.empty()) << "the GL objects died with the context";
    // The pool serves again afterwards.
    DataBufferGLES* again = Pool().Acquire(64, kDataBufferVertexStream, false);
    ASSERT_NE(again, nullptr);
    Pool().Release(again);
}

TEST_F(FakeBufferTest, ThePresentOfAFrameStepsThePool)
{
    const uint32_t before = Pool().CurrentFrame();
    InterfaceSlot<IGLWindowDevice>::Get()->EndOfPresent();
    EXPECT_EQ(Pool().CurrentFrame(), before + 1);
}

TEST_F(FakeBufferTest, UniformBuffersAreKeyedByNameAndSizeAndUploadOnlyWhatChanged)
{
    UniformBufferCache& cache = m_Device->GetUniformBuffers();
    const int32_t a = cache.CreateOrUpdateUniformBuffer(7, 64, nullptr);
    const int32_t b = cache.CreateOrUpdateUniformBuffer(7, 128, nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(cache.CreateOrUpdateUniformBuffer(7, 64, nullptr), a);
    // The whole name id is the key: ids that share their low 16 bits stay apart.
    EXPECT_NE(cache.CreateOrUpdateUniformBuffer(7 + 0x10000, 64, nullptr), a);

    GLWrapper& api = m_Device->GetWrapper();
    cache.UploadDirtyUniformBuffers(api);
    const float value[4] = {1, 2, 3, 4};
    cache.SetUniformBufferBytes(a, 16, value, 16);
    EXPECT_TRUE(cache.Record(uint32_t(a)).dirty);
    cache.UploadDirtyUniformBuffers(api);
    cache.SetUniformBufferBytes(a, 16, value, 16);
    EXPECT_FALSE(cache.Record(uint32_t(a)).dirty) << "equal bytes change nothing";

    // A dirty buffer the GPU may still read goes back to the pool and a fresh one takes the bytes.
    cache.BindUniformBufferSlot(7, 3, 64);
    m_Fake.ClearCalls();
    cache.UploadDirtyUniformBuffers(api);
    EXPECT_EQ(m_Fake.Count("glBindBufferBase"), 1u);
    cache.MarkBoundUniformBuffersUsed();
    DataBufferGLES* old = cache.Record(uint32_t(a)).buffer;
    const float other[4] = {5, 6, 7, 8};
    cache.SetUniformBufferBytes(a, 16, other, 16);
    cache.UploadDirtyUniformBuffers(api);
    EXPECT_NE(cache.Record(uint32_t(a)).buffer, old);
    EXPECT_EQ(DataBufferPoolGLES::Get().PendingCount(), 1u);
}

TEST_F(FakeBufferTest, UniformBufferWritesPastTheEndAreRefusedWithOneError)
{
    UniformBufferCache& cache = m_Device->GetUniformBuffers();
    const int32_t index = cache.CreateOrUpdateUniformBuffer(9, 32, nullptr);
    cache.UploadDirtyUniformBuffers(m_Device->GetWrapper());
    CoreLogCapture log;
    const float values[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    cache.SetUniformBufferBytes(index, 16, values, 32);
    cache.SetUniformBufferBytes(index, 0xFFFFFFF0u, values, 32);
    EXPECT_EQ(log.Count("passes the end of the 32-byte buffer; refused"), 1u);
    EXPECT_FALSE(cache.Record(uint32_t(index)).dirty);
    const std::vector<uint8_t> zeros(32, 0);
    EXPECT_EQ(std::vector<uint8_t>(cache.Record(uint32_t(index)).cpuCopy, cache.Record(uint32_t(index)).cpuCopy + 32),
              zeros);
    // Writes inside still land.
    cache.SetUniformBufferBytes(index, 16, values, 16);
    EXPECT_TRUE(cache.Record(uint32_t(index)).dirty);
}

GfxBufferDesc Desc(uint32_t size, uint32_t flags, uint32_t usageMode, uint32_t id = 0)
{
    GfxBufferDesc desc = {};
    desc.size = size;
    desc.words[0] = flags;
    desc.words[1] = usageMode;
    desc.words[4] = id;
    return desc;
}

TEST_F(FakeBufferTest, GraphicsBuffersChooseTheirUsageKind)
{
    struct Case
    {
        uint32_t flags, mode, kind;
    };
    const Case cases[] = {
        {kGfxBufferVertex, 0, kDataBufferVertexStatic},
        {kGfxBufferVertex, 3, kDataBufferVertexCopy},
        {kGfxBufferVertex, 7, kDataBufferVertexDynamic},
        {kGfxBufferIndex, 2, kDataBufferIndexStream},
        {kGfxBufferIndex, 3, kDataBufferIndexDynamic},
        {0, 5, kDataBufferVertexStatic},
        {0x4, 0, kDataBufferCompute},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(GfxBufferGLES::ChooseUsageKind(c.flags, c.mode, true), c.kind) << c.flags << " " << c.mode;
        GfxBuffer* buffer = m_Device->CreateBuffer(Desc(32, c.flags, c.mode), nullptr);
        EXPECT_EQ(GfxBufferGLES::From(buffer)->GetUsageKind(), c.kind);
        ASSERT_NE(GfxBufferGLES::From(buffer)->GetData(), nullptr);
        EXPECT_EQ(GfxBufferGLES::From(buffer)->GetData()->usage, c.kind);
        m_Device->DeleteBuffer(buffer);
    }
}

TEST_F(FakeBufferTest, ComputeBuffersNeedComputeAndAnIdKeepsItsFirstBuffer)
{
    ComputeBufferMapGLES& map = m_Device->GetComputeBuffers();
    GetGraphicsCaps().shaderCapabilities &= ~int32_t(0x4000);
    GfxBuffer* none = m_Device->CreateBuffer(Desc(64, 0x4, 0, 5), nullptr);
    EXPECT_EQ(GfxBufferGLES::From(none)->GetData(), nullptr);
    EXPECT_EQ(GfxBufferGLES::From(none)->GetComputeRecord(), nullptr);
    EXPECT_TRUE(map.empty());
    m_Device->DeleteBuffer(none);
    GetGraphicsCaps().shaderCapabilities |= 0x4000;

    // An append buffer: zero-filled storage and a separate zero-filled 4-byte counter of usage 9.
    m_Fake.ClearCalls();
    m_Fake.mapped.assign(64, 0xAB);
    GfxBuffer* append = m_Device->CreateBuffer(Desc(64, 0x14, 0, 5), nullptr);
    GfxBufferGLES* first = GfxBufferGLES::From(append);
    ASSERT_NE(first->GetCounter(), nullptr);
    EXPECT_EQ(first->GetCounter()->size, 4u);
    EXPECT_EQ(first->GetCounter()->usage, kDataBufferCompute);
    EXPECT_EQ(m_Fake.Count("glBufferData"), 2u);
    EXPECT_EQ(m_Fake.Count("glMapBufferRange"), 2u);
    EXPECT_EQ(m_Fake.Count("glUnmapBuffer"), 2u);
    EXPECT_EQ(m_Fake.mapped, std::vector<uint8_t>(64, 0)) << "cleared through the mapping";
    ASSERT_EQ(map.count(5), 1u);
    EXPECT_EQ(map[5]->owner, first);

    GfxBuffer* second = m_Device->CreateBuffer(Desc(64, 0x4, 0, 5), nullptr);
    EXPECT_EQ(map[5]->owner, first);
    // The later buffer never had the entry, so its end leaves it.
    m_Device->DeleteBuffer(second);
    ASSERT_EQ(map.count(5), 1u);
    EXPECT_EQ(map[5]->owner, first);
    m_Device->DeleteBuffer(append);
    EXPECT_TRUE(map.empty());
}

TEST_F(FakeBufferTest, VertexInputGivesChannelsTheirLocationsInMaskOrder)
{
    const float data[16] = {};
    GfxBuffer* buffer = m_Device->CreateBuffer(Desc(sizeof(data), kGfxBufferVertex, 0), data);
    VertexChannelLayout layout = {};
    layout.channels[0] = {0, 0, 0, 3};
    layout.channels[3] = {0, 12, 0, 2};
    const GfxVertexStream streams[1] = {{buffer, 20}};
    GLWrapper& api = m_Device->GetWrapper();
    // A draw that fed location 1 first.
    VertexChannelLayout withNormal = layout;
    withNormal.channels[1] = {0, 0, 0, 3};
    SetupVertexInput(*m_Device, api, 0b1011, withNormal, streams, 0, 1, 0);
    m_Fake.ClearCalls();
    // Channel 1 is in the mask but not in the layout: its location stays free and is disabled.
    SetupVertexInput(*m_Device, api, 0b1011, layout, streams, 2, 1, 0);
    const std::vector<gltest::FakeGLCall> pointers = m_Fake.CallsNamed("glVertexAttribPointer");
    ASSERT_EQ(pointers.size(), 2u);
    EXPECT_EQ(pointers[0].args[0], 0.0);
    EXPECT_EQ(pointers[1].args[0], 2.0);
    EXPECT_EQ(pointers[1].args[5], 12.0 + 2 * 20) << "offset of the first vertex";
    bool disabledOne = false;
    for (const gltest::FakeGLCall& call : m_Fake.CallsNamed("glDisableVertexAttribArray"))
        disabledOne = disabledOne || call.args[0] == 1.0;
    EXPECT_TRUE(disabledOne);
    EXPECT_EQ(api.enabledAttributes & 0b111u, 0b101u);

    // Past the platform's attributes every draw is warned about.
    GetGraphicsCaps().gl.maxVertexAttributes = 2;
    layout.channels[1] = {0, 0, 0, 3};
    ConsoleRecorder console;
    SetupVertexInput(*m_Device, api, 0b1011, layout, streams, 0, 1, 0);
    SetupVertexInput(*m_Device, api, 0b1011, layout, streams, 0, 1, 0);
    EXPECT_EQ(console.Text(), "OpenGL warning: Trying to bind too many vertex attributes (got 2 max is 2).\n"
                              "OpenGL warning: Trying to bind too many vertex attributes (got 2 max is 2).\n");
    m_Device->DeleteBuffer(buffer);
}
} // namespace
