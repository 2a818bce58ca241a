#include "Runtime/GfxDevice/Tests/GeometryTestSupport.h"

#include "Tests/Support/CoreLogCapture.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using Vertex = GfxDevice::ImmediateVertexData;
using gfxtest::RecordingGeometryBuffer;
using ImmediateDevice = gfxtest::GeometryDevice;

void DrawVertices(GfxDevice& device, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
        device.ImmediateVertex(float(i), 0.0f, 0.0f);
}
} // namespace

TEST(ImmediateMode, AFullChunkIsDrawnAndDrawingGoesOnInTheNext)
{
    struct Case
    {
        int32_t topology;
        int32_t secondChunkStart; // vertices the second chunk holds before the next vertex
    };
    for (Case c : {Case{kPrimitiveTriangles, 0}, Case{kPrimitiveTriangleStrip, 2}})
    {
        ImmediateDevice device;
        device.ImmediateBegin(c.topology, ~0u);
        DrawVertices(device, 768);
        RecordingGeometryBuffer& buffer = *device.buffer;
        ASSERT_EQ(buffer.chunks.size(), 2u) << c.topology;
        EXPECT_EQ(buffer.chunks[0].stride, sizeof(Vertex));
        EXPECT_EQ(buffer.chunks[0].vertexCount, 768);
        EXPECT_EQ(buffer.chunks[0].indexCount, 0);
        EXPECT_EQ(buffer.chunks[0].releasedVertices, 768);
        EXPECT_EQ(buffer.chunks[0].draws, 1);
        EXPECT_EQ(buffer.chunks[0].shaderChannels, 0x7fu);
        EXPECT_EQ(buffer.chunks[1].releasedVertices, -1);
        if (c.secondChunkStart == 2)
        {
            EXPECT_EQ(buffer.VertexAt<Vertex>(1, 0).position[0], 766.0f);
            EXPECT_EQ(buffer.VertexAt<Vertex>(1, 1).position[0], 767.0f);
        }
        device.ImmediateVertex(1000.0f, 0.0f, 0.0f);
        EXPECT_EQ(buffer.VertexAt<Vertex>(1, size_t(c.secondChunkStart)).position[0], 1000.0f);
        device.ImmediateEnd();
        EXPECT_EQ(buffer.chunks[1].releasedVertices, c.secondChunkStart + 1) << c.topology;
        // One list vertex is no triangle (released, not drawn); the strip's three make one.
        EXPECT_EQ(buffer.chunks[1].draws, c.topology == kPrimitiveTriangleStrip ? 1 : 0);
    }
}

TEST(ImmediateMode, AttributesReachTheWrittenVertex)
{
    ImmediateDevice device;
    device.ImmediateBegin(kPrimitiveTriangles, 0x0d);
    device.ImmediateNormal(0.0f, 1.0f, 0.0f);
    device.ImmediateColor(0.5f, 0.25f, 0.125f, 1.0f);
    device.ImmediateTexCoordAll(7.0f, 8.0f, 9.0f);
    device.ImmediateTexCoord(2, 1.0f, 2.0f, 3.0f);
    // Units outside 0..3 change nothing.
    for (int32_t unit : {4, -1, 1000})
        device.ImmediateTexCoord(unit, -5.0f, -5.0f, -5.0f);
    DrawVertices(device, 3);
    device.ImmediateEnd();

    const RecordingGeometryBuffer::Chunk& chunk = device.buffer->chunks.at(0);
    EXPECT_EQ(chunk.draws, 1);
    EXPECT_EQ(chunk.shaderChannels, 0x0du);
    // The declaration is the device's, made from the requested channels of the immediate layout.
    EXPECT_EQ(chunk.layoutChannels, 0x7fu);
    EXPECT_EQ(chunk.declaration, &device.declaration);
    const VertexChannelDesc* channels = device.lastLayout.channels;
    EXPECT_EQ(channels[0].dimension, 3);
    EXPECT_EQ(channels[1].dimension, 0);
    EXPECT_EQ(channels[2].offset, 24);
    EXPECT_EQ(channels[2].dimension, 4);
    EXPECT_EQ(channels[3].offset, 40);
    EXPECT_EQ(channels[4].dimension, 0);
    const Vertex& last = device.buffer->VertexAt<Vertex>(0, 2);
    EXPECT_EQ(last.position[0], 2.0f);
    EXPECT_EQ(last.normal[1], 1.0f);
    EXPECT_EQ(last.color[2], 0.125f);
    for (int32_t unit : {0, 1, 3})
        EXPECT_EQ(last.texCoords[unit][0], 7.0f) << unit;
    EXPECT_EQ(last.texCoords[2][2], 3.0f);

    // A new begin starts from the default vertex: white, no normal.
    device.ImmediateBegin(kPrimitiveTriangles, ~0u);
    DrawVertices(device, 3);
    device.ImmediateEnd();
    const Vertex& fresh = device.buffer->VertexAt<Vertex>(1, 0);
    EXPECT_EQ(fresh.color[0], 1.0f);
    EXPECT_EQ(fresh.color[3], 1.0f);
    EXPECT_EQ(fresh.normal[1], 0.0f);
    EXPECT_EQ(fresh.texCoords[0][0], 0.0f);
}

TEST(ImmediateMode, WithoutAVertexProgramTheChunkIsReleasedUndrawn)
{
    ImmediateDevice device;
    device.vertexProgram = false;
    CoreLogCapture log;
    device.ImmediateBegin(kPrimitiveTriangles, ~0u);
    DrawVertices(device, 6);
    device.ImmediateEnd();
    EXPECT_EQ(log.Count("GL.End requires material.SetPass before!"), 1u);
    ASSERT_EQ(device.buffer->chunks.size(), 1u);
    EXPECT_EQ(device.buffer->chunks[0].releasedVertices, 6);
    EXPECT_EQ(device.buffer->chunks[0].draws, 0);
}

TEST(ImmediateMode, WithoutAChunkVerticesAreDroppedUntilTheNextBegin)
{
    ImmediateDevice device;
    device.GetDynamicGeometryBuffer();
    device.buffer->refuse = true;
    CoreLogCapture log;
    device.ImmediateBegin(kPrimitiveTriangles, ~0u);
    DrawVertices(device, 800);
    device.ImmediateEnd();
    EXPECT_TRUE(device.buffer->chunks.empty());
    EXPECT_EQ(log.Lines().size(), 0u);

    device.buffer->refuse = false;
    device.ImmediateBegin(kPrimitiveTriangles, ~0u);
    DrawVertices(device, 3);
    device.ImmediateEnd();
    ASSERT_EQ(device.buffer->chunks.size(), 1u);
    EXPECT_EQ(device.buffer->chunks[0].releasedVertices, 3);

    // A device without any buffer draws nothing either.
    gfxtest::RecordingDevice bufferless;
    bufferless.ImmediateBegin(kPrimitiveTriangles, ~0u);
    DrawVertices(bufferless, 3);
    bufferless.ImmediateEnd();
}
