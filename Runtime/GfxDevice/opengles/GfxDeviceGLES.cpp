#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"

#include "Runtime/Core/Logging/ConsoleStream.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Plugins/PluginInterfaceRegistry.h"
#include "Runtime/GfxDevice/RendererSelection.h"
#include "Runtime/GfxDevice/opengles/GLContextLevel.h"
#include "Runtime/GfxDevice/opengles/GLContexts.h"
#include "Runtime/GfxDevice/opengles/GLErrors.h"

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

GfxDeviceGLES::GfxDeviceGLES() : GfxRealDevice(kLabelGfxDevice), m_ContextRegistry(nullptr), m_Initialised(false)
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

    // The GL debug channel stays off (no debug output is ever detected), so the creation note goes
    // nowhere.
    const GraphicsCapsGLES& caps = GLCaps();
    PrintToConsole("OPENGL LOG: Creating OpenGL%s%d.%d graphics device ; Context level %s ; Context handle %d\n",
                   IsESContextLevel(level) ? " ES " : " ", caps.glMajor, caps.glMinor, GetContextLevelName(level),
                   int32_t(m_Api.contextHandle));

    ResetDeviceState();
    InvalidateState();
    m_State.globalDepthBias = 0.0f;
    m_State.globalSlopeDepthBias = 0.0f;
    m_State.stateDirty = true;
    m_State.invertCulling = false;
    m_Initialised = true;
    DispatchGraphicsDeviceEvent(nullptr, m_RendererId, kPluginDeviceEventInitialize);
    return true;
}

void GfxDeviceGLES::ResetDeviceState()
{
    if (m_ContextRegistry)
        ApplyDefaultGLState(m_Api, *m_ContextRegistry);
    std::fill(std::begin(m_DeviceState.samplerSlots), std::end(m_DeviceState.samplerSlots), nullptr);
    m_DeviceState.randomWriteTargetIndex = -1;
    std::fill(std::begin(m_DeviceState.randomWriteTextures), std::end(m_DeviceState.randomWriteTextures), 0u);
    std::fill(std::begin(m_DeviceState.randomWriteBuffers), std::end(m_DeviceState.randomWriteBuffers), 0u);
    std::fill(std::begin(m_DeviceState.lastBarrierStamps), std::end(m_DeviceState.lastBarrierStamps), 0u);
    m_DeviceState.barrierStampCounter = 1;
    m_DeviceState.pendingBarrierBits = 0;
}

GfxDeviceGLES::~GfxDeviceGLES()
{
    if (m_Initialised)
    {
        if (GLContext* master = GetMasterGraphicsContext())
        {
            SetCurrentGraphicsContext(master);
            GetGLPlatform().makeCurrent(master->window, master->context);
        }
        DispatchGraphicsDeviceEvent(nullptr, m_RendererId, kPluginDeviceEventShutdown);
    }
    ReleaseBaseResources();
    DestroyDynamicGeometryBuffer();
    delete m_ContextRegistry;
    m_ContextRegistry = nullptr;
    if (m_Initialised)
        DestroyMasterGraphicsContext();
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
