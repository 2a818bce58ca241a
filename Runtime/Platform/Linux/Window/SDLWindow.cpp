#include "Runtime/Platform/Linux/Window/SDLWindow.h"

#include "Runtime/Core/Logging/ConsoleStream.h"
#include "Runtime/Core/Memory/LabelledAllocation.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/Platform/Linux/Input/JoystickNameRegistry.h"
#include "Runtime/Platform/Linux/Window/Events/GameControllers.h"
#include "Runtime/Platform/Linux/Window/GLContextStore.h"
#include "Runtime/Platform/Linux/Window/GLPlatform.h"
#include "Runtime/Platform/Linux/Window/Internal/DeviceOwnership.h"
#include "Runtime/Platform/Linux/Window/WindowServices.h"

#include <SDL_syswm.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace
{
struct GLVersion
{
    int32_t major;
    int32_t minor;
};
// Index 0 is no level.
constexpr GLVersion kGLLevelVersions[] = {{0, 0}, {2, 0}, {3, 0}, {3, 1}, {3, 1}, {3, 2}, {3, 3},
                                          {4, 0}, {4, 1}, {4, 2}, {4, 3}, {4, 4}, {4, 5}};

bool s_VideoInitialized = false;
bool s_ContextCreationDisabled = false;

SDL_GLContext CreateContextWithSDL(SDL_Window* window)
{
    return SDL_GL_CreateContext(window);
}
int GetNumVideoDisplaysWithSDL()
{
    return SDL_GetNumVideoDisplays();
}
int GetDisplayBoundsWithSDL(int display, SDL_Rect* rect)
{
    return SDL_GetDisplayBounds(display, rect);
}
const char* GetDisplayNameWithSDL(int display)
{
    return SDL_GetDisplayName(display);
}
constexpr SDLVideoFunctions kSDLVideoFunctions = {&CreateContextWithSDL, &GetNumVideoDisplaysWithSDL,
                                                  &GetDisplayBoundsWithSDL, &GetDisplayNameWithSDL};
SDLVideoFunctions s_VideoFunctions = kSDLVideoFunctions;

void SetMinimizeOnFocusLossHint()
{
    SDL_SetHint("SDL_VIDEO_MINIMIZE_ON_FOCUS_LOSS", "0");
}

uint32_t WindowFlags(bool fullscreen, bool resizable)
{
    uint32_t flags = SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN | SDL_WINDOW_INPUT_FOCUS | SDL_WINDOW_MOUSE_FOCUS;
    if (fullscreen)
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    if (resizable)
        flags |= SDL_WINDOW_RESIZABLE;
    return flags;
}

void SetWindowIconFromFile(SDL_Window* window, const char* iconPath)
{
    uint8_t* pixels = nullptr;
    int32_t width = 0, height = 0, pitch = 0;
    if (!LoadWindowIconImage(iconPath, pixels, width, height, pitch))
        return;
    if (SDL_Surface* surface =
            SDL_CreateRGBSurfaceFrom(pixels, width, height, 32, pitch, 0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000))
    {
        SDL_SetWindowIcon(window, surface);
        SDL_FreeSurface(surface);
    }
    FreeWindowIconImage(pixels);
}

// Icons are small: a file above this is not read.
constexpr long kMaxIconFileSize = 16 * 1024 * 1024;

bool IsESProfileSet()
{
    int mask = 0;
    SDL_GL_GetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, &mask);
    return mask == SDL_GL_CONTEXT_PROFILE_ES;
}

bool ReadWholeFile(const char* path, std::vector<uint8_t>& bytes)
{
    FILE* file = std::fopen(path, "rb");
    if (!file)
        return false;
    bool ok = std::fseek(file, 0, SEEK_END) == 0;
    const long size = ok ? std::ftell(file) : -1;
    ok = ok && size > 0 && size <= kMaxIconFileSize && std::fseek(file, 0, SEEK_SET) == 0;
    if (ok)
    {
        bytes.resize(size_t(size));
        ok = std::fread(bytes.data(), 1, bytes.size(), file) == bytes.size();
    }
    std::fclose(file);
    return ok;
}
} // namespace

int32_t LevelFromVersion(int32_t major, int32_t minor, bool es)
{
    const int32_t first = es ? 1 : kFirstDesktopGLLevel;
    const int32_t last = es ? 4 : kLastDesktopGLLevel;
    for (int32_t level = first; level <= last; ++level)
        if (kGLLevelVersions[level].major == major && kGLLevelVersions[level].minor == minor)
            return level;
    return 0;
}

bool VersionOfLevel(int32_t level, int32_t& major, int32_t& minor)
{
    if (level < 1 || level > kLastDesktopGLLevel)
        return false;
    major = kGLLevelVersions[level].major;
    minor = kGLLevelVersions[level].minor;
    return true;
}

bool InitializeSDL(bool withoutVideo)
{
    SDL_SetMainReady();
    SetPlatformJoystickNamesHook(&GetJoystickNamesOfControllers);
    const uint32_t controllers = SDL_INIT_GAMECONTROLLER;
    if (withoutVideo)
    {
        s_VideoInitialized = false;
        return SDL_Init(controllers) == 0;
    }
    if (SDL_Init(controllers | SDL_INIT_VIDEO | SDL_INIT_TIMER) == 0)
    {
        s_VideoInitialized = true;
        return true;
    }
    // A failed SDL_Init undoes everything it started, the event loop and its quit signals included.
    PrintToConsole("SDL video unavailable: %s\n", SDL_GetError());
    s_VideoInitialized = false;
    return SDL_Init(controllers) == 0;
}

bool IsSDLVideoInitialized()
{
    return s_VideoInitialized;
}

void ShutdownSDL()
{
    SDL_Quit();
    ForgetGameControllers();
    SetPlatformJoystickNamesHook(nullptr);
    s_VideoInitialized = false;
}

SDL_Window* CreateGameWindow(const char* title, const char* iconPath, int32_t x, int32_t y, int32_t width,
                             int32_t height, bool fullscreen, bool resizable)
{
    const uint32_t flags = WindowFlags(fullscreen, resizable);
    if (x == 0 && y == 0)
        x = y = SDL_WINDOWPOS_CENTERED;
    SetMinimizeOnFocusLossHint();
    SDL_Window* window = SDL_CreateWindow(title, x, y, width, height, flags);
    if (window && iconPath && *iconPath)
        SetWindowIconFromFile(window, iconPath);
    return window;
}

SDL_Window* CreateOffscreenWindow(int32_t width, int32_t height)
{
    return SDL_CreateWindow("Offscreen", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height,
                            SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
}

SDL_Window* CreateSimpleWindow(const char* title, int32_t width, int32_t height)
{
    SetMinimizeOnFocusLossHint();
    return SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                            WindowFlags(false, false));
}

SDL_Window* CreateDisplayWindow(const char* title, int32_t width, int32_t height, int32_t display, bool fullscreen)
{
    SetMinimizeOnFocusLossHint();
    const int position = int(SDL_WINDOWPOS_CENTERED_DISPLAY(display));
    return SDL_CreateWindow(title, position, position, width, height, WindowFlags(fullscreen, false));
}

bool LoadWindowIconImage(const char* file, uint8_t*& pixels, int32_t& width, int32_t& height, int32_t& pitch)
{
    pixels = nullptr;
    IPngImageDecoder* decoder = InterfaceSlot<IPngImageDecoder>::Get();
    std::vector<uint8_t> bytes;
    if (!decoder || !file || !ReadWholeFile(file, bytes))
        return false;
    int32_t w = 0, h = 0;
    if (!decoder->ReadHeader(bytes.data(), bytes.size(), w, h))
        return false;
    // The header is the file's word: its size is checked before anything is allocated from it.
    if (w <= 0 || h <= 0 || w > kMaxWindowIconSize || h > kMaxWindowIconSize)
        return false;
    const int32_t rowBytes = w * 4;
    auto* image = static_cast<uint8_t*>(
        MallocWithLabel(size_t(rowBytes) * size_t(h), 16, kLabelDefault, kAllocateOptionCallerHandlesFailure));
    if (!image)
        return false;
    if (!decoder->DecodeRGBA(bytes.data(), bytes.size(), image, rowBytes))
    {
        FreeWithLabel(image, kLabelDefault);
        return false;
    }
    pixels = image;
    width = w;
    height = h;
    pitch = rowBytes;
    return true;
}

void FreeWindowIconImage(uint8_t* pixels)
{
    FreeWithLabel(pixels, kLabelDefault);
}

void SetGLFramebufferAttributes(bool stereo)
{
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 1);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, 0);
    if (stereo)
        SDL_GL_SetAttribute(SDL_GL_STEREO, 1);
}

void SetGLCoreProfile(int32_t level)
{
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    if (level < kFirstDesktopGLLevel || level > kLastDesktopGLLevel)
        level = kLastDesktopGLLevel;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, kGLLevelVersions[level].major);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, kGLLevelVersions[level].minor);
}

void SetOpenGLContextAttributes(int32_t level)
{
    if (level < kFirstESGLLevel || level > kLastESGLLevel)
    {
        SetGLCoreProfile(level);
        return;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, kGLLevelVersions[level].major);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, kGLLevelVersions[level].minor);
}

int32_t GetCurrentGLLevel()
{
    int major = 0, minor = 0;
    SDL_GL_GetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, &major);
    SDL_GL_GetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, &minor);
    return LevelFromVersion(major, minor, IsESProfileSet());
}

void SetContextCreationDisabled(bool disabled)
{
    s_ContextCreationDisabled = disabled;
}

bool IsContextCreationDisabled()
{
    return s_ContextCreationDisabled;
}

SDL_GLContext CreateGLContext(SDL_Window* window)
{
    SDL_GLContext previous = SDL_GL_GetCurrentContext();
    SDL_GLContext context = s_VideoFunctions.createGLContext(window);
    const bool es = IsESProfileSet();
    const int32_t first = es ? kFirstESGLLevel : kFirstDesktopGLLevel;
    const int32_t last = es ? kLastESGLLevel : kLastDesktopGLLevel;
    while (!context)
    {
        const int32_t level = GetCurrentGLLevel();
        if (level == first)
        {
            PrintToConsole(es ? "Unable to find a supported OpenGL ES profile\n"
                              : "Unable to find a supported OpenGL core profile\n");
            return nullptr;
        }
        // An unknown version starts the walk at the profile's top level.
        const int32_t next = level - 1 >= first && level - 1 <= last ? level - 1 : last;
        SetOpenGLContextAttributes(next);
        context = s_VideoFunctions.createGLContext(window);
    }
    PrintToConsole("New context %p created with attributes:\n", context);
    int major = 0, minor = 0;
    SDL_GL_GetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, &major);
    SDL_GL_GetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, &minor);
    PrintToConsole(es ? "    ES profile %d.%d\n" : "    core profile %d.%d\n", major, minor);
    SDL_GL_MakeCurrent(window, previous);
    return context;
}

GLContext* CreateContextForWindow(SDL_Window* window)
{
    if (s_ContextCreationDisabled)
        return nullptr;
    ScopedDeviceOwnership ownership;
    SDL_GLContext context = CreateGLContext(window);
    if (!context)
        return nullptr;
    auto* record = VELTO_NEW(GLContext, kLabelGfxDevice){window, context, 0};
    if (!record)
    {
        SDL_GL_DeleteContext(context);
        return nullptr;
    }
    ClearCurrentFramebuffer();
    return record;
}

bool CreateMasterContext(SDL_Window* window)
{
    if (s_ContextCreationDisabled)
        return HasMasterGraphicsContext();
    if (GLContext* record = CreateContextForWindow(window))
    {
        SetMasterGraphicsContext(record);
        const int32_t obtained = GetCurrentGLLevel();
        SetObtainedContextLevel(&obtained);
        SetCurrentGraphicsContext(record);
        MakeGraphicsContextCurrent(*record);
    }
    return HasMasterGraphicsContext();
}

bool ProbeOpenGLCoreSupport(int32_t level, SDL_Window* window)
{
    SetGLCoreProfile(level == 0 ? kLastDesktopGLLevel : level);
    if (CreateMasterContext(window))
        return true;
    PrintToConsole("Failed to create valid graphics context: please ensure you meet the minimum requirements\n"
                   "E.g. OpenGL core profile 3.2 or later for OpenGL Core renderer\n");
    return false;
}

void ClearCurrentFramebuffer()
{
    SDL_Window* window = SDL_GL_GetCurrentWindow();
    SDL_GLContext context = SDL_GL_GetCurrentContext();
    if (HasGfxDevice())
        if (IGLWindowDevice* device = InterfaceSlot<IGLWindowDevice>::Get())
        {
            static const float kOpaqueBlack[4] = {0.0f, 0.0f, 0.0f, 1.0f};
            device->Finish();
            device->ClearDefaultFramebuffer(kOpaqueBlack);
        }
    if (window)
        SDL_GL_MakeCurrent(window, context);
}

void SetSwapInterval(const GLContext* context, int32_t vSyncCount)
{
    // The largest interval a driver takes; the quality levels never ask for more.
    constexpr int32_t kMaxSwapInterval = 4;
    if (context)
        SDL_GL_SetSwapInterval(std::clamp(vSyncCount, 0, kMaxSwapInterval));
}

bool MakeContextCurrent(SDL_Window* window, SDL_GLContext context)
{
    return SDL_GL_MakeCurrent(window, context) == 0;
}

SystemWindowInfo GetSystemWindowInfo(SDL_Window* window)
{
    SystemWindowInfo result = {kSystemWindowNone, nullptr, 0, 0};
    SDL_SysWMinfo info;
    SDL_zero(info);
    info.version.major = 2;
    info.version.minor = 0;
    info.version.patch = 4;
    if (!SDL_GetWindowWMInfo(window, &info))
    {
        PrintToConsole("Error getting system window info: %s\n", SDL_GetError());
        return result;
    }
    if (info.subsystem != SDL_SYSWM_X11)
    {
        PrintToConsole("Unsupported backend %d\n", int(info.subsystem));
        return result;
    }
    result.kind = kSystemWindowX11;
    result.display = info.info.x11.display;
    result.window = uint32_t(info.info.x11.window);
    return result;
}

bool GLPlatformDeviceStateValid()
{
    return HasMasterGraphicsContext();
}

void GLPlatformDestroyMasterContext()
{
    DestroyMasterGraphicsContext();
}

bool GLPlatformReacquireContext(bool& reinitialize)
{
    // The context is never lost on this platform.
    reinitialize = false;
    return true;
}

bool GLPlatformAcquireOnThisThread()
{
    if (GetGfxThreadingMode() == kGfxThreadingDirect)
        return true;
    GLContext* current = GetCurrentGraphicsContext();
    if (!current || !current->context)
        return false;
    return GetGLPlatform().makeCurrent(current->window, current->context);
}

void GLPlatformReleaseOnThisThread()
{
    if (GetGfxThreadingMode() != kGfxThreadingDirect)
        GetGLPlatform().makeCurrent(nullptr, nullptr);
}

void GLPlatformPresentCurrentContext()
{
    PresentGraphicsContext(GetCurrentGraphicsContext());
}

void* GLPlatformGetProcAddress(const char* name)
{
    return SDL_GL_GetProcAddress(name);
}

SDLVideoFunctions SetSDLVideoFunctions(const SDLVideoFunctions& functions)
{
    const SDLVideoFunctions previous = s_VideoFunctions;
    s_VideoFunctions.createGLContext =
        functions.createGLContext ? functions.createGLContext : kSDLVideoFunctions.createGLContext;
    s_VideoFunctions.getNumVideoDisplays =
        functions.getNumVideoDisplays ? functions.getNumVideoDisplays : kSDLVideoFunctions.getNumVideoDisplays;
    s_VideoFunctions.getDisplayBounds =
        functions.getDisplayBounds ? functions.getDisplayBounds : kSDLVideoFunctions.getDisplayBounds;
    s_VideoFunctions.getDisplayName =
        functions.getDisplayName ? functions.getDisplayName : kSDLVideoFunctions.getDisplayName;
    return previous;
}

const SDLVideoFunctions& GetSDLVideoFunctions()
{
    return s_VideoFunctions;
}

bool PeekTextInputEvent(SDL_Event& event)
{
    return SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_TEXTINPUT, SDL_TEXTINPUT) == 1;
}

void SetWindowFullscreen(SDL_Window* window, bool fullscreen)
{
    SDL_SetWindowFullscreen(window, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

void SetScreenSaverEnabled(bool enabled)
{
    if (enabled)
        SDL_EnableScreenSaver();
    else
        SDL_DisableScreenSaver();
}

bool GetDesktopMode(int32_t display, int32_t& width, int32_t& height, int32_t& refresh)
{
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(display, &mode) != 0)
        return false;
    width = mode.w;
    height = mode.h;
    refresh = mode.refresh_rate;
    return true;
}

bool GetDisplayBounds(int32_t display, SDL_Rect& bounds)
{
    return s_VideoFunctions.getDisplayBounds(display, &bounds) == 0;
}
