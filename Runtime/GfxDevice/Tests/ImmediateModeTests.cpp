#include "Runtime/GfxDevice/Tests/GfxDeviceTestSupport.h"

#include "Tests/Support/CoreLogCapture.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using Vertex = GfxDevice::ImmediateVertexData;

// Hands out chunks from its own storage and records every release and draw.
class RecordingGeometryBuffer : public DynamicGeometryBuffer
{
public:
    struct Chunk
    {
        std::vector<Vertex> vertices;
        int32_t released = -1; // vertices written at release
        bool drawn = false;
        uint32_t shaderChannels = 0;
    };

    void NewFrame(int32_t) override {}
    bool GetChunk(uint32_t stride, int32_t vertexCount, int32_t indexCount, int32_t,
                  DynamicGeometryChunk& chunk) override
    {
        if (refuse || stride != sizeof(Vertex) || indexCount != 0)
            return false;
        chunks.push_back(Chunk{std::vector<Vertex>(size_t(vertexCount))});
        chunk.vertices = chunks.back().vertices.data();
        chunk.id = int32_t(chunks.size()) - 1;
        chunk.vertexCount = vertexCount;
        return true;
    }
    void ReleaseChunk(DynamicGeometryChunk& chunk, int32_t written, int32_t) override
    {
        chunks[size_t(chunk.id)].released = written;
    }
    void DrawChunk(const DynamicGeometryChunk& chunk, uint32_t shaderChannels, uint32_t, VertexDeclaration*,
                   const GfxDrawRange*, int32_t) override
    {
        chunks[size_t(chunk.id)].drawn = true;
        chunks[size_t(chunk.id)].shaderChannels = shaderChannels;
    }

    std::vector<Chunk> chunks;
    bool refuse = false;
};

class ImmediateDevice : public gfxtest::RecordingDevice
{
public:
    bool IsShaderActive(int32_t stage) const override { return stage == 1 && vertexProgram; }
    DynamicGeometryBuffer* CreateDynamicGeometryBuffer() override
    {
        buffer = new RecordingGeometryBuffer;
        return buffer;
    }
    bool vertexProgram = true;
    RecordingGeometryBuffer* buffer = nullptr;
};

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
        EXPECT_EQ(buffer.chunks[0].released, 768);
        EXPECT_TRUE(buffer.chunks[0].drawn);
        EXPECT_EQ(buffer.chunks[0].shaderChannels, 0x7fu);
        EXPECT_EQ(buffer.chunks[1].released, -1);
        if (c.secondChunkStart == 2)
        {
            EXPECT_EQ(buffer.chunks[1].vertices[0].position[0], 766.0f);
            EXPECT_EQ(buffer.chunks[1].vertices[1].position[0], 767.0f);
        }
        device.ImmediateVertex(1000.0f, 0.0f, 0.0f);
        EXPECT_EQ(buffer.chunks[1].vertices[size_t(c.secondChunkStart)].position[0], 1000.0f);
        device.ImmediateEnd();
        EXPECT_EQ(buffer.chunks[1].released, c.secondChunkStart + 1) << c.topology;
        // One list vertex is no triangle (released, not drawn); the strip's three make one.
        EXPECT_EQ(buffer.chunks[1].drawn, c.topology == kPrimitiveTriangleStrip);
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
    EXPECT_TRUE(chunk.drawn);
    EXPECT_EQ(chunk.shaderChannels, 0x0du);
    const Vertex& last = chunk.vertices[2];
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
    const Vertex& fresh = device.buffer->chunks.at(1).vertices[0];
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
    EXPECT_EQ(device.buffer->chunks[0].released, 6);
    EXPECT_FALSE(device.buffer->chunks[0].drawn);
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
    EXPECT_EQ(device.buffer->chunks[0].released, 3);

    // A device without any buffer draws nothing either.
    gfxtest::RecordingDevice bufferless;
    bufferless.ImmediateBegin(kPrimitiveTriangles, ~0u);
    DrawVertices(bufferless, 3);
    bufferless.ImmediateEnd();
}
