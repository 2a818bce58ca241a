#include "Runtime/GfxDevice/opengles/Framebuffers/GLContextRegistry.h"

#include "Runtime/GfxDevice/GraphicsCaps.h"

namespace
{
// The pseudo-handle for the context current on the calling thread.
constexpr GLContextHandle kThreadCurrentContext = 1;
} // namespace

GLContextRecord::GLContextRecord(GLContextHandle contextHandle, GLWrapper* wrapper)
    : handle(contextHandle), api(wrapper), framebuffers(this, wrapper), vertexArray(kDefaultContextObject)
{
}

GLContextRegistry::~GLContextRegistry()
{
    for (auto& entry : m_Records)
        FreeRecord(entry.second, entry.first == m_Api.contextHandle);
    m_Records.clear();
}

void GLContextRegistry::FreeRecord(GLContextRecord* record, bool deleteVertexArray)
{
    if (deleteVertexArray && GLCaps().hasVertexArrayObjects && record->vertexArray.name != 0 &&
        record->api->gl.glDeleteVertexArrays)
        record->api->DeleteVertexArray(record->vertexArray);
    delete record;
}

GLContextRecord* GLContextRegistry::MakeContextCurrent(GLWrapper& api, GLContextHandle handle)
{
    if (handle == kThreadCurrentContext)
    {
        const GLContextHandle native = GetCurrentNativeGLContextHandle();
        SetCurrentContextHandle(api, native);
        if (!m_Records.empty())
        {
            // The main context answers for "current", whichever context the thread has.
            m_CurrentHandle = m_MainHandle;
            m_CurrentRecord = m_MainRecord;
            ApplyDefaultGLState(api, *this);
            return m_MainRecord;
        }
        // A record under the pseudo-handle would be a second record of that context later on.
        handle = native;
    }
    if (handle == kInvalidContextHandle)
        return m_CurrentRecord;
    SetCurrentContextHandle(api, handle);
    if (handle != m_CurrentHandle || !m_CurrentRecord)
    {
        auto found = m_Records.find(handle);
        if (found != m_Records.end())
        {
            m_CurrentHandle = handle;
            m_CurrentRecord = found->second;
        }
        else
        {
            const bool first = m_Records.empty();
            auto* record = new GLContextRecord(handle, &api);
            record->framebuffers.SetDeviceHooks(m_Hooks);
            record->framebuffers.SetDeviceState(m_DeviceState);
            if (GLCaps().hasVertexArrayObjects && api.gl.glGenVertexArrays)
            {
                record->vertexArray = api.CreateVertexArray();
                // Bound once, so that the driver knows the name as a vertex array from now on.
                api.gl.glBindVertexArray(record->vertexArray.name);
                api.vertexArray = record->vertexArray;
            }
            m_Records.emplace(handle, record);
            m_CurrentHandle = handle;
            m_CurrentRecord = record;
            if (first)
            {
                m_MainHandle = handle;
                m_MainRecord = record;
            }
        }
    }
    ApplyDefaultGLState(api, *this);
    return m_CurrentRecord;
}

FramebufferManagerGLES& GLContextRegistry::GetCurrentFramebufferManager()
{
    if (!m_CurrentRecord)
        MakeContextCurrent(m_Api, kThreadCurrentContext);
    if (!m_CurrentRecord)
    {
        // No context at all: a record of its own keeps callers safe; it draws nothing.
        static GLContextRecord* s_Detached = new GLContextRecord(kInvalidContextHandle, &m_Api);
        return s_Detached->framebuffers;
    }
    return m_CurrentRecord->framebuffers;
}

ContextObjectHandle GLContextRegistry::GetCurrentVertexArray()
{
    if (!m_CurrentRecord)
        return kDefaultContextObject;
    GLContextRecord& record = *m_CurrentRecord;
    if (!GLCaps().hasVertexArrayObjects || !CurrentGLWrapper() || !record.api->gl.glGenVertexArrays ||
        record.api->IsVertexArray(record.vertexArray))
        return record.vertexArray;
    record.vertexArray = record.api->CreateVertexArray();
    return record.vertexArray;
}

ContextObjectHandle GLContextRegistry::GetDefaultFramebuffer()
{
    return m_CurrentRecord ? m_CurrentRecord->framebuffers.DefaultFramebuffer() : kDefaultContextObject;
}

void GLContextRegistry::ForgetSurfaceInOtherContexts(RenderSurface& surface)
{
    for (auto& entry : m_Records)
        if (entry.second != m_CurrentRecord)
            entry.second->framebuffers.ForgetSurface(surface);
}

void GLContextRegistry::ResetAllContexts()
{
    for (auto& entry : m_Records)
    {
        entry.second->framebuffers.ResetFramebufferCache();
        entry.second->api->DeleteVertexArray(entry.second->vertexArray);
    }
    m_CurrentHandle = 0;
    m_CurrentRecord = nullptr;
}

void GLContextRegistry::DestroyContext(GLContextHandle handle)
{
    auto found = m_Records.find(handle);
    if (found == m_Records.end())
        return;
    GLContextRecord* record = found->second;
    m_Records.erase(found);
    if (record == m_CurrentRecord)
    {
        m_CurrentRecord = nullptr;
        m_CurrentHandle = kInvalidContextHandle;
    }
    if (record == m_MainRecord)
    {
        m_MainRecord = nullptr;
        m_MainHandle = kInvalidContextHandle;
    }
    FreeRecord(record, true);
}

void GLContextRegistry::SetDeviceHooks(IFramebufferDeviceHooks* hooks, DeviceStateGLES* state)
{
    m_Hooks = hooks;
    m_DeviceState = state;
    for (auto& entry : m_Records)
    {
        entry.second->framebuffers.SetDeviceHooks(hooks);
        entry.second->framebuffers.SetDeviceState(state);
    }
}

GLContextRecord* GLContextRegistry::Find(GLContextHandle handle) const
{
    auto found = m_Records.find(handle);
    return found == m_Records.end() ? nullptr : found->second;
}
