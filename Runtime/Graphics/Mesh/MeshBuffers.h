#pragma once

// The device buffers made from one set of CPU geometry: an index buffer, up to four vertex-stream buffers
// with their strides, and the vertex format they were uploaded with. Meshes and sprite render data each
// own one; render nodes hold extra references while they draw. Only the release operations and the index
// buffer update delete buffers: freeing the record deletes none, because a copy made for copy on write
// carries the same buffer pointers on. Buffers go through the calling thread's device.

#include "Runtime/Core/Memory/AtomicRefCounted.h"
#include "Runtime/GfxDevice/GfxDevice.h"

#include <cstdint>

class VertexFormat;

constexpr int32_t kMeshBufferStreamCount = 4;

// Buffer usages of a description's second word; 1 and 2 may be updated in place.
constexpr uint32_t kGfxBufferUsageStatic = 0;
constexpr uint32_t kGfxBufferUsageDynamic = 1;
constexpr uint32_t kGfxBufferUsageStream = 2;
// Target bits of a description's first word.
constexpr uint32_t kGfxBufferTargetVertex = 1;
constexpr uint32_t kGfxBufferTargetIndex = 2;

// A description: size, target, usage, the per-frame word and two zero words.
GfxBufferDesc MakeGfxBufferDesc(uint32_t size, uint32_t target, uint32_t usage, uint32_t perFrame);

struct MeshBufferStream
{
    GfxBuffer* buffer = nullptr;
    uint32_t stride = 0;
    // The description the buffer was made with (the device keeps no answer to ask for).
    GfxBufferDesc desc = {};
};

class MeshBuffers : public AtomicRefCounted
{
public:
    explicit MeshBuffers(MemoryLabel label) : AtomicRefCounted(label) {}
    // A copy for copy on write: the same buffers, strides and format, a count of 1.
    MeshBuffers(MemoryLabel label, const MeshBuffers& source);

    // The index buffer, then streams 0 to 3; strides to 0, the format cleared.
    void ReleaseAll();
    void ReleaseIndexBuffer();
    void ReleaseVertexStream(int32_t stream);
    // Updates in place only for an equal description of an updatable usage; otherwise re-creates.
    void CreateOrUpdateIndexBuffer(const GfxBufferDesc& desc, const void* data);
    // Takes over a stream buffer the caller made (deleting what the stream held before, unless it is the
    // same buffer).
    void SetVertexStream(int32_t stream, GfxBuffer* buffer, const GfxBufferDesc& desc, uint32_t stride);
    void SetVertexFormat(VertexFormat* format) { m_VertexFormat = format; }

    // The size words of the present buffers' descriptions.
    uint32_t GetTotalBufferSize() const;

    GfxBuffer* GetIndexBuffer() const { return m_IndexBuffer; }
    const GfxBufferDesc& GetIndexBufferDesc() const { return m_IndexBufferDesc; }
    const MeshBufferStream& GetVertexStream(int32_t stream) const { return m_Streams[stream]; }
    VertexFormat* GetVertexFormat() const { return m_VertexFormat; }

protected:
    // Only the last release destroys a record; the buffers are left to whoever holds their pointers.
    ~MeshBuffers() override = default;

private:
    GfxBuffer* m_IndexBuffer = nullptr;
    GfxBufferDesc m_IndexBufferDesc = {};
    MeshBufferStream m_Streams[kMeshBufferStreamCount];
    VertexFormat* m_VertexFormat = nullptr;
};

// The name the sprite code uses for the same record.
using MeshGpuBuffers = MeshBuffers;
