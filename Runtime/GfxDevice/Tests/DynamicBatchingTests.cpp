#include "Runtime/GfxDevice/BatchingRoutines.h"
#include "Runtime/GfxDevice/Tests/GeometryTestSupport.h"

#include "Tests/Support/CoreLogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
using gfxtest::GeometryDevice;
using gfxtest::RecordingGeometryBuffer;

constexpr uint32_t kStride = 12; // batched vertices are bare float3 positions here
constexpr uint32_t kPositionOnly = 1;

// Writes each source position, moved by the matrix's translation, into the batch.
void TranslatePositions(const BatchTransformInput& input)
{
    auto* out = static_cast<float*>(input.output);
    for (int32_t v = 0; v < input.vertexCount; ++v)
    {
        float position[3];
        std::memcpy(position, input.positions + size_t(v) * input.positionStride, sizeof(position));
        for (int c = 0; c < 3; ++c)
            out[v * 3 + c] = position[c] + (*input.matrix)[12 + c];
    }
}

struct Mesh
{
    std::vector<float> positions;
    BatchVertexSource source{};

    explicit Mesh(int32_t vertexCount)
    {
        for (int32_t v = 0; v < vertexCount; ++v)
            positions.insert(positions.end(), {float(v), float(v) * 10.0f, 0.0f});
        source.channels[kBatchChannelPosition] = {0, 0, 0, 3};
        source.streams[0] = {1, 0, 0, uint8_t(kStride), 0};
        source.data = reinterpret_cast<const uint8_t*>(positions.data());
        source.dataSize = uint32_t(positions.size() * sizeof(float));
        source.vertexCount = uint32_t(vertexCount);
    }
};

Matrix4x4f Translation(float x)
{
    Matrix4x4f m;
    m.MakeIdentity();
    m[12] = x;
    return m;
}

int64_t s_ClockNanoseconds = 0;
double TestClock()
{
    return double(s_ClockNanoseconds) * 1e-9;
}

class DynamicBatching : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetBatchVertexTransformer(&TranslatePositions);
        m_PreviousClock = SetGfxStatsClock(&TestClock);
    }
    void TearDown() override
    {
        SetBatchVertexTransformer(nullptr);
        SetGfxStatsClock(m_PreviousClock);
    }

    GeometryDevice device;

private:
    GfxStatsClock m_PreviousClock = nullptr;
};
} // namespace

TEST_F(DynamicBatching, MeshesAreRebasedTransformedAndDrawnAsOne)
{
    const Mesh mesh(5);
    const uint16_t first[6] = {0, 1, 2, 0, 2, 3};
    const uint16_t second[3] = {1, 3, 4}; // the mesh's vertices 1..4
    device.BeginFrameStats();
    s_ClockNanoseconds = 1000;
    device.BeginDynamicBatching(0x81, kPositionOnly, kStride, &device.declaration, 8, 12, kPrimitiveTriangles);
    device.DynamicBatchMesh(Translation(100.0f), mesh.source, 0, 4, first, 6, 0, ~0u);
    device.DynamicBatchMesh(Translation(200.0f), mesh.source, 1, 4, second, 3, 0, ~0u);
    s_ClockNanoseconds = 1750;
    EXPECT_EQ(device.EndDynamicBatching(kTransformTypeOddNegativeScale), 2);

    RecordingGeometryBuffer& buffer = *device.buffer;
    ASSERT_EQ(buffer.chunks.size(), 1u);
    const RecordingGeometryBuffer::Chunk& chunk = buffer.chunks[0];
    EXPECT_EQ(chunk.stride, kStride);
    EXPECT_EQ(chunk.vertexCount, 8);
    EXPECT_EQ(chunk.indexCount, 12);
    EXPECT_EQ(chunk.releasedVertices, 8);
    EXPECT_EQ(chunk.releasedIndices, 9);
    // The second mesh starts after the first mesh's four vertices.
    const uint16_t expectedIndices[9] = {0, 1, 2, 0, 2, 3, 4, 6, 7};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(chunk.indices[size_t(i)], expectedIndices[i]) << i;
    const float* vertices = reinterpret_cast<const float*>(chunk.vertices.data());
    EXPECT_EQ(vertices[0], 100.0f);
    EXPECT_EQ(vertices[4 * 3], 201.0f); // the second mesh's vertex 1
    EXPECT_EQ(vertices[6 * 3 + 1], 30.0f);

    EXPECT_EQ(chunk.draws, 1);
    EXPECT_EQ(chunk.shaderChannels, 0x81u);
    EXPECT_EQ(chunk.layoutChannels, kPositionOnly);
    EXPECT_EQ(chunk.declaration, &device.declaration);
    // The batch is drawn with an identity world matrix and the batch's transform type.
    EXPECT_EQ(device.GetWorldMatrix()[12], 0.0f);
    EXPECT_EQ(device.lastTransformType, kTransformTypeOddNegativeScale);
    EXPECT_TRUE(device.negativeWinding);

    const GfxDeviceStats& stats = device.GetFrameStats();
    EXPECT_EQ(stats.GetDrawCounter(GfxDeviceStats::kDynamicBatches), 1);
    EXPECT_EQ(stats.GetDrawCounter(GfxDeviceStats::kDynamicBatchedA), 2); // meshes
    EXPECT_EQ(stats.GetDrawCounter(GfxDeviceStats::kDynamicBatchedB), 3); // triangles
    EXPECT_EQ(stats.GetDrawCounter(GfxDeviceStats::kDynamicBatchedC), 8); // vertices
    EXPECT_EQ(stats.GetDynamicBatchNanoseconds(), 750);

    // The batch is over: another end draws nothing.
    EXPECT_EQ(device.EndDynamicBatching(0), 0);
    EXPECT_EQ(chunk.draws, 1);
}

TEST_F(DynamicBatching, QuadsBecomeTrianglesAndStripsAreStitched)
{
    const Mesh mesh(8);
    const uint16_t quads[8] = {0, 1, 2, 3, 4, 5, 6, 7};
    device.BeginDynamicBatching(1, 1, kStride, nullptr, 8, 8, kPrimitiveQuads);
    device.DynamicBatchMesh(Translation(0.0f), mesh.source, 0, 8, quads, 8, 0, ~0u);
    EXPECT_EQ(device.EndDynamicBatching(0), 1);
    const RecordingGeometryBuffer::Chunk& quadChunk = device.buffer->chunks.at(0);
    EXPECT_EQ(quadChunk.topology, kPrimitiveTriangles);
    EXPECT_EQ(quadChunk.indexCount, 12);
    EXPECT_EQ(quadChunk.releasedIndices, 12);
    const uint16_t triangles[12] = {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7};
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(quadChunk.indices[size_t(i)], triangles[i]) << i;

    // Two strips: the second starts with two degenerate indices and keeps its winding.
    const uint16_t strip[3] = {0, 1, 2};
    device.BeginDynamicBatching(1, 1, kStride, nullptr, 8, 12, kPrimitiveTriangleStrip);
    device.DynamicBatchMesh(Translation(0.0f), mesh.source, 0, 3, strip, 3, 0, ~0u);
    device.DynamicBatchMesh(Translation(0.0f), mesh.source, 0, 3, strip, 3, 0, ~0u);
    EXPECT_EQ(device.EndDynamicBatching(0), 2);
    const RecordingGeometryBuffer::Chunk& stripChunk = device.buffer->chunks.at(1);
    const uint16_t stitched[10] = {0, 1, 2, 2, 2, 3, 3, 4, 5, 5};
    ASSERT_EQ(stripChunk.releasedIndices, 10);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(stripChunk.indices[size_t(i)], stitched[i]) << i;
}

TEST_F(DynamicBatching, WithoutAChunkOrRoomNothingIsBatched)
{
    const Mesh mesh(4);
    const uint16_t triangles[6] = {0, 1, 2, 0, 2, 3};

    // Never begun, or begun without a chunk: nothing is drawn and nothing counted.
    EXPECT_EQ(device.EndDynamicBatching(0), 0);
    device.Buffer().refuse = true;
    device.BeginFrameStats();
    device.BeginDynamicBatching(1, 1, kStride, nullptr, 4, 6, kPrimitiveTriangles);
    device.DynamicBatchMesh(Translation(0.0f), mesh.source, 0, 4, triangles, 6, 0, ~0u);
    EXPECT_EQ(device.EndDynamicBatching(0), 0);
    EXPECT_TRUE(device.buffer->chunks.empty());
    EXPECT_EQ(device.GetFrameStats().GetDrawCounter(GfxDeviceStats::kDynamicBatches), 0);
    device.buffer->refuse = false;

    // A mesh beyond the reserved room is refused with an error; the batch goes on without it.
    CoreLogCapture log;
    device.BeginDynamicBatching(1, 1, kStride, nullptr, 6, 9, kPrimitiveTriangles);
    device.DynamicBatchMesh(Translation(0.0f), mesh.source, 0, 4, triangles, 6, 0, ~0u);
    device.DynamicBatchMesh(Translation(0.0f), mesh.source, 0, 4, triangles, 6, 0, ~0u);
    // Without the renderers' vertex transformer a mesh cannot be written and is left out.
    SetBatchVertexTransformer(nullptr);
    device.DynamicBatchMesh(Translation(0.0f), mesh.source, 0, 1, triangles, 3, 0, ~0u);
    EXPECT_EQ(device.EndDynamicBatching(0), 1);
    EXPECT_EQ(log.Count("does not fit into the room reserved for the batch"), 1u);
    EXPECT_EQ(device.buffer->chunks.at(0).releasedVertices, 4);
    EXPECT_EQ(device.buffer->chunks.at(0).releasedIndices, 6);
}
