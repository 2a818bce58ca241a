#include "Runtime/Graphics/Mesh/MeshBuffers.h"

#include "Runtime/GfxDevice/GfxDeviceRegistry.h"

#include <cstring>

namespace
{
void DeleteDeviceBuffer(GfxBuffer*& buffer)
{
    if (buffer == nullptr)
        return;
    if (GfxDevice* device = CurrentGfxDevice())
        device->DeleteBuffer(buffer);
    buffer = nullptr;
}
} // namespace

GfxBufferDesc MakeGfxBufferDesc(uint32_t size, uint32_t target, uint32_t usage, uint32_t perFrame)
{
    GfxBufferDesc desc = {};
    desc.size = size;
    desc.words[0] = target;
    desc.words[1] = usage;
    desc.words[2] = perFrame;
    return desc;
}

MeshBuffers::MeshBuffers(MemoryLabel label, const MeshBuffers& source)
    : AtomicRefCounted(label), m_IndexBuffer(source.m_IndexBuffer), m_IndexBufferDesc(source.m_IndexBufferDesc),
      m_VertexFormat(source.m_VertexFormat)
{
    for (int32_t i = 0; i < kMeshBufferStreamCount; ++i)
        m_Streams[i] = source.m_Streams[i];
}

void MeshBuffers::ReleaseAll()
{
    ReleaseIndexBuffer();
    for (int32_t i = 0; i < kMeshBufferStreamCount; ++i)
        ReleaseVertexStream(i);
    m_VertexFormat = nullptr;
}

void MeshBuffers::ReleaseIndexBuffer()
{
    DeleteDeviceBuffer(m_IndexBuffer);
    m_IndexBufferDesc = GfxBufferDesc{};
}

void MeshBuffers::ReleaseVertexStream(int32_t stream)
{
    MeshBufferStream& entry = m_Streams[stream];
    DeleteDeviceBuffer(entry.buffer);
    entry.stride = 0;
    entry.desc = GfxBufferDesc{};
}

void MeshBuffers::CreateOrUpdateIndexBuffer(const GfxBufferDesc& desc, const void* data)
{
    GfxDevice* device = CurrentGfxDevice();
    if (device == nullptr)
        return;
    if (m_IndexBuffer != nullptr)
    {
        const uint32_t usage = desc.words[1];
        if (std::memcmp(&m_IndexBufferDesc, &desc, sizeof(desc)) == 0 &&
            (usage == kGfxBufferUsageDynamic || usage == kGfxBufferUsageStream))
        {
            device->UpdateBuffer(m_IndexBuffer, data, desc.size);
            return;
        }
        device->DeleteBuffer(m_IndexBuffer);
        m_IndexBuffer = nullptr;
    }
    m_IndexBuffer = device->CreateBuffer(desc, data);
    m_IndexBufferDesc = m_IndexBuffer != nullptr ? desc : GfxBufferDesc{};
}

void MeshBuffers::SetVertexStream(int32_t stream, GfxBuffer* buffer, const GfxBufferDesc& desc, uint32_t stride)
{
    MeshBufferStream& entry = m_Streams[stream];
    if (entry.buffer != buffer)
        DeleteDeviceBuffer(entry.buffer);
    entry.buffer = buffer;
    entry.desc = buffer != nullptr ? desc : GfxBufferDesc{};
    entry.stride = buffer != nullptr ? stride : 0;
}

uint32_t MeshBuffers::GetTotalBufferSize() const
{
    uint32_t total = m_IndexBuffer != nullptr ? m_IndexBufferDesc.size : 0;
    for (const MeshBufferStream& entry : m_Streams)
        if (entry.buffer != nullptr)
            total += entry.desc.size;
    return total;
}
