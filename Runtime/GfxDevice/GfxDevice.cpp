#include "Runtime/GfxDevice/GfxDevice.h"

#include "Runtime/GfxDevice/Programs/GpuProgram.h"

#include "Runtime/Core/Jobs/JobSubmitBatch.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Core/Memory/LabelledAllocation.h"
#include "Runtime/GfxDevice/BatchingRoutines.h"
#include "Runtime/GfxDevice/GeometryJobState.h"
#include "Runtime/GfxDevice/GfxDeviceServices.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Plugins/PluginInterfaceRegistry.h"
#include "Runtime/GfxDevice/RendererSelection.h"
#include "Runtime/GfxDevice/SharedDeviceData.h"
#include "Runtime/GfxDevice/TextureIdMap.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <thread>

namespace
{
// Ids are never given back; the texture counter starts at 10 so the first id is 11.
std::atomic<int32_t> s_TextureIDCounter{10};
std::atomic<int32_t> s_ComputeBufferIDCounter{0};
// One lock for the lazy creation of every device's dynamic geometry buffer.
std::mutex s_DynamicGeometryMutex;

constexpr int32_t kMaxDefaultVertexCount = 1 << 24;

void MultiplyInto(const Matrix4x4f& a, const Matrix4x4f& b, Matrix4x4f& out)
{
    Matrix4x4f result;
    MultiplyMatrices4x4(a, b, result);
    out = result;
}

Matrix4x4f IdentityMatrix()
{
    Matrix4x4f m;
    m.MakeIdentity();
    return m;
}
} // namespace

void GfxDeviceContextState::Reset()
{
    builtinParams.Reset();
    worldMatrix.MakeIdentity();
    projectionAsGiven.MakeIdentity();
    worldViewMatrix.MakeIdentity();
    worldViewDirty = false;
    insideFrame = false;
    activeCubeFace = -1;
    activeMipLevel = 0;
    activeDepthSlice = 0;
    stereoActiveEye = 0;
    singlePassStereoMode = 0;
    invertProjection = false;
    invertCulling = false;
    forcedCullMode = -1;
    globalDepthBias = 0.0f;
    globalSlopeDepthBias = 0.0f;
    stateDirty = true;
}

GfxDevice::GfxDevice(MemoryLabel label)
    : m_MemLabel(label), m_DefaultVertexBuffers{}, m_DefaultVertexBufferSizes{}, m_ExtraStencilRefBits(0),
      m_MatrixChangeFlags(0), m_RendererId(0), m_MaxQueuedFrames(0), m_DeviceWord(0), m_BackBufferColor(nullptr),
      m_BackBufferDepth(nullptr), m_DynamicGeometry(nullptr), m_IsRecording(false), m_AcceptsPreparedStageParams(false),
      m_GeometryJobs(VELTO_NEW(GeometryJobState, label)(label))
{
    m_State.Reset();
    m_FrameStats.ResetFrame();
    m_SavedFrameStats.ResetFrame();
    ResetImmediateVertex();
}

void* GfxDevice::operator new(size_t size)
{
    return MallocWithLabel(size, 16, kLabelGfxDevice);
}

void GfxDevice::operator delete(void* p)
{
    FreeWithLabel(p, kLabelGfxDevice);
}

GfxDevice::~GfxDevice()
{
    // The concrete destructor has released the jobs; what may still run is waited for, not unmapped.
    DestroyDynamicGeometryBuffer();
    VELTO_DELETE(m_GeometryJobs, m_MemLabel);
    m_GeometryJobs = nullptr;
}

void GfxDevice::ReleaseBaseResources()
{
    GfxDevice::ReleaseAllGeometryJobs();
    for (int kind = 0; kind < 3; ++kind)
    {
        if (m_DefaultVertexBuffers[kind])
            DeleteBuffer(m_DefaultVertexBuffers[kind]);
        m_DefaultVertexBuffers[kind] = nullptr;
        m_DefaultVertexBufferSizes[kind] = 0;
    }
}

void GfxDevice::InvalidateState()
{
    m_State.invertCulling = false;
    m_State.stateDirty = true;
    m_State.forcedCullMode = -1;
    ResetImmediateVertex();
}

void GfxDevice::BeforePluginEvent()
{
    InvalidateState();
}

void GfxDevice::AfterPluginEvent()
{
    InvalidateState();
}

void GfxDevice::SetActiveTier(int32_t tier)
{
    GetGraphicsCaps().activeTier = tier;
}

void GfxDevice::SetInvertProjectionMatrix(bool enable)
{
    if (enable == m_State.invertProjection)
        return;
    m_State.invertProjection = enable;
    m_State.stateDirty = true;
    BuiltinShaderParamValues& params = m_State.builtinParams;
    params.dirty = 1;
    params.vectors[kBuiltinVectorProjectionParams].x = enable ? -1.0f : 1.0f;
    m_MatrixChangeFlags |= 2;
    Matrix4x4f& projection = params.matrices[kBuiltinMatrixProjection];
    projection.Get(1, 1) = -projection.Get(1, 1);
    projection.Get(1, 3) = -projection.Get(1, 3);
    MultiplyInto(projection, params.matrices[kBuiltinMatrixView], params.matrices[kBuiltinMatrixViewProjection]);
}

int32_t GfxDevice::GetRenderJobThreadCount(int32_t) const
{
    // Graphics jobs reach this library with the threading-mode settings; until then work stays on one job.
    return 1;
}

void GfxDevice::SetWorldMatrixAndType(const Matrix4x4f& matrix, uint32_t transformType)
{
    SetWorldMatrix(matrix);
    SetNegativeScaleWinding((transformType & kTransformTypeOddNegativeScale) != 0);
}

void GfxDevice::SetWorldMatrix(const Matrix4x4f& matrix)
{
    m_State.worldViewDirty = true;
    m_State.worldMatrix = matrix;
}

void GfxDevice::SetViewMatrix(const Matrix4x4f& matrix)
{
    m_State.worldViewDirty = true;
    BuiltinShaderParamValues& params = m_State.builtinParams;
    params.dirty = 1;
    params.matrices[kBuiltinMatrixView] = matrix;
    if (!InvertAffineMatrix(matrix, params.matrices[kBuiltinMatrixInverseView]))
        std::memset(&params.matrices[kBuiltinMatrixInverseView], 0, sizeof(Matrix4x4f));
    m_State.worldMatrix = IdentityMatrix();
    MultiplyInto(params.matrices[kBuiltinMatrixProjection], matrix, params.matrices[kBuiltinMatrixViewProjection]);
    m_MatrixChangeFlags |= 1;
}

void GfxDevice::SetProjectionMatrix(const Matrix4x4f& matrix)
{
    BuiltinShaderParamValues& params = m_State.builtinParams;
    params.dirty = 1;
    Matrix4x4f& gpu = params.matrices[kBuiltinMatrixProjection];
    gpu = matrix;
    CalculateGPUProjectionMatrix(gpu, GetGraphicsCaps().usesOpenGLTextureCoords, m_State.invertProjection);
    m_State.projectionAsGiven = matrix;
    m_MatrixChangeFlags |= 2;
}

void GfxDevice::UpdateViewProjectionMatrix()
{
    BuiltinShaderParamValues& params = m_State.builtinParams;
    params.dirty = 1;
    MultiplyInto(params.matrices[kBuiltinMatrixProjection], params.matrices[kBuiltinMatrixView],
                 params.matrices[kBuiltinMatrixViewProjection]);
}

const Matrix4x4f& GfxDevice::GetWorldViewMatrix()
{
    if (m_State.worldViewDirty)
    {
        MultiplyInto(m_State.builtinParams.matrices[kBuiltinMatrixView], m_State.worldMatrix, m_State.worldViewMatrix);
        m_State.worldViewDirty = false;
    }
    return m_State.worldViewMatrix;
}

const Matrix4x4f& GfxDevice::GetViewMatrix() const
{
    return m_State.builtinParams.matrices[kBuiltinMatrixView];
}

const Matrix4x4f& GfxDevice::GetDeviceProjectionMatrix() const
{
    return m_State.builtinParams.matrices[kBuiltinMatrixProjection];
}

void GfxDevice::CalculateGPUProjectionMatrix(Matrix4x4f& m, bool openGLClipSpace, bool invertY) const
{
    const bool reversedZ = GetGraphicsCaps().usesReversedZBuffer;
    if (openGLClipSpace)
    {
        if (reversedZ)
            for (int c = 0; c < 4; ++c)
                m[c * 4 + 2] = -m[c * 4 + 2];
        return;
    }
    if (invertY)
        for (int c = 0; c < 4; ++c)
            m[c * 4 + 1] = -m[c * 4 + 1];
    // Depth from -1..1 to 0..1, reversed when the device clears depth to 0.
    const float scale = reversedZ ? -0.5f : 0.5f;
    for (int c = 0; c < 4; ++c)
        m[c * 4 + 2] = m[c * 4 + 2] * scale + m[c * 4 + 3] * 0.5f;
}

void GfxDevice::SetShaderPropertiesCopied(const ShaderPropertyTable* properties)
{
    SetShaderPropertiesShared(properties);
}

GpuProgram* GfxDevice::CreateGpuProgram(int32_t programType, const void* data, size_t size, void* output)
{
    return CreateGpuProgramForType(programType, data, size, static_cast<GpuProgramCreateInfo*>(output));
}

void GfxDevice::DestroyGpuProgram(GpuProgram* program)
{
    delete program;
}

void GfxDevice::ScheduleGeometryJob(GeometryJobFunction function, GfxGeometryJobRequest* requests, int32_t count)
{
    if (m_GeometryJobs)
        m_GeometryJobs->Schedule(*this, function, requests, count);
}

void GfxDevice::ScheduleGeometryJobs(GeometryJobFunction function, GeometryJobCompletion completion,
                                     GeometryJobTicketCallback ticketCallback, GfxGeometryJobEntry* jobs, int32_t count,
                                     int32_t topology, void* outputChunk)
{
    if (!m_GeometryJobs)
        return;
    FinishPendingGeometryChunk();
    m_GeometryJobs->ScheduleChunk(*this, function, completion, ticketCallback, jobs, count, topology,
                                  static_cast<DynamicGeometryChunk*>(outputChunk));
}

void GfxDevice::ReleaseGeometryJob(uint32_t jobHandle)
{
    if (m_GeometryJobs)
        m_GeometryJobs->Release(*this, jobHandle);
}

void GfxDevice::ReleaseAllGeometryJobs()
{
    if (m_GeometryJobs)
        m_GeometryJobs->ReleaseAll(*this);
}

void GfxDevice::WaitAllGeometryJobFences()
{
    if (m_GeometryJobs)
        m_GeometryJobs->WaitPendingFences();
    if (IsGraphicsJobsEnabled())
        AfterGeometryJobFences();
}

uint32_t GfxDevice::AllocateGeometryJobHandle()
{
    return m_GeometryJobs ? m_GeometryJobs->AllocateHandle() : 0;
}

void GfxDevice::FinishPendingGeometryChunk()
{
    if (m_GeometryJobs && m_GeometryJobs->HasPendingChunk())
        m_GeometryJobs->FinishPendingChunk(m_DynamicGeometry, IsNativeGraphicsJobs());
}

void GfxDevice::SubmitTrackedJob(void (*function)(void*), void* data, const JobTicket& dependency,
                                 JobSubmitBatch& batch)
{
    JobTicket ticket;
    batch.SubmitJobAfter(ticket, function, data, dependency);
    if (m_GeometryJobs)
        m_GeometryJobs->AddPendingFence(ticket);
    else
        WaitForJobTicket(ticket);
}

int32_t GfxDevice::GetPendingJobFenceCount() const
{
    return m_GeometryJobs ? m_GeometryJobs->GetPendingFenceCount() : 0;
}

void GfxDevice::BeginDynamicBatching(uint32_t shaderChannels, uint32_t sourceChannels, int32_t stride,
                                     VertexDeclaration* declaration, int32_t vertexCount, int32_t indexCount,
                                     int32_t topology)
{
    DynamicBatchState& batch = m_Batch;
    batch = DynamicBatchState{};
    batch.startNanoseconds = int64_t(GetGfxStatsTime() * 1e9);
    batch.shaderChannels = shaderChannels;
    batch.sourceChannels = sourceChannels;
    batch.stride = stride;
    batch.declaration = declaration;
    batch.topology = topology;
    // Quads are drawn as two triangles each.
    const bool quads = topology == kPrimitiveQuads;
    batch.indexCapacity = quads ? indexCount / 4 * 6 : indexCount;
    if (stride <= 0 || vertexCount <= 0 || batch.indexCapacity <= 0)
        return;
    DynamicGeometryBuffer* buffer = GetDynamicGeometryBuffer();
    batch.active = buffer && buffer->GetChunk(uint32_t(stride), vertexCount, batch.indexCapacity,
                                              quads ? int32_t(kPrimitiveTriangles) : topology, batch.chunk);
    if (batch.active && (!batch.chunk.vertices || !batch.chunk.indices))
    {
        buffer->ReleaseChunk(batch.chunk, 0, 0);
        batch.active = false;
    }
    if (!batch.active)
        return;
    batch.vertexCapacity = vertexCount;
    batch.vertexWrite = static_cast<uint8_t*>(batch.chunk.vertices);
    batch.indexWrite = static_cast<uint16_t*>(batch.chunk.indices);
}

void GfxDevice::DynamicBatchMesh(const Matrix4x4f& matrix, const BatchVertexSource& source, int32_t firstVertex,
                                 int32_t vertexCount, const uint16_t* indices, int32_t indexCount,
                                 uint32_t transformWordA, uint32_t transformWordB)
{
    DynamicBatchState& batch = m_Batch;
    if (!batch.active || vertexCount <= 0 || indexCount <= 0 || !indices)
        return;
    const bool quads = batch.topology == kPrimitiveQuads;
    const bool strip = batch.topology == kPrimitiveTriangleStrip;
    const int32_t listCount = quads ? indexCount / 4 * 6 : indexCount;
    // A strip adds up to three stitching indices.
    const int32_t indexRoom = listCount + (strip ? 3 : 0);
    if (vertexCount > batch.vertexCapacity - batch.verticesWritten ||
        indexRoom > batch.indexCapacity - batch.indicesWritten)
    {
        LogMessage("Dynamic batching: the mesh does not fit into the room reserved for the batch; it is not batched", 0,
                   "", 0, kLogModeError);
        return;
    }

    const uint16_t* list = indices;
    uint16_t* expanded = nullptr;
    if (quads)
    {
        expanded = static_cast<uint16_t*>(MallocWithLabel(size_t(listCount) * 2, 16, kLabelTempAlloc));
        if (!expanded)
            return;
        for (int32_t quad = 0, out = 0; quad < indexCount / 4; ++quad, out += 6)
        {
            const uint16_t* q = indices + quad * 4;
            const uint16_t triangles[6] = {q[0], q[1], q[2], q[0], q[2], q[3]};
            std::memcpy(expanded + out, triangles, sizeof(triangles));
        }
        list = expanded;
    }
    const int32_t written =
        CopyIndicesRebased(batch.indexWrite, list, 0, listCount, firstVertex, batch.verticesWritten, strip);
    if (expanded)
        FreeWithLabel(expanded, kLabelTempAlloc);
    // A refused index copy or an untransformed entry leaves the mesh out; what was written stays uncounted.
    if (written == 0 || TransformBatchVertices(batch.vertexWrite, matrix, source, firstVertex, vertexCount,
                                               batch.sourceChannels, transformWordA, transformWordB) != vertexCount)
        return;
    batch.indexWrite += written;
    batch.indicesWritten += written;
    batch.vertexWrite += size_t(vertexCount) * size_t(batch.stride);
    batch.verticesWritten += vertexCount;
    ++batch.meshCount;
}

int32_t GfxDevice::EndDynamicBatching(uint32_t transformType)
{
    DynamicBatchState& batch = m_Batch;
    if (!batch.active)
        return 0;
    batch.active = false;
    if (DynamicGeometryBuffer* buffer = m_DynamicGeometry)
    {
        buffer->ReleaseChunk(batch.chunk, batch.verticesWritten, batch.indicesWritten);
        SetWorldMatrixAndType(IdentityMatrix(), transformType);
        buffer->DrawChunk(batch.chunk, batch.shaderChannels, batch.sourceChannels, batch.declaration, nullptr, 0);
    }
    batch.chunk = DynamicGeometryChunk{};
    const int32_t topology = batch.topology == kPrimitiveQuads ? int32_t(kPrimitiveTriangles) : batch.topology;
    const int64_t elapsed = int64_t(GetGfxStatsTime() * 1e9) - batch.startNanoseconds;
    m_FrameStats.AddDynamicBatch(batch.meshCount, GetPrimitiveCount(topology, batch.indicesWritten),
                                 batch.verticesWritten, elapsed > 0 ? elapsed : 0);
    return batch.meshCount;
}

void GfxDevice::ReleaseMeshDataBlock(SharedMeshData* data)
{
    ReleaseIfNotNull(data);
}

void GfxDevice::ReleaseSharedTextureData(SharedTextureData* data)
{
    ReleaseIfNotNull(data);
}

void GfxDevice::ReleaseSharedPropertyTable(ShaderPropertyTable* table)
{
    ReleaseIfNotNull(table);
}

namespace
{
// The fields both kinds of surface take from their creation arguments.
void FillNewRenderSurface(RenderSurface& surface, TextureID id, int32_t width, int32_t height, int32_t samples,
                          int32_t depth, int32_t dimension, uint32_t flags)
{
    surface.flags = flags;
    surface.isBackBuffer = 0;
    surface.textureID = id;
    surface.width = width;
    surface.height = height;
    surface.depth = depth;
    surface.dimension = dimension;
    surface.samples = samples;
    if ((flags & kRenderSurfaceSpecialLoadStore) && GetGraphicsCaps().hasSpecialLoadStore)
    {
        surface.loadAction = 2;
        surface.storeAction = 1;
    }
}
} // namespace

RenderSurfaceHandle GfxDevice::CreateRenderColorSurface(TextureID id, int32_t width, int32_t height, int32_t samples,
                                                        int32_t depth, int32_t dimension, int32_t format,
                                                        uint32_t flags)
{
    RenderSurfaceHandle surface = AllocRenderSurface(true);
    FillNewRenderSurface(*surface, id, width, height, samples, depth, dimension, flags);
    if (!CreateColorSurfacePlatform(*surface, format))
        surface->flags |= kRenderSurfaceCreationFailed;
    return surface;
}

RenderSurfaceHandle GfxDevice::CreateRenderDepthSurface(TextureID id, int32_t width, int32_t height, int32_t samples,
                                                        int32_t depth, int32_t dimension, int32_t format,
                                                        uint32_t flags)
{
    RenderSurfaceHandle surface = AllocRenderSurface(false);
    FillNewRenderSurface(*surface, id, width, height, samples, depth, dimension, flags);
    if (!CreateDepthSurfacePlatform(*surface, format))
        surface->flags |= kRenderSurfaceCreationFailed;
    return surface;
}

void GfxDevice::DestroyRenderSurface(RenderSurfaceHandle& surface)
{
    if (!surface || surface->isBackBuffer)
        return;
    WaitAllGeometryJobFences();
    DestroyRenderSurfacePlatform(*surface);
    DeallocRenderSurface(surface);
    surface = nullptr;
}

int32_t GfxDevice::GetActiveRenderTargets(RenderSurfaceHandle* colors, RenderSurfaceHandle* depth) const
{
    const int32_t count = GetActiveRenderTargetCount();
    for (int32_t i = 0; i < count; ++i)
        colors[i] = GetActiveRenderColorSurface(i);
    *depth = GetActiveRenderDepthSurface();
    return count;
}

int32_t GfxDevice::GetActiveRenderTargetWidth() const
{
    RenderSurfaceHandle surface = GetActiveRenderColorSurface(0);
    return surface ? surface->width : 0;
}

int32_t GfxDevice::GetActiveRenderTargetHeight() const
{
    RenderSurfaceHandle surface = GetActiveRenderColorSurface(0);
    return surface ? surface->height : 0;
}

bool GfxDevice::IsActiveTargetBackBuffer() const
{
    RenderSurfaceHandle surface = GetActiveRenderColorSurface(0);
    return surface && surface->isBackBuffer;
}

void GfxDevice::SetBackBufferColorDepthSurface(RenderSurfaceHandle color, RenderSurfaceHandle depth)
{
    if (color && m_BackBufferColor)
    {
        AliasRenderSurfacePlatform(*m_BackBufferColor, *color);
        m_BackBufferColor->isBackBuffer = 1;
    }
    if (depth && m_BackBufferDepth)
    {
        AliasRenderSurfacePlatform(*m_BackBufferDepth, *depth);
        m_BackBufferDepth->isBackBuffer = 1;
    }
}

RenderSurfaceHandle GfxDevice::AllocRenderSurface(bool color)
{
    const size_t size = GetRenderSurfaceSize(color);
    auto* surface = static_cast<RenderSurface*>(CallocWithLabel(1, size, 16, kLabelGfxDevice));
    surface->isColor = color ? 1 : 0;
    surface->samples = 1;
    return surface;
}

void GfxDevice::DeallocRenderSurface(RenderSurfaceHandle surface)
{
    FreeWithLabel(surface, kLabelGfxDevice);
}

void GfxDevice::AliasRenderSurfacePlatform(RenderSurface& destination, const RenderSurface& source)
{
    std::memcpy(&destination, &source, GetRenderSurfaceSize(source.isColor != 0));
}

bool GfxDevice::IsRenderTextureSizeSupported(int32_t width, int32_t height) const
{
    const int32_t maximum = GetGraphicsCaps().maxRenderTextureSize;
    return width <= maximum && height <= maximum;
}

TextureID GfxDevice::CreateTextureID()
{
    return s_TextureIDCounter.fetch_add(1, std::memory_order_relaxed) + 1;
}

void GfxDevice::RegisterNativeTexture(TextureID id, void* nativeTexture, int32_t)
{
    RegisterTextureIdMapEntry(id, nativeTexture);
}

void GfxDevice::UnregisterNativeTexture(TextureID id)
{
    UnregisterTextureIdMapEntry(id);
}

void GfxDevice::DynamicGeometryFrameStep(int32_t frameNumber)
{
    if (DynamicGeometryBuffer* buffer = GetDynamicGeometryBuffer())
        buffer->NewFrame(frameNumber);
}

void GfxDevice::ResetImmediateVertex()
{
    ImmediateVertexData& vertex = m_Immediate.current;
    vertex = ImmediateVertexData{};
    for (float& channel : vertex.color)
        channel = 1.0f;
}

bool GfxDevice::OpenImmediateChunk()
{
    m_Immediate.chunk = DynamicGeometryChunk{};
    m_Immediate.write = nullptr;
    m_Immediate.vertexCount = 0;
    DynamicGeometryBuffer* buffer = GetDynamicGeometryBuffer();
    // Without a buffer, or without room in it, the vertices are dropped until the next begin.
    if (!buffer || !buffer->GetChunk(sizeof(ImmediateVertexData), kImmediateChunkVertices, 0, m_Immediate.topology,
                                     m_Immediate.chunk))
        return false;
    m_Immediate.write = static_cast<ImmediateVertexData*>(m_Immediate.chunk.vertices);
    return m_Immediate.write != nullptr;
}

namespace
{
// The immediate vertex as channels: position, normal, colour, texcoords 0..3 (all float), no tangent.
VertexChannelLayout ImmediateChannelLayout(uint32_t shaderChannels)
{
    static constexpr VertexChannelDesc kChannels[8] = {{0, 0, 0, 3},  {0, 12, 0, 3}, {0, 24, 0, 4}, {0, 40, 0, 3},
                                                       {0, 52, 0, 3}, {0, 64, 0, 3}, {0, 76, 0, 3}, {0, 0, 0, 0}};
    static_assert(offsetof(GfxDevice::ImmediateVertexData, texCoords) == 40, "texcoord 0 follows the colour");
    VertexChannelLayout layout{};
    for (uint32_t channel = 0; channel < 8; ++channel)
        if (shaderChannels & (1u << channel))
            layout.channels[channel] = kChannels[channel];
    return layout;
}
} // namespace

void GfxDevice::FlushImmediate()
{
    // Shader stage 1 is the vertex stage.
    constexpr int32_t kVertexStage = 1;
    const int32_t primitives = GetPrimitiveCount(m_Immediate.topology, m_Immediate.vertexCount);
    bool programBound = true;
    if (!(m_Immediate.flags & 1u))
    {
        programBound = IsShaderActive(kVertexStage);
        if (!programBound)
            LogMessage("GL.End requires material.SetPass before!", 0, "", 0, kLogModeError);
    }
    if (DynamicGeometryBuffer* buffer = m_DynamicGeometry)
    {
        buffer->ReleaseChunk(m_Immediate.chunk, m_Immediate.vertexCount, 0);
        if (primitives > 0 && programBound)
        {
            const VertexChannelLayout layout = ImmediateChannelLayout(m_Immediate.shaderChannels);
            buffer->DrawChunk(m_Immediate.chunk, m_Immediate.shaderChannels, kImmediateLayoutChannels,
                              GetVertexDeclaration(layout), nullptr, 0);
        }
    }
    m_Immediate.chunk = DynamicGeometryChunk{};
    m_Immediate.write = nullptr;
    m_Immediate.vertexCount = 0;
}

void GfxDevice::ImmediateVertex(float x, float y, float z)
{
    if (!m_Immediate.write)
        return;
    ImmediateVertexData& vertex = m_Immediate.current;
    vertex.position[0] = x;
    vertex.position[1] = y;
    vertex.position[2] = z;
    *m_Immediate.write++ = vertex;
    const int32_t count = ++m_Immediate.vertexCount;
    if (count <= kImmediateChunkVertices - 2)
        return;
    const bool strip = m_Immediate.topology == kPrimitiveTriangleStrip;
    if (strip && count == kImmediateChunkVertices - 1)
        m_Immediate.saved = vertex;
    if (count < kImmediateChunkVertices)
        return;
    FlushImmediate();
    if (!OpenImmediateChunk())
        return;
    // A strip continues in the new chunk from its last two vertices.
    if (strip)
    {
        *m_Immediate.write++ = m_Immediate.saved;
        *m_Immediate.write++ = vertex;
        m_Immediate.vertexCount = 2;
    }
}

void GfxDevice::ImmediateNormal(float x, float y, float z)
{
    float* normal = m_Immediate.current.normal;
    normal[0] = x;
    normal[1] = y;
    normal[2] = z;
}

void GfxDevice::ImmediateColor(float r, float g, float b, float a)
{
    float* color = m_Immediate.current.color;
    color[0] = r;
    color[1] = g;
    color[2] = b;
    color[3] = a;
}

void GfxDevice::ImmediateTexCoordAll(float x, float y, float z)
{
    for (float* texCoord : m_Immediate.current.texCoords)
    {
        texCoord[0] = x;
        texCoord[1] = y;
        texCoord[2] = z;
    }
}

void GfxDevice::ImmediateTexCoord(int32_t unit, float x, float y, float z)
{
    // Negative units are as unknown as those above 3.
    if (unit < 0 || unit > 3)
        return;
    float* texCoord = m_Immediate.current.texCoords[unit];
    texCoord[0] = x;
    texCoord[1] = y;
    texCoord[2] = z;
}

void GfxDevice::ImmediateBegin(int32_t topology, uint32_t shaderChannels)
{
    if (m_Immediate.write)
        return;
    m_Immediate.shaderChannels = shaderChannels == ~0u ? kImmediateLayoutChannels : shaderChannels;
    m_Immediate.topology = topology;
    m_Immediate.flags = 0;
    OpenImmediateChunk();
    ResetImmediateVertex();
}

void GfxDevice::ImmediateEnd()
{
    if (m_Immediate.write)
        FlushImmediate();
}

void GfxDevice::ResetFrameStats()
{
    m_FrameStats.ResetFrame();
}

void GfxDevice::BeginFrameStats()
{
    m_FrameStats.BeginTiming();
}

void GfxDevice::EndFrameStats()
{
    m_FrameStats.EndTimingMain();
}

void GfxDevice::SaveFrameStats()
{
    m_SavedFrameStats.CopyDrawStats(m_FrameStats);
    m_SavedFrameStats.CopyStateChanges(m_FrameStats);
}

void GfxDevice::RestoreFrameStats()
{
    m_FrameStats.CopyDrawStats(m_SavedFrameStats);
    m_FrameStats.CopyStateChanges(m_SavedFrameStats);
}

void GfxDevice::SetGlobalDepthBias(float bias, float slopeBias)
{
    m_State.globalDepthBias = bias;
    m_State.globalSlopeDepthBias = slopeBias;
    m_State.stateDirty = true;
}

void GfxDevice::GetGlobalDepthBias(float& bias, float& slopeBias) const
{
    bias = m_State.globalDepthBias;
    slopeBias = m_State.globalSlopeDepthBias;
}

void GfxDevice::IssuePluginEventAndData(PluginEventAndDataCallback callback, int32_t eventId, void* data, size_t)
{
    if (callback)
        callback(eventId, data);
}

void GfxDevice::IssuePluginRenderingExtEvent(PluginEventAndDataCallback callback, void* data)
{
    IssuePluginEventAndData(callback, 6, data, 0);
}

void GfxDevice::IssueLegacyPluginEvent(int32_t eventId)
{
    if (INativePluginEvents* plugins = InterfaceSlot<INativePluginEvents>::Get())
        plugins->SendRenderEventToPlugins(eventId);
}

void GfxDevice::IssuePluginEvent(PluginEventCallback callback, int32_t eventId)
{
    BeforePluginEvent();
    if (callback)
        callback(eventId);
    AfterPluginEvent();
}

ComputeBufferID GfxDevice::CreateComputeBufferID()
{
    return s_ComputeBufferIDCounter.fetch_add(1, std::memory_order_relaxed) + 1;
}

void* GfxDevice::SendVRDeviceEvent(int32_t eventCode, void* data)
{
    IGfxVRDevice* vr = InterfaceSlot<IGfxVRDevice>::Get();
    return vr ? vr->SendDeviceEvent(eventCode, data) : nullptr;
}

void GfxDevice::AsyncUploadProcess(int32_t mode, uint32_t wordA, uint32_t wordB)
{
    if (IGfxAsyncUploadManager* uploads = InterfaceSlot<IGfxAsyncUploadManager>::Get())
        uploads->TimeSlice(*this, mode, wordA, wordB);
}

void GfxDevice::AsyncUploadWait(uint32_t wordA, void* asset, uint32_t stamp, uint32_t wordB)
{
    IGfxAsyncUploadManager* uploads = InterfaceSlot<IGfxAsyncUploadManager>::Get();
    if (!uploads)
        return;
    while (!uploads->IsDone(stamp, asset))
    {
        uploads->TimeSlice(*this, 2, wordB, wordA);
        uploads->Wait();
    }
}

void GfxDevice::CopyContextDataFrom(GfxDevice& other)
{
    GfxDeviceContextState temporary;
    temporary.Reset();
    temporary.stateDirty = false;
    other.SaveContextData(temporary);
    RestoreContextData(temporary);
}

void GfxDevice::ExecuteAsync(int32_t count, AsyncContextCallback callback, GfxAsyncContext** contexts, void* userData,
                             const JobTicket& dependency)
{
    WaitForJobTicketKeep(dependency);
    if (!contexts)
        return;
    for (int32_t i = 0; i < count; ++i)
    {
        GfxAsyncContext* context = contexts[i];
        if (!context)
            continue;
        context->device = this;
        if (callback)
            callback(context, userData);
        context->JobDone();
    }
}

void GfxDevice::SetRenderTargets(const RenderTargetSetup& setup)
{
    if (setup.colorCount < 0 || setup.colorCount > kMaxRenderTargets)
    {
        LogMessage("SetRenderTargets: Color render target count must be between 0 and 8", 0, "", 0, kLogModeError);
        return;
    }
    for (int32_t i = 0; i < setup.colorCount; ++i)
    {
        if (setup.color[i] && !setup.color[i]->isColor)
        {
            LogMessage("SetRenderTargets: Cannot set a depth surface as a color render target", 0, "", 0,
                       kLogModeError);
            return;
        }
    }
    if (setup.depth && setup.depth->isColor)
    {
        LogMessage("SetRenderTargets: Cannot set a color surface as a depth render target", 0, "", 0, kLogModeError);
        return;
    }
    m_State.stateDirty = true;
    m_State.activeCubeFace = setup.cubeFace;
    m_State.activeMipLevel = setup.mipLevel;
    m_State.activeDepthSlice = setup.depthSlice;
    SetRenderTargetsImpl(setup);
}

GfxDevice::DefaultVertexBuffer GfxDevice::GetDefaultVertexBuffer(int32_t kind, int32_t vertexCount)
{
    if (kind < 0 || kind > 2)
        return {nullptr, 0};
    const int32_t stride = kind == 2 ? 28 : 8;
    // Capped so count x stride and the power-of-two rounding stay inside 32 bits.
    int32_t count =
        vertexCount <= 0 ? 1 : (vertexCount > kMaxDefaultVertexCount ? kMaxDefaultVertexCount : vertexCount);
    if (m_DefaultVertexBuffers[kind] && m_DefaultVertexBufferSizes[kind] >= size_t(count) * size_t(stride))
        return {m_DefaultVertexBuffers[kind], stride};

    if (m_DefaultVertexBuffers[kind])
        DeleteBuffer(m_DefaultVertexBuffers[kind]);
    m_DefaultVertexBuffers[kind] = nullptr;
    m_DefaultVertexBufferSizes[kind] = 0;

    uint32_t rounded = 1;
    while (rounded < uint32_t(count))
        rounded <<= 1;
    const size_t size = size_t(rounded) * size_t(stride);
    auto* block = static_cast<uint8_t*>(MallocWithLabel(size, 16, kLabelTempAlloc));
    for (uint32_t v = 0; v < rounded; ++v)
    {
        uint8_t* vertex = block + size_t(v) * size_t(stride);
        if (kind == 2)
        {
            const float values[7] = {0.0f, 0.0f, -1.0f, 1.0f, 0.0f, 0.0f, -1.0f};
            std::memcpy(vertex, values, sizeof(values));
        }
        else
        {
            uint32_t words[2] = {0xFFFFFFFFu, 0u};
            if (kind == 1)
            {
                words[0] = 0x00FF0000u;
                words[1] = 0x000000FFu;
                if (GetGraphicsCaps().swapsColorBytes)
                    std::swap(words[0], words[1]);
            }
            std::memcpy(vertex, words, sizeof(words));
        }
    }
    const GfxBufferDesc desc = {uint32_t(size), {1, 0, 1, 0, 0}};
    m_DefaultVertexBuffers[kind] = CreateBuffer(desc, block);
    m_DefaultVertexBufferSizes[kind] = m_DefaultVertexBuffers[kind] ? size : 0;
    FreeWithLabel(block, kLabelTempAlloc);
    return {m_DefaultVertexBuffers[kind], stride};
}

DynamicGeometryBuffer* GfxDevice::GetDynamicGeometryBuffer()
{
    std::atomic_ref<DynamicGeometryBuffer*> slot(m_DynamicGeometry);
    DynamicGeometryBuffer* buffer = slot.load(std::memory_order_acquire);
    if (buffer)
        return buffer;
    std::lock_guard<std::mutex> lock(s_DynamicGeometryMutex);
    buffer = slot.load(std::memory_order_relaxed);
    if (!buffer)
    {
        buffer = CreateDynamicGeometryBuffer();
        slot.store(buffer, std::memory_order_release);
    }
    return buffer;
}

void GfxDevice::DestroyDynamicGeometryBuffer()
{
    FinishPendingGeometryChunk();
    delete m_DynamicGeometry;
    m_DynamicGeometry = nullptr;
}

RenderSurfaceHandle GfxDevice::CreateRenderSurfaceAlias(const RenderSurface& source)
{
    RenderSurfaceHandle alias = AllocRenderSurface(source.isColor != 0);
    AliasRenderSurfacePlatform(*alias, source);
    return alias;
}

RenderSurfaceHandle GfxDevice::CreateRenderSurfaceAliasWithTexture(TextureID id, const RenderSurface& source)
{
    RenderSurfaceHandle alias = CreateRenderSurfaceAlias(source);
    const TextureID previous = alias->textureID;
    alias->textureID = id;
    UpdateAliasedRenderSurface(*alias, previous);
    return alias;
}

void GfxDevice::SetStereoActiveEye(int32_t eye)
{
    m_State.builtinParams.dirty = 1;
    m_State.builtinParams.vectors[kBuiltinVectorStereoEyeIndex].x = eye == 1 ? 1.0f : 0.0f;
    m_State.stereoActiveEye = eye;
    m_State.stateDirty = true;
}

GfxRectInt GfxDevice::FlipRectVertically(const GfxRectInt& rect, int32_t height)
{
    const int32_t flipped = height - rect.y;
    const int32_t low = std::min(flipped - rect.height, flipped);
    const int32_t high = std::max(flipped - rect.height, flipped);
    GfxRectInt result = rect;
    result.y = std::max(0, low);
    result.height = std::max(0, high - result.y);
    return result;
}

void GfxRealDevice::SetShadersMainThread(const GfxPassPrograms&)
{
    LogMessage("Don't call SetShadersMainThread on threadable device! Use GraphicsHelper instead", 0, "", 0,
               kLogModeError);
}
