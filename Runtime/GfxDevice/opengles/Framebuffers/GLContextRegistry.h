#pragma once

// One record per native GL context the device uses: its framebuffer layer and its vertex array object
// (core contexts draw nothing without one). The registry knows the current and the main (first) context
// and is what the default GL state asks for the framebuffer and vertex array of the current context.
// Device thread only.

#include "Runtime/GfxDevice/opengles/Framebuffers/FramebufferManagerGLES.h"
#include "Runtime/GfxDevice/opengles/GLDefaultState.h"

#include <map>

struct GLContextRecord
{
    GLContextRecord(GLContextHandle handle, GLWrapper* api);

    GLContextHandle handle;
    GLWrapper* api;
    FramebufferManagerGLES framebuffers;
    ContextObjectHandle vertexArray;
};

class GLContextRegistry : public IGLFramebufferLayer
{
public:
    explicit GLContextRegistry(GLWrapper& api) : m_Api(api) {}
    ~GLContextRegistry() override;
    GLContextRegistry(const GLContextRegistry&) = delete;
    GLContextRegistry& operator=(const GLContextRegistry&) = delete;

    // Handle 1 stands for the context current on the calling thread: with contexts registered it makes
    // the main context current and answers its record (also when another one is current on the thread).
    // Every call ends with the default GL state applied.
    GLContextRecord* MakeContextCurrent(GLWrapper& api, GLContextHandle handle);
    FramebufferManagerGLES& GetCurrentFramebufferManager();
    // A vertex array the driver no longer knows is made again.
    ContextObjectHandle GetCurrentVertexArray();
    ContextObjectHandle GetDefaultFramebuffer() override;
    ContextObjectHandle GetContextVertexArray() override { return GetCurrentVertexArray(); }
    void ForgetSurfaceInOtherContexts(RenderSurface& surface);
    // After a context loss: every cache emptied and vertex array dropped, no context current.
    void ResetAllContexts();
    void DestroyContext(GLContextHandle handle);

    // Given to every manager, present and future.
    void SetDeviceHooks(IFramebufferDeviceHooks* hooks, DeviceStateGLES* state);

    GLContextRecord* CurrentRecord() const { return m_CurrentRecord; }
    GLContextRecord* MainRecord() const { return m_MainRecord; }
    GLContextHandle CurrentHandle() const { return m_CurrentHandle; }
    size_t ContextCount() const { return m_Records.size(); }
    GLContextRecord* Find(GLContextHandle handle) const;

private:
    void FreeRecord(GLContextRecord* record, bool deleteVertexArray);

    GLWrapper& m_Api;
    std::map<GLContextHandle, GLContextRecord*> m_Records;
    GLContextHandle m_CurrentHandle = kInvalidContextHandle;
    GLContextRecord* m_CurrentRecord = nullptr;
    GLContextHandle m_MainHandle = kInvalidContextHandle;
    GLContextRecord* m_MainRecord = nullptr;
    IFramebufferDeviceHooks* m_Hooks = nullptr;
    DeviceStateGLES* m_DeviceState = nullptr;
};
