#pragma once

// The platform services behind GL contexts, in one table: the entry-point lookup, make-current, context
// deletion, buffer swap and the current native context. The context operations and the OpenGL device
// reach the platform only through it. The default is this library's SDL layer; tests install their own
// (an EGL platform, a recording fake). Windows and contexts are the platform's opaque handles.

#include <cstdint>

struct GLPlatform
{
    void* (*getProcAddress)(const char* name);
    // (null, null) makes no context current on the calling thread.
    bool (*makeCurrent)(void* window, void* context);
    void (*deleteContext)(void* context);
    void (*swapWindow)(void* window);
    // Null when no context is current on the calling thread.
    void* (*getCurrentContext)();
    // Asked for a master context when none is registered; on this platform the window layer makes the
    // master itself when it opens its window, so the default does nothing.
    void (*createMasterContext)(int32_t level);
};

const GLPlatform& GetGLPlatform();
// Null entries take the SDL layer's service. Returns what was installed before.
GLPlatform SetGLPlatform(const GLPlatform& platform);
// The SDL layer's services.
GLPlatform GetDefaultGLPlatform();

// The handle a GL context record and the wrapper key by; 0xdeaddead stands for no context.
using GLContextHandle = uint32_t;
constexpr GLContextHandle kInvalidContextHandle = 0xdeaddeadu;
// The calling thread's current native context as a handle (kInvalidContextHandle when none).
GLContextHandle GetCurrentNativeGLContextHandle();
