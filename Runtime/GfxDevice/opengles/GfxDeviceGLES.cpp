#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"

#include "Runtime/Core/Logging/ConsoleStream.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Plugins/PluginInterfaceRegistry.h"
#include "Runtime/GfxDevice/RendererSelection.h"
#include "Runtime/GfxDevice/opengles/GLContextLevel.h"
#include "Runtime/GfxDevice/opengles/GLErrors.h"
#include "Runtime/Platform/Linux/Window/GLContextStore.h"

#include <algorithm>

namespace
{
DeviceStateGLES* s_DeviceState = nullptr;

// Where plug-in errors are attributed.
constexpr const char* kDeviceSourcePath = "Runtime/GfxDevice/opengles/GfxDeviceGLES";
} // namespace

DeviceStateGLES* CurrentDeviceStateGLES()
{
    return s_DeviceState;
}

GLContextRegistry::~GLContextRegistry()
{
    Clear();
}

ContextObjectHandle GLContextRegistry::GetContextVertexArray()
{
    if (!GLCaps().hasVertexArrayObjects || !m_Api.gl.glGenVertexArrays)
        return kDefaultContextObject;
    const GLContextHandle context = m_Api.contextHandle;
    for (const ContextObjectHandle& handle : m_VertexArrays)
        if (handle.context == context)
            return handle;
    const ContextObjectHandle created = m_Api.CreateVertexArray();
    m_VertexArrays.push_back(created);
    return created;
}

void GLContextRegistry::Clear()
{
    for (ContextObjectHandle& handle : m_VertexArrays)
        if (handle.context == m_Api.contextHandle && m_Api.gl.glDeleteVertexArrays)
            m_Api.DeleteVertexArray(handle);
    m_VertexArrays.clear();
}

void ApplyDefaultStateObjects(GLContextRegistry& registry, DeviceStateGLES& state)
{
    if (state.api)
        ApplyDefaultGLState(*state.api, registry);
    // The default depth, blend, stencil and raster objects become the current ones here once the state
    // caches exist; GL already holds what they describe.
    state.scissorEnabled = false;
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
    : GfxRealDevice(kLabelGfxDevice), m_ContextRegistry(nullptr), m_WindowDevice(*this), m_Initialised(false)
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
    m_RendererId = GetRendererForContextLevel(level, m_RendererId);
    m_ContextRegistry = new GLContextRegistry(m_Api);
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
    // The shared counter buffer of compute and its owners are cleared here once compute exists.
    m_Initialised = true;
    DispatchGraphicsDeviceEvent(nullptr, m_RendererId, kPluginDeviceEventInitialize);
    m_DisplayContexts.Resize();
    InterfaceSlot<IGLWindowDevice>::Set(&m_WindowDevice);
    return true;
}

void GfxDeviceGLES::ResetDeviceState()
{
    // The default depth object (writes off, always) and the default blend object (all channels,
    // One/Zero/Add, or the quirk's Zero/One) are taken from the state caches first, once those exist.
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
    // The uniform-buffer cache is cleared here, and the GL buffer pool shut down after the dynamic
    // geometry buffer, once they exist.
    DestroyDynamicGeometryBuffer();
    if (m_Initialised && GLCaps().hasSamplerObjects)
        for (uint32_t& sampler : m_DeviceState.samplerSlots)
            m_Api.DeleteSamplerObject(sampler);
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
}

void GfxDeviceGLES::BeforePluginEvent()
{
    CheckGLErrors(m_Api, "OPENGL NATIVE PLUG-IN ERROR", kDeviceSourcePath, __LINE__);
}

void GfxDeviceGLES::AfterPluginEvent()
{
    CheckGLErrors(m_Api, "OPENGL NATIVE PLUG-IN ERROR", kDeviceSourcePath, __LINE__);
    if (m_ContextRegistry)
        ApplyDefaultGLState(m_Api, *m_ContextRegistry);
    InvalidateState();
}

int32_t GfxDeviceGLES::GetDeviceLevel() const
{
    return GLCaps().contextLevel;
}

void GfxDeviceGLES::Clear(uint32_t clearFlags, const float color[4], float depth, uint32_t stencil)
{
    // Engine clear flags: 1 colour, 2 depth, 4 stencil.
    uint32_t mask = 0;
    if (clearFlags & 1u)
        mask |= GL_COLOR_BUFFER_BIT;
    if (clearFlags & 2u)
        mask |= GL_DEPTH_BUFFER_BIT;
    if (clearFlags & 4u)
        mask |= GL_STENCIL_BUFFER_BIT;
    static const float kBlack[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    m_Api.ClearFramebuffer(mask, color ? color : kBlack, false, depth, int32_t(stencil));
}

void GfxDeviceGLES::SetViewport(const GfxRectInt& rect)
{
    m_DeviceState.viewport = rect;
    m_Api.gl.glViewport(rect.x, rect.y, rect.width, rect.height);
}

void GfxDeviceGLES::SetScissorRect(const GfxRectInt& rect)
{
    m_DeviceState.scissor = rect;
    m_DeviceState.scissorEnabled = true;
    m_Api.gl.glScissor(rect.x, rect.y, rect.width, rect.height);
    m_Api.EnableCapability(kGLCapScissorTest);
}

void GfxDeviceGLES::DisableScissor()
{
    m_DeviceState.scissorEnabled = false;
    m_Api.DisableCapability(kGLCapScissorTest);
}

void GfxDeviceGLES::SetActiveContext(void* context)
{
    // A context other than the one the wrapper's shadow describes gets the default state.
    if (!context || !m_ContextRegistry)
        return;
    const GLContextHandle current = GetCurrentNativeGLContextHandle();
    if (current != m_Api.contextHandle || !m_Api.stateCachingEnabled)
        ApplyDefaultGLState(m_Api, *m_ContextRegistry);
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
