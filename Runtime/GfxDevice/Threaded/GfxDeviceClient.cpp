#include "Runtime/GfxDevice/Threaded/GfxDeviceClient.h"

#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Programs/ComputeResources.h"
#include "Runtime/GfxDevice/Programs/GpuProgram.h"
#include "Runtime/GfxDevice/Programs/GpuProgramParameters.h"
#include "Runtime/GfxDevice/Programs/ParameterValueStream.h"
#include "Runtime/GfxDevice/Threaded/GfxCommandStream.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceWorker.h"
#include "Runtime/GfxDevice/Threaded/ShaderPropertyTableTransfer.h"

#include "Runtime/Core/Logging/ConsoleStream.h"
#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Core/Memory/LabelledAllocation.h"
#include "Runtime/Core/Registries/InterfaceSlot.h"
#include "Runtime/Core/Threads/LockFreeQueue.h"

#include <algorithm>
#include <atomic>
#include <vector>

static_assert(sizeof(RenderTargetSetup) == 76, "the render-target setup travels whole as 76 bytes");
static_assert(sizeof(GfxSamplerDesc) == 40, "the sampler description travels as ten words");

namespace
{
uint32_t Bits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return bits;
}

uint32_t Address(const void* pointer)
{
    return uint32_t(reinterpret_cast<uintptr_t>(pointer));
}

void LogError(const char* message)
{
    LogMessage(message, 0, "", 0, kLogModeError);
}

const std::atomic<bool> s_NeverLost{false};
} // namespace

// ---- the shared vertex declaration cache ------------------------------------------------------------

namespace
{
std::atomic<ClientVertexDeclarationCache*> s_ClientDeclarations{nullptr};
std::atomic<int32_t> s_ClientDeclarationReferences{0};
} // namespace

ClientVertexDeclarationCache* ClientVertexDeclarationCache::AddReference()
{
    // Clients are made and destroyed on the main thread, so the first reference and the creation agree.
    if (s_ClientDeclarationReferences.fetch_add(1) == 0)
    {
        void* memory = MallocWithLabel(sizeof(ClientVertexDeclarationCache), 16, kLabelGfxDevice);
        s_ClientDeclarations.store(new (memory) ClientVertexDeclarationCache());
    }
    return s_ClientDeclarations.load();
}

void ClientVertexDeclarationCache::RemoveReference()
{
    ClientVertexDeclarationCache* cache = s_ClientDeclarations.load();
    if (cache == nullptr)
        return;
    cache->PublishPending();
    if (s_ClientDeclarationReferences.fetch_sub(1) != 1)
        return;
    s_ClientDeclarations.store(nullptr);
    cache->~ClientVertexDeclarationCache();
    FreeWithLabel(cache, kLabelGfxDevice);
}

ClientVertexDeclarationCache* ClientVertexDeclarationCache::Get()
{
    return s_ClientDeclarations.load();
}

int32_t ClientVertexDeclarationCache::GetReferenceCount()
{
    return s_ClientDeclarationReferences.load();
}

VertexDeclaration* ClientVertexDeclarationCache::CreateVertexDeclaration(const VertexChannelLayout& layout)
{
    void* memory = MallocWithLabel(sizeof(ClientVertexDeclaration), 16, kLabelGfxThread);
    return new (memory) ClientVertexDeclaration(layout);
}

void ClientVertexDeclarationCache::DestroyVertexDeclaration(VertexDeclaration* declaration)
{
    declaration->~VertexDeclaration();
    FreeWithLabel(declaration, kLabelGfxThread);
}

// ---- construction, streams, creation ----------------------------------------------------------------

GfxDeviceClient::GfxDeviceClient(uint32_t creationFlags)
    : GfxDevice(kLabelGfxDevice), m_CreationFlags(creationFlags), m_DeviceLost(&s_NeverLost),
      m_Threaded((creationFlags & 1u) != 0), m_Serializing(m_Threaded), m_Discard{}
{
    m_BackBufferColor = NewSurfaceRecord(true);
    m_BackBufferDepth = NewSurfaceRecord(false);
    m_BackBufferColor->isBackBuffer = 1;
    m_BackBufferDepth->isBackBuffer = 1;
    ClientVertexDeclarationCache::AddReference();
}

RenderSurfaceHandle GfxDeviceClient::NewSurfaceRecord(bool color)
{
    auto* record =
        static_cast<ClientSurfaceRecord*>(CallocWithLabel(1, sizeof(ClientSurfaceRecord), 16, kLabelGfxThread));
    record->head.samples = 1;
    record->head.dimension = 2;
    record->head.isColor = color ? 1 : 0;
    return &record->head;
}

bool GfxDeviceClient::CreateStreams(uint32_t ringSize)
{
    m_MainStream = new CrossThreadCommandStream();
    m_RecordingStream = new CrossThreadCommandStream();
    m_Stream = m_MainStream;
    if (m_Threaded && !m_MainStream->Create(CrossThreadCommandStream::kModeRing, ringSize, kLabelGfxThread))
        return false;
    return m_RecordingStream->Create(CrossThreadCommandStream::kModeGrowable, 0, kLabelGfxThread);
}

void GfxDeviceClient::SetRealDevice(GfxRealDevice* device)
{
    m_RealDevice = device;
    m_RendererId = device->GetRendererId();
    m_MaxQueuedFrames = device->GetMaxQueuedFrames();
    m_CacheGeneration = device->GetCacheGeneration();
    PointBackBuffersAtDevice();
}

void GfxDeviceClient::PointBackBuffersAtDevice()
{
    AsClientSurface(m_BackBufferColor)->device = m_RealDevice->GetBackBufferColorSurface();
    AsClientSurface(m_BackBufferDepth)->device = m_RealDevice->GetBackBufferDepthSurface();
}

GfxDeviceClient::~GfxDeviceClient()
{
    ReleaseBaseResources();
    if (m_Threaded && m_RealDevice != nullptr && m_Worker != nullptr && m_Worker->HasThread() && !IsDeviceLost())
    {
        // Give the device back if a caller still holds it, so the worker can run the quit command.
        if (m_OwnershipCount > 0)
        {
            m_OwnershipCount = 1;
            ReleaseThreadOwnership();
        }
        if (Command(kGfxCmd_Quit))
            PublishAndWait();
    }
    delete m_Worker; // joins the thread and frees the back end
    SetWorker(nullptr);
    // Only now: draws still queued for the worker name the cache's declarations.
    ClientVertexDeclarationCache::RemoveReference();
    delete m_MainStream;
    delete m_RecordingStream;
    m_Stream = m_MainStream = m_RecordingStream = nullptr;
    for (auto& entry : m_BlendStates)
        delete entry.second;
    for (auto& entry : m_DepthStates)
        delete entry.second;
    for (auto& entry : m_StencilStates)
        delete entry.second;
    for (auto& entry : m_RasterStates)
        delete entry.second;
    FreeWithLabel(m_BackBufferColor, kLabelGfxThread);
    FreeWithLabel(m_BackBufferDepth, kLabelGfxThread);
    m_BackBufferColor = m_BackBufferDepth = nullptr;
}

GfxDeviceClient* CreateGfxDeviceClient(int32_t renderer, uint32_t flags, uint32_t ringSize, GfxRealDevice* device)
{
    const bool threaded = (flags & 1u) != 0;
    PrintToConsole("GfxDevice: creating device client; threaded=%i\n", threaded ? 1 : 0);
    SetGfxThreadingMode(threaded ? kGfxThreadingClientWithWorker : kGfxThreadingClientWithoutWorker);
    auto* client = new GfxDeviceClient(flags);
    GfxRealDevice* real = nullptr;
    if (client->CreateStreams(ringSize))
    {
        auto* worker = new GfxDeviceWorker(4, &client->GetCommandStream());
        client->SetWorker(worker);
        real = device != nullptr ? worker->StartupWithDevice(device, threaded) : worker->Startup(renderer, threaded);
    }
    else if (device != nullptr)
    {
        delete device;
    }
    if (real == nullptr)
    {
        SetGfxThreadingMode(kGfxThreadingDirect);
        delete client;
        return nullptr;
    }
    client->SetRealDevice(real);
    // Make the back end's context current on this thread once; with a thread the worker hands the device
    // over and takes it back.
    client->AcquireThreadOwnership();
    real->ActivateCurrentContext(0);
    client->ReleaseThreadOwnership();
    return client;
}

// ---- writing --------------------------------------------------------------------------------------

void GfxDeviceClient::SetWorker(GfxDeviceWorker* worker)
{
    m_Worker = worker;
    if (worker != nullptr)
        worker->SetGeometryJobHandles(&m_GeometryJobHandles);
    m_DeviceLost = worker != nullptr ? &worker->GetDeviceLostFlag() : &s_NeverLost;
}

void GfxDeviceClient::SendWordsBlockByBlock(uint32_t id, const uint32_t* words, uint32_t count, bool oneBlock)
{
    Word(id);
    if (oneBlock)
    {
        std::memcpy(Block(count * 4u), words, count * 4u);
        return;
    }
    for (uint32_t i = 0; i < count; ++i)
        Word(words[i]);
}

void* GfxDeviceClient::RefusedBlock(uint32_t size)
{
    // The stream refused (the reader is gone): the command is dropped, its fields land here.
    static_assert(sizeof(m_Discard) >= 180, "the largest fixed block fits");
    if (size <= sizeof(m_Discard))
        return m_Discard;
    static thread_local std::vector<uint8_t> s_Large;
    s_Large.resize(size);
    return s_Large.data();
}

bool GfxDeviceClient::SendNamed(uint32_t id, uint32_t word, const char* text)
{
    if (!m_Serializing)
        return false;
    if (text == nullptr)
        text = "";
    const size_t length = std::strlen(text) + 1;
    if (length > UINT32_MAX / 2)
        return true; // no name that long is meant; dropped
    if (Command(id))
    {
        const uint32_t head[2] = {word, uint32_t(length)};
        Value(head);
        std::memcpy(Block(uint32_t(length)), text, length);
    }
    return true;
}

bool GfxDeviceClient::PublishAndWait()
{
    Publish();
    return m_Worker != nullptr && m_Worker->WaitForCommandDone();
}

template <typename F>
auto GfxDeviceClient::OnBackend(F&& f) -> decltype(f(std::declval<GfxRealDevice&>()))
{
    using Result = decltype(f(std::declval<GfxRealDevice&>()));
    if (m_RealDevice == nullptr || IsDeviceLost())
    {
        if constexpr (std::is_void_v<Result>)
            return;
        else
            return Result{};
    }
    if (!m_Serializing)
        return f(*m_RealDevice);
    AcquireThreadOwnership();
    if (IsDeviceLost())
    {
        ReleaseThreadOwnership();
        if constexpr (std::is_void_v<Result>)
            return;
        else
            return Result{};
    }
    if constexpr (std::is_void_v<Result>)
    {
        f(*m_RealDevice);
        ReleaseThreadOwnership();
    }
    else
    {
        Result result = f(*m_RealDevice);
        ReleaseThreadOwnership();
        return result;
    }
}

// ---- thread ownership, frames, fences ---------------------------------------------------------------

void GfxDeviceClient::AcquireThreadOwnership()
{
    if (!m_Threaded)
        return;
    if (++m_OwnershipCount > 1 || IsDeviceLost())
        return;
    if (Command(kGfxCmd_AcquireThreadOwnership) && !PublishAndWait())
        return; // the worker never answered: the device stays where it is
    m_RealDevice->AcquireThreadOwnership();
    TakeBackendGfxDeviceOwnership();
    m_Serializing = false;
}

void GfxDeviceClient::ReleaseThreadOwnership()
{
    if (!m_Threaded)
        return;
    if (m_OwnershipCount <= 0)
    {
        // Giving back what was never taken would hand the worker a device it already has.
        LogError("ReleaseThreadOwnership called without a matching AcquireThreadOwnership");
        return;
    }
    if (--m_OwnershipCount > 0 || IsDeviceLost())
        return;
    m_RealDevice->ReleaseThreadOwnership();
    m_Serializing = true;
    if (Command(kGfxCmd_ReleaseThreadOwnership))
        PublishAndWait();
}

void GfxDeviceClient::BeginFrame()
{
    m_State.insideFrame = true;
    m_State.stateDirty = true;
    if (m_Serializing)
    {
        // One frame ahead at most: the previous present must have been done.
        if (m_PresentPending)
        {
            m_Worker->WaitForPresentDone();
            m_PresentPending = false;
        }
        Command(kGfxCmd_BeginFrame);
    }
    else if (m_RealDevice != nullptr)
        m_RealDevice->BeginFrame();
    if (m_RealDevice != nullptr)
        m_CacheGeneration = m_RealDevice->GetCacheGeneration();
}

void GfxDeviceClient::EndFrame()
{
    if (!m_State.insideFrame)
        return;
    m_State.insideFrame = false;
    m_State.stateDirty = true;
    if (!SendWords(kGfxCmd_EndFrame, {}) && m_RealDevice != nullptr)
        m_RealDevice->EndFrame();
    if (!StepsDynamicGeometryAtEndOfFrame())
        return; // graphics jobs publish the declarations themselves
    AfterGeometryJobFences();
}

void GfxDeviceClient::AfterGeometryJobFences()
{
    if (ClientVertexDeclarationCache* cache = ClientVertexDeclarationCache::Get())
        cache->PublishPending();
}

void GfxDeviceClient::PresentFrame(int32_t argument)
{
    AsClientSurface(m_BackBufferColor)->contentsHint = kContentsUnknown;
    AsClientSurface(m_BackBufferDepth)->contentsHint = kContentsUnknown;
    if (!m_Serializing)
    {
        if (m_RealDevice == nullptr)
            return;
        if (argument == -1)
            m_RealDevice->PresentFramePlatform();
        else
            m_RealDevice->PresentFrame(argument);
        return;
    }
    ++m_PresentCount;
    if (!Command(kGfxCmd_PresentFrame))
        return;
    const uint32_t words[3] = {m_PresentPending ? 0u : 1u, uint32_t(argument), m_PresentCount};
    Value(words);
    Publish();
    m_PresentPending = true;
}

void GfxDeviceClient::Flush()
{
    if (m_Serializing)
    {
        if (Command(kGfxCmd_Flush))
            Publish();
    }
    else if (m_RealDevice != nullptr)
        m_RealDevice->Flush();
}

void GfxDeviceClient::FinishRendering()
{
    if (m_Serializing)
    {
        if (Command(kGfxCmd_FinishRendering))
            PublishAndWait();
    }
    else if (m_RealDevice != nullptr)
        m_RealDevice->FinishRendering();
}

uint32_t GfxDeviceClient::InsertCPUFence()
{
    if (!m_Threaded || !Command(kGfxCmd_InsertCPUFence))
        return 0;
    Publish();
    if (++m_LastCPUFence == 0)
        m_LastCPUFence = 1;
    return m_LastCPUFence;
}

uint32_t GfxDeviceClient::GetNextCPUFence()
{
    if (!m_Threaded)
        return 0;
    const uint32_t next = m_LastCPUFence + 1;
    return next == 0 ? 1 : next;
}

void GfxDeviceClient::WaitOnCPUFence(uint32_t fence)
{
    if (!m_Threaded || m_Worker == nullptr)
        return;
    if (int32_t(fence - m_LastCPUFence) > 0)
    {
        LogError("CPU fence is invalid or very old!");
        return;
    }
    m_Worker->WaitOnCPUFence(fence);
}

bool GfxDeviceClient::IsValidState()
{
    return m_RealDevice == nullptr || m_RealDevice->IsValidState();
}

bool GfxDeviceClient::HandleInvalidState()
{
    if (IsValidState())
        return true;
    ReleaseAllGeometryJobs();
    const bool wasInsideFrame = m_State.insideFrame;
    if (wasInsideFrame)
        EndFrame();
    AcquireThreadOwnership();
    const bool result = m_RealDevice != nullptr && !IsDeviceLost() && m_RealDevice->HandleInvalidState();
    ReleaseThreadOwnership();
    if (result && wasInsideFrame)
        BeginFrame();
    return result;
}

void GfxDeviceClient::SpareHook()
{
    if (GfxDevice* backend = GetBackendGfxDevice(); backend != nullptr && backend != this)
        backend->SpareHook();
}

void GfxDeviceClient::WakeRenderThread()
{
    if (m_Threaded && m_MainStream != nullptr)
        m_MainStream->WakeReader();
}

int32_t GfxDeviceClient::GetPresentMode() const
{
    if (m_Threaded)
        return 1;
    return m_RealDevice != nullptr ? m_RealDevice->GetPresentMode() : 0;
}

// ---- statistics -----------------------------------------------------------------------------------

void GfxDeviceClient::ResetFrameStats()
{
    GfxDevice::ResetFrameStats();
    if (!SendWords(kGfxCmd_ResetFrameStats, {}) && m_RealDevice != nullptr)
        m_RealDevice->ResetFrameStats();
}

void GfxDeviceClient::BeginFrameStats()
{
    AsClientSurface(m_BackBufferColor)->contentsHint = kContentsUnknown;
    AsClientSurface(m_BackBufferDepth)->contentsHint = kContentsUnknown;
    m_FrameStats.BeginTiming();
    if (m_Serializing)
    {
        m_WriterWaitAtStatsBegin = m_Stream->GetWriterWaitTime();
        Command(kGfxCmd_BeginFrameStats);
    }
    else if (m_RealDevice != nullptr)
        m_RealDevice->BeginFrameStats();
}

void GfxDeviceClient::EndFrameStats()
{
    m_FrameStats.EndTimingMain();
    if (m_Serializing)
    {
        m_FrameStats.SubtractMainThreadTime(m_Stream->GetWriterWaitTime() - m_WriterWaitAtStatsBegin);
        Command(kGfxCmd_EndFrameStats);
    }
    else if (m_RealDevice != nullptr)
        m_RealDevice->EndFrameStats();
}

void GfxDeviceClient::SaveFrameStats()
{
    GfxDevice::SaveFrameStats();
    if (!SendWords(kGfxCmd_SaveFrameStats, {}) && m_RealDevice != nullptr)
        m_RealDevice->SaveFrameStats();
}

void GfxDeviceClient::RestoreFrameStats()
{
    GfxDevice::RestoreFrameStats();
    if (!SendWords(kGfxCmd_RestoreFrameStats, {}) && m_RealDevice != nullptr)
        m_RealDevice->RestoreFrameStats();
}

void GfxDeviceClient::SyncFrameStats()
{
    if (m_Threaded && m_Worker != nullptr && m_OwnershipCount == 0)
    {
        m_Worker->GetFrameStats(m_FrameStats);
        Command(kGfxCmd_SyncFrameStats);
    }
    else if (m_RealDevice != nullptr)
        m_FrameStats.CopyDrawStats(m_RealDevice->GetFrameStats());
}

// ---- mirrored state -------------------------------------------------------------------------------

void GfxDeviceClient::InvalidateState()
{
    GfxDevice::InvalidateState();
    m_State.worldMatrix.MakeIdentity();
    m_State.worldViewMatrix.MakeIdentity();
    BuiltinShaderParamValues& params = m_State.builtinParams;
    for (int32_t index : {int32_t(kBuiltinMatrixView), int32_t(kBuiltinMatrixProjection),
                          int32_t(kBuiltinMatrixViewProjection), int32_t(kBuiltinMatrixInverseView)})
        params.matrices[index].MakeIdentity();
    params.dirty = 1;
    m_State.worldViewDirty = false;
    if (!SendWords(kGfxCmd_InvalidateState, {}) && m_RealDevice != nullptr)
        m_RealDevice->InvalidateState();
}

int32_t GfxDeviceClient::GetDeviceLevel() const
{
    return m_RealDevice != nullptr ? m_RealDevice->GetDeviceLevel() : 0;
}

void GfxDeviceClient::SetMaxQueuedFrames(int32_t frames)
{
    m_MaxQueuedFrames = frames;
    if (!SendWords(kGfxCmd_SetMaxQueuedFrames, {uint32_t(frames)}) && m_RealDevice != nullptr)
        m_RealDevice->SetMaxQueuedFrames(frames);
}

void GfxDeviceClient::SetInvertProjectionMatrix(bool enable)
{
    if (enable == m_State.invertProjection)
        return;
    GfxDevice::SetInvertProjectionMatrix(enable);
    if (!SendWords(kGfxCmd_SetInvertProjectionMatrix, {enable ? 1u : 0u}) && m_RealDevice != nullptr)
        m_RealDevice->SetInvertProjectionMatrix(enable);
}

void GfxDeviceClient::RenderTargetBarrier()
{
    if (!SendWords(kGfxCmd_RenderTargetBarrier, {}) && m_RealDevice != nullptr)
        m_RealDevice->RenderTargetBarrier();
}

int32_t GfxDeviceClient::GetRenderJobThreadCount(int32_t itemCount) const
{
    return m_RealDevice != nullptr ? m_RealDevice->GetRenderJobThreadCount(itemCount)
                                   : GfxDevice::GetRenderJobThreadCount(itemCount);
}

int32_t GfxDeviceClient::GetMinRenderJobItemCount() const
{
    return m_RealDevice != nullptr ? m_RealDevice->GetMinRenderJobItemCount() : GfxDevice::GetMinRenderJobItemCount();
}

void GfxDeviceClient::SetSRGBWrite(bool enable)
{
    m_SRGBWrite = enable;
    if (!SendWords(kGfxCmd_SetSRGBWrite, {enable ? 1u : 0u}) && m_RealDevice != nullptr)
        m_RealDevice->SetSRGBWrite(enable);
}

void GfxDeviceClient::SetInvertCulling(bool enable)
{
    m_State.invertCulling = enable;
    m_State.stateDirty = true;
    if (!SendWords(kGfxCmd_SetInvertCulling, {enable ? 1u : 0u}) && m_RealDevice != nullptr)
        m_RealDevice->SetInvertCulling(enable);
}

void GfxDeviceClient::SetForcedCullMode(int32_t mode)
{
    m_State.forcedCullMode = mode;
    m_State.stateDirty = true;
    if (!SendWords(kGfxCmd_SetForcedCullMode, {uint32_t(mode)}) && m_RealDevice != nullptr)
        m_RealDevice->SetForcedCullMode(mode);
}

void GfxDeviceClient::SetWireframe(bool enable)
{
    m_Wireframe = enable;
    if (!SendWords(kGfxCmd_SetWireframe, {enable ? 1u : 0u}) && m_RealDevice != nullptr)
        m_RealDevice->SetWireframe(enable);
}

void GfxDeviceClient::SetGlobalDepthBias(float bias, float slopeBias)
{
    GfxDevice::SetGlobalDepthBias(bias, slopeBias);
    if (m_Serializing)
    {
        if (Command(kGfxCmd_SetGlobalDepthBias))
        {
            Word(Bits(bias));
            Word(Bits(slopeBias));
        }
    }
    else if (m_RealDevice != nullptr)
        m_RealDevice->SetGlobalDepthBias(bias, slopeBias);
}

void GfxDeviceClient::SetSinglePassStereo(int32_t mode)
{
    if (mode == m_State.singlePassStereoMode)
        return;
    m_State.singlePassStereoMode = mode;
    m_State.stateDirty = true;
    if (!SendWords(kGfxCmd_SetSinglePassStereo, {uint32_t(mode)}) && m_RealDevice != nullptr)
        m_RealDevice->SetSinglePassStereo(mode);
}

void GfxDeviceClient::SetWorldMatrix(const Matrix4x4f& matrix)
{
    // The base's whole body, here: a call into the base would cost as much as writing the command.
    m_State.worldViewDirty = true;
    CopyStreamBytes(&m_State.worldMatrix, &matrix, sizeof(Matrix4x4f));
    if (!SendValue(kGfxCmd_SetWorldMatrix, matrix) && m_RealDevice != nullptr)
        m_RealDevice->SetWorldMatrix(matrix);
}

void GfxDeviceClient::SetViewMatrix(const Matrix4x4f& matrix)
{
    GfxDevice::SetViewMatrix(matrix);
    if (!SendValue(kGfxCmd_SetViewMatrix, matrix) && m_RealDevice != nullptr)
        m_RealDevice->SetViewMatrix(matrix);
}

void GfxDeviceClient::SetProjectionMatrix(const Matrix4x4f& matrix)
{
    GfxDevice::SetProjectionMatrix(matrix);
    if (!SendValue(kGfxCmd_SetProjectionMatrix, matrix) && m_RealDevice != nullptr)
        m_RealDevice->SetProjectionMatrix(matrix);
}

void GfxDeviceClient::UpdateViewProjectionMatrix()
{
    GfxDevice::UpdateViewProjectionMatrix();
    if (!SendWords(kGfxCmd_UpdateViewProjectionMatrix, {}) && m_RealDevice != nullptr)
        m_RealDevice->UpdateViewProjectionMatrix();
}

void GfxDeviceClient::SetNegativeScaleWinding(bool negative)
{
    if (!SendWords(kGfxCmd_SetNegativeScaleWinding, {negative ? 1u : 0u}) && m_RealDevice != nullptr)
        m_RealDevice->SetNegativeScaleWinding(negative);
}

void GfxDeviceClient::SetViewport(const GfxRectInt& rect)
{
    m_Viewport = rect;
    if (!SendValue(kGfxCmd_SetViewport, rect) && m_RealDevice != nullptr)
        m_RealDevice->SetViewport(rect);
}

void GfxDeviceClient::SetScissorRect(const GfxRectInt& rect)
{
    m_Scissor = rect;
    m_ScissorEnabled = 1;
    if (!SendValue(kGfxCmd_SetScissorRect, rect) && m_RealDevice != nullptr)
        m_RealDevice->SetScissorRect(rect);
}

void GfxDeviceClient::DisableScissor()
{
    m_ScissorEnabled = 0;
    if (!SendWords(kGfxCmd_DisableScissor, {}) && m_RealDevice != nullptr)
        m_RealDevice->DisableScissor();
}

void GfxDeviceClient::CopyContextDataFrom(GfxDevice& other)
{
    if (&other == this)
        return;
    GfxDevice::CopyContextDataFrom(other);
    std::fill(std::begin(m_ActiveColor), std::end(m_ActiveColor), nullptr);
    m_ActiveDepth = nullptr;
    m_ActiveColorCount = 0;
    m_SRGBWrite = other.GetSRGBWrite();
}

// ---- state objects --------------------------------------------------------------------------------

template <typename Desc, typename State>
State* GfxDeviceClient::CreateState(StateCache<Desc, State>& cache, const Desc& desc, uint32_t command,
                                    State* (GfxDevice::*create)(const Desc&))
{
    auto found = cache.find(desc);
    if (found != cache.end())
        return reinterpret_cast<State*>(found->second);
    auto* record = new ClientStateRecord<Desc, State>{desc, nullptr};
    cache.emplace(desc, record);
    if (m_Serializing)
    {
        if (Command(command))
        {
            Word(Address(record));
            Publish();
        }
    }
    else if (m_RealDevice != nullptr)
        record->device = (m_RealDevice->*create)(desc);
    // Callers hold the record as the state object.
    return reinterpret_cast<State*>(record);
}

DeviceBlendState* GfxDeviceClient::CreateBlendState(const GfxBlendStateDesc& desc)
{
    return CreateState(m_BlendStates, desc, kGfxCmd_CreateBlendState, &GfxDevice::CreateBlendState);
}

DeviceDepthState* GfxDeviceClient::CreateDepthState(const GfxDepthStateDesc& desc)
{
    return CreateState(m_DepthStates, desc, kGfxCmd_CreateDepthState, &GfxDevice::CreateDepthState);
}

DeviceStencilState* GfxDeviceClient::CreateStencilState(const GfxStencilStateDesc& desc)
{
    return CreateState(m_StencilStates, desc, kGfxCmd_CreateStencilState, &GfxDevice::CreateStencilState);
}

DeviceRasterState* GfxDeviceClient::CreateRasterState(const GfxRasterStateDesc& desc)
{
    return CreateState(m_RasterStates, desc, kGfxCmd_CreateRasterState, &GfxDevice::CreateRasterState);
}

void GfxDeviceClient::SetBlendState(const DeviceBlendState* state)
{
    auto* record = reinterpret_cast<const ClientBlendState*>(state);
    if (!SendWords(kGfxCmd_SetBlendState, {Address(record)}) && m_RealDevice != nullptr)
        m_RealDevice->SetBlendState(record != nullptr ? record->device : nullptr);
}

void GfxDeviceClient::SetDepthState(const DeviceDepthState* state)
{
    auto* record = reinterpret_cast<const ClientDepthState*>(state);
    if (!SendWords(kGfxCmd_SetDepthState, {Address(record)}) && m_RealDevice != nullptr)
        m_RealDevice->SetDepthState(record != nullptr ? record->device : nullptr);
}

void GfxDeviceClient::SetStencilState(const DeviceStencilState* state, int32_t reference)
{
    auto* record = reinterpret_cast<const ClientStencilState*>(state);
    if (!SendWords(kGfxCmd_SetStencilState, {Address(record), uint32_t(reference)}) && m_RealDevice != nullptr)
        m_RealDevice->SetStencilState(record != nullptr ? record->device : nullptr, reference);
}

void GfxDeviceClient::SetRasterState(const DeviceRasterState* state)
{
    auto* record = reinterpret_cast<const ClientRasterState*>(state);
    if (!SendWords(kGfxCmd_SetRasterState, {Address(record)}) && m_RealDevice != nullptr)
        m_RealDevice->SetRasterState(record != nullptr ? record->device : nullptr);
}

// ---- textures and samplers ------------------------------------------------------------------------

void GfxDeviceClient::SetTextures(int32_t stage, int32_t count, const GfxTextureBinding* bindings)
{
    if (count < 0 || (count > 0 && bindings == nullptr))
    {
        LogError("SetTextures: invalid texture binding count");
        return;
    }
    if (m_Serializing)
    {
        if (!Command(kGfxCmd_SetTextures))
            return;
        Word(uint32_t(stage));
        Word(uint32_t(count));
        if (count > 0)
            std::memcpy(Block(uint32_t(count) * sizeof(GfxTextureBinding)), bindings,
                        size_t(count) * sizeof(GfxTextureBinding));
    }
    else if (m_RealDevice != nullptr)
        m_RealDevice->SetTextures(stage, count, bindings);
}

void GfxDeviceClient::SetTextureParams(TextureID texture, const GfxSamplerDesc& sampler)
{
    if (m_Serializing)
    {
        if (!Command(kGfxCmd_SetTextureParams))
            return;
        Word(uint32_t(texture));
        Value(sampler);
        Publish();
    }
    else if (m_RealDevice != nullptr)
        m_RealDevice->SetTextureParams(texture, sampler);
}

void GfxDeviceClient::UploadTexture2D(TextureID id, int32_t dimension, const void* data, size_t size, int32_t width,
                                      int32_t height, int32_t format, int32_t mipCount, uint32_t flags,
                                      int32_t colorSpace)
{
    if (!m_Serializing)
    {
        if (m_RealDevice != nullptr)
            m_RealDevice->UploadTexture2D(id, dimension, data, size, width, height, format, mipCount, flags,
                                          colorSpace);
        return;
    }
    if (size > UINT32_MAX || !Command(kGfxCmd_UploadTexture2D))
        return;
    const uint32_t words[9] = {uint32_t(id),        uint32_t(dimension), uint32_t(size),     uint32_t(width),
                               uint32_t(height),    uint32_t(format),    uint32_t(mipCount), flags,
                               uint32_t(colorSpace)};
    Value(words);
    // Bit 0: the caller keeps the image alive, only its address travels.
    if (flags & 1u)
        Word(Address(data));
    else
        WriteGfxBulkData(*m_Stream, data, uint32_t(size), m_IsRecording);
    Publish();
}

void GfxDeviceClient::UploadTextureCube(TextureID id, const void* data, int32_t faceSize, uint32_t flags, size_t size,
                                        int32_t format, int32_t mipCount, int32_t colorSpace)
{
    if (!m_Serializing)
    {
        if (m_RealDevice != nullptr)
            m_RealDevice->UploadTextureCube(id, data, faceSize, flags, size, format, mipCount, colorSpace);
        return;
    }
    if (size > UINT32_MAX || !Command(kGfxCmd_UploadTextureCube))
        return;
    const uint32_t words[7] = {
        uint32_t(id),         uint32_t(size), uint32_t(faceSize), uint32_t(format), uint32_t(mipCount),
        uint32_t(colorSpace), flags};
    Value(words);
    if (flags & 1u)
        Word(Address(data));
    else
        WriteGfxBulkData(*m_Stream, data, uint32_t(size), m_IsRecording);
    Publish();
}

void GfxDeviceClient::UploadTextureSubData2D(TextureID id, const void* data, int32_t mip, int32_t x, int32_t y,
                                             int32_t width, int32_t height, int32_t format, int32_t colorSpace)
{
    // The operation carries no byte count of its own, so the bytes cannot be framed in a command.
    OnBackend([&](GfxRealDevice& d)
              { d.UploadTextureSubData2D(id, data, mip, x, y, width, height, format, colorSpace); });
}

void GfxDeviceClient::UploadTexture3D(TextureID id, const void* data, size_t size, int32_t width, int32_t height,
                                      int32_t depth, int32_t format, int32_t mipCount, uint32_t flags)
{
    OnBackend([&](GfxRealDevice& d)
              { d.UploadTexture3D(id, data, size, width, height, depth, format, mipCount, flags); });
}

void GfxDeviceClient::UploadTexture2DArray(TextureID id, const void* data, size_t size, int32_t a, int32_t b, int32_t c,
                                           int32_t e, int32_t f, uint32_t flags, int32_t g)
{
    if (!m_Serializing)
    {
        if (m_RealDevice != nullptr)
            m_RealDevice->UploadTexture2DArray(id, data, size, a, b, c, e, f, flags, g);
        return;
    }
    SendArrayUpload(kGfxCmd_UploadTexture2DArray, 1, id, data, size,
                    {uint32_t(a), uint32_t(b), uint32_t(c), uint32_t(e), uint32_t(f)}, flags, g);
}

void GfxDeviceClient::UploadTextureCubeArray(TextureID id, const void* data, size_t size, int32_t a, int32_t b,
                                             int32_t c, int32_t e, int32_t f, uint32_t flags, int32_t g)
{
    if (!m_Serializing)
    {
        if (m_RealDevice != nullptr)
            m_RealDevice->UploadTextureCubeArray(id, data, size, a, b, c, e, f, flags, g);
        return;
    }
    SendArrayUpload(kGfxCmd_UploadTextureCubeArray, 6, id, data, size,
                    {uint32_t(a), uint32_t(b), uint32_t(c), uint32_t(e), uint32_t(f)}, flags, g);
}

void GfxDeviceClient::SendArrayUpload(uint32_t command, uint32_t faces, TextureID id, const void* data, size_t size,
                                      const uint32_t (&shape)[5], uint32_t flags, int32_t colorSpace)
{
    // size is the bytes of one slice (of one face, for cube arrays); the data holds every slice.
    const int32_t slices = int32_t(shape[2]);
    const uint64_t total = uint64_t(size) * uint32_t(slices < 0 ? 0 : slices) * faces;
    if (size > UINT32_MAX || slices < 0 || total > UINT32_MAX || ((flags & 1u) == 0 && total > 0 && data == nullptr))
    {
        LogError("Texture array upload: invalid data or size");
        return;
    }
    if (!Command(command))
        return;
    const uint32_t words[9] = {uint32_t(id), uint32_t(size),      shape[0], shape[1], shape[2], shape[3], shape[4],
                               flags,        uint32_t(colorSpace)};
    Value(words);
    if (flags & 1u)
        Word(Address(data));
    else
        WriteGfxBulkData(*m_Stream, data, uint32_t(total), m_IsRecording);
    Publish();
}

void GfxDeviceClient::DeleteTexture(TextureID id)
{
    SyncCurrentDeviceGeometryJobs();
    if (!SendWords(kGfxCmd_DeleteTexture, {uint32_t(id)}) && m_RealDevice != nullptr)
        m_RealDevice->DeleteTexture(id);
}

void GfxDeviceClient::RegisterNativeTexture(TextureID id, void* nativeTexture, int32_t dimension)
{
    if (m_Serializing)
    {
        if (!Command(kGfxCmd_RegisterNativeTexture))
            return;
        const uint32_t words[3] = {uint32_t(id), Address(nativeTexture), uint32_t(dimension)};
        Value(words);
        Publish();
    }
    else if (m_RealDevice != nullptr)
        m_RealDevice->RegisterNativeTexture(id, nativeTexture, dimension);
}

void GfxDeviceClient::UnregisterNativeTexture(TextureID id)
{
    if (m_Serializing)
    {
        if (!Command(kGfxCmd_UnregisterNativeTexture))
            return;
        Word(uint32_t(id));
        Publish();
    }
    else if (m_RealDevice != nullptr)
        m_RealDevice->UnregisterNativeTexture(id);
}

void GfxDeviceClient::GenerateRenderTextureMips(RenderSurfaceHandle surface)
{
    if (!SendWords(kGfxCmd_GenerateRenderTextureMips, {Address(surface)}) && m_RealDevice != nullptr)
        m_RealDevice->GenerateRenderTextureMips(DeviceSurface(surface));
}

void GfxDeviceClient::CopyTexture(TextureID source, TextureID destination)
{
    if (!SendBlock(kGfxCmd_CopyTexture, {uint32_t(source), uint32_t(destination)}) && m_RealDevice != nullptr)
        m_RealDevice->CopyTexture(source, destination);
}

void GfxDeviceClient::CopyTextureElement(TextureID source, int32_t a, int32_t b, TextureID destination, int32_t c,
                                         int32_t e)
{
    // The operation has six arguments; the two words the format has room for beyond them are zero.
    if (!SendBlock(kGfxCmd_CopyTextureElement, {uint32_t(source), uint32_t(a), uint32_t(b), uint32_t(destination),
                                                uint32_t(c), uint32_t(e), 0u, 0u}) &&
        m_RealDevice != nullptr)
        m_RealDevice->CopyTextureElement(source, a, b, destination, c, e);
}

void GfxDeviceClient::CopyTextureRegion(TextureID source, int32_t a, int32_t b, int32_t c, int32_t e, int32_t f,
                                        int32_t g, TextureID destination, int32_t h, int32_t i, int32_t j, int32_t k)
{
    if (!SendBlock(kGfxCmd_CopyTextureRegion,
                   {uint32_t(source), uint32_t(a), uint32_t(b), uint32_t(c), uint32_t(e), uint32_t(f), uint32_t(g),
                    uint32_t(destination), uint32_t(h), uint32_t(i), uint32_t(j), uint32_t(k), 0u, 0u}) &&
        m_RealDevice != nullptr)
        m_RealDevice->CopyTextureRegion(source, a, b, c, e, f, g, destination, h, i, j, k);
}

GfxDevice::TileSize GfxDeviceClient::CreateSparseTexture(TextureID id, int32_t width, int32_t height, int32_t format,
                                                         int32_t mips)
{
    if (!m_Serializing)
        return m_RealDevice != nullptr ? m_RealDevice->CreateSparseTexture(id, width, height, format, mips)
                                       : TileSize{1, 1};
    TileSize tile{1, 1};
    if (!Command(kGfxCmd_CreateSparseTexture))
        return tile;
    const uint32_t words[6] = {uint32_t(id),     uint32_t(width), uint32_t(height),
                               uint32_t(format), uint32_t(mips),  Address(&tile)};
    Value(words);
    if (!PublishAndWait())
        return {1, 1};
    return tile;
}

void GfxDeviceClient::UploadSparseTextureTile(TextureID id, int32_t x, int32_t y, int32_t mip, const void* data,
                                              size_t size, int32_t rowPitch)
{
    if (!m_Serializing)
    {
        if (m_RealDevice != nullptr)
            m_RealDevice->UploadSparseTextureTile(id, x, y, mip, data, size, rowPitch);
        return;
    }
    if (size > UINT32_MAX)
    {
        LogError("UploadSparseTextureTile: size out of range");
        return;
    }
    // Bytes follow only with both a size and data: without data the size travels as 0, so the worker
    // reads none.
    const uint32_t bytes = data != nullptr ? uint32_t(size) : 0u;
    if (!Command(kGfxCmd_UploadSparseTextureTile))
        return;
    const uint32_t words[6] = {uint32_t(id), uint32_t(x), uint32_t(y), uint32_t(mip), bytes, uint32_t(rowPitch)};
    Value(words);
    if (bytes > 0)
    {
        WriteGfxBulkData(*m_Stream, data, bytes, m_IsRecording);
        Publish();
    }
}

// ---- buffers --------------------------------------------------------------------------------------

GfxBuffer* GfxDeviceClient::CreateBuffer(const GfxBufferDesc& desc, const void* initialData)
{
    auto* record =
        static_cast<ClientBufferRecord*>(CallocWithLabel(1, sizeof(ClientBufferRecord), 16, kLabelGfxThread));
    record->desc = desc;
    auto* handle = reinterpret_cast<GfxBuffer*>(record);
    if (!m_Serializing)
    {
        if (m_RealDevice != nullptr)
            record->device = m_RealDevice->CreateBuffer(desc, initialData);
        return handle;
    }
    if (!Command(kGfxCmd_CreateBuffer))
        return handle;
    Word(Address(record));
    Word(initialData != nullptr ? 1u : 0u);
    Word(0); // upload flags: the bytes always travel
    if (initialData != nullptr)
        WriteGfxBulkData(*m_Stream, initialData, desc.size, m_IsRecording);
    Publish();
    return handle;
}

void GfxDeviceClient::UpdateBuffer(GfxBuffer* buffer, const void* data, size_t size)
{
    ClientBufferRecord* record = AsClientBuffer(buffer);
    if (record == nullptr)
        return;
    if (data != nullptr && size < record->desc.size)
    {
        // The command carries the whole buffer: fewer bytes would be read past the caller's data.
        LogError("UpdateBuffer: fewer bytes given than the buffer holds");
        return;
    }
    if (!m_Serializing)
    {
        if (m_RealDevice != nullptr)
            m_RealDevice->UpdateBuffer(record->device, data, data != nullptr ? record->desc.size : size);
        return;
    }
    if (!Command(kGfxCmd_UpdateBuffer))
        return;
    const uint32_t words[3] = {Address(record), 0u, data != nullptr ? 1u : 0u};
    Value(words);
    if (data != nullptr)
    {
        WriteGfxBulkData(*m_Stream, data, record->desc.size, m_IsRecording);
        Publish();
    }
}

void* GfxDeviceClient::BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size)
{
    ClientBufferRecord* record = AsClientBuffer(buffer);
    if (record == nullptr)
        return nullptr;
    if (!m_Serializing)
        return m_RealDevice != nullptr ? m_RealDevice->BeginBufferWrite(record->device, offset, size) : nullptr;
    if (offset == 0 && size == 0)
        size = record->desc.size;
    if (size > UINT32_MAX || offset > UINT32_MAX)
        return nullptr;
    FreeWithLabel(record->writeMemory, kLabelGfxThread);
    record->writeMemory = MallocWithLabel(size != 0 ? size : 1, 32, kLabelGfxThread);
    record->writeOffset = uint32_t(offset);
    record->writeSize = uint32_t(size);
    return record->writeMemory;
}

void GfxDeviceClient::EndBufferWrite(GfxBuffer* buffer, size_t bytesWritten)
{
    ClientBufferRecord* record = AsClientBuffer(buffer);
    if (record == nullptr)
        return;
    if (!m_Serializing && record->writeMemory == nullptr)
    {
        if (m_RealDevice != nullptr)
            m_RealDevice->EndBufferWrite(record->device, bytesWritten);
        return;
    }
    if (bytesWritten > record->writeSize)
    {
        LogError("EndBufferWrite: more bytes written than were asked for");
        bytesWritten = record->writeSize;
    }
    if (bytesWritten != 0 && Command(kGfxCmd_EndBufferWrite))
    {
        const uint32_t words[3] = {Address(record), record->writeOffset, uint32_t(bytesWritten)};
        Value(words);
        WriteGfxBulkData(*m_Stream, record->writeMemory, uint32_t(bytesWritten), m_IsRecording);
        Publish();
    }
    FreeWithLabel(record->writeMemory, kLabelGfxThread);
    record->writeMemory = nullptr;
    record->writeOffset = 0;
    record->writeSize = 0;
}

void GfxDeviceClient::DeleteBuffer(GfxBuffer* buffer)
{
    ClientBufferRecord* record = AsClientBuffer(buffer);
    if (record == nullptr)
        return;
    if (m_Serializing && Command(kGfxCmd_DeleteBuffer))
    {
        // The worker deletes the back-end buffer and frees the record.
        Word(Address(record));
        Publish();
        return;
    }
    if (!m_Serializing && m_RealDevice != nullptr && record->device != nullptr)
        m_RealDevice->DeleteBuffer(record->device);
    FreeWithLabel(record->writeMemory, kLabelGfxThread);
    FreeWithLabel(record, kLabelGfxThread);
}

void GfxDeviceClient::UpdateConstantBuffer(int32_t nameId, int32_t size, const void* data)
{
    if (size < 0)
    {
        LogError("UpdateConstantBuffer: negative byte count");
        return;
    }
    if (!m_Serializing)
    {
        if (m_RealDevice != nullptr)
            m_RealDevice->UpdateConstantBuffer(nameId, size, data);
        return;
    }
    const bool withData = data != nullptr && size > 0;
    if ((withData && !BlockFits(uint32_t(size))) || !Command(kGfxCmd_UpdateConstantBuffer))
        return;
    const uint32_t head[3] = {uint32_t(nameId), uint32_t(size), withData ? 1u : 0u};
    Value(head);
    if (withData)
        std::memcpy(Block(uint32_t(size)), data, size_t(size));
}

// ---- render surfaces and targets ------------------------------------------------------------------

void GfxDeviceClient::SetSurfaceHint(RenderSurfaceHandle surface, int32_t hint)
{
    if (surface != nullptr)
        AsClientSurface(surface)->contentsHint = hint;
}

void GfxDeviceClient::SetActiveSurfaceHints(int32_t hint)
{
    for (int32_t i = 0; i < m_ActiveColorCount; ++i)
        SetSurfaceHint(m_ActiveColor[i], hint);
    SetSurfaceHint(m_ActiveDepth, hint);
}

RenderSurfaceHandle GfxDeviceClient::AllocRenderSurface(bool color)
{
    RenderSurfaceHandle surface = NewSurfaceRecord(color);
    if (m_Serializing)
    {
        if (Command(kGfxCmd_AllocRenderSurface))
        {
            Word(Address(surface));
            Word(color ? 1u : 0u);
        }
    }
    else if (m_RealDevice != nullptr)
        AsClientSurface(surface)->device = m_RealDevice->AllocRenderSurface(color);
    return surface;
}

void GfxDeviceClient::DeallocRenderSurface(RenderSurfaceHandle surface)
{
    if (surface == nullptr)
        return;
    if (m_Serializing && Command(kGfxCmd_DeallocRenderSurface))
    {
        Word(Address(surface)); // the worker frees both
        return;
    }
    if (!m_Serializing && m_RealDevice != nullptr && DeviceSurface(surface) != nullptr)
        m_RealDevice->DeallocRenderSurface(DeviceSurface(surface));
    FreeWithLabel(surface, kLabelGfxThread);
}

bool GfxDeviceClient::CreateSurfacePlatform(RenderSurface& surface, int32_t format, bool color)
{
    // While serializing: success at once; a failure on the worker shows as flag 0x40 in the record.
    if (SendWords(color ? kGfxCmd_CreateColorSurfacePlatform : kGfxCmd_CreateDepthSurfacePlatform,
                  {Address(&surface), uint32_t(format)}))
        return true;
    RenderSurfaceHandle device = DeviceSurface(&surface);
    if (m_RealDevice == nullptr || device == nullptr)
        return false;
    std::memcpy(device, &surface, sizeof(RenderSurface));
    return color ? m_RealDevice->CreateColorSurfacePlatform(*device, format)
                 : m_RealDevice->CreateDepthSurfacePlatform(*device, format);
}

bool GfxDeviceClient::CreateColorSurfacePlatform(RenderSurface& surface, int32_t format)
{
    return CreateSurfacePlatform(surface, format, true);
}

bool GfxDeviceClient::CreateDepthSurfacePlatform(RenderSurface& surface, int32_t depthFormat)
{
    return CreateSurfacePlatform(surface, depthFormat, false);
}

void GfxDeviceClient::DestroyRenderSurfacePlatform(RenderSurface& surface)
{
    if (m_Serializing)
    {
        if (Command(kGfxCmd_DestroyRenderSurfacePlatform))
            Word(Address(&surface));
    }
    else if (m_RealDevice != nullptr && DeviceSurface(&surface) != nullptr)
        m_RealDevice->DestroyRenderSurfacePlatform(*DeviceSurface(&surface));
}

void GfxDeviceClient::MarkColorSurface(RenderSurfaceHandle surface, bool flag)
{
    if (!SendWords(kGfxCmd_MarkColorSurface, {Address(surface), flag ? 1u : 0u}) && m_RealDevice != nullptr)
        m_RealDevice->MarkColorSurface(DeviceSurface(surface), flag);
}

void GfxDeviceClient::MarkDepthSurface(RenderSurfaceHandle surface, bool flag)
{
    if (!SendWords(kGfxCmd_MarkDepthSurface, {Address(surface), flag ? 1u : 0u}) && m_RealDevice != nullptr)
        m_RealDevice->MarkDepthSurface(DeviceSurface(surface), flag);
}

void GfxDeviceClient::ReuseColorSurface(RenderSurfaceHandle surface, uint32_t a, uint32_t b, uint32_t c, uint32_t e)
{
    if (!SendWords(kGfxCmd_ReuseColorSurface, {Address(surface), a, b, c, e}) && m_RealDevice != nullptr)
        m_RealDevice->ReuseColorSurface(DeviceSurface(surface), a, b, c, e);
}

void GfxDeviceClient::ReuseDepthSurface(RenderSurfaceHandle surface, int32_t kind, uint32_t a, uint32_t b, uint32_t c,
                                        uint32_t e)
{
    if (!SendWords(kGfxCmd_ReuseDepthSurface, {Address(surface), uint32_t(kind), a, b, c, e}) &&
        m_RealDevice != nullptr)
        m_RealDevice->ReuseDepthSurface(DeviceSurface(surface), kind, a, b, c, e);
}

void GfxDeviceClient::AliasRenderSurfacePlatform(RenderSurface& destination, const RenderSurface& source)
{
    ClientSurfaceRecord* to = AsClientSurface(&destination);
    const ClientSurfaceRecord* from = reinterpret_cast<const ClientSurfaceRecord*>(&source);
    to->head = from->head;
    to->word = from->word;
    to->contentsHint = from->contentsHint;
    if (SendWords(kGfxCmd_AliasRenderSurfacePlatform, {Address(to), Address(from)}))
        return;
    if (m_RealDevice != nullptr && to->device != nullptr && from->device != nullptr)
        m_RealDevice->AliasRenderSurfacePlatform(*to->device, *from->device);
}

void GfxDeviceClient::UpdateAliasedRenderSurface(RenderSurface& surface, TextureID previous)
{
    if (SendWords(kGfxCmd_UpdateAliasedRenderSurface, {Address(&surface), uint32_t(previous)}))
        return;
    RenderSurfaceHandle device = DeviceSurface(&surface);
    if (m_RealDevice == nullptr || device == nullptr)
        return;
    std::memcpy(device, &surface, sizeof(RenderSurface));
    m_RealDevice->UpdateAliasedRenderSurface(*device, previous);
}

bool GfxDeviceClient::IsRenderTextureSizeSupported(int32_t width, int32_t height) const
{
    return m_RealDevice != nullptr ? m_RealDevice->IsRenderTextureSizeSupported(width, height)
                                   : GfxDevice::IsRenderTextureSizeSupported(width, height);
}

void GfxDeviceClient::SetSurfaceMultisampleOption(RenderSurfaceHandle surface, uint32_t option)
{
    if (!SendBlock(kGfxCmd_SetSurfaceMultisampleOption, {Address(surface), option}) && m_RealDevice != nullptr)
        m_RealDevice->SetSurfaceMultisampleOption(DeviceSurface(surface), option);
}

void GfxDeviceClient::ResolveColorSurface(RenderSurfaceHandle source, RenderSurfaceHandle destination)
{
    if (m_Serializing)
    {
        if (Command(kGfxCmd_ResolveColorSurface))
        {
            Word(Address(source));
            Word(Address(destination));
        }
    }
    else if (m_RealDevice != nullptr)
        m_RealDevice->ResolveColorSurface(DeviceSurface(source), DeviceSurface(destination));
}

void GfxDeviceClient::ResolveDepthIntoTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth)
{
    if (!SendBlock(kGfxCmd_ResolveDepthIntoTexture, {Address(color), Address(depth)}) && m_RealDevice != nullptr)
        m_RealDevice->ResolveDepthIntoTexture(DeviceSurface(color), DeviceSurface(depth));
}

void GfxDeviceClient::DiscardContents(RenderSurfaceHandle surface)
{
    if (surface == nullptr)
        return;
    AsClientSurface(surface)->contentsHint = kContentsUnknown;
    surface->loadAction = 2;
    if (!SendWords(kGfxCmd_DiscardContents, {Address(surface)}) && m_RealDevice != nullptr)
        m_RealDevice->DiscardContents(DeviceSurface(surface));
}

void GfxDeviceClient::ClearActiveSurfaceHints()
{
    SetActiveSurfaceHints(kContentsUnknown);
}

void GfxDeviceClient::MarkRestoreExpected(RenderSurfaceHandle surface)
{
    SetSurfaceHint(surface, kContentsUnknown);
}

RenderSurfaceHandle GfxDeviceClient::GetActiveRenderColorSurface(int32_t index) const
{
    return index >= 0 && index < kMaxRenderTargets ? m_ActiveColor[index] : nullptr;
}

int32_t GfxDeviceClient::GetActiveRenderTargetWidth() const
{
    RenderSurfaceHandle surface = m_ActiveColor[0];
    if (surface == nullptr)
        return 0;
    if (surface->width != 0)
        return surface->width;
    RenderSurfaceHandle device = DeviceSurface(surface);
    return device != nullptr ? device->width : 0;
}

int32_t GfxDeviceClient::GetActiveRenderTargetHeight() const
{
    RenderSurfaceHandle surface = m_ActiveColor[0];
    if (surface == nullptr)
        return 0;
    if (surface->height != 0)
        return surface->height;
    RenderSurfaceHandle device = DeviceSurface(surface);
    return device != nullptr ? device->height : 0;
}

bool GfxDeviceClient::IsActiveTargetBackBuffer() const
{
    return m_ActiveColor[0] != nullptr && m_ActiveColor[0]->isBackBuffer != 0;
}

void GfxDeviceClient::SetBackBufferColorDepthSurface(RenderSurfaceHandle color, RenderSurfaceHandle depth)
{
    if (m_Serializing)
    {
        if (Command(kGfxCmd_SetBackBufferColorDepthSurface))
        {
            Word(Address(color));
            Word(Address(depth));
            Publish();
        }
    }
    else if (m_RealDevice != nullptr)
        m_RealDevice->SetBackBufferColorDepthSurface(DeviceSurface(color), DeviceSurface(depth));
    if (color != nullptr)
        *AsClientSurface(m_BackBufferColor) = *AsClientSurface(color);
    if (depth != nullptr)
        *AsClientSurface(m_BackBufferDepth) = *AsClientSurface(depth);
    m_BackBufferColor->isBackBuffer = 1;
    m_BackBufferDepth->isBackBuffer = 1;
}

void GfxDeviceClient::SetRenderTargetsImpl(const RenderTargetSetup& setup)
{
    const int32_t count = std::clamp(setup.colorCount, 0, int32_t(kMaxRenderTargets));
    if (m_FrameStats.IsCollecting())
    {
        // Surfaces left while they held something: their contents may be needed again.
        for (int32_t i = 0; i < m_ActiveColorCount; ++i)
        {
            RenderSurfaceHandle old = m_ActiveColor[i];
            if (old != nullptr && (i >= count || setup.color[i] != old) &&
                AsClientSurface(old)->contentsHint != kContentsUnknown)
                AsClientSurface(old)->contentsHint = kContentsLeftWithContents;
        }
        if (m_ActiveDepth != nullptr && setup.depth != m_ActiveDepth &&
            AsClientSurface(m_ActiveDepth)->contentsHint != kContentsUnknown)
            AsClientSurface(m_ActiveDepth)->contentsHint = kContentsLeftWithContents;
    }
    for (int32_t i = 0; i < kMaxRenderTargets; ++i)
        m_ActiveColor[i] = i < count ? setup.color[i] : nullptr;
    m_ActiveDepth = setup.depth;
    m_ActiveColorCount = count;

    RenderSurfaceHandle first = count > 0 ? setup.color[0] : nullptr;
    if (first != nullptr && !first->isBackBuffer && setup.depth != nullptr &&
        (first->width != setup.depth->width || first->height != setup.depth->height))
        LogError("Dimensions of color surface does not match dimensions of depth surface");

    if (m_Serializing)
    {
        if (Command(kGfxCmd_SetRenderTargetsImpl))
        {
            Value(setup);
            Publish();
        }
        return;
    }
    if (m_RealDevice == nullptr)
        return;
    RenderTargetSetup translated = setup;
    for (int32_t i = 0; i < count; ++i)
    {
        RenderSurfaceHandle device = DeviceSurface(setup.color[i]);
        translated.color[i] = device != nullptr ? device : m_RealDevice->GetBackBufferColorSurface();
    }
    RenderSurfaceHandle depth = DeviceSurface(setup.depth);
    translated.depth = depth != nullptr ? depth : m_RealDevice->GetBackBufferDepthSurface();
    m_RealDevice->SetRenderTargets(translated);
}

void GfxDeviceClient::Clear(uint32_t clearFlags, const float color[4], float depth, uint32_t stencil)
{
    if (m_FrameStats.IsCollecting())
    {
        if (clearFlags & 1u)
            for (int32_t i = 0; i < m_ActiveColorCount; ++i)
                SetSurfaceHint(m_ActiveColor[i], kContentsCleared);
        if (clearFlags & 6u)
            SetSurfaceHint(m_ActiveDepth, kContentsCleared);
    }
    if (!m_Serializing)
    {
        if (m_RealDevice != nullptr)
            m_RealDevice->Clear(clearFlags, color, depth, stencil);
        return;
    }
    if (!Command(kGfxCmd_Clear))
        return;
    const uint32_t words[7] = {clearFlags,     Bits(color[0]), Bits(color[1]), Bits(color[2]),
                               Bits(color[3]), Bits(depth),    stencil};
    Value(words);
    Publish();
}

void GfxDeviceClient::BeforeDrawCall()
{
    if (m_FrameStats.IsCollecting())
        SetActiveSurfaceHints(kContentsDrawn);
}

void GfxDeviceClient::GrabIntoRenderTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth, int32_t x, int32_t y,
                                            int32_t width, int32_t height)
{
    if (m_Serializing)
    {
        if (!Command(kGfxCmd_GrabIntoRenderTexture))
            return;
        const uint32_t words[6] = {Address(color), Address(depth),  uint32_t(x),
                                   uint32_t(y),    uint32_t(width), uint32_t(height)};
        Value(words);
        Publish();
    }
    else if (m_RealDevice != nullptr)
        m_RealDevice->GrabIntoRenderTexture(DeviceSurface(color), DeviceSurface(depth), x, y, width, height);
}

bool GfxDeviceClient::CaptureScreenshot(int32_t x, int32_t y, int32_t width, int32_t height, uint8_t* destination)
{
    if (!m_Serializing)
        return m_RealDevice != nullptr && m_RealDevice->CaptureScreenshot(x, y, width, height, destination);
    bool result = false;
    if (!Command(kGfxCmd_CaptureScreenshot))
        return false;
    const uint32_t words[6] = {uint32_t(x),      uint32_t(y),          uint32_t(width),
                               uint32_t(height), Address(destination), Address(&result)};
    Value(words);
    return PublishAndWait() && result;
}

bool GfxDeviceClient::ReadbackImage(GfxImage& image, int32_t x, int32_t y, int32_t width, int32_t height,
                                    int32_t destinationX, int32_t destinationY)
{
    if (!m_Serializing)
        return m_RealDevice != nullptr &&
               m_RealDevice->ReadbackImage(image, x, y, width, height, destinationX, destinationY);
    bool result = false;
    if (!Command(kGfxCmd_ReadbackImage))
        return false;
    const uint32_t words[8] = {Address(&image),        uint32_t(x),      uint32_t(y),
                               uint32_t(width),        uint32_t(height), uint32_t(destinationX),
                               uint32_t(destinationY), Address(&result)};
    Value(words);
    return PublishAndWait() && result;
}

void GfxDeviceClient::SetActiveContext(void* context)
{
    if (m_Serializing)
    {
        if (!Command(kGfxCmd_SetActiveContext))
            return;
        Word(Address(context));
        Word(Address(m_BackBufferColor));
        Word(Address(m_BackBufferDepth));
        PublishAndWait();
        return;
    }
    if (m_RealDevice == nullptr)
        return;
    m_RealDevice->SetActiveContext(context);
    PointBackBuffersAtDevice();
}

// ---- draws, geometry jobs, batching ---------------------------------------------------------------

VertexDeclaration* GfxDeviceClient::GetVertexDeclaration(const VertexChannelLayout& layout)
{
    ClientVertexDeclarationCache* cache = ClientVertexDeclarationCache::Get();
    return cache != nullptr ? cache->GetVertexDeclaration(layout) : nullptr;
}

void GfxDeviceClient::DrawBuffers(GfxBuffer* indexBuffer, const GfxVertexStream* streams, int32_t streamCount,
                                  const GfxDrawRange* ranges, int32_t rangeCount, VertexDeclaration* declaration,
                                  uint32_t flags)
{
    if (streamCount < 0 || rangeCount < 0 || (streamCount > 0 && streams == nullptr) ||
        (rangeCount > 0 && ranges == nullptr))
    {
        LogError("DrawBuffers: invalid stream or range count");
        return;
    }
    if (!m_Serializing)
    {
        if (m_RealDevice == nullptr)
            return;
        DeviceVertexStreams device(streams, streamCount);
        m_RealDevice->DrawBuffers(DeviceBuffer(indexBuffer), device.data, streamCount, ranges, rangeCount,
                                  ResolveClientVertexDeclaration(*m_RealDevice, declaration), flags);
        return;
    }
    if (IsDeviceLost())
        return;
    const uint32_t words[5] = {Address(indexBuffer), uint32_t(streamCount), uint32_t(rangeCount), Address(declaration),
                               flags};
    const uint32_t streamBytes = uint32_t(streamCount) * 8u, rangeBytes = uint32_t(rangeCount) * 32u;
    if (uint8_t* span = streamCount <= kMaxSpanStreams && rangeCount <= kMaxSpanRanges
                            ? CommandSpan(kGfxCmd_DrawBuffers, 20u + streamBytes + rangeBytes)
                            : nullptr)
    {
        std::memcpy(span, words, 20);
        // Short and of varying length: a library call would cost more than the copy.
        CopyStreamBytes(span + 20, streams, streamBytes);
        CopyStreamBytes(span + 20 + streamBytes, ranges, rangeBytes);
    }
    else
    {
        Word(kGfxCmd_DrawBuffers);
        Value(words);
        if (streamCount > 0)
            std::memcpy(Block(streamBytes), streams, streamBytes);
        if (rangeCount > 0)
            std::memcpy(Block(rangeBytes), ranges, rangeBytes);
    }
    Publish();
}

void GfxDeviceClient::DrawBuffersIndirect(GfxBuffer* indexBuffer, const GfxVertexStream* streams, int32_t streamCount,
                                          VertexDeclaration* declaration, uint32_t wordA, int32_t wordB,
                                          ComputeBufferID arguments, uint32_t offset)
{
    if (streamCount < 0 || (streamCount > 0 && streams == nullptr))
    {
        LogError("DrawBuffersIndirect: invalid vertex streams");
        return;
    }
    if (!m_Serializing)
    {
        if (m_RealDevice == nullptr)
            return;
        const DeviceVertexStreams device(streams, streamCount);
        m_RealDevice->DrawBuffersIndirect(DeviceBuffer(indexBuffer), device.data, streamCount,
                                          ResolveClientVertexDeclaration(*m_RealDevice, declaration), wordA, wordB,
                                          arguments, offset);
        return;
    }
    const uint32_t streamBytes = uint32_t(streamCount) * 8u;
    if (!BlockFits(streamBytes) || !Command(kGfxCmd_DrawBuffersIndirect))
        return;
    const uint32_t words[7] = {Address(indexBuffer),
                               uint32_t(streamCount),
                               Address(declaration),
                               wordA,
                               uint32_t(wordB),
                               uint32_t(arguments),
                               offset};
    Value(words);
    if (streamCount > 0)
        std::memcpy(Block(streamBytes), streams, streamBytes);
    Publish();
}

void GfxDeviceClient::ScheduleGeometryJob(GeometryJobFunction function, GfxGeometryJobRequest* requests, int32_t count)
{
    if (function == nullptr || requests == nullptr || count <= 0)
        return;
    if (!m_Serializing)
    {
        // The handles are this client's and the buffers its records: the back end gets its own.
        if (m_RealDevice != nullptr)
            if (GfxGeometryJobRequest* translated = m_GeometryJobHandles.Translate(*m_RealDevice, requests, count))
                m_RealDevice->ScheduleGeometryJob(function, translated, count);
        return;
    }
    if (!Command(kGfxCmd_ScheduleGeometryJob))
        return;
    Word(uint32_t(reinterpret_cast<uintptr_t>(function)));
    Word(uint32_t(count));
    for (int32_t i = 0; i < count; ++i)
    {
        const GfxGeometryJobRequest& r = requests[i];
        // Eight words: the six fields, then two the format reserves.
        const uint32_t words[8] = {r.handle,
                                   Address(r.output),
                                   Address(r.vertexBuffer),
                                   r.vertexBytes,
                                   Address(r.indexBuffer),
                                   r.indexBytes,
                                   0u,
                                   0u};
        std::memcpy(Block(sizeof(words)), words, sizeof(words));
    }
    Publish();
}

void GfxDeviceClient::ScheduleGeometryJobs(GeometryJobFunction function, GeometryJobCompletion completion,
                                           GeometryJobTicketCallback ticketCallback, GfxGeometryJobEntry* jobs,
                                           int32_t count, int32_t topology, void* outputChunk)
{
    OnBackend([&](GfxRealDevice& d)
              { d.ScheduleGeometryJobs(function, completion, ticketCallback, jobs, count, topology, outputChunk); });
}

void GfxDeviceClient::ReleaseGeometryJob(uint32_t jobHandle)
{
    // The client's own allocator frees the handle (a stale one is ignored there); the whole handle
    // travels so that the back end's side can tell a stale one from the slot's current one.
    GfxDevice::ReleaseGeometryJob(jobHandle);
    if (SendWords(kGfxCmd_ReleaseGeometryJob, {jobHandle}) || m_RealDevice == nullptr)
        return;
    if (const uint32_t backend = m_GeometryJobHandles.Take(jobHandle))
        m_RealDevice->ReleaseGeometryJob(backend);
}

void GfxDeviceClient::ReleaseAllGeometryJobs()
{
    GfxDevice::ReleaseAllGeometryJobs();
    if (SendWords(kGfxCmd_ReleaseAllGeometryJobs, {}, true) || m_RealDevice == nullptr)
        return;
    m_GeometryJobHandles.Clear();
    m_RealDevice->ReleaseAllGeometryJobs();
}

void GfxDeviceClient::WaitAllGeometryJobFences()
{
    OnBackend([&](GfxRealDevice& d) { d.WaitAllGeometryJobFences(); });
}

void GfxDeviceClient::BeginDynamicBatching(uint32_t shaderChannels, uint32_t sourceChannels, int32_t stride,
                                           VertexDeclaration* declaration, int32_t vertexCount, int32_t indexCount,
                                           int32_t topology)
{
    if (!m_Serializing)
    {
        if (m_RealDevice != nullptr)
            m_RealDevice->BeginDynamicBatching(shaderChannels, sourceChannels, stride,
                                               ResolveClientVertexDeclaration(*m_RealDevice, declaration), vertexCount,
                                               indexCount, topology);
        return;
    }
    if (!Command(kGfxCmd_BeginDynamicBatching))
        return;
    m_Batching = true;
    m_BatchMeshes = 0;
    const uint32_t words[7] = {shaderChannels,        sourceChannels,       uint32_t(stride),  Address(declaration),
                               uint32_t(vertexCount), uint32_t(indexCount), uint32_t(topology)};
    Value(words);
}

void GfxDeviceClient::DynamicBatchMesh(const Matrix4x4f& matrix, const BatchVertexSource& source, int32_t firstVertex,
                                       int32_t vertexCount, const uint16_t* indices, int32_t indexCount,
                                       uint32_t transformWordA, uint32_t transformWordB)
{
    if (!m_Serializing)
    {
        if (m_RealDevice != nullptr)
            m_RealDevice->DynamicBatchMesh(matrix, source, firstVertex, vertexCount, indices, indexCount,
                                           transformWordA, transformWordB);
        return;
    }
    if (!Command(kGfxCmd_DynamicBatchMesh))
        return;
    if (m_Batching)
        ++m_BatchMeshes;
    // One 180-byte block: the matrix, the vertex source, then six words.
    auto* block = static_cast<uint8_t*>(Block(180));
    std::memcpy(block, &matrix, 64);
    std::memcpy(block + 64, &source, 92);
    const uint32_t words[6] = {uint32_t(firstVertex), uint32_t(vertexCount), Address(indices),
                               uint32_t(indexCount),  transformWordA,        transformWordB};
    std::memcpy(block + 156, words, 24);
    Publish();
}

int32_t GfxDeviceClient::EndDynamicBatching(uint32_t transformType)
{
    if (!m_Serializing)
        return m_RealDevice != nullptr ? m_RealDevice->EndDynamicBatching(transformType) : 0;
    if (Command(kGfxCmd_EndDynamicBatching))
    {
        Word(transformType);
        Publish();
    }
    // The worker draws the batch later: the answer is the count of meshes sent into it.
    const int32_t meshes = m_Batching ? m_BatchMeshes : 0;
    m_Batching = false;
    m_BatchMeshes = 0;
    return meshes;
}

void GfxDeviceClient::IncrementSetPassCallCount()
{
    if (!SendWords(kGfxCmd_IncrementSetPassCallCount, {}) && m_RealDevice != nullptr)
        m_RealDevice->IncrementSetPassCallCount();
}

void GfxDeviceClient::ReleaseMeshDataBlock(SharedMeshData* data)
{
    if (!SendWords(kGfxCmd_ReleaseMeshDataBlock, {Address(data)}) && m_RealDevice != nullptr)
        m_RealDevice->ReleaseMeshDataBlock(data);
}

void GfxDeviceClient::ReleaseSharedTextureData(SharedTextureData* data)
{
    if (!SendWords(kGfxCmd_ReleaseSharedTextureData, {Address(data)}) && m_RealDevice != nullptr)
        m_RealDevice->ReleaseSharedTextureData(data);
}

void GfxDeviceClient::ReleaseSharedPropertyTable(ShaderPropertyTable* table)
{
    if (!SendWords(kGfxCmd_ReleaseSharedPropertyTable, {Address(table)}) && m_RealDevice != nullptr)
        m_RealDevice->ReleaseSharedPropertyTable(table);
}

void GfxDeviceClient::DynamicGeometryFrameStep(int32_t frameNumber)
{
    OnBackend([&](GfxRealDevice& d) { d.DynamicGeometryFrameStep(frameNumber); });
}

// ---- programs and shader properties ---------------------------------------------------------------

void GfxDeviceClient::SetShaderPropertiesShared(const ShaderPropertyTable* properties)
{
    if (properties == nullptr)
        return;
    const IShaderPropertyTableTransfer* transfer = InterfaceSlot<IShaderPropertyTableTransfer>::Get();
    if (!m_Serializing || transfer == nullptr)
    {
        OnBackend([&](GfxRealDevice& d) { d.SetShaderPropertiesShared(properties); });
        return;
    }
    // The caller may destroy the table once this returns (it is often on its stack): its flat form
    // travels as one block, written straight into the stream; one larger than the ring takes is staged
    // here and streamed.
    if (transfer->GetPropertyCount(*properties) == 0)
        return;
    const uint32_t size = transfer->GetFlatSize(*properties);
    const bool streamed = IsGfxBlockBeyondRing(*m_Stream, size);
    if (streamed && !m_FlatTable.resize_uninitialized(size))
    {
        LogError("SetShaderPropertiesShared: no memory for the table's flat form");
        return;
    }
    if (!Command(kGfxCmd_SetShaderPropertiesShared))
        return;
    Word(size);
    if (!streamed)
    {
        if (size > 0)
            transfer->WriteFlat(*properties, Block(size));
        return;
    }
    transfer->WriteFlat(*properties, m_FlatTable.data());
    WriteGfxStreamedData(*m_Stream, m_FlatTable.data(), size);
}

void GfxDeviceClient::SetShaderPropertiesCopied(const ShaderPropertyTable* properties)
{
    if (properties == nullptr)
        return;
    const IShaderPropertyTableTransfer* transfer = InterfaceSlot<IShaderPropertyTableTransfer>::Get();
    if (!m_Serializing || transfer == nullptr)
    {
        OnBackend([&](GfxRealDevice& d) { d.SetShaderPropertiesCopied(properties); });
        return;
    }
    if (transfer->GetPropertyCount(*properties) == 0 || !Command(kGfxCmd_SetShaderPropertiesCopied))
        return;
    // The table is shared: the worker drops this reference once it has applied it.
    transfer->Retain(*properties);
    Word(Address(properties));
}

GpuProgram* GfxDeviceClient::CreateGpuProgram(int32_t programType, const void* data, size_t size, void* output)
{
    if (!m_Threaded || m_Worker == nullptr || IsBackendGfxDeviceOwnerThread())
        return m_RealDevice != nullptr ? m_RealDevice->CreateGpuProgram(programType, data, size, output) : nullptr;
    if (IsDeviceLost())
        return nullptr;
    LockFreeQueue& queue = m_Worker->GetGpuProgramRequests();
    GpuProgram* program = nullptr;
    GpuProgramRequest* request = EnqueueGpuProgramRequest(queue, programType, data, size, output, &program);
    if (request == nullptr)
        return nullptr;
    if (Command(kGfxCmd_CreateGpuProgram))
        Publish();
    // A worker that lost the device runs no more commands: what is queued is answered here, with no
    // program (the worker did the same for what was queued when it stopped).
    if (IsDeviceLost())
        ProcessGpuProgramRequests(queue, nullptr);
    if (!request->done.Wait())
        return nullptr; // the request stays alive: the worker may still answer it
    DestroyGpuProgramRequest(request);
    return program;
}

void GfxDeviceClient::SetShadersMainThread(const GfxPassPrograms& programs)
{
    constexpr int kStages = GfxPassPrograms::kStageCount;
    for (int stage = 0; stage < kStages; ++stage)
        m_StageActive[stage] = false;
    for (int stage = 0; stage < kStages; ++stage)
    {
        const GpuProgram* program = programs.programs[stage];
        if (program == nullptr)
            continue;
        const int32_t kind = program->GetProgramKind();
        if (kind == GfxPassPrograms::kLinkedProgramKind)
            m_StageActive[1] = m_StageActive[2] = true;
        else if (kind == stage)
            m_StageActive[stage] = true;
    }
    const bool prepare = m_Serializing || (m_RealDevice != nullptr && m_RealDevice->AcceptsPreparedStageParams());
    if (prepare)
        for (int stage = 0; stage < kStages; ++stage)
        {
            dynamic_array<uint8_t>& values = m_StageValues[stage];
            values.resize_uninitialized(0);
            if (programs.programs[stage] != nullptr && programs.parameters[stage] != nullptr)
                programs.parameters[stage]->PrepareValues(programs.localProperties, programs.globalProperties, values,
                                                          0, nullptr, nullptr);
        }
    if (!m_Serializing)
    {
        if (m_RealDevice == nullptr)
            return;
        if (prepare)
        {
            GfxPassPrograms prepared = programs;
            for (int stage = 0; stage < kStages; ++stage)
                if (prepared.programs[stage] != nullptr)
                {
                    prepared.values[stage] = m_StageValues[stage].data();
                    prepared.valueSizes[stage] = m_StageValues[stage].size();
                }
            m_RealDevice->SetShaders(prepared);
        }
        else
            m_RealDevice->SetShadersMainThread(programs);
        m_RealDevice->ClearMatrixChangeFlags();
        return;
    }
    for (int stage = 0; stage < kStages; ++stage)
        if (programs.programs[stage] != nullptr && !BlockFits(m_StageValues[stage].size()))
            return;
    if (!Command(kGfxCmd_SetShadersMainThread))
        return;
    uint32_t head[2 * kStages];
    for (int stage = 0; stage < kStages; ++stage)
    {
        head[stage] = Address(programs.programs[stage]);
        head[kStages + stage] = Address(programs.parameters[stage]);
    }
    Value(head);
    for (int stage = 0; stage < kStages; ++stage)
    {
        if (programs.programs[stage] == nullptr)
            continue;
        const uint32_t size = m_StageValues[stage].size();
        Word(size);
        if (size > 0)
            CopyStreamBytes(Block(size), m_StageValues[stage].data(), size);
    }
    Publish();
}

bool GfxDeviceClient::IsShaderActive(int32_t stage) const
{
    return stage >= 0 && stage < GfxPassPrograms::kStageCount && m_StageActive[stage];
}

void GfxDeviceClient::DestroySubProgram(SubProgram* program)
{
    if (!SendWords(kGfxCmd_DestroySubProgram, {Address(program)}) && m_RealDevice != nullptr)
        m_RealDevice->DestroySubProgram(program);
}

void GfxDeviceClient::DestroyGpuProgram(GpuProgram* program)
{
    // The owner of the back end destroys at once; other threads leave it to the worker, in order.
    if (m_Serializing && !IsBackendGfxDeviceOwnerThread())
        SendWords(kGfxCmd_DestroyGpuProgram, {Address(program)});
    else if (m_RealDevice != nullptr)
        m_RealDevice->DestroyGpuProgram(program);
}

void GfxDeviceClient::SetStageExtraBindings(int32_t stage, int32_t count, const int32_t* entries)
{
    if (count < 0 || (count > 0 && entries == nullptr))
    {
        LogError("SetStageExtraBindings: invalid binding count");
        return;
    }
    if (!m_Serializing)
    {
        if (m_RealDevice != nullptr)
            m_RealDevice->SetStageExtraBindings(stage, count, entries);
        return;
    }
    const uint32_t bytes = uint32_t(count) * 8u;
    if (!BlockFits(bytes) || !Command(kGfxCmd_SetStageExtraBindings))
        return;
    const uint32_t head[2] = {uint32_t(stage), uint32_t(count)};
    Value(head);
    if (count > 0)
        std::memcpy(Block(bytes), entries, bytes);
}

// ---- timer queries, skinning ----------------------------------------------------------------------

GfxTimerQuery* GfxDeviceClient::CreateTimerQuery()
{
    auto* record = new ClientTimerQuery();
    if (m_Serializing)
    {
        if (Command(kGfxCmd_CreateTimerQuery))
        {
            Word(Address(record));
            Publish();
        }
    }
    else if (m_RealDevice != nullptr)
        record->device = m_RealDevice->CreateTimerQuery();
    return reinterpret_cast<GfxTimerQuery*>(record);
}

void GfxDeviceClient::DeleteTimerQuery(GfxTimerQuery* query)
{
    auto* record = reinterpret_cast<ClientTimerQuery*>(query);
    if (record == nullptr)
        return;
    if (m_Serializing && Command(kGfxCmd_DeleteTimerQuery))
    {
        Word(Address(record)); // the worker deletes both
        Publish();
        return;
    }
    if (!m_Serializing && m_RealDevice != nullptr && record->device != nullptr)
        m_RealDevice->DeleteTimerQuery(record->device);
    delete record;
}

void GfxDeviceClient::SkinOnGPU(GpuSkin* skin, const GpuSkinData* data)
{
    if (!SendWords(kGfxCmd_SkinOnGPU, {Address(skin), Address(data)}, true) && m_RealDevice != nullptr)
        m_RealDevice->SkinOnGPU(skin, data);
}

void GfxDeviceClient::ApplyGPUSkinning(void* destination, int32_t a, const void* b, const void* c, size_t e, uint32_t f)
{
    if (e > UINT32_MAX)
    {
        LogError("ApplyGPUSkinning: size out of range");
        return;
    }
    // The operation's six arguments in the format's nine words: the three words it does not have are zero
    // and the flags take the last word, whose low byte is the format's flag byte.
    if (!SendBlock(kGfxCmd_ApplyGPUSkinning,
                   {Address(destination), uint32_t(a), Address(b), Address(c), uint32_t(e), 0u, 0u, 0u, f}, true) &&
        m_RealDevice != nullptr)
        m_RealDevice->ApplyGPUSkinning(destination, a, b, c, e, f);
}

// ---- immediate mode -------------------------------------------------------------------------------

void GfxDeviceClient::ImmediateVertex(float x, float y, float z)
{
    if (!SendBlock(kGfxCmd_ImmediateVertex, {Bits(x), Bits(y), Bits(z)}, true) && m_RealDevice != nullptr)
        m_RealDevice->ImmediateVertex(x, y, z);
}

void GfxDeviceClient::ImmediateNormal(float x, float y, float z)
{
    if (!SendBlock(kGfxCmd_ImmediateNormal, {Bits(x), Bits(y), Bits(z)}) && m_RealDevice != nullptr)
        m_RealDevice->ImmediateNormal(x, y, z);
}

void GfxDeviceClient::ImmediateColor(float r, float g, float b, float a)
{
    if (!SendBlock(kGfxCmd_ImmediateColor, {Bits(r), Bits(g), Bits(b), Bits(a)}) && m_RealDevice != nullptr)
        m_RealDevice->ImmediateColor(r, g, b, a);
}

void GfxDeviceClient::ImmediateTexCoordAll(float x, float y, float z)
{
    if (!SendBlock(kGfxCmd_ImmediateTexCoordAll, {Bits(x), Bits(y), Bits(z)}) && m_RealDevice != nullptr)
        m_RealDevice->ImmediateTexCoordAll(x, y, z);
}

void GfxDeviceClient::ImmediateTexCoord(int32_t unit, float x, float y, float z)
{
    if (!SendBlock(kGfxCmd_ImmediateTexCoord, {uint32_t(unit), Bits(x), Bits(y), Bits(z)}) && m_RealDevice != nullptr)
        m_RealDevice->ImmediateTexCoord(unit, x, y, z);
}

void GfxDeviceClient::ImmediateBegin(int32_t topology, uint32_t shaderChannels)
{
    if (!SendBlock(kGfxCmd_ImmediateBegin, {uint32_t(topology), shaderChannels}, true) && m_RealDevice != nullptr)
        m_RealDevice->ImmediateBegin(topology, shaderChannels);
}

void GfxDeviceClient::ImmediateEnd()
{
    BeforeDrawCall();
    if (!SendWords(kGfxCmd_ImmediateEnd, {}, true) && m_RealDevice != nullptr)
        m_RealDevice->ImmediateEnd();
}

// ---- plug-in events -------------------------------------------------------------------------------

void GfxDeviceClient::IssuePluginEventAndData(PluginEventAndDataCallback callback, int32_t eventId, void* data,
                                              size_t size)
{
    if (!m_Serializing)
    {
        if (m_RealDevice != nullptr)
            m_RealDevice->IssuePluginEventAndData(callback, eventId, data, size);
        return;
    }
    if (size > UINT32_MAX || (size > 0 && data == nullptr) || !Command(kGfxCmd_IssuePluginEventAndData))
        return;
    Word(Address(reinterpret_cast<const void*>(callback)));
    Word(uint32_t(eventId));
    Word(uint32_t(size));
    // With a size the bytes are copied, so the caller may reuse them at once; else the address travels.
    if (size > 0)
        std::memcpy(Block(uint32_t(size)), data, size);
    else
        Word(Address(data));
    Publish();
}

void GfxDeviceClient::IssuePluginRenderingExtEvent(PluginEventAndDataCallback callback, void* data)
{
    OnBackend([&](GfxRealDevice& d) { d.IssuePluginRenderingExtEvent(callback, data); });
}

void GfxDeviceClient::IssueLegacyPluginEvent(int32_t eventId)
{
    if (!SendWords(kGfxCmd_IssueLegacyPluginEvent, {uint32_t(eventId)}) && m_RealDevice != nullptr)
        m_RealDevice->IssueLegacyPluginEvent(eventId);
}

void GfxDeviceClient::IssuePluginEvent(PluginEventCallback callback, int32_t eventId)
{
    if (m_Serializing)
    {
        if (!Command(kGfxCmd_IssuePluginEvent))
            return;
        Word(Address(reinterpret_cast<const void*>(callback)));
        Word(uint32_t(eventId));
    }
    else if (m_RealDevice != nullptr)
        m_RealDevice->IssuePluginEvent(callback, eventId);
}

// ---- names and native pointers --------------------------------------------------------------------

void GfxDeviceClient::SetTextureName(TextureID id, const char* name)
{
    if (!SendNamed(kGfxCmd_SetTextureName, uint32_t(id), name) && m_RealDevice != nullptr)
        m_RealDevice->SetTextureName(id, name);
}

void GfxDeviceClient::SetRenderSurfaceName(RenderSurfaceHandle surface, const char* name)
{
    if (!SendNamed(kGfxCmd_SetRenderSurfaceName, Address(surface), name) && m_RealDevice != nullptr)
        m_RealDevice->SetRenderSurfaceName(DeviceSurface(surface), name);
}

void GfxDeviceClient::SetBufferName(GfxBuffer* buffer, const char* name)
{
    if (!SendNamed(kGfxCmd_SetBufferName, Address(buffer), name) && m_RealDevice != nullptr)
        m_RealDevice->SetBufferName(DeviceBuffer(buffer), name);
}

void GfxDeviceClient::SetGpuProgramName(GpuProgram* program, const char* name)
{
    if (!SendNamed(kGfxCmd_SetGpuProgramName, Address(program), name) && m_RealDevice != nullptr)
        m_RealDevice->SetGpuProgramName(program, name);
}

int32_t GfxDeviceClient::GetDefaultRenderTextureFormat() const
{
    return m_RealDevice != nullptr ? m_RealDevice->GetDefaultRenderTextureFormat()
                                   : GfxDevice::GetDefaultRenderTextureFormat();
}

int32_t GfxDeviceClient::GetDefaultHDRRenderTextureFormat() const
{
    return m_RealDevice != nullptr ? m_RealDevice->GetDefaultHDRRenderTextureFormat()
                                   : GfxDevice::GetDefaultHDRRenderTextureFormat();
}

void* GfxDeviceClient::GetNativeDevicePointer()
{
    return OnBackend([&](GfxRealDevice& d) { return d.GetNativeDevicePointer(); });
}

void* GfxDeviceClient::GetNativeTexturePointer(TextureID id)
{
    return OnBackend([&](GfxRealDevice& d) { return d.GetNativeTexturePointer(id); });
}

void* GfxDeviceClient::GetNativeVertexBufferPointer(GfxBuffer* buffer)
{
    if (buffer == nullptr)
        return nullptr;
    return OnBackend([&](GfxRealDevice& d) { return d.GetNativeVertexBufferPointer(DeviceBuffer(buffer)); });
}

void* GfxDeviceClient::GetNativeIndexBufferPointer(GfxBuffer* buffer)
{
    if (buffer == nullptr)
        return nullptr;
    return OnBackend([&](GfxRealDevice& d) { return d.GetNativeIndexBufferPointer(DeviceBuffer(buffer)); });
}

void* GfxDeviceClient::GetNativeComputeBufferPointer(ComputeBufferID id)
{
    if (id == 0)
        return nullptr;
    return OnBackend([&](GfxRealDevice& d) { return d.GetNativeComputeBufferPointer(id); });
}

// ---- compute --------------------------------------------------------------------------------------

void GfxDeviceClient::SetComputeBufferData(ComputeBufferID id, const void* data, size_t size, size_t offset)
{
    if (!m_Serializing)
    {
        if (m_RealDevice != nullptr)
            m_RealDevice->SetComputeBufferData(id, data, size, offset);
        return;
    }
    if (size > UINT32_MAX || offset > UINT32_MAX || (size > 0 && data == nullptr))
    {
        LogError("SetComputeBufferData: invalid data or size");
        return;
    }
    if (!Command(kGfxCmd_SetComputeBufferData))
        return;
    Word(uint32_t(id));
    Word(uint32_t(size));
    Word(uint32_t(offset));
    WriteGfxStreamedData(*m_Stream, data, uint32_t(size));
    Publish();
}

void GfxDeviceClient::GetComputeBufferData(ComputeBufferID id, void* destination, size_t size, size_t offset)
{
    if (size > UINT32_MAX || offset > UINT32_MAX)
    {
        LogError("GetComputeBufferData: size out of range");
        return;
    }
    if (SendWords(kGfxCmd_GetComputeBufferData, {uint32_t(id), uint32_t(size), uint32_t(offset), Address(destination)}))
        PublishAndWait();
    else if (m_RealDevice != nullptr)
        m_RealDevice->GetComputeBufferData(id, destination, size, offset);
}

void GfxDeviceClient::SetComputeBufferCounterValue(ComputeBufferID id, uint32_t value)
{
    if (!SendWords(kGfxCmd_SetComputeBufferCounterValue, {uint32_t(id), value}) && m_RealDevice != nullptr)
        m_RealDevice->SetComputeBufferCounterValue(id, value);
}

void GfxDeviceClient::CopyComputeBufferCount(ComputeBufferID source, ComputeBufferID destination, uint32_t offset)
{
    if (!SendWords(kGfxCmd_CopyComputeBufferCount, {uint32_t(source), uint32_t(destination), offset}) &&
        m_RealDevice != nullptr)
        m_RealDevice->CopyComputeBufferCount(source, destination, offset);
}

void GfxDeviceClient::SetRandomWriteTargetTexture(int32_t index, TextureID id)
{
    m_RandomWriteTargets = true;
    if (!SendWords(kGfxCmd_SetRandomWriteTargetTexture, {uint32_t(index), uint32_t(id)}) && m_RealDevice != nullptr)
        m_RealDevice->SetRandomWriteTargetTexture(index, id);
}

void GfxDeviceClient::SetRandomWriteTargetBuffer(int32_t index, ComputeBufferID id)
{
    m_RandomWriteTargets = true;
    if (!SendWords(kGfxCmd_SetRandomWriteTargetBuffer, {uint32_t(index), uint32_t(id)}) && m_RealDevice != nullptr)
        m_RealDevice->SetRandomWriteTargetBuffer(index, id);
}

void GfxDeviceClient::ClearRandomWriteTargets()
{
    m_RandomWriteTargets = false;
    if (!SendWords(kGfxCmd_ClearRandomWriteTargets, {}) && m_RealDevice != nullptr)
        m_RealDevice->ClearRandomWriteTargets();
}

ComputeProgramHandle* GfxDeviceClient::CreateComputeProgram(const uint8_t* code, size_t size)
{
    if (size > UINT32_MAX || (size > 0 && code == nullptr))
    {
        LogError("CreateComputeProgram: invalid code");
        return nullptr;
    }
    auto* record =
        static_cast<ClientComputeProgram*>(CallocWithLabel(1, sizeof(ClientComputeProgram), 4, kLabelGfxThread));
    if (record == nullptr)
        return nullptr;
    if (!m_Serializing)
    {
        if (m_RealDevice != nullptr)
            record->device = m_RealDevice->CreateComputeProgram(code, size);
    }
    else if (Command(kGfxCmd_CreateComputeProgram))
    {
        Word(Address(record));
        Word(uint32_t(size));
        // Always in pieces, whatever its size.
        WriteGfxStreamedData(*m_Stream, code, uint32_t(size));
        Publish();
    }
    return reinterpret_cast<ComputeProgramHandle*>(record);
}

void GfxDeviceClient::DestroyComputeProgram(ComputeProgramHandle*& program)
{
    if (program == nullptr)
        return;
    auto* record = reinterpret_cast<ClientComputeProgram*>(program);
    program = nullptr;
    // The worker destroys both.
    if (SendWords(kGfxCmd_DestroyComputeProgram, {Address(record)}) && !IsDeviceLost())
        return;
    if (!m_Serializing && m_RealDevice != nullptr && record->device != nullptr)
        m_RealDevice->DestroyComputeProgram(record->device);
    FreeWithLabel(record, kLabelGfxThread);
}

void GfxDeviceClient::ResolveComputeProgramResources(ComputeProgramHandle* program,
                                                     ComputeResourceReflection* reflection)
{
    // The operation's two arguments; the format's third argument word and its flag byte are zero.
    if (SendBlock(kGfxCmd_ResolveComputeProgramResources, {Address(program), Address(reflection), 0u, 0u, 0u}))
        PublishAndWait();
    else if (m_RealDevice != nullptr)
        m_RealDevice->ResolveComputeProgramResources(DeviceComputeProgram(program), reflection);
}

void GfxDeviceClient::CreateComputeConstantBuffers(int32_t count, const uint32_t* sizes, ComputeBufferID* handles)
{
    if (count <= 0)
        return;
    if (count > kMaxComputeConstantBuffers || sizes == nullptr || handles == nullptr)
    {
        LogError("CreateComputeConstantBuffers: more than 16 constant buffers requested");
        return;
    }
    // The caller holds client handles: the back-end ids exist only once the worker has made them.
    for (int32_t i = 0; i < count; ++i)
    {
        auto* record = static_cast<ClientConstantBuffer*>(
            CallocWithLabel(1, sizeof(ClientConstantBuffer), alignof(ClientConstantBuffer), kLabelGfxThread));
        if (record != nullptr)
            record->size = sizes[i];
        handles[i] = ComputeBufferID(Address(record));
    }
    if (m_Serializing)
    {
        if (Command(kGfxCmd_CreateComputeConstantBuffers))
        {
            Word(uint32_t(count));
            for (int32_t i = 0; i < count; ++i)
                Word(uint32_t(handles[i]));
        }
        return;
    }
    if (m_RealDevice == nullptr)
        return;
    ComputeBufferID ids[kMaxComputeConstantBuffers] = {};
    m_RealDevice->CreateComputeConstantBuffers(count, sizes, ids);
    for (int32_t i = 0; i < count; ++i)
        if (ClientConstantBuffer* record = AsClientConstantBuffer(handles[i]))
            record->device = ids[i];
}

void GfxDeviceClient::DestroyComputeConstantBuffers(int32_t count, const ComputeBufferID* handles)
{
    if (count <= 0)
        return;
    if (count > kMaxComputeConstantBuffers || handles == nullptr)
    {
        LogError("DestroyComputeConstantBuffers: more than 16 constant buffers given");
        return;
    }
    if (m_Serializing && !IsDeviceLost())
    {
        // The worker frees the handles after it has read their ids.
        if (Command(kGfxCmd_DestroyComputeConstantBuffers))
        {
            Word(uint32_t(count));
            for (int32_t i = 0; i < count; ++i)
                Word(uint32_t(handles[i]));
        }
        return;
    }
    ComputeBufferID ids[kMaxComputeConstantBuffers] = {};
    for (int32_t i = 0; i < count; ++i)
        if (ClientConstantBuffer* record = AsClientConstantBuffer(handles[i]))
        {
            ids[i] = record->device;
            FreeWithLabel(record, kLabelGfxThread);
        }
    if (!m_Serializing && m_RealDevice != nullptr)
        m_RealDevice->DestroyComputeConstantBuffers(count, ids);
}

void GfxDeviceClient::CreateComputeBuffer(ComputeBufferID id, size_t count, size_t stride, uint32_t flags)
{
    OnBackend([&](GfxRealDevice& d) { d.CreateComputeBuffer(id, count, stride, flags); });
}

void GfxDeviceClient::UpdateComputeConstantBuffers(int32_t count, const ComputeBufferID* handles, const uint32_t* a,
                                                   const uint32_t* b, const uint8_t* data)
{
    if (count <= 0)
        return;
    if (count > kMaxComputeConstantBuffers || handles == nullptr)
    {
        LogError("UpdateComputeConstantBuffers: more than 16 constant buffers given");
        return;
    }
    // The operation carries no byte count for its data, so the bytes cannot be framed in a command. The
    // handles are read once the device is here: the worker has filled them by then.
    OnBackend(
        [&](GfxRealDevice& d)
        {
            ComputeBufferID ids[kMaxComputeConstantBuffers] = {};
            for (int32_t i = 0; i < count; ++i)
                if (const ClientConstantBuffer* record = AsClientConstantBuffer(handles[i]))
                    ids[i] = record->device;
            d.UpdateComputeConstantBuffers(count, ids, a, b, data);
        });
}

void GfxDeviceClient::UpdateComputeResources(const ComputeResources& resources)
{
    const ComputeResources& r = resources;
    const bool listsValid =
        r.textureCount >= 0 && r.samplerCount >= 0 && r.inputCount >= 0 && r.outputCount >= 0 &&
        (r.textureCount == 0 || (r.textureIds && r.textureDimensions && r.textureBindPoints)) &&
        (r.samplerCount == 0 || r.builtinSamplers) &&
        (r.inputCount == 0 || (r.inputIds && r.inputBindPoints && r.inputCounters)) &&
        (r.outputCount == 0 || (r.outputBufferIds && r.outputTextureIds && r.outputTextureDimensions &&
                                r.outputBindPoints && r.outputCounters));
    if (!listsValid)
    {
        LogError("UpdateComputeResources: a resource list without its entries");
        return;
    }
    if (!m_Serializing)
    {
        if (m_RealDevice != nullptr)
            m_RealDevice->UpdateComputeResources(r);
        return;
    }
    if (!Command(kGfxCmd_UpdateComputeResources))
        return;
    // Each list is its count, then one block per entry with the entry's fields in order.
    auto entries = [&](int32_t count, uint32_t words, auto&& fill)
    {
        Word(uint32_t(count));
        for (int32_t i = 0; i < count; ++i)
        {
            uint32_t entry[6];
            fill(i, entry);
            std::memcpy(Block(words * 4u), entry, words * 4u);
        }
    };
    entries(r.textureCount, 3,
            [&](int32_t i, uint32_t* e)
            {
                e[0] = uint32_t(r.textureIds[i]);
                e[1] = uint32_t(r.textureDimensions[i]);
                e[2] = r.textureBindPoints[i];
            });
    entries(r.samplerCount, 1, [&](int32_t i, uint32_t* e) { e[0] = r.builtinSamplers[i]; });
    entries(r.inputCount, 4,
            [&](int32_t i, uint32_t* e)
            {
                e[0] = uint32_t(r.inputIds[i]);
                e[1] = r.inputBindPoints[i];
                e[2] = uint32_t(r.inputCounters[i].bindpoint);
                e[3] = uint32_t(r.inputCounters[i].offset);
            });
    entries(r.outputCount, 6,
            [&](int32_t i, uint32_t* e)
            {
                e[0] = uint32_t(r.outputBufferIds[i]);
                e[1] = uint32_t(r.outputTextureIds[i]);
                e[2] = uint32_t(r.outputTextureDimensions[i]);
                e[3] = r.outputBindPoints[i];
                e[4] = uint32_t(r.outputCounters[i].bindpoint);
                e[5] = uint32_t(r.outputCounters[i].offset);
            });
}

void GfxDeviceClient::PrepareComputeProgram(ComputeProgramHandle* program)
{
    if (!SendWords(kGfxCmd_PrepareComputeProgram, {Address(program)}) && m_RealDevice != nullptr)
        m_RealDevice->PrepareComputeProgram(DeviceComputeProgram(program));
}

void GfxDeviceClient::DispatchComputeProgram(ComputeProgramHandle* program, int32_t x, int32_t y, int32_t z)
{
    if (!SendWords(kGfxCmd_DispatchComputeProgram, {Address(program), uint32_t(x), uint32_t(y), uint32_t(z)}) &&
        m_RealDevice != nullptr)
        m_RealDevice->DispatchComputeProgram(DeviceComputeProgram(program), x, y, z);
}

void GfxDeviceClient::DispatchComputeProgramIndirect(ComputeProgramHandle* program, ComputeBufferID arguments,
                                                     uint32_t offset)
{
    if (!SendWords(kGfxCmd_DispatchComputeProgramIndirect, {Address(program), uint32_t(arguments), offset}) &&
        m_RealDevice != nullptr)
        m_RealDevice->DispatchComputeProgramIndirect(DeviceComputeProgram(program), arguments, offset);
}

void GfxDeviceClient::DrawNullGeometry(int32_t topology, int32_t vertexCount, int32_t instanceCount)
{
    if (!SendWords(kGfxCmd_DrawNullGeometry, {uint32_t(topology), uint32_t(vertexCount), uint32_t(instanceCount)}) &&
        m_RealDevice != nullptr)
        m_RealDevice->DrawNullGeometry(topology, vertexCount, instanceCount);
}

void GfxDeviceClient::DrawNullGeometryIndirect(int32_t topology, ComputeBufferID arguments, uint32_t offset)
{
    if (!SendWords(kGfxCmd_DrawNullGeometryIndirect, {uint32_t(topology), uint32_t(arguments), offset}) &&
        m_RealDevice != nullptr)
        m_RealDevice->DrawNullGeometryIndirect(topology, arguments, offset);
}

void GfxDeviceClient::DrawIndexedNullGeometry(int32_t topology, GfxBuffer* indexBuffer, int32_t indexCount,
                                              int32_t instanceCount, int32_t firstIndex)
{
    if (!SendWords(kGfxCmd_DrawIndexedNullGeometry, {uint32_t(topology), Address(indexBuffer), uint32_t(indexCount),
                                                     uint32_t(instanceCount), uint32_t(firstIndex)}) &&
        m_RealDevice != nullptr)
        m_RealDevice->DrawIndexedNullGeometry(topology, DeviceBuffer(indexBuffer), indexCount, instanceCount,
                                              firstIndex);
}

void GfxDeviceClient::DrawIndexedNullGeometryIndirect(int32_t topology, GfxBuffer* indexBuffer,
                                                      ComputeBufferID arguments, uint32_t offset)
{
    if (!SendWords(kGfxCmd_DrawIndexedNullGeometryIndirect,
                   {uint32_t(topology), Address(indexBuffer), uint32_t(arguments), offset}) &&
        m_RealDevice != nullptr)
        m_RealDevice->DrawIndexedNullGeometryIndirect(topology, DeviceBuffer(indexBuffer), arguments, offset);
}

// ---- stereo, displays, uploads --------------------------------------------------------------------

void GfxDeviceClient::CopyToStereoBackBuffer(bool rightEye)
{
    if (!SendWords(kGfxCmd_CopyToStereoBackBuffer, {rightEye ? 1u : 0u}) && m_RealDevice != nullptr)
        m_RealDevice->CopyToStereoBackBuffer(rightEye);
}

void* GfxDeviceClient::SendVRDeviceEvent(int32_t eventCode, void* data)
{
    // The worker's answer is not waited for.
    if (SendBlock(kGfxCmd_SendVRDeviceEvent, {uint32_t(eventCode), Address(data)}))
        return nullptr;
    return m_RealDevice != nullptr ? m_RealDevice->SendVRDeviceEvent(eventCode, data) : nullptr;
}

bool GfxDeviceClient::QueryDeviceFlag()
{
    return m_RealDevice == nullptr || m_RealDevice->QueryDeviceFlag();
}

bool GfxDeviceClient::SetActiveDisplay(int32_t display)
{
    // The worker's answer is not waited for.
    if (SendWords(kGfxCmd_SetActiveDisplay, {uint32_t(display)}, true))
        return true;
    return m_RealDevice != nullptr && m_RealDevice->SetActiveDisplay(display);
}

void GfxDeviceClient::AsyncUploadProcess(int32_t mode, uint32_t wordA, uint32_t wordB)
{
    if (!SendWords(kGfxCmd_AsyncUploadProcess, {uint32_t(mode), wordA, wordB}, true) && m_RealDevice != nullptr)
        m_RealDevice->AsyncUploadProcess(mode, wordA, wordB);
}

void GfxDeviceClient::AsyncUploadWait(uint32_t wordA, void* asset, uint32_t stamp, uint32_t wordB)
{
    if (!m_Serializing)
    {
        if (m_RealDevice != nullptr)
            m_RealDevice->AsyncUploadWait(wordA, asset, stamp, wordB);
        return;
    }
    if (!Command(kGfxCmd_AsyncUploadWait))
        return;
    Word(wordA);
    const uint32_t pair[2] = {Address(asset), stamp};
    Value(pair);
    Word(wordB);
    Publish();
}

bool GfxDeviceClient::HasActiveRandomWriteTargets() const
{
    return m_RandomWriteTargets && (GetGraphicsCaps().shaderCapabilities & kShaderCapsDeferredTargets) != 0;
}

bool GfxDeviceClient::BlockFits(uint32_t size)
{
    // A ring block never waits for more than half the ring; larger blocks of this kind are refused whole,
    // before the command starts, so the stream stays readable.
    if (!IsGfxBlockBeyondRing(*m_Stream, size))
        return true;
    LogError("Gfx command too large for the command stream; dropped");
    return false;
}

bool GfxDeviceClient::StepsDynamicGeometryAtEndOfFrame() const
{
    return true;
}
