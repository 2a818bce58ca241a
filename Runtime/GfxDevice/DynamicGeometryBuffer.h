#pragma once

// Transient per-frame geometry storage a device creates on first use. The geometry library supplies the
// real buffers; the device only owns one and steps it each frame.

#include <cstdint>

struct GfxDrawRange;
struct VertexDeclaration;

// One mapped piece of the buffer: write vertices and indices through the pointers, then release it.
struct DynamicGeometryChunk
{
    void* vertices = nullptr;
    void* indices = nullptr;
    int32_t id = -1; // -1: none
    uint32_t frame = 0;
    int32_t vertexCount = 0;
    int32_t indexCount = 0;
};

class DynamicGeometryBuffer
{
public:
    virtual ~DynamicGeometryBuffer() = default;
    // A new frame has begun: storage written before the previous frame may be reused.
    virtual void NewFrame(int32_t frameNumber) = 0;
    // Maps room for the counts; false when there is none (the caller then draws nothing).
    virtual bool GetChunk(uint32_t /*stride*/, int32_t /*vertexCount*/, int32_t /*indexCount*/, int32_t /*topology*/,
                          DynamicGeometryChunk& /*chunk*/)
    {
        return false;
    }
    // Unmaps the chunk, keeping what was written.
    virtual void ReleaseChunk(DynamicGeometryChunk& /*chunk*/, int32_t /*verticesWritten*/, int32_t /*indicesWritten*/)
    {
    }
    virtual void DrawChunk(const DynamicGeometryChunk& /*chunk*/, uint32_t /*shaderChannels*/,
                           uint32_t /*layoutChannels*/, VertexDeclaration* /*declaration*/,
                           const GfxDrawRange* /*ranges*/, int32_t /*rangeCount*/)
    {
    }
    // Whether the chunk was handed out in the current frame.
    virtual bool IsChunkValid(const DynamicGeometryChunk& /*chunk*/) const { return false; }
};
