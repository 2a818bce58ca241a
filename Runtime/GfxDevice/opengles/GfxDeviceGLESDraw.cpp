// The GL device's draws: buffer updates and mapped writes, the program of a draw, the state flush before
// each draw, and the direct, indirect and procedural draw calls with their statistics.

#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Programs/GfxPassPrograms.h"
#include "Runtime/GfxDevice/Programs/GpuProgramParameters.h"
#include "Runtime/GfxDevice/opengles/Buffers/DataBufferGLES.h"
#include "Runtime/GfxDevice/opengles/Buffers/VertexInputGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/Programs/GpuProgramGLES.h"
#include "Runtime/Math/Matrix/Matrix4x4f.h"

#include <algorithm>
#include <cstring>

namespace
{
// Every barrier an indirect draw's arguments may have to wait for.
constexpr uint32_t kIndirectDrawBarrierBits = 15471;
// What the barrier issue leaves relevant once it ran.
constexpr uint32_t kDefaultRelevantBarrierBits = 15407;
constexpr uint32_t kMapWriteInvalidate = 58;
constexpr uint32_t kMapWriteUnsynchronized = 50;

bool InstancingSupported()
{
    return (uint32_t(GetGraphicsCaps().shaderCapabilities) & 0x800u) != 0;
}

// Primitives of N indices (or vertices) of a topology.
int32_t PrimitiveCount(int32_t topology, int32_t n)
{
    switch (topology)
    {
    case 0:
        return n / 3;
    case 1:
        return std::max(n - 2, 0);
    case 2:
        return n / 4 * 2;
    case 3:
        return n / 2;
    case 4:
        return std::max(n - 1, 0);
    case 5:
        return n;
    default:
        return 0;
    }
}

// Strips feed the geometry stage the primitives of their lists.
int32_t PrimitiveClass(int32_t topology)
{
    if (topology == 1 || topology == 2)
        return 0;
    if (topology == 4)
        return 3;
    return topology;
}

// The stamp slot of a GL barrier bit (bit 4 is not a barrier).
int32_t BarrierSlot(int32_t bit)
{
    return bit < 4 ? bit : bit - 1;
}

DataBufferGLES* StorageOf(GfxBuffer* buffer)
{
    return buffer ? GfxBufferGLES::From(buffer)->GetData() : nullptr;
}
} // namespace

GfxDeviceGLES::DynamicGeometryParams GfxDeviceGLES::GetDynamicGeometryParams()
{
    if (GLCaps().hasMapBufferRangeAlt)
        return {2, 1048576u, 65536u};
    return {1, 0u, 0u};
}

DataBufferGLES* GfxDeviceGLES::EnsureWritableStorage(GfxBufferGLES& buffer, uint32_t bytes)
{
    DataBufferGLES*& data = buffer.m_Data;
    if (buffer.m_UsageKind == kNoDataBufferUsage)
        return nullptr;
    if (!data || data->size < bytes || data->IsBusy())
    {
        DataBufferPoolGLES& pool = DataBufferPoolGLES::Get();
        if (data)
            pool.Release(data);
        data = pool.Acquire(std::max(bytes, buffer.m_Size), buffer.m_UsageKind,
                            (buffer.m_Flags & kGfxBufferComputeKinds) != 0);
    }
    if (data && buffer.m_UsageKind == kDataBufferVertexCopy)
        data->EnsureStorage(std::max(bytes, buffer.m_Size));
    return data;
}

void GfxDeviceGLES::UpdateBuffer(GfxBuffer* handle, const void* data, size_t)
{
    if (!handle || !data)
        return;
    GfxBufferGLES& buffer = *GfxBufferGLES::From(handle);
    DataBufferGLES* storage = EnsureWritableStorage(buffer, buffer.m_Size);
    if (!storage)
        return;
    storage->Upload(0, buffer.m_Size, data);
    m_FrameStats.AddUpload(buffer.m_Flags, int32_t(buffer.m_Size));
}

void* GfxDeviceGLES::BeginBufferWrite(GfxBuffer* handle, size_t offset, size_t size)
{
    if (!handle)
        return nullptr;
    GfxBufferGLES& buffer = *GfxBufferGLES::From(handle);
    if (offset > buffer.m_Size)
        return nullptr;
    if (size == 0 || offset + size > buffer.m_Size)
        size = buffer.m_Size - offset;
    buffer.m_WriteOffset = uint32_t(offset);
    if (GLCaps().hasMapBufferRange)
    {
        DataBufferGLES* storage = nullptr;
        uint32_t access = 0;
        if (buffer.m_UsageMode == 1)
        {
            storage = EnsureWritableStorage(buffer, uint32_t(offset + size));
            access = kMapWriteInvalidate;
        }
        else if (buffer.m_UsageMode == 2)
        {
            storage = offset != 0 ? buffer.m_Data : EnsureWritableStorage(buffer, buffer.m_Size);
            access = kMapWriteUnsynchronized;
        }
        if (!storage)
            return nullptr;
        if (buffer.m_UsageKind == kDataBufferVertexCopy)
            storage->EnsureStorage(buffer.m_Size);
        void* mapped = storage->Map(uint32_t(offset), uint32_t(size), access);
        buffer.m_Mapped = mapped != nullptr;
        return mapped;
    }
    buffer.m_Mapped = false;
    if (buffer.m_Staging.size() < buffer.m_Size)
        if (!buffer.m_Staging.resize_uninitialized(buffer.m_Size))
            return nullptr;
    return buffer.m_Staging.data() + offset;
}

void GfxDeviceGLES::EndBufferWrite(GfxBuffer* handle, size_t bytesWritten)
{
    if (!handle)
        return;
    GfxBufferGLES& buffer = *GfxBufferGLES::From(handle);
    if (buffer.m_Mapped)
    {
        buffer.m_Mapped = false;
        if (buffer.m_Data)
        {
            buffer.m_Data->FlushMappedRange(0, uint32_t(bytesWritten));
            buffer.m_Data->Unmap();
        }
    }
    else
    {
        // A write whose mapping the driver refused left nothing to upload.
        if (buffer.m_Staging.empty())
            return;
        const uint32_t offset = buffer.m_WriteOffset;
        const uint32_t bytes = uint32_t(std::min<size_t>(bytesWritten, buffer.m_Staging.size() - offset));
        if (DataBufferGLES* storage = EnsureWritableStorage(buffer, offset + bytes))
            storage->Upload(offset, bytes, buffer.m_Staging.data() + offset);
        if (!buffer.m_StagingFlag)
            buffer.m_Staging.clear();
    }
    m_FrameStats.AddUpload(buffer.m_Flags, int32_t(bytesWritten));
}

void GfxDeviceGLES::SetShaders(const GfxPassPrograms& programs)
{
    GpuProgram* vertex = programs.programs[0];
    if (vertex && vertex->GetProgramKind() == GfxPassPrograms::kLinkedProgramKind)
    {
        m_CurrentProgram = static_cast<GpuProgramGLES*>(vertex);
        m_CurrentParameters = programs.parameters[0];
    }
    else
    {
        m_CurrentProgram = nullptr;
        m_CurrentParameters = nullptr;
    }
    if (m_CurrentProgram && m_CurrentParameters)
        m_CurrentProgram->ApplyParameters(*m_CurrentParameters, programs.values[0], programs.valueSizes[0]);

    // The blocks of the built-in matrices are resolved once here, so that a draw only writes into them.
    for (int32_t slot = 0; slot < kBuiltinMatrixSlotCount; ++slot)
    {
        BuiltinMatrixBinding& binding = m_BuiltinBindings[slot];
        binding = {false, BuiltinMatrixSlot(), -1};
        if (!m_CurrentParameters)
            continue;
        const BuiltinMatrixSlot& entry = m_CurrentParameters->GetBuiltinMatrixSlot(slot);
        if (entry.index < 0)
            continue;
        binding.active = true;
        binding.descriptor = entry;
        if (entry.key == 0)
            continue;
        for (const ConstantBufferRecord& record : m_CurrentParameters->GetConstantBuffers())
            if (ConstantBufferKey(record.size, record.name) == entry.key)
            {
                binding.buffer = m_DeviceState.uniformBuffers.CreateOrUpdateUniformBuffer(
                    record.name, uint32_t(record.size), nullptr);
                break;
            }
    }
}

void GfxDeviceGLES::IssueBarriers()
{
    DeviceStateGLES& state = m_DeviceState;
    if (state.pendingBarrierBits == 0)
        return;
    const uint32_t issue = state.pendingBarrierBits & state.relevantBarrierBits;
    if (issue != 0 && m_Api.gl.glMemoryBarrier)
    {
        m_Api.gl.glMemoryBarrier(issue);
        for (int32_t bit = 0; bit < 14; ++bit)
            if (bit != 4 && (issue & (1u << bit)))
                state.lastBarrierStamps[BarrierSlot(bit)] = state.barrierStampCounter;
        state.pendingBarrierBits &= ~issue;
    }
    ++state.barrierStampCounter;
    state.relevantBarrierBits = kDefaultRelevantBarrierBits;
}

void GfxDeviceGLES::WriteBuiltinMatrices()
{
    const BuiltinShaderParamValues& builtins = m_State.builtinParams;
    // Slot order: object to world, world to object, view, inverse view, projection, view-projection.
    Matrix4x4f values[kBuiltinMatrixSlotCount];
    values[0] = m_State.worldMatrix;
    // A matrix without an affine inverse gives zeros.
    InvertAffineMatrix(values[0], values[1]);
    values[2] = builtins.matrices[kBuiltinMatrixView];
    values[3] = builtins.matrices[kBuiltinMatrixInverseView];
    values[4] = builtins.matrices[kBuiltinMatrixProjection];
    values[5] = builtins.matrices[kBuiltinMatrixViewProjection];
    UniformBufferCache& buffers = m_DeviceState.uniformBuffers;
    for (int32_t slot = 0; slot < kBuiltinMatrixSlotCount; ++slot)
    {
        const BuiltinMatrixBinding& binding = m_BuiltinBindings[slot];
        if (!binding.active)
            continue;
        const BuiltinMatrixSlot& entry = binding.descriptor;
        const float* data = values[slot].m_Data;
        if (entry.key != 0)
            // A member of a uniform block; a block the parameters do not list has no buffer.
            buffers.SetUniformBufferBytes(binding.buffer, uint32_t(entry.index), data, 64);
        else if (entry.flag != 0)
            m_Api.gl.glUniform4fv(entry.index, 4, data);
        else
            m_Api.gl.glUniformMatrix4fv(entry.index, 1, GL_FALSE, data);
    }
}

void GfxDeviceGLES::BeforeDrawCall()
{
    if (m_Framebuffers)
        m_Framebuffers->ApplyPendingTarget();
    if (m_DeviceState.drawStateChanged && m_CurrentProgram && m_CurrentParameters && m_CurrentProgram->GetProgram())
        WriteBuiltinMatrices();
    m_DeviceState.drawStateChanged = 0;
    m_DeviceState.uniformBuffers.UploadDirtyUniformBuffers(m_Api);
    IssueBarriers();
}

void GfxDeviceGLES::DrawGeometryShaderCheck(int32_t topology)
{
    if (!m_CurrentProgram || !m_CurrentProgram->HasStage(kProgramSlotGeometry))
        return;
    if (PrimitiveClass(topology) != PrimitiveClass(m_CurrentProgram->GetGeometryInputTopology()))
        LogMessage("The given primitive topology does not match with the topology expected by the geometry shader", 0,
                   __FILE__, __LINE__, kLogModeError);
}

void GfxDeviceGLES::DrawBuffers(GfxBuffer* indexBuffer, const GfxVertexStream* streams, int32_t streamCount,
                                const GfxDrawRange* ranges, int32_t rangeCount, VertexDeclaration* declaration,
                                uint32_t channels)
{
    if (!declaration || rangeCount <= 0)
        return;
    const VertexChannelLayout& layout = static_cast<VertexDeclarationGLES*>(declaration)->layout;
    int32_t maxVertices = 0;
    for (int32_t i = 0; i < rangeCount; ++i)
        maxVertices = std::max(maxVertices, ranges[i].vertexCount);
    const bool baseVertexSupported = GLCaps().hasBaseVertex;
    int32_t inputBaseVertex = 0;
    bool inputSet = false;
    if (baseVertexSupported)
    {
        SetupVertexInput(*this, m_Api, channels, layout, streams, 0, streamCount, maxVertices);
        inputSet = true;
    }
    BeforeDrawCall();

    DataBufferGLES* indices = StorageOf(indexBuffer);
    const uint32_t indexBytes = indexBuffer ? GfxBufferGLES::From(indexBuffer)->GetSize() : 0;
    const bool pointSize = GLCaps().isDesktopContext;
    int32_t primitives = 0, vertices = 0, drawn = 0;
    for (int32_t i = 0; i < rangeCount; ++i)
    {
        const GfxDrawRange& range = ranges[i];
        if (indexBuffer)
        {
            // GL would read past the index buffer's storage.
            const uint64_t end = uint64_t(uint32_t(range.firstIndexByte)) + 2u * uint64_t(uint32_t(range.indexCount));
            if (!indices || range.firstIndexByte < 0 || range.indexCount < 0 || end > indexBytes)
            {
                if (!m_ReportedIndexOverrun)
                    LogMessage("DrawBuffers: a draw range reads past its index buffer and is skipped", 0, __FILE__,
                               __LINE__, kLogModeError);
                m_ReportedIndexOverrun = true;
                continue;
            }
        }
        int32_t baseVertex = range.baseVertex;
        if (!baseVertexSupported)
        {
            if (!inputSet || baseVertex != inputBaseVertex)
            {
                SetupVertexInput(*this, m_Api, channels, layout, streams, baseVertex, streamCount, maxVertices);
                inputBaseVertex = baseVertex;
                inputSet = true;
            }
            baseVertex = 0;
        }
        DrawGeometryShaderCheck(range.topology);
        const bool points = range.topology == 5 && pointSize;
        if (points)
            m_Api.EnableCapability(kGLCapProgramPointSize);
        if (indexBuffer)
        {
            m_Api.BindElementArrayBuffer(indices->glBuffer);
            m_Api.DrawElements(range.topology, uintptr_t(uint32_t(range.firstIndexByte)), range.indexCount, baseVertex,
                               range.instanceCount);
        }
        else
            m_Api.DrawArrays(range.topology, range.firstVertex, range.vertexCount, range.instanceCount);
        if (points)
            m_Api.DisableCapability(kGLCapProgramPointSize);
        const int32_t instances = std::max(range.instanceCount, 1);
        primitives += instances * PrimitiveCount(range.topology, indexBuffer ? range.indexCount : range.vertexCount);
        vertices += instances * range.vertexCount;
        ++drawn;
    }
    if (drawn > 0)
        m_FrameStats.AddDraw(primitives, vertices, 1, drawn);

    if (indices)
        indices->MarkUsed();
    for (int32_t i = 0; i < streamCount; ++i)
        if (DataBufferGLES* stream = StorageOf(streams[i].buffer))
            stream->MarkUsed();
    m_DeviceState.uniformBuffers.MarkBoundUniformBuffersUsed();
    AfterDrawCall();
}

void GfxDeviceGLES::DrawBuffersIndirect(GfxBuffer* indexBuffer, const GfxVertexStream* streams, int32_t streamCount,
                                        VertexDeclaration* declaration, uint32_t channels, int32_t topology,
                                        ComputeBufferID arguments, uint32_t offset)
{
    if (!declaration)
        return;
    const auto entry = m_ComputeBuffers.find(uint32_t(arguments));
    if (arguments == 0 || entry == m_ComputeBuffers.end() || !entry->second->owner->GetData())
        return;
    m_DeviceState.relevantBarrierBits = kIndirectDrawBarrierBits;
    const VertexChannelLayout& layout = static_cast<VertexDeclarationGLES*>(declaration)->layout;
    SetupVertexInput(*this, m_Api, channels, layout, streams, 0, streamCount, 0);
    DrawGeometryShaderCheck(topology);
    BeforeDrawCall();
    const uint32_t argumentBuffer = entry->second->owner->GetData()->glBuffer;
    if (DataBufferGLES* indices = StorageOf(indexBuffer))
    {
        m_Api.BindElementArrayBuffer(indices->glBuffer);
        m_Api.DrawElementsIndirect(topology, argumentBuffer, offset);
        indices->MarkUsed();
    }
    else
        m_Api.DrawArraysIndirect(topology, argumentBuffer, offset);
    for (int32_t i = 0; i < streamCount; ++i)
        if (DataBufferGLES* stream = StorageOf(streams[i].buffer))
            stream->MarkUsed();
    entry->second->owner->GetData()->MarkUsed();
}

void GfxDeviceGLES::DrawNullGeometry(int32_t topology, int32_t vertexCount, int32_t instanceCount)
{
    BeforeDrawCall();
    m_Api.DrawArrays(topology, 0, vertexCount, instanceCount);
}

void GfxDeviceGLES::DrawNullGeometryIndirect(int32_t topology, ComputeBufferID arguments, uint32_t offset)
{
    const auto entry = m_ComputeBuffers.find(uint32_t(arguments));
    if (arguments == 0 || entry == m_ComputeBuffers.end() || !entry->second->owner->GetData())
        return;
    m_DeviceState.relevantBarrierBits = kIndirectDrawBarrierBits;
    BeforeDrawCall();
    m_Api.DrawArraysIndirect(topology, entry->second->owner->GetData()->glBuffer, offset);
}

void GfxDeviceGLES::DrawIndexedNullGeometry(int32_t topology, GfxBuffer* indexBuffer, int32_t indexCount,
                                            int32_t instanceCount, int32_t firstIndex)
{
    DataBufferGLES* indices = StorageOf(indexBuffer);
    if (!indices)
        return;
    BeforeDrawCall();
    m_Api.BindElementArrayBuffer(indices->glBuffer);
    m_Api.DrawElements(topology, uintptr_t(uint32_t(firstIndex)) * 2u, indexCount, 0, instanceCount);
    indices->MarkUsed();
}

void GfxDeviceGLES::DrawIndexedNullGeometryIndirect(int32_t topology, GfxBuffer* indexBuffer, ComputeBufferID arguments,
                                                    uint32_t offset)
{
    DataBufferGLES* indices = StorageOf(indexBuffer);
    const auto entry = m_ComputeBuffers.find(uint32_t(arguments));
    if (!indices || arguments == 0 || entry == m_ComputeBuffers.end() || !entry->second->owner->GetData())
        return;
    m_DeviceState.relevantBarrierBits = kIndirectDrawBarrierBits;
    BeforeDrawCall();
    m_Api.BindElementArrayBuffer(indices->glBuffer);
    m_Api.DrawElementsIndirect(topology, entry->second->owner->GetData()->glBuffer, offset);
    indices->MarkUsed();
}
