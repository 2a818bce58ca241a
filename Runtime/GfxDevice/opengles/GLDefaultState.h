#pragma once

// The one default GL state the device drives a context into whenever it cannot trust the wrapper's
// shadow (a context just made or made current, a native plug-in that may have touched GL), and the
// context-handle accessors beside it.

#include "Runtime/GfxDevice/opengles/GLWrapper.h"

// What the default state needs of the framebuffer layer: the framebuffer drawn to by default and the
// current context's own vertex array object.
class IGLFramebufferLayer
{
public:
    virtual ~IGLFramebufferLayer() = default;
    virtual ContextObjectHandle GetDefaultFramebuffer() = 0;
    virtual ContextObjectHandle GetContextVertexArray() = 0;
};

// Switches caching off, sets the default state with unconditional calls, rewrites the shadow to match
// and switches caching on.
void ApplyDefaultGLState(GLWrapper& api, IGLFramebufferLayer& framebuffers);

// False, changing nothing, for kInvalidContextHandle.
bool SetCurrentContextHandle(GLWrapper& api, GLContextHandle handle);
GLContextHandle GetCurrentContextHandle(const GLWrapper& api);
// The calling thread's current context is the wrapper's and a level is set.
bool IsDeviceContextCurrent(const GLWrapper& api);
