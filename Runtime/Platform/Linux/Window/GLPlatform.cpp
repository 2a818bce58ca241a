#include "Runtime/Platform/Linux/Window/GLPlatform.h"

#include "Runtime/Platform/Linux/Window/SDLWindow.h"

#include <cstdint>

namespace
{
bool SDLMakeCurrent(void* window, void* context)
{
    return MakeContextCurrent(static_cast<SDL_Window*>(window), static_cast<SDL_GLContext>(context));
}
void SDLDeleteContext(void* context)
{
    if (context)
        SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context));
}
void SDLSwapWindow(void* window)
{
    if (window)
        SDL_GL_SwapWindow(static_cast<SDL_Window*>(window));
}
void* SDLGetCurrentContext()
{
    return SDL_GL_GetCurrentContext();
}
void SDLCreateMasterContext(int32_t) {}

// Constant-initialised, so the table is whole before any static constructor could ask for it.
constexpr GLPlatform kSDLPlatform = {&GLPlatformGetProcAddress, &SDLMakeCurrent,
                                     &SDLDeleteContext,         &SDLSwapWindow,
                                     &SDLGetCurrentContext,     &SDLCreateMasterContext};
GLPlatform s_Platform = kSDLPlatform;
} // namespace

GLPlatform GetDefaultGLPlatform()
{
    return kSDLPlatform;
}

const GLPlatform& GetGLPlatform()
{
    return s_Platform;
}

GLPlatform SetGLPlatform(const GLPlatform& platform)
{
    const GLPlatform previous = s_Platform;
    const GLPlatform defaults = GetDefaultGLPlatform();
    s_Platform.getProcAddress = platform.getProcAddress ? platform.getProcAddress : defaults.getProcAddress;
    s_Platform.makeCurrent = platform.makeCurrent ? platform.makeCurrent : defaults.makeCurrent;
    s_Platform.deleteContext = platform.deleteContext ? platform.deleteContext : defaults.deleteContext;
    s_Platform.swapWindow = platform.swapWindow ? platform.swapWindow : defaults.swapWindow;
    s_Platform.getCurrentContext = platform.getCurrentContext ? platform.getCurrentContext : defaults.getCurrentContext;
    s_Platform.createMasterContext =
        platform.createMasterContext ? platform.createMasterContext : defaults.createMasterContext;
    return previous;
}

GLContextHandle GetCurrentNativeGLContextHandle()
{
    void* context = s_Platform.getCurrentContext();
    return context ? static_cast<GLContextHandle>(reinterpret_cast<uintptr_t>(context)) : kInvalidContextHandle;
}
