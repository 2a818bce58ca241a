#include "Runtime/GfxDevice/GfxDevice.h"

#include "Runtime/GfxDevice/Programs/GpuProgram.h"

#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Core/Memory/LabelledAllocation.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Plugins/PluginInterfaceRegistry.h"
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
      m_BackBufferDepth(nullptr), m_DynamicGeometry(nullptr), m_IsRecording(false), m_AcceptsPreparedStageParams(false)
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
    GfxDevice::ReleaseAllGeometryJobs();
    DestroyDynamicGeometryBuffer();
}

void GfxDevice::ReleaseBaseResources()
{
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

void GfxDevice::ScheduleGeometryJob(GeometryJobFunction, GfxGeometryJobRequest*, int32_t) {}

void GfxDevice::ScheduleGeometryJobs(GeometryJobFunction, GeometryJobCompletion, GeometryJobTicketCallback,
                                     GfxGeometryJobEntry*, int32_t, int32_t, void*)
{
}

void GfxDevice::ReleaseGeometryJob(uint32_t) {}

void GfxDevice::ReleaseAllGeometryJobs() {}

void GfxDevice::WaitAllGeometryJobFences() {}

void GfxDevice::BeginDynamicBatching(uint32_t, uint32_t, int32_t, VertexDeclaration*, int32_t, int32_t, int32_t) {}

void GfxDevice::DynamicBatchMesh(const Matrix4x4f&, const BatchVertexSource&, int32_t, int32_t, const uint16_t*,
                                 int32_t, uint32_t, uint32_t)
{
}

int32_t GfxDevice::EndDynamicBatching(uint32_t)
{
    return 0;
}

void GfxDevice::ReleaseMeshDataBlock(SharedMeshData*) {}

void GfxDevice::ReleaseSharedTextureData(SharedTextureData*) {}

void GfxDevice::ReleaseSharedPropertyTable(ShaderPropertyTable*) {}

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

void GfxDevice::FlushImmediate()
{
    constexpr int32_t kVertexStage = 0;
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
        // The immediate vertex format's declaration arrives with the vertex format cache.
        if (primitives > 0 && programBound)
            buffer->DrawChunk(m_Immediate.chunk, m_Immediate.shaderChannels, kImmediateLayoutChannels, nullptr, nullptr,
                              0);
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

void* GfxDevice::SendVRDeviceEvent(int32_t, void*)
{
    return nullptr;
}

void GfxDevice::AsyncUploadProcess(int32_t, uint32_t, uint32_t) {}

void GfxDevice::AsyncUploadWait(uint32_t, void*, uint32_t, uint32_t) {}

void GfxDevice::CopyContextDataFrom(GfxDevice& other)
{
    GfxDeviceContextState temporary;
    temporary.Reset();
    temporary.stateDirty = false;
    other.SaveContextData(temporary);
    RestoreContextData(temporary);
}

void GfxDevice::ExecuteAsync(int32_t, AsyncContextCallback, GfxAsyncContext**, void*, GfxJobFence*) {}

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
