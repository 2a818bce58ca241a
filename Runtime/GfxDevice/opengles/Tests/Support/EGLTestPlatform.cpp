#include "Runtime/GfxDevice/opengles/Tests/Support/EGLTestPlatform.h"

#include "Runtime/Core/Memory/LabelledAllocation.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/Tests/Support/GLTestSupport.h"
#include "Runtime/Platform/Linux/Window/GLContextStore.h"
#include "Runtime/Platform/Linux/Window/GLPlatform.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstdlib>
#include <dlfcn.h>

namespace gltest
{
namespace
{
// The EGL entry points, resolved once from libEGL.so.1.
struct EGLApi
{
    bool loaded = false;
    std::string failure;
    EGLDisplay display = EGL_NO_DISPLAY;
    PFNEGLGETPROCADDRESSPROC getProcAddress = nullptr;
    PFNEGLINITIALIZEPROC initialize = nullptr;
    PFNEGLBINDAPIPROC bindAPI = nullptr;
    PFNEGLCHOOSECONFIGPROC chooseConfig = nullptr;
    PFNEGLCREATEPBUFFERSURFACEPROC createPbufferSurface = nullptr;
    PFNEGLDESTROYSURFACEPROC destroySurface = nullptr;
    PFNEGLCREATECONTEXTPROC createContext = nullptr;
    PFNEGLDESTROYCONTEXTPROC destroyContext = nullptr;
    PFNEGLMAKECURRENTPROC makeCurrent = nullptr;
    PFNEGLGETCURRENTCONTEXTPROC getCurrentContext = nullptr;
    PFNEGLSWAPBUFFERSPROC swapBuffers = nullptr;
    EGLSurface currentSurface = EGL_NO_SURFACE;
};

template <typename T>
bool Resolve(void* library, const char* name, T& out)
{
    out = reinterpret_cast<T>(dlsym(library, name));
    return out != nullptr;
}

EGLApi& Api()
{
    static EGLApi api = []
    {
        EGLApi a;
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
        setenv("GALLIUM_DRIVER", "llvmpipe", 0);
        setenv("EGL_PLATFORM", "surfaceless", 0);
        // Kept resident: the driver leaves a small block behind when it unloads at exit.
        dlopen("/usr/lib/i386-linux-gnu/dri/swrast_dri.so", RTLD_NOW | RTLD_NODELETE);
        void* library = dlopen("libEGL.so.1", RTLD_NOW | RTLD_NODELETE);
        if (!library)
        {
            a.failure = "libEGL.so.1 not found";
            return a;
        }
        bool ok = Resolve(library, "eglGetProcAddress", a.getProcAddress) &&
                  Resolve(library, "eglInitialize", a.initialize) && Resolve(library, "eglBindAPI", a.bindAPI) &&
                  Resolve(library, "eglChooseConfig", a.chooseConfig) &&
                  Resolve(library, "eglCreatePbufferSurface", a.createPbufferSurface) &&
                  Resolve(library, "eglDestroySurface", a.destroySurface) &&
                  Resolve(library, "eglCreateContext", a.createContext) &&
                  Resolve(library, "eglDestroyContext", a.destroyContext) &&
                  Resolve(library, "eglMakeCurrent", a.makeCurrent) &&
                  Resolve(library, "eglGetCurrentContext", a.getCurrentContext) &&
                  Resolve(library, "eglSwapBuffers", a.swapBuffers);
        if (!ok)
        {
            a.failure = "libEGL.so.1 lacks an EGL 1.4 entry point";
            return a;
        }
        auto getPlatformDisplay =
            reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(a.getProcAddress("eglGetPlatformDisplayEXT"));
        if (!getPlatformDisplay)
        {
            a.failure = "no eglGetPlatformDisplayEXT";
            return a;
        }
        a.display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        EGLint major = 0, minor = 0;
        if (a.display == EGL_NO_DISPLAY || !a.initialize(a.display, &major, &minor))
        {
            a.failure = "the surfaceless EGL display does not initialise";
            return a;
        }
        a.loaded = true;
        return a;
    }();
    return api;
}

void* PlatformGetProcAddress(const char* name)
{
    return reinterpret_cast<void*>(Api().getProcAddress(name));
}

bool PlatformMakeCurrent(void* window, void* context)
{
    EGLApi& api = Api();
    EGLSurface surface = window ? static_cast<EGLSurface>(window) : EGL_NO_SURFACE;
    EGLContext eglContext = context ? static_cast<EGLContext>(context) : EGL_NO_CONTEXT;
    return api.makeCurrent(api.display, surface, surface, eglContext) == EGL_TRUE;
}

void PlatformDeleteContext(void* context)
{
    if (context)
        Api().destroyContext(Api().display, static_cast<EGLContext>(context));
}

void PlatformSwapWindow(void* window)
{
    if (window)
        Api().swapBuffers(Api().display, static_cast<EGLSurface>(window));
}

void* PlatformGetCurrentContext()
{
    EGLContext context = Api().getCurrentContext();
    return context == EGL_NO_CONTEXT ? nullptr : context;
}
} // namespace

struct EGLTestPlatform::SavedPlatform
{
    GLPlatform platform;
};

EGLTestPlatform::EGLTestPlatform(EGLContextKind kind) : m_Kind(kind)
{
    EGLApi& api = Api();
    if (!api.loaded)
    {
        m_Reason = api.failure;
        return;
    }
    const bool es = kind == EGLContextKind::ES3;
    if (!api.bindAPI(es ? EGL_OPENGL_ES_API : EGL_OPENGL_API))
    {
        m_Reason = "eglBindAPI refused the API";
        return;
    }
    const EGLint configAttributes[] = {EGL_SURFACE_TYPE,
                                       EGL_PBUFFER_BIT,
                                       EGL_RED_SIZE,
                                       8,
                                       EGL_GREEN_SIZE,
                                       8,
                                       EGL_BLUE_SIZE,
                                       8,
                                       EGL_ALPHA_SIZE,
                                       8,
                                       EGL_DEPTH_SIZE,
                                       24,
                                       EGL_STENCIL_SIZE,
                                       8,
                                       EGL_RENDERABLE_TYPE,
                                       es ? EGL_OPENGL_ES3_BIT : EGL_OPENGL_BIT,
                                       EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    if (!api.chooseConfig(api.display, configAttributes, &config, 1, &count) || count < 1)
    {
        m_Reason = "no RGBA8 D24 S8 pbuffer configuration";
        return;
    }
    m_Config = config;
    const EGLint surfaceAttributes[] = {EGL_WIDTH, 320, EGL_HEIGHT, 240, EGL_NONE};
    m_Surface = api.createPbufferSurface(api.display, config, surfaceAttributes);
    if (!m_Surface)
    {
        m_Reason = "the pbuffer cannot be made";
        return;
    }
    m_Saved = new SavedPlatform{SetGLPlatform({&PlatformGetProcAddress, &PlatformMakeCurrent, &PlatformDeleteContext,
                                               &PlatformSwapWindow, &PlatformGetCurrentContext, nullptr})};
    m_Installed = true;
    m_Master = CreateContext();
    if (!m_Master)
    {
        m_Reason = "eglCreateContext failed";
        return;
    }
    SetMasterGraphicsContext(m_Master);
    SetCurrentGraphicsContext(m_Master);
    PlatformMakeCurrent(m_Master->window, m_Master->context);
}

GLContext* EGLTestPlatform::CreateContext()
{
    EGLApi& api = Api();
    const bool es = m_Kind == EGLContextKind::ES3;
    const EGLint desktopAttributes[] = {
        EGL_CONTEXT_MAJOR_VERSION,           4,       EGL_CONTEXT_MINOR_VERSION, 5, EGL_CONTEXT_OPENGL_PROFILE_MASK,
        EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
    const EGLint esAttributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_NONE};
    EGLContext context = api.createContext(api.display, static_cast<EGLConfig>(m_Config), EGL_NO_CONTEXT,
                                           es ? esAttributes : desktopAttributes);
    if (context == EGL_NO_CONTEXT)
        return nullptr;
    return VELTO_NEW(GLContext, kLabelGfxDevice){static_cast<SDL_Window*>(m_Surface), context, 0};
}

GfxDeviceGLES* EGLTestPlatform::CreateDevice() const
{
    ResetGraphicsCaps();
    return static_cast<GfxDeviceGLES*>(CreateGfxDeviceGLES(m_Kind == EGLContextKind::ES3 ? 11 : 17));
}

EGLTestPlatform::~EGLTestPlatform()
{
    EGLApi& api = Api();
    if (m_Master && HasMasterGraphicsContext() && GetMasterGraphicsContext() == m_Master)
        DestroyMasterGraphicsContext();
    if (GetCurrentGraphicsContext() == m_Master)
        SetCurrentGraphicsContext(nullptr);
    if (api.loaded)
        api.makeCurrent(api.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (m_Surface)
        api.destroySurface(api.display, static_cast<EGLSurface>(m_Surface));
    if (m_Installed)
        SetGLPlatform(m_Saved->platform);
    delete m_Saved;
}
} // namespace gltest
