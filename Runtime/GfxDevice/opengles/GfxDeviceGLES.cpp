#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"

#include "Runtime/Core/Logging/ConsoleStream.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/GraphicsResourceReload.h"
#include "Runtime/GfxDevice/Plugins/PluginInterfaceRegistry.h"
#include "Runtime/GfxDevice/Programs/GfxPassPrograms.h"
#include "Runtime/GfxDevice/Programs/GpuProgramParameters.h"
#include "Runtime/GfxDevice/Programs/ParameterValueStream.h"
#include "Runtime/GfxDevice/RendererSelection.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/opengles/Buffers/DataBufferGLES.h"
#include "Runtime/GfxDevice/opengles/GLContextLevel.h"
#include "Runtime/GfxDevice/opengles/GLErrors.h"
#include "Runtime/GfxDevice/opengles/GLTranslationTables.h"
#include "Runtime/GfxDevice/opengles/Programs/GpuProgramGLES.h"
#include "Runtime/GfxDevice/opengles/State/ProgramApplicationGLES.h"
#include "Runtime/Graphics/Formats/GraphicsFormat.h"
#include "Runtime/Platform/Linux/Window/GLContextStore.h"
#include "Runtime/Platform/Linux/Window/GLPlatform.h"
#include "Runtime/Platform/Linux/Window/SDLWindow.h"
#include "Runtime/Platform/Linux/Window/ScreenManagerLinux.h"

#include <algorithm>

namespace
{
DeviceStateGLES* s_DeviceState = nullptr;
GfxDeviceGLES* s_Device = nullptr;

// Where plug-in errors are attributed.
constexpr const char* kDeviceSourcePath = "Runtime/GfxDevice/opengles/GfxDeviceGLES";
} // namespace

DeviceStateGLES* CurrentDeviceStateGLES()
{
    return s_DeviceState;
}

GfxDeviceGLES* CurrentGfxDeviceGLES()
{
    return s_Device;
}

void DisplayContexts::Resize()
{
    const int32_t count = GetDisplayCount();
    const uint32_t wanted = count > 0 ? uint32_t(count) : 0u;
    for (uint32_t i = wanted; i < m_Entries.size(); ++i)
        DestroyDisplayWindowContext(m_Entries[i]);
    m_Entries.resize(wanted, DisplayWindow{});
}

void DisplayContexts::Clear()
{
    for (DisplayWindow& entry : m_Entries)
        DestroyDisplayWindowContext(entry);
    m_Entries.clear();
}

bool DisplayContexts::Activate(int32_t display)
{
    const DisplayRecord* record = GetDisplayInfo(display);
    if (!record || uint32_t(display) >= m_Entries.size() || !record->active)
        return false;
    return OpenDisplayWindow(m_Entries[display], *record, display);
}

void DisplayContexts::MakeCurrent(GfxDeviceGLES& device, int32_t display)
{
    if (uint32_t(display) >= m_Entries.size())
        return;
    DisplayWindow& entry = m_Entries[display];
    if (!entry.window || !entry.context)
        return;
    if (!ActivateGraphicsContext(*entry.context, false))
        return;
    device.SetViewport(GfxRectInt{0, 0, entry.width, entry.height});
}

void DisplayContexts::PresentAll()
{
    bool presented = false;
    for (DisplayWindow& entry : m_Entries)
        presented = PresentDisplayWindow(entry) || presented;
    if (presented)
        ReactivateCurrentGraphicsContext();
}

void GfxDeviceGLES::WindowDevice::EndOfPresent()
{
    DataBufferPoolGLES::Get().FrameStep();
}

void GfxDeviceGLES::WindowDevice::Finish()
{
    m_Device.m_Api.Finish();
}

void GfxDeviceGLES::WindowDevice::BindDefaultFramebuffer()
{
    if (!m_Device.m_ContextRegistry)
        return;
    const ContextObjectHandle framebuffer = m_Device.m_ContextRegistry->GetDefaultFramebuffer();
    m_Device.m_Api.BindFramebuffer(0, framebuffer);
    m_Device.m_Api.BindFramebuffer(1, framebuffer);
}

void GfxDeviceGLES::WindowDevice::ClearDefaultFramebuffer(const float color[4])
{
    GLWrapper& api = m_Device.m_Api;
    if (!m_Device.m_ContextRegistry)
        return;
    api.BindFramebuffer(0, m_Device.m_ContextRegistry->GetDefaultFramebuffer());
    // A clear is masked by the write masks and the scissor in force, which belong to whatever state the
    // frame left; the window is cleared whole and that state kept.
    GLint colorMask[4] = {1, 1, 1, 1};
    // The device sets both stencil faces' write masks together.
    GLint depthMask = 0, stencilMask = 0xFF;
    api.gl.glGetIntegerv(GL_COLOR_WRITEMASK, colorMask);
    api.gl.glGetIntegerv(GL_DEPTH_WRITEMASK, &depthMask);
    api.gl.glGetIntegerv(GL_STENCIL_WRITEMASK, &stencilMask);
    const bool scissor = (api.capabilityBits & (1u << kGLCapScissorTest)) != 0;
    if (scissor)
        api.DisableCapability(kGLCapScissorTest);
    api.gl.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    api.gl.glDepthMask(GL_TRUE);
    api.gl.glStencilMask(0xFF);
    api.ClearFramebuffer(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT, color, false, 1.0f, 0);
    api.gl.glColorMask(GLboolean(colorMask[0] != 0), GLboolean(colorMask[1] != 0), GLboolean(colorMask[2] != 0),
                       GLboolean(colorMask[3] != 0));
    api.gl.glDepthMask(GLboolean(depthMask != 0));
    api.gl.glStencilMask(GLuint(stencilMask));
    if (scissor)
        api.EnableCapability(kGLCapScissorTest);
}

GfxDeviceGLES::GfxDeviceGLES()
    : GfxRealDevice(kLabelGfxDevice), m_ContextRegistry(nullptr), m_WindowDevice(*this), m_FramebufferHooks(*this),
      m_Framebuffers(nullptr), m_SharedCounterOwners{}, m_Initialised(false)
{
    m_Api.SetDrawStateChangedFlag(&m_DeviceState.drawStateChanged);
}

bool GfxDeviceGLES::Init(int32_t level)
{
    SetRequestedContextLevel(level);
    GLContext* master = GetMasterGraphicsContext();
    if (!master)
        return false;
    SetCurrentGraphicsContext(master);
    ActivateGraphicsContext(*master, true);
    s_DeviceState = &m_DeviceState;
    s_Device = this;
    m_RendererId = GetRendererForContextLevel(level, m_RendererId);
    m_ContextRegistry = new GLContextRegistry(m_Api);
    m_ContextRegistry->SetDeviceHooks(&m_FramebufferHooks, &m_DeviceState);
    // Render surfaces keep their GL records in the process-wide texture map.
    CreateTextureIdMap();
    m_Api.Init(level);
    m_DeviceState.api = &m_Api;
    SetActiveContext(master);

    const GraphicsCapsGLES& caps = GLCaps();
    if (caps.hasDebugOutput && m_Api.gl.glDebugMessageInsert)
        m_Api.gl.glDebugMessageInsert(GL_DEBUG_SOURCE_APPLICATION, GL_DEBUG_TYPE_OTHER, 0,
                                      GL_DEBUG_SEVERITY_NOTIFICATION, -1,
                                      "OPENGL LOG: GfxDeviceGLES::Init - CreateMasterGraphicsContext\n");
    PrintToConsole("OPENGL LOG: Creating OpenGL%s%d.%d graphics device ; Context level %s ; Context handle %d\n",
                   IsESContextLevel(level) ? " ES " : " ", caps.glMajor, caps.glMinor, GetContextLevelName(level),
                   int32_t(m_Api.contextHandle));

    ResetDeviceState();
    InvalidateState();
    // The threaded client hands this device prepared per-stage parameters.
    m_AcceptsPreparedStageParams = true;
    m_State.globalDepthBias = 0.0f;
    m_State.globalSlopeDepthBias = 0.0f;
    m_State.stateDirty = true;
    m_State.invertCulling = false;
    std::fill(std::begin(m_SharedCounterOwners), std::end(m_SharedCounterOwners), nullptr);
    m_Initialised = true;
    SetGpuProgramGLESFactory(&CreateGpuProgramGLES);
    DispatchGraphicsDeviceEvent(nullptr, m_RendererId, kPluginDeviceEventInitialize);
    m_DisplayContexts.Resize();
    InterfaceSlot<IGLWindowDevice>::Set(&m_WindowDevice);
    return true;
}

void GfxDeviceGLES::ResetDeviceState()
{
    m_DeviceState.stateObjects.MakeDefaults(GLCaps().zeroOneDefaultBlend);
    if (m_ContextRegistry)
        ApplyDefaultStateObjects(*m_ContextRegistry, m_DeviceState);
    std::fill(std::begin(m_DeviceState.samplerSlots), std::end(m_DeviceState.samplerSlots), 0u);
    m_DeviceState.randomWriteTargetIndex = -1;
    std::fill(std::begin(m_DeviceState.randomWriteTextures), std::end(m_DeviceState.randomWriteTextures), 0u);
    std::fill(std::begin(m_DeviceState.randomWriteBuffers), std::end(m_DeviceState.randomWriteBuffers), 0u);
    std::fill(std::begin(m_DeviceState.lastBarrierStamps), std::end(m_DeviceState.lastBarrierStamps), 0u);
    m_DeviceState.barrierStampCounter = 1;
    m_DeviceState.pendingBarrierBits = 0;
}

GfxDeviceGLES::~GfxDeviceGLES()
{
    if (InterfaceSlot<IGLWindowDevice>::Get() == &m_WindowDevice)
        InterfaceSlot<IGLWindowDevice>::Set(nullptr);
    if (s_Device == this)
    {
        SetGpuProgramGLESFactory(nullptr);
        s_Device = nullptr;
    }
    if (m_Initialised)
    {
        // Everything is released on the master context, current on this thread.
        if (GLContext* master = GetMasterGraphicsContext())
        {
            SetCurrentGraphicsContext(master);
            MakeGraphicsContextCurrent(*master);
        }
        m_DisplayContexts.Clear();
        DispatchGraphicsDeviceEvent(nullptr, m_RendererId, kPluginDeviceEventShutdown);
    }
    // No skinning programs are cached yet, so there are none to delete.
    ReleaseBaseResources();
    m_DeviceState.uniformBuffers.ClearUniformBuffers();
    DestroyDynamicGeometryBuffer();
    // Buffers still alive after this destroy their GL buffers themselves.
    DataBufferPoolGLES::Shutdown();
    m_ComputeBuffers.clear();
    if (m_Initialised && GLCaps().hasSamplerObjects)
        for (uint32_t& sampler : m_DeviceState.samplerSlots)
            m_Api.DeleteSamplerObject(sampler);
    m_Framebuffers = nullptr;
    delete m_ContextRegistry;
    m_ContextRegistry = nullptr;
    if (m_Initialised)
        DestroyMasterGraphicsContext();
    m_DisplayContexts.Clear();
    if (s_DeviceState == &m_DeviceState)
        s_DeviceState = nullptr;
}

void GfxDeviceGLES::InvalidateState()
{
    GfxDevice::InvalidateState();
    m_DeviceState.drawStateChanged = 1;
    if (!m_Initialised || !m_ContextRegistry)
        return;
    ResetDeviceStateCaches(*m_ContextRegistry, m_DeviceState);
    m_Api.gl.glFrontFace(m_State.invertCulling != m_DeviceState.invertedWinding ? GL_CCW : GL_CW);
    if (m_Framebuffers)
        m_Framebuffers->InvalidateBindingCache();
}

void GfxDeviceGLES::BeforePluginEvent()
{
    if (m_Framebuffers)
        m_Framebuffers->ApplyPendingTarget();
    CheckGLErrors(m_Api, "OPENGL NATIVE PLUG-IN ERROR", kDeviceSourcePath, __LINE__);
}

void GfxDeviceGLES::AfterPluginEvent()
{
    // The plug-in may have changed any GL state: the shadow is reset and the defaults applied again.
    CheckGLErrors(m_Api, "OPENGL NATIVE PLUG-IN ERROR", kDeviceSourcePath, __LINE__);
    InvalidateState();
}

void GfxDeviceGLES::RenderTargetBarrier()
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (caps.hasAdvancedBlend && !caps.hasAdvancedBlendCoherent && m_Api.gl.glBlendBarrier)
        m_Api.gl.glBlendBarrier();
}

void GfxDeviceGLES::SetShaderPropertiesShared(const ShaderPropertyTable* properties)
{
    if (!properties || !m_CurrentProgram || !m_CurrentParameters)
        return;
    m_ParameterScratch.clear();
    m_CurrentParameters->PrepareValuesFromTable(properties, m_ParameterScratch);
    m_CurrentProgram->ApplyParameters(*m_CurrentParameters, m_ParameterScratch.data(), m_ParameterScratch.size());
}

void GfxDeviceGLES::DestroyGpuProgram(GpuProgram* program)
{
    if (program && program == m_CurrentProgram)
    {
        m_CurrentProgram = nullptr;
        m_CurrentParameters = nullptr;
    }
    GfxDevice::DestroyGpuProgram(program);
}

uint8_t GfxDeviceGLES::GetProgramStageFlag(int32_t index) const
{
    if (!m_CurrentProgram || uint32_t(index) >= uint32_t(kProgramSlotCount))
        return 0;
    return m_CurrentProgram->HasStage(index) ? 1 : 0;
}

void GfxDeviceGLES::SetBackBufferColorDepthSurface(RenderSurfaceHandle color, RenderSurfaceHandle depth)
{
    if (m_Framebuffers && color && depth)
        m_Framebuffers->SetBackBufferSurfaces(*color, *depth);
    GfxDevice::SetBackBufferColorDepthSurface(color, depth);
}

void GfxDeviceGLES::SetBufferName(GfxBuffer* buffer, const char* name)
{
    if (DataBufferGLES* data = buffer ? GfxBufferGLES::From(buffer)->GetData() : nullptr)
        m_Api.SetObjectLabel(0, data->glBuffer, name);
}

void GfxDeviceGLES::SetGpuProgramName(GpuProgram* program, const char* name)
{
    if (program && program->GetProgramKind() == GfxPassPrograms::kLinkedProgramKind)
        if (const uint32_t glProgram = static_cast<GpuProgramGLES*>(program)->GetProgram())
            m_Api.SetObjectLabel(2, glProgram, name);
}

void GfxDeviceGLES::SetRenderSurfaceName(RenderSurfaceHandle surface, const char* name)
{
    if (!surface || !GLCaps().hasDebugLabel || IsDummySurface(surface))
        return;
    const RenderSurfaceGLES& gl = AsGLSurface(*surface);
    if (const GLTextureRecord* record = FindTextureRecord(surface->textureID); record && record->texture != 0)
        m_Api.SetObjectLabel(7, record->texture, name);
    else if (gl.renderbuffer != 0)
        m_Api.SetObjectLabel(8, gl.renderbuffer, name);
}

int32_t GfxDeviceGLES::GetDefaultRenderTextureFormat() const
{
    return GLCaps().backBufferFormat;
}

int32_t GfxDeviceGLES::GetDefaultHDRRenderTextureFormat() const
{
    // Render-texture format 2 is drawn in graphics format 48 (four half floats).
    if (GetGraphicsCaps().IsFormatSupported(kFormatRGBA16_SFloat, kUsageRender))
        return 2;
    return GetDefaultRenderTextureFormat();
}

void* GfxDeviceGLES::GetNativeVertexBufferPointer(GfxBuffer* buffer)
{
    const DataBufferGLES* data = buffer ? GfxBufferGLES::From(buffer)->GetData() : nullptr;
    return data ? reinterpret_cast<void*>(uintptr_t(data->glBuffer)) : nullptr;
}

void* GfxDeviceGLES::GetNativeComputeBufferPointer(ComputeBufferID id)
{
    const auto entry = m_ComputeBuffers.find(uint32_t(id));
    if (entry == m_ComputeBuffers.end() || !entry->second->owner->GetData())
        return nullptr;
    return reinterpret_cast<void*>(uintptr_t(entry->second->owner->GetData()->glBuffer));
}

void GfxDeviceGLES::ReactivateCurrentContext()
{
    if (GLContext* context = GetCurrentGraphicsContext())
        ActivateGraphicsContext(*context, true);
}

bool GfxDeviceGLES::RecreateAfterContextLoss()
{
    DataBufferPoolGLES::Get().AbandonAll();
    DestroyDynamicGeometryBuffer();
    ReloadGraphicsResources(kReloadAll);
    if (m_ContextRegistry)
    {
        m_ContextRegistry->ResetAllContexts();
        m_Framebuffers = nullptr;
        if (GLContext* context = GetCurrentGraphicsContext())
            SetActiveContext(context);
    }
    InvalidateState();
    return true;
}

void GfxDeviceGLES::FramebufferHooks::AppendPendingMipmap(RenderSurface* surface)
{
    m_Device.m_PendingMipmaps.push_back(surface);
}

void GfxDeviceGLES::FramebufferHooks::RemovePendingMipmap(RenderSurface* surface)
{
    dynamic_array<RenderSurface*>& list = m_Device.m_PendingMipmaps;
    uint32_t kept = 0;
    for (uint32_t i = 0; i < list.size(); ++i)
        if (list[i] != surface)
            list[kept++] = list[i];
    list.resize_uninitialized(kept);
}

void GfxDeviceGLES::FramebufferHooks::ProcessPendingMipmaps()
{
    for (RenderSurface* surface : m_Device.m_PendingMipmaps)
        if (const GLTextureRecord* record = FindTextureRecord(surface->textureID))
            m_Device.m_Api.GenerateTextureMipmaps(record->texture, record->target);
    m_Device.m_PendingMipmaps.clear();
}

int32_t GfxDeviceGLES::GetDeviceLevel() const
{
    return GLCaps().contextLevel;
}

void GfxDeviceGLES::Clear(uint32_t clearFlags, const float color[4], float depth, uint32_t stencil)
{
    static const float kBlack[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    if (m_Framebuffers)
        m_Framebuffers->ClearTarget(clearFlags, color ? color : kBlack, depth, int32_t(stencil));
    else
        m_FramebufferHooks.ClearBoundTarget(clearFlags & 1u, clearFlags & 2u, clearFlags & 4u, color ? color : kBlack,
                                            depth, int32_t(stencil));
}

void GfxDeviceGLES::FramebufferHooks::ClearBoundTarget(bool clearColor, bool clearDepth, bool clearStencil,
                                                       const float color[4], float depth, int32_t stencil)
{
    // GL clears are masked by the write masks in force: the state objects are opened first, and stay the
    // current ones, so the next draw's state sets what it needs again.
    GfxDeviceGLES& device = m_Device;
    GLStateObjects& objects = device.m_DeviceState.stateObjects;
    uint32_t mask = 0;
    if (clearColor)
    {
        device.ApplyBlendState(objects.BlendWithWriteMask(objects.CurrentBlend(), 15));
        mask |= GL_COLOR_BUFFER_BIT;
        if (GLCaps().hasCoverageSampling)
            mask |= 0x8000u;
    }
    if (clearDepth)
    {
        const GLDepthStateObject* depthState = objects.CurrentDepth();
        if (depthState && !depthState->gl.depthWrite)
            device.ApplyDepthState(objects.DepthWithWrite(depthState, true));
        mask |= GL_DEPTH_BUFFER_BIT;
    }
    if (clearStencil)
    {
        const GLStencilStateObject* stencilState = objects.CurrentStencil();
        if (stencilState && stencilState->writeMask != 255)
            device.SetStencilState(objects.StencilWithWriteMask(stencilState, 255), objects.CurrentStencilReference());
        mask |= GL_STENCIL_BUFFER_BIT;
    }
    device.m_Api.ClearFramebuffer(mask, color, false, depth, stencil);
}

void GfxDeviceGLES::SetWorldMatrix(const Matrix4x4f& matrix)
{
    GfxDevice::SetWorldMatrix(matrix);
    m_DeviceState.drawStateChanged = 1;
}

void GfxDeviceGLES::BeginFrame()
{
    m_State.insideFrame = true;
    m_State.stateDirty = true;
    // The frame starts on the back buffer without loading what the last one left in it.
    if (m_Framebuffers)
        m_Framebuffers->SetTargetDiscardingContents(FramebufferManagerGLES::kBackBuffer, true);
}

void GfxDeviceGLES::EndFrame()
{
    if (m_Framebuffers)
        m_Framebuffers->InvalidateBackBufferDepth();
    m_Api.ClearFrameFinishMarker();
    m_State.insideFrame = false;
    m_State.stateDirty = true;
    // Between frames no render job looks declarations up: the new ones join the lock-free map.
    m_VertexDeclarations.PublishPending();
}

void GfxDeviceGLES::PresentFramePlatform()
{
    if (GLCaps().opaqueBackBuffer && m_Framebuffers)
    {
        m_Framebuffers->MakeTargetCurrent(FramebufferManagerGLES::kBackBuffer);
        static const float kOpaque[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        m_Api.ClearFramebuffer(GL_COLOR_BUFFER_BIT, kOpaque, true, 1.0f, 0);
        // Alpha alone was written; the colour mask the blend object describes is GL's again.
        const GLBlendStateObject* blend = m_DeviceState.stateObjects.CurrentBlend();
        const uint8_t writeMask = blend ? blend->renderTargets[0].writeMask : 15;
        m_Api.gl.glColorMask(GLboolean((writeMask & 8) != 0), GLboolean((writeMask & 4) != 0),
                             GLboolean((writeMask & 2) != 0), GLboolean((writeMask & 1) != 0));
    }
    m_DisplayContexts.PresentAll();
    PresentGraphicsContext(GetCurrentGraphicsContext());
}

bool GfxDeviceGLES::IsValidState()
{
    return HasMasterGraphicsContext();
}

bool GfxDeviceGLES::HandleInvalidState()
{
    // The platform never asks for a rebuilt context here.
    InvalidateState();
    if (m_ContextRegistry)
        ResetDeviceStateCaches(*m_ContextRegistry, m_DeviceState);
    return true;
}

bool GfxDeviceGLES::TryAcquireThreadOwnership()
{
    if (!GetScreenManager())
        return true;
    GLContext* context = GetCurrentGraphicsContext();
    if (!context)
        return false;
    return GetGLPlatform().makeCurrent(context->window, context->context);
}

bool GfxDeviceGLES::TryReleaseThreadOwnership()
{
    if (IsValidState())
        m_Api.Flush();
    if (!GetScreenManager())
        return false;
    return GetGLPlatform().makeCurrent(nullptr, nullptr);
}

void GfxDeviceGLES::SetViewport(const GfxRectInt& rect)
{
    m_DeviceState.viewport = rect;
    if (m_Framebuffers)
        m_Framebuffers->SetViewport(rect);
    else
        m_Api.gl.glViewport(rect.x, rect.y, rect.width, rect.height);
}

void GfxDeviceGLES::SetScissorRect(const GfxRectInt& rect)
{
    if (!m_DeviceState.scissorEnabled)
    {
        m_Api.EnableCapability(kGLCapScissorTest);
        m_DeviceState.scissorEnabled = true;
    }
    m_DeviceState.scissor = rect;
    if (m_Framebuffers)
        m_Framebuffers->SetScissorRect(rect);
    else
        m_Api.gl.glScissor(rect.x, rect.y, rect.width, rect.height);
}

void GfxDeviceGLES::DisableScissor()
{
    if (!m_DeviceState.scissorEnabled)
        return;
    m_Api.DisableCapability(kGLCapScissorTest);
    m_DeviceState.scissorEnabled = false;
}

void GfxDeviceGLES::SetActiveContext(void* context)
{
    // The context gets the default state and its own framebuffer layer, and the mipmaps waiting for
    // their rendering to finish are made.
    if (!context || !m_ContextRegistry)
        return;
    const GLContext& target = *static_cast<const GLContext*>(context);
    // A failure was reported by whoever asked for the context: the device only follows.
    if (GetGLPlatform().getCurrentContext() != target.context)
        GetGLPlatform().makeCurrent(target.window, target.context);
    const GLContextHandle current = GetCurrentNativeGLContextHandle();
    GLContextRecord* record = m_ContextRegistry->MakeContextCurrent(m_Api, current);
    m_Framebuffers = record ? &record->framebuffers : nullptr;
    ResetDeviceStateCaches(*m_ContextRegistry, m_DeviceState);
    m_FramebufferHooks.ProcessPendingMipmaps();
    if (m_Framebuffers)
        m_Framebuffers->OnContextActivated(&m_BackBufferColor, &m_BackBufferDepth);
}

void GfxDeviceGLES::SetRenderTargetsImpl(const RenderTargetSetup& requested)
{
    if (!m_Framebuffers)
        return;
    RenderTargetSetup setup = requested;
    // A single dummy colour surface is no colour surface.
    if (setup.colorCount == 1 && IsDummySurface(setup.color[0]))
    {
        setup.color[0] = nullptr;
        setup.colorCount = 0;
    }
    const bool force = (setup.flags & kRenderTargetForceFlag) != 0;
    if (!force && SameRenderTargets(setup, m_Framebuffers->RequestedSetup()))
        return;
    m_FrameStats.AddRenderTargetChange();
    m_Framebuffers->RequestRenderTargets(setup);
    if (force)
        m_Framebuffers->ApplyPendingTarget();

    bool anySRGB = false;
    for (int32_t i = 0; i < setup.colorCount && i < kMaxRenderTargets; ++i)
        anySRGB = anySRGB || (setup.color[i] && (setup.color[i]->flags & kSurfaceFlagSRGB));
    m_DeviceState.linearTargets = !anySRGB && setup.colorCount > 0 && setup.color[0] && !setup.color[0]->isBackBuffer;
    SetSRGBWrite(m_DeviceState.requestedSRGBWrite);
}

bool GfxDeviceGLES::SameRenderTargets(const RenderTargetSetup& a, const RenderTargetSetup& b)
{
    if (a.colorCount != b.colorCount || a.depth != b.depth || a.mipLevel != b.mipLevel || a.cubeFace != b.cubeFace ||
        a.depthSlice != b.depthSlice || a.depthLoadAction != b.depthLoadAction ||
        a.depthStoreAction != b.depthStoreAction)
        return false;
    for (int32_t i = 0; i < a.colorCount && i < kMaxRenderTargets; ++i)
        if (a.color[i] != b.color[i] || a.colorLoadAction[i] != b.colorLoadAction[i] ||
            a.colorStoreAction[i] != b.colorStoreAction[i])
            return false;
    return true;
}

void GfxDeviceGLES::SetTextureParams(TextureID texture, const GfxSamplerDesc& sampler)
{
    if (sampler.dimension < 2 || sampler.dimension > 6)
        return;
    GLTextureRecord* record = GetOrCreateTextureRecordForId(texture);
    if (!record)
        return;
    if (record->texture == 0)
    {
        record->texture = m_Api.CreateTextureName();
        record->target = GetTextureTargetForDimension(sampler.dimension);
    }
    BindTextureToUnit(m_DeviceState, record->texture, record->target, 0, -1);
    const GLSamplerState state = {sampler.filterMode, sampler.wrapU,   sampler.wrapV,      sampler.wrapW,
                                  sampler.anisoLevel, sampler.mipBias, sampler.hasMipMaps, sampler.shadowSamplingMode};
    m_Api.ApplySamplerState(record->target, state, sampler.colorSpace == 1 ? 1 : 0);
}

bool GfxDeviceGLES::CreateColorSurfacePlatform(RenderSurface& surface, int32_t format)
{
    int32_t pixelFormat = GetPixelFormatForRenderTextureFormat(format, false);
    if (surface.flags & kSurfaceFlagSRGB)
        if (const int32_t sRGB = GetPixelFormatForRenderTextureFormat(format, true))
            pixelFormat = sRGB;
    CreateColorSurfaceGL(m_DeviceState, surface, pixelFormat);
    return true;
}

bool GfxDeviceGLES::CreateDepthSurfacePlatform(RenderSurface& surface, int32_t depthFormat)
{
    // Depth format indices 0 none, 1 16-bit, 2 24-bit with stencil, 3 none.
    const int32_t pixelFormat = depthFormat == 1 ? 83 : (depthFormat == 2 ? 85 : 0);
    CreateDepthSurfaceGL(m_DeviceState, surface, pixelFormat);
    return true;
}

void GfxDeviceGLES::DestroyRenderSurfacePlatform(RenderSurface& surface)
{
    if (m_Framebuffers)
        m_Framebuffers->OnSurfaceDestroyed(surface, m_ContextRegistry);
    else
        ReleaseSurfaceGL(m_DeviceState, surface);
}

void GfxDeviceGLES::UpdateAliasedRenderSurface(RenderSurface& surface, TextureID previous)
{
    const TextureID alias = surface.textureID;
    if (alias == previous || previous == 0)
    {
        // No texture of its own to name: only the reference.
        AliasSurfaceGL(surface, 0);
        return;
    }
    // The record to copy is the one the surface was aliased from.
    surface.textureID = previous;
    AliasSurfaceGL(surface, alias);
    surface.textureID = alias;
}

void GfxDeviceGLES::DeleteTexture(TextureID texture)
{
    DeleteTextureGL(m_DeviceState, texture);
}

GLStateContext GfxDeviceGLES::MakeStateContext()
{
    return GLStateContext{m_Api,
                          IsDummySurface(GetActiveRenderColorSurface(0)),
                          IsDummySurface(GetActiveRenderDepthSurface()),
                          GetActiveRenderTargetCount(),
                          m_State.globalDepthBias,
                          m_State.globalSlopeDepthBias,
                          m_State.forcedCullMode};
}

DeviceBlendState* GfxDeviceGLES::CreateBlendState(const GfxBlendStateDesc& desc)
{
    return m_DeviceState.stateObjects.CreateBlendState(desc);
}

DeviceDepthState* GfxDeviceGLES::CreateDepthState(const GfxDepthStateDesc& desc)
{
    return m_DeviceState.stateObjects.CreateDepthState(desc.depthWrite ? 1 : 0, uint8_t(desc.depthFunc));
}

DeviceStencilState* GfxDeviceGLES::CreateStencilState(const GfxStencilStateDesc& desc)
{
    return m_DeviceState.stateObjects.CreateStencilState(desc);
}

DeviceRasterState* GfxDeviceGLES::CreateRasterState(const GfxRasterStateDesc& desc)
{
    return m_DeviceState.stateObjects.CreateRasterState(desc);
}

void GfxDeviceGLES::ApplyBlendState(const DeviceBlendState* state)
{
    m_DeviceState.stateObjects.SetBlendState(MakeStateContext(), static_cast<const GLBlendStateObject*>(state));
}

void GfxDeviceGLES::ApplyRasterState(const DeviceRasterState* state)
{
    m_DeviceState.stateObjects.SetRasterState(MakeStateContext(), static_cast<const GLRasterStateObject*>(state));
}

void GfxDeviceGLES::ApplyDepthState(const DeviceDepthState* state)
{
    m_DeviceState.stateObjects.SetDepthState(MakeStateContext(), static_cast<const GLDepthStateObject*>(state));
}

void GfxDeviceGLES::ApplyStencilState(const DeviceStencilState* state, int32_t reference)
{
    m_DeviceState.stateObjects.SetStencilState(MakeStateContext(), static_cast<const GLStencilStateObject*>(state),
                                               reference);
    m_DeviceState.stencilReference = m_DeviceState.stateObjects.CurrentStencilReference();
}

void GfxDeviceGLES::SetSRGBWrite(bool enable)
{
    m_DeviceState.requestedSRGBWrite = enable;
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (!caps.supportsLinearRendering)
        return;
    const bool effective = enable && !(caps.restrictSRGBWrite && m_DeviceState.linearTargets);
    if (effective != m_DeviceState.appliedSRGBWrite && GLCaps().hasSRGBWriteControl)
    {
        if (effective)
            m_Api.EnableCapability(kGLCapFramebufferSRGB);
        else
            m_Api.DisableCapability(kGLCapFramebufferSRGB);
    }
    m_DeviceState.appliedSRGBWrite = effective;
}

bool GfxDeviceGLES::GetSRGBWrite() const
{
    return GetGraphicsCaps().supportsLinearRendering && GLCaps().hasSRGBWriteControl &&
           m_DeviceState.requestedSRGBWrite;
}

void GfxDeviceGLES::SetInvertCulling(bool enable)
{
    if (enable == m_State.invertCulling)
        return;
    m_State.invertCulling = enable;
    m_State.stateDirty = true;
    m_Api.gl.glFrontFace(enable != m_DeviceState.invertedWinding ? GL_CCW : GL_CW);
}

void GfxDeviceGLES::SetNegativeScaleWinding(bool negative)
{
    if (negative == m_DeviceState.invertedWinding)
        return;
    m_DeviceState.invertedWinding = negative;
    m_Api.gl.glFrontFace(negative != m_State.invertCulling ? GL_CCW : GL_CW);
}

void GfxDeviceGLES::SetForcedCullMode(int32_t mode)
{
    if (mode == m_State.forcedCullMode)
        return;
    m_State.forcedCullMode = mode;
    m_State.stateDirty = true;
    SetRasterState(m_DeviceState.stateObjects.CurrentRaster());
}

void GfxDeviceGLES::UpdateConstantBuffer(int32_t name, int32_t size, const void* data)
{
    if (size > 0)
        m_DeviceState.uniformBuffers.CreateOrUpdateUniformBuffer(name, uint32_t(size), data);
}

GfxBuffer* GfxDeviceGLES::CreateBuffer(const GfxBufferDesc& desc, const void* initialData)
{
    auto* buffer = VELTO_NEW(GfxBufferGLES, kLabelGfxDevice)(*this, desc, initialData);
    if (initialData)
        m_FrameStats.AddUpload(desc.words[0], int32_t(desc.size));
    // Compute buffers keep their storage for life, so their GL name finds them.
    if (buffer->GetComputeRecord() && buffer->GetData())
        m_BufferRegistry.Register(buffer->GetData()->glBuffer, buffer->AsGfxBuffer());
    return buffer->AsGfxBuffer();
}

void GfxDeviceGLES::DeleteBuffer(GfxBuffer* buffer)
{
    if (!buffer)
        return;
    m_BufferRegistry.Unregister(buffer);
    GfxBufferGLES* object = GfxBufferGLES::From(buffer);
    VELTO_DELETE(object, kLabelGfxDevice);
}

GfxDevice* CreateGfxDeviceGLES(int32_t renderer)
{
    const int32_t forced = GetRequestedOpenGLLevel();
    const int32_t level = forced != 0 ? forced : GetDefaultContextLevel(renderer);
    auto* device = new GfxDeviceGLES();
    if (device->Init(level))
        return device;
    delete device;
    return nullptr;
}

void RegisterGfxDeviceGLES()
{
    SetOpenGLDeviceFactory(&CreateGfxDeviceGLES);
}
