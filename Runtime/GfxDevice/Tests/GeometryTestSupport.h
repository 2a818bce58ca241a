#pragma once

// A dynamic geometry buffer that hands out chunks from its own storage and records every release and
// draw, and a device over it that records its buffer mappings: for the immediate-mode, dynamic-batching
// and geometry-job tests.

#include "Runtime/GfxDevice/Tests/GfxDeviceTestSupport.h"

#include <deque>
#include <mutex>
#include <vector>

namespace gfxtest
{
class RecordingGeometryBuffer : public DynamicGeometryBuffer
{
public:
    struct Chunk
    {
        uint32_t stride = 0;
        int32_t vertexCount = 0;
        int32_t indexCount = 0;
        int32_t topology = -1;
        std::vector<uint8_t> vertices;
        std::vector<uint16_t> indices;
        int32_t releasedVertices = -1; // counts written at release
        int32_t releasedIndices = -1;
        int32_t releases = 0;
        int32_t draws = 0;
        uint32_t shaderChannels = 0;
        uint32_t layoutChannels = 0;
        VertexDeclaration* declaration = nullptr;
    };

    void NewFrame(int32_t frameNumber) override { frame = uint32_t(frameNumber); }
    bool GetChunk(uint32_t stride, int32_t vertexCount, int32_t indexCount, int32_t topology,
                  DynamicGeometryChunk& chunk) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (refuse)
            return false;
        Chunk& made = chunks.emplace_back();
        made.stride = stride;
        made.vertexCount = vertexCount;
        made.indexCount = indexCount;
        made.topology = topology;
        made.vertices.assign(size_t(vertexCount) * stride, 0xEE);
        made.indices.assign(size_t(indexCount), 0xEEEE);
        chunk = DynamicGeometryChunk{};
        chunk.vertices = vertexCount > 0 ? made.vertices.data() : nullptr;
        chunk.indices = indexCount > 0 ? made.indices.data() : nullptr;
        chunk.id = int32_t(chunks.size()) - 1;
        chunk.frame = frame;
        chunk.vertexCount = vertexCount;
        chunk.indexCount = indexCount;
        return true;
    }
    void ReleaseChunk(DynamicGeometryChunk& chunk, int32_t vertices, int32_t indices) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        Chunk& released = chunks.at(size_t(chunk.id));
        released.releasedVertices = vertices;
        released.releasedIndices = indices;
        ++released.releases;
    }
    void DrawChunk(const DynamicGeometryChunk& chunk, uint32_t shaderChannels, uint32_t layoutChannels,
                   VertexDeclaration* declaration, const GfxDrawRange*, int32_t) override
    {
        Chunk& drawn = chunks.at(size_t(chunk.id));
        ++drawn.draws;
        drawn.shaderChannels = shaderChannels;
        drawn.layoutChannels = layoutChannels;
        drawn.declaration = declaration;
    }
    bool IsChunkValid(const DynamicGeometryChunk& chunk) const override
    {
        return chunk.id >= 0 && chunk.frame == frame;
    }

    template <typename T>
    T& VertexAt(size_t chunk, size_t index)
    {
        return reinterpret_cast<T*>(chunks.at(chunk).vertices.data())[index];
    }

    std::deque<Chunk> chunks; // addresses stay put while chunks are added
    std::mutex mutex;
    uint32_t frame = 0;
    bool refuse = false;
};

// A mapped buffer of the device: its bytes and how often it was mapped and unmapped.
struct MappedBuffer
{
    std::vector<uint8_t> bytes;
    int32_t begins = 0;
    int32_t ends = 0;
    size_t endedBytes = 0;
};

class GeometryDevice : public RecordingDevice
{
public:
    ~GeometryDevice() override
    {
        // The buffer goes with the base device; the pointer is only for the tests.
        buffer = nullptr;
    }
    bool IsShaderActive(int32_t stage) const override { return stage == 1 && vertexProgram; }
    DynamicGeometryBuffer* CreateDynamicGeometryBuffer() override
    {
        buffer = new RecordingGeometryBuffer;
        return buffer;
    }
    void* BeginBufferWrite(GfxBuffer* target, size_t offset, size_t size) override
    {
        MappedBuffer& mapped = *reinterpret_cast<MappedBuffer*>(target);
        ++mapped.begins;
        if (offset + size > mapped.bytes.size())
            return nullptr;
        return mapped.bytes.data() + offset;
    }
    void EndBufferWrite(GfxBuffer* target, size_t written) override
    {
        MappedBuffer& mapped = *reinterpret_cast<MappedBuffer*>(target);
        ++mapped.ends;
        mapped.endedBytes = written;
    }
    VertexDeclaration* GetVertexDeclaration(const VertexChannelLayout& layout) override
    {
        lastLayout = layout;
        return &declaration;
    }
    bool IsNativeGraphicsJobs() const override { return nativeGraphicsJobs; }
    void SetWorldMatrixAndType(const Matrix4x4f& matrix, uint32_t transformType) override
    {
        GfxDevice::SetWorldMatrixAndType(matrix, transformType);
        lastTransformType = transformType;
    }
    RecordingGeometryBuffer& Buffer()
    {
        GetDynamicGeometryBuffer();
        return *buffer;
    }

    static GfxBuffer* AsBuffer(MappedBuffer& mapped) { return reinterpret_cast<GfxBuffer*>(&mapped); }

    bool vertexProgram = true;
    bool nativeGraphicsJobs = false;
    RecordingGeometryBuffer* buffer = nullptr;
    VertexDeclaration declaration;
    VertexChannelLayout lastLayout{};
    uint32_t lastTransformType = ~0u;
};
} // namespace gfxtest
