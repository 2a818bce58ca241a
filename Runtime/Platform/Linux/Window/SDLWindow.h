#pragma once

// The player's thin layer over SDL2: start and stop, the game window and the player's other windows, the
// window icon, the OpenGL framebuffer and context attributes, OpenGL core and ES contexts (stepping down
// through the versions of the profile until one is made), the system window information and the SDL
// services the rest of the platform layer uses. Main thread, except where the OpenGL device calls from
// its render thread; everything that touches a context takes device ownership when the calling thread
// does not hold it.

#include <SDL.h>

#include <cstddef>
#include <cstdint>

// A window and its OpenGL context; the OpenGL context code owns the records once made.
struct GLContext
{
    SDL_Window* window;
    SDL_GLContext context;
    uint32_t spare;
};

enum SystemWindowKind : int32_t
{
    kSystemWindowNone = 0,
    kSystemWindowX11 = 1,
};

// What the Vulkan device needs to make its surface.
struct SystemWindowInfo
{
    int32_t kind;
    void* display;
    uint32_t window;
    uint32_t spare;
};
static_assert(sizeof(GLContext) == 12 && sizeof(SystemWindowInfo) == 16, "four-byte words on i386");

// OpenGL levels: 1 to 4 the ES levels 2.0, 3.0, 3.1, 3.1; 5 to 12 desktop core 3.2 up to 4.5.
constexpr int32_t kFirstESGLLevel = 1;
constexpr int32_t kLastESGLLevel = 4;
constexpr int32_t kFirstDesktopGLLevel = 5;
constexpr int32_t kLastDesktopGLLevel = 12;
// The level of that version among the ES levels (es) or the desktop ones; 0 when none matches.
int32_t LevelFromVersion(int32_t major, int32_t minor, bool es);
// False for a level outside 1 ... 12.
bool VersionOfLevel(int32_t level, int32_t& major, int32_t& minor);

// Without video only game controllers start. When video cannot start (no display), that is logged once
// ("SDL video unavailable: %s") and the controllers start alone, so events and the quit signals still
// arrive. True when SDL is up in either form.
bool InitializeSDL(bool withoutVideo);
inline bool InitializePlatformWrapper(bool withoutVideo)
{
    return InitializeSDL(withoutVideo);
}
bool IsSDLVideoInitialized();
void ShutdownSDL();

// Null when SDL fails, without a message. x = y = 0 centres the window. A missing or unreadable icon
// leaves the window without one.
SDL_Window* CreateGameWindow(const char* title, const char* iconPath, int32_t x, int32_t y, int32_t width,
                             int32_t height, bool fullscreen, bool resizable);
SDL_Window* CreateOffscreenWindow(int32_t width, int32_t height);
SDL_Window* CreateSimpleWindow(const char* title, int32_t width, int32_t height);
SDL_Window* CreateDisplayWindow(const char* title, int32_t width, int32_t height, int32_t display, bool fullscreen);

// The icon is refused above this size on either side.
constexpr int32_t kMaxWindowIconSize = 1024;
// Decodes a PNG file into four bytes per pixel (R, G, B, A), pitch = width * 4. False, with nothing
// allocated, when the file cannot be read, is not a PNG image, or has a size of 0 or above the limit.
// The pixels are freed with FreeWindowIconImage.
bool LoadWindowIconImage(const char* file, uint8_t*& pixels, int32_t& width, int32_t& height, int32_t& pitch);
void FreeWindowIconImage(uint8_t* pixels);

void SetGLFramebufferAttributes(bool stereo);
// The core profile and the version of the level; a level outside 5 ... 12 becomes 12.
void SetGLCoreProfile(int32_t level);
// The ES profile and version for the ES levels 1 ... 4, else the core profile as above.
void SetOpenGLContextAttributes(int32_t level);
// The level of the profile and version attributes as they stand (an ES level under the ES profile, a
// desktop level otherwise); 0 when the version is not one of the profile's levels.
int32_t GetCurrentGLLevel();

// Set from the batch-mode flag of engine graphics initialisation; while set no context is created.
void SetContextCreationDisabled(bool disabled);
inline void RecordBatchMode(bool batchMode)
{
    SetContextCreationDisabled(batchMode);
}
bool IsContextCreationDisabled();

// A context with the attributes as they stand, stepping down the levels of the profile (core to 3.2, ES
// to 2.0); the previous context is current again afterwards. None (with a logged line) when no level
// works.
SDL_GLContext CreateGLContext(SDL_Window* window);
// None without trying while context creation is disabled.
GLContext* CreateContextForWindow(SDL_Window* window);
// Unless creation is disabled: a context for the window (with the attributes as they stand) becomes the
// master context, current and the current record, and its level the obtained level. True when the
// master context exists afterwards.
bool CreateMasterContext(SDL_Window* window);
inline bool CreateMainGLContext(SDL_Window* window)
{
    return CreateMasterContext(window);
}
// Prepares the window's attributes for the level (12 when 0) and makes the master context; false, with
// the minimum-requirements message, when none could be made. The support check of the OpenGL core
// renderer.
bool ProbeOpenGLCoreSupport(int32_t level, SDL_Window* window);

// glFinish and a clear to opaque black through the OpenGL device when a device exists, keeping the
// current window and context.
void ClearCurrentFramebuffer();
void SetSwapInterval(const GLContext* context, int32_t vSyncCount);
bool MakeContextCurrent(SDL_Window* window, SDL_GLContext context);
SystemWindowInfo GetSystemWindowInfo(SDL_Window* window);

// The platform hooks of the OpenGL device.
bool GLPlatformDeviceStateValid();
void GLPlatformDestroyMasterContext();
bool GLPlatformReacquireContext(bool& reinitialize);
bool GLPlatformAcquireOnThisThread();
void GLPlatformReleaseOnThisThread();
void GLPlatformPresentCurrentContext();
void* GLPlatformGetProcAddress(const char* name);

// The SDL video calls the window layer makes where a test must stand in for the system (the OpenGL
// attempt list, a machine with many monitors). Defaults are the SDL functions themselves.
struct SDLVideoFunctions
{
    SDL_GLContext (*createGLContext)(SDL_Window* window);
    int (*getNumVideoDisplays)();
    int (*getDisplayBounds)(int display, SDL_Rect* rect);
    const char* (*getDisplayName)(int display);
};
// Installs replacements (null entries take the SDL function) and returns what was installed before.
SDLVideoFunctions SetSDLVideoFunctions(const SDLVideoFunctions& functions);
const SDLVideoFunctions& GetSDLVideoFunctions();

// Thin services over SDL used across the platform layer.
constexpr size_t kSDLEventRecordSize = sizeof(SDL_Event);
static_assert(kSDLEventRecordSize == 56, "the SDL2 event record");
// Takes one pending text-input event off the queue; false when there is none.
bool PeekTextInputEvent(SDL_Event& event);
// true: desktop fullscreen; false: windowed.
void SetWindowFullscreen(SDL_Window* window, bool fullscreen);
inline void ActivateWindow(SDL_Window* window)
{
    SDL_RaiseWindow(window);
}
// Nothing on this platform reacts to the player pausing.
inline void NotifyPlatformPaused(bool) {}
void SetScreenSaverEnabled(bool enabled);
bool GetDesktopMode(int32_t display, int32_t& width, int32_t& height, int32_t& refresh);
// The display's bounds through the video functions; false when SDL cannot give them.
bool GetDisplayBounds(int32_t display, SDL_Rect& bounds);
