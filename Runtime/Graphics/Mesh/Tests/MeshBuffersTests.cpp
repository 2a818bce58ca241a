#include "Runtime/Graphics/Mesh/MeshBuffers.h"
#include "Runtime/Graphics/Mesh/Tests/MeshTestSupport.h"

#include "Runtime/Core/Memory/LabelledAllocation.h"

using namespace meshtest;

namespace
{
MeshBuffers* MakeRecord()
{
    return VELTO_NEW_ALIGNED(MeshBuffers, kLabelVertexData, 16)(kLabelVertexData);
}

class MeshBuffersTest : public testing::Test
{
protected:
    void TearDown() override
    {
        record->ReleaseAll();
        record->Release();
    }
    BoundRecordingDevice bound;
    Strings& calls = bound.device.calls;
    MeshBuffers* record = MakeRecord();
    const uint16_t indices[3] = {0, 1, 2};
};
} // namespace

TEST_F(MeshBuffersTest, ReleasingAFreshRecordCallsNothing)
{
    record->ReleaseAll();
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(record->GetTotalBufferSize(), 0u);
    EXPECT_EQ(record->RefCount(), 1);
}

TEST_F(MeshBuffersTest, IndexBuffersUpdateInPlaceOnlyForAnEqualUpdatableDescription)
{
    struct Case
    {
        uint32_t usage;
        uint32_t secondSize;
        Strings expected;
    };
    const Case cases[] = {
        {kGfxBufferUsageDynamic, 6, {"create 6 1", "update 6"}},
        {kGfxBufferUsageStream, 6, {"create 6 2", "update 6"}},
        {kGfxBufferUsageStatic, 6, {"create 6 0", "delete 6", "create 6 0"}},
        {kGfxBufferUsageDynamic, 4, {"create 6 1", "delete 6", "create 4 1"}},
    };
    for (const Case& c : cases)
    {
        calls.clear();
        record->CreateOrUpdateIndexBuffer(MakeGfxBufferDesc(6, kGfxBufferTargetIndex, c.usage, 0), indices);
        record->CreateOrUpdateIndexBuffer(MakeGfxBufferDesc(c.secondSize, kGfxBufferTargetIndex, c.usage, 0), indices);
        EXPECT_EQ(calls, c.expected) << "usage " << c.usage << ", size " << c.secondSize;
        record->ReleaseIndexBuffer();
        EXPECT_EQ(record->GetIndexBuffer(), nullptr);
    }
    // The per-frame word counts in the comparison too.
    calls.clear();
    record->CreateOrUpdateIndexBuffer(MakeGfxBufferDesc(6, kGfxBufferTargetIndex, 1, 0), indices);
    record->CreateOrUpdateIndexBuffer(MakeGfxBufferDesc(6, kGfxBufferTargetIndex, 1, 1), indices);
    EXPECT_EQ(calls, (Strings{"create 6 1", "delete 6", "create 6 1"}));
}

TEST_F(MeshBuffersTest, StreamsReleaseAloneAndSizesAddUp)
{
    GfxDevice& device = bound.device;
    for (int32_t stream = 0; stream < 2; ++stream)
    {
        const GfxBufferDesc desc = MakeGfxBufferDesc(2400, kGfxBufferTargetVertex, 0, 0);
        record->SetVertexStream(stream, device.CreateBuffer(desc, nullptr), desc, 24 + stream);
    }
    record->CreateOrUpdateIndexBuffer(MakeGfxBufferDesc(600, kGfxBufferTargetIndex, 0, 0), indices);
    EXPECT_EQ(record->GetTotalBufferSize(), 5400u);
    calls.clear();
    record->ReleaseVertexStream(1);
    EXPECT_EQ(calls, (Strings{"delete 2400"}));
    EXPECT_EQ(record->GetVertexStream(1).stride, 0u);
    EXPECT_EQ(record->GetVertexStream(1).buffer, nullptr);
    EXPECT_EQ(record->GetVertexStream(0).stride, 24u);
    EXPECT_EQ(record->GetTotalBufferSize(), 3000u);

    calls.clear();
    record->ReleaseAll();
    EXPECT_EQ(calls, (Strings{"delete 600", "delete 2400"})) << "index buffer first";
    EXPECT_EQ(record->GetVertexFormat(), nullptr);
}

TEST_F(MeshBuffersTest, FreeingASharedCopyDeletesNoBuffer)
{
    record->CreateOrUpdateIndexBuffer(MakeGfxBufferDesc(6, kGfxBufferTargetIndex, 0, 0), indices);
    MeshBuffers* copy = VELTO_NEW_ALIGNED(MeshBuffers, kLabelVertexData, 16)(kLabelVertexData, *record);
    EXPECT_EQ(copy->GetIndexBuffer(), record->GetIndexBuffer());
    EXPECT_EQ(copy->RefCount(), 1);
    calls.clear();
    EXPECT_TRUE(copy->Release());
    EXPECT_TRUE(calls.empty());
}

TEST_F(MeshTest, CleanupMakesTheBufferRecordExclusiveBeforeDeletingItsBuffers)
{
    BoundRecordingDevice bound;
    Mesh* mesh = MakeMesh();
    const uint16_t indices[3] = {0, 1, 2};
    mesh->GetMeshBuffersRecord().CreateOrUpdateIndexBuffer(MakeGfxBufferDesc(6, kGfxBufferTargetIndex, 0, 0), indices);
    MeshBuffers* held = mesh->AcquireMeshBuffers();
    bound.device.calls.clear();
    mesh->CleanupBeforeDelete();
    EXPECT_EQ(bound.device.calls, (Strings{"delete 6"}));
    EXPECT_EQ(held->RefCount(), 1);
    EXPECT_NE(held->GetIndexBuffer(), nullptr) << "the holder's record is only released";
    held->Release();
}
