#include "Runtime/Platform/Linux/Window/ScreenManagerLinux.h"

#include "Runtime/Core/Logging/ConsoleStream.h"
#include "Runtime/Core/Memory/LabelledAllocation.h"
#include "Runtime/Core/Paths/PathUtilities.h"
#include "Runtime/Core/Registries/CommandLine.h"
#include "Runtime/Core/Registries/EngineCallbacks.h"
#include "Runtime/Files/PlayerFolderSources.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/GfxDevice/RendererSelection.h"
#include "Runtime/Math/Color/ColorUtility.h"
#include "Runtime/Platform/Linux/Input/InputManager.h"
#include "Runtime/Platform/Linux/Window/Displays.h"
#include "Runtime/Platform/Linux/Window/Events/PlatformEventPump.h"
#include "Runtime/Platform/Linux/Window/GLContextStore.h"
#include "Runtime/Platform/Linux/Window/Internal/DeviceOwnership.h"
#include "Runtime/Platform/Linux/Window/WindowServices.h"
#include "Runtime/Rendering/Settings/QualitySettings.h"

#include <algorithm>

const ResolutionCandidate kResolutionCandidates[kResolutionCandidateCount] = {
    {640, 480},     {720, 480},   {768, 480},   {800, 480},   {854, 480},    {960, 540},     {1024, 576},
    {800, 600},     {1024, 600},  {960, 640},   {1024, 640},  {1136, 640},   {960, 720},     {1152, 720},
    {1280, 720},    {1024, 768},  {1152, 768},  {1280, 768},  {1366, 768},   {1280, 800},    {1152, 864},
    {1280, 864},    {1440, 900},  {1600, 900},  {1280, 960},  {1440, 960},   {1280, 1024},   {1600, 1024},
    {1400, 1050},   {1680, 1050}, {1920, 1080}, {2560, 1080}, {2048, 1152},  {1600, 1200},   {1920, 1200},
    {1792, 1344},   {1856, 1392}, {1920, 1440}, {2160, 1440}, {2304, 1440},  {2560, 1440},   {3440, 1440},
    {2048, 1536},   {2560, 1600}, {2880, 1800}, {3200, 1800}, {2560, 1920},  {2560, 2048},   {3200, 2048},
    {3840, 2160},   {4096, 2160}, {5120, 2160}, {3200, 2400}, {3840, 2400},  {3200, 2560},   {4096, 2560},
    {5120, 2880},   {4096, 3072}, {5120, 3200}, {5760, 3240}, {5120, 4096},  {6400, 4096},   {7680, 4320},
    {10080, 4320},  {6400, 4800}, {7680, 4800}, {8192, 5120}, {15360, 8640}, {30720, 17280}, {61440, 34560},
    {122880, 69120}};

namespace
{
ScreenManagerLinux* s_ScreenManager = nullptr;
SDL_Window* s_MainWindow = nullptr;

// Device surface flags of the downscaled viewport.
constexpr uint32_t kSurfaceFlagDownscaled = 2048;
constexpr uint32_t kSurfaceFlagSRGB = 4;
constexpr int32_t kTextureDimension2D = 2;
constexpr uint32_t kActivateBackBufferFlags = 16;

int32_t CurrentRenderer()
{
    GfxDevice* device = CurrentGfxDevice();
    return device ? device->GetRendererId() : 0;
}

bool BackendIsOpenGLCore()
{
    GfxDevice* device = GetBackendGfxDevice();
    return device && device->GetRendererId() == kGfxRendererOpenGLCore;
}

void ReleaseAllRenderTextures()
{
    if (IRenderTextureServices* textures = InterfaceSlot<IRenderTextureServices>::Get())
        textures->ReleaseAll();
}

void ActivateBackBuffer()
{
    if (IRenderTextureServices* textures = InterfaceSlot<IRenderTextureServices>::Get())
        textures->ActivateBackBuffer(kActivateBackBufferFlags);
}

void UpdateCameraAspects()
{
    if (ICameraAspectServices* cameras = InterfaceSlot<ICameraAspectServices>::Get())
        cameras->UpdateCameraAspects();
}

void SetDeviceScreenParams(int32_t width, int32_t height)
{
    if (GfxDevice* device = CurrentGfxDevice())
        device->GetFrameStats().SetScreenParams(width, height, 4, 4, 4);
}
} // namespace

ScreenManagerLinux::ScreenManagerLinux() : m_Resolutions(kLabelDynamicArray) {}

ScreenManagerLinux::~ScreenManagerLinux()
{
    GfxDevice* device = CurrentGfxDevice();
    InputManager* input = GetInputManager();
    if (HasGfxDevice() && device && device->GetRendererId() != kGfxRendererNull && input && !input->ShouldQuit())
    {
        ReleaseDownscaledViewport();
        if (m_Window)
            SDL_DestroyWindow(m_Window);
        if (s_MainWindow == m_Window)
            s_MainWindow = nullptr;
        m_Window = nullptr;
    }
    m_Resolutions.clear();
}

bool ScreenManagerLinux::Initialize(bool, int32_t width, int32_t height, bool fullscreen, int32_t, int32_t monitor,
                                    bool popupWindow)
{
    m_PopupWindow = popupWindow;
    m_SelectedMonitor = monitor;
    const bool stereo = HasCommandLineArgument("enable-stereoscopic3d");
    if (!HasGfxDevice() || CurrentRenderer() == kGfxRendererOpenGLCore)
        SetGLFramebufferAttributes(stereo);
    m_Stereoscopic = stereo;

    ReadDesktopMode(std::max(monitor, 0));
    if (width == -1 && height == -1 && fullscreen)
    {
        width = m_DesktopWidth;
        height = m_DesktopHeight;
    }
    else if (width < 100 || height < 100)
    {
        PrintToConsole("Invalid initial resolution %d x %d - forcing to %d x %d\n", width, height, 100, 100);
        width = height = 100;
    }
    if (monitor >= 0)
    {
        SDL_Rect bounds;
        if (GetDisplayBounds(monitor, bounds))
        {
            m_WindowX = bounds.x;
            m_WindowY = bounds.y;
        }
    }
    CreateWindow(width, height, fullscreen);
    BuildResolutionList(m_Resolutions, m_DesktopWidth, m_DesktopHeight);
    // Start-up reports "Failed to initialize ScreenManager" rather than running on without a window.
    return m_Window != nullptr;
}

void ScreenManagerLinux::SetRenderSize(int32_t width, int32_t height)
{
    m_RenderWidth = width;
    m_RenderHeight = height;
    UpdateWindowToScreenScale();
}

void ScreenManagerLinux::SetWindowSize(int32_t width, int32_t height)
{
    m_WindowWidth = width;
    m_WindowHeight = height;
    UpdateWindowToScreenScale();
}

void ScreenManagerLinux::UpdateWindowToScreenScale()
{
    // Mouse positions are scaled per event: the factors are kept rather than divided each time.
    const bool sized = m_WindowWidth != 0 && m_WindowHeight != 0;
    m_WindowToScreenX = sized ? float(m_RenderWidth) / float(m_WindowWidth) : 1.0f;
    m_WindowToScreenY = sized ? float(m_RenderHeight) / float(m_WindowHeight) : 1.0f;
}

void ScreenManagerLinux::ReadDesktopMode(int32_t display)
{
    GetDesktopMode(display, m_DesktopWidth, m_DesktopHeight, m_DesktopRefresh);
    PrintToConsole("Desktop is %d x %d @ %d Hz\n", m_DesktopWidth, m_DesktopHeight, m_DesktopRefresh);
}

void ScreenManagerLinux::CreateWindow(int32_t width, int32_t height, bool fullscreen)
{
    const EngineString icon = AppendPathName(GetDataFolder(), EngineString("Resources/VeltoPlayer.png"));
    IPlayerWindowServices* settings = playerwindow::PlayerSettings();
    const EngineString title = settings ? settings->GetProductName() : EngineString();
    const bool resizable = !fullscreen && settings && settings->GetResizableWindow();
    SetWindow(
        CreateGameWindow(title.c_str(), icon.c_str(), m_WindowX, m_WindowY, width, height, fullscreen, resizable));
}

void ScreenManagerLinux::SetWindow(SDL_Window* window)
{
    m_Window = window;
    if (CurrentRenderer() == kGfxRendererOpenGLCore)
        if (GLContext* master = GetMasterGraphicsContext())
            master->window = window;
    s_MainWindow = window;
}

void ScreenManagerLinux::BuildResolutionList(ScreenResolutionList& list, int32_t maxWidth, int32_t maxHeight) const
{
    list.clear();
    IPlayerWindowServices* settings = playerwindow::PlayerSettings();
    for (const ResolutionCandidate& candidate : kResolutionCandidates)
    {
        if (settings && !settings->IsAspectRatioAllowed(candidate.width, candidate.height))
            continue;
        if (candidate.width <= maxWidth && candidate.height <= maxHeight)
            list.push_back({candidate.width, candidate.height, 60});
    }
}

void ScreenManagerLinux::GetResolutions(ScreenResolutionList& resolutions) const
{
    resolutions = m_Resolutions;
}

ScreenResolution ScreenManagerLinux::GetCurrentResolution() const
{
    return {m_DesktopWidth, m_DesktopHeight, m_DesktopRefresh};
}

int32_t ScreenManagerLinux::VSyncCount()
{
    if (!m_QualityLevel)
        if (QualitySettings* quality = GetQualitySettingsPtr(); quality && !quality->GetLevels().empty())
            m_QualityLevel = &quality->GetCurrent();
    return m_QualityLevel ? m_QualityLevel->vSyncCount : 0;
}

void ScreenManagerLinux::ResizeVulkanSwapChain(int32_t width, int32_t height, int32_t refresh)
{
    if (IVulkanSwapChainServices* vulkan = InterfaceSlot<IVulkanSwapChainServices>::Get())
        vulkan->Resize(m_Window, m_WindowWidth != 0 ? m_WindowWidth : width,
                       m_WindowHeight != 0 ? m_WindowHeight : height, width, height, refresh, m_Fullscreen,
                       VSyncCount());
}

bool ScreenManagerLinux::SetResolutionImmediate(int32_t width, int32_t height, bool fullscreen, int32_t refreshRate)
{
    PrintToConsole("requesting resize %d x %d\n", width, height);
    if (RunsInBatchMode())
        return false;

    m_QualityLevel = nullptr;
    VSyncCount();
    m_RequestedRefresh = refreshRate;
    const int32_t renderer = CurrentRenderer();

    if (fullscreen)
    {
        const bool native = (width < 0 && height < 0) || height >= m_DesktopHeight || width >= m_DesktopWidth;
        m_NativeFullscreen = native;
        if (native)
        {
            PrintToConsole("Using native desktop resolution %d x %d\n", m_DesktopWidth, m_DesktopHeight);
            width = m_DesktopWidth;
            height = m_DesktopHeight;
        }
        ReleaseAllRenderTextures();
        ReleaseDownscaledViewport();
        SetWindowSize(m_DesktopWidth, m_DesktopHeight);
        RestoreBackBuffer();
        PrintToConsole("requesting fullscreen %d x %d at %d Hz\n", width, height, refreshRate);
        SetRenderSize(width, height);
        m_Fullscreen = true;
        if (m_Window)
            SetWindowFullscreen(m_Window, true);
        if (renderer == kGfxRendererOpenGLCore && (m_WindowWidth > width || m_WindowHeight > height))
            SetupDownscaledViewport(width, height);
    }
    else
    {
        m_NativeFullscreen = false;
        ReleaseAllRenderTextures();
        ReleaseDownscaledViewport();
        RestoreBackBuffer();
        PrintToConsole("resizing window to %d x %d\n", width, height);
        if (m_Window)
        {
            if (m_Fullscreen)
                SetWindowFullscreen(m_Window, false);
            SDL_SetWindowSize(m_Window, width, height);
        }
        SetRenderSize(width, height);
        SetWindowSize(width, height);
        m_Fullscreen = false;
    }

    m_QualityLevel = nullptr;
    VSyncCount();
    ReadDesktopMode(std::max(m_SelectedMonitor, 0));

    GLContext* context = nullptr;
    if (renderer == kGfxRendererOpenGLCore)
        context = GetCurrentGraphicsContext();
    else if (renderer == kGfxRendererVulkan)
        ResizeVulkanSwapChain(width, height, refreshRate);
    ApplyResolutionChange(context, renderer);
    return true;
}

void ScreenManagerLinux::ApplyResolutionChange(GLContext* context, int32_t renderer)
{
    playerwindow::SetPreferenceInt("Screenmanager Resolution Width", m_RenderWidth);
    playerwindow::SetPreferenceInt("Screenmanager Resolution Height", m_RenderHeight);
    playerwindow::SetPreferenceInt("Screenmanager Is Fullscreen mode", m_Fullscreen ? 1 : 0);
    playerwindow::SetPreferenceInt("VeltoSelectMonitor", m_SelectedMonitor);
    if (renderer == kGfxRendererOpenGLCore)
        SetSwapInterval(context, VSyncCount());
    NotifyResolutionChanged(m_RenderWidth, m_RenderHeight, m_Fullscreen, context);
    ResetInputState();
    SetShowCursor(m_CursorVisible);
    SetCursorLockMode(m_CursorLockMode);
}

void ScreenManagerLinux::NotifyResolutionChanged(int32_t width, int32_t height, bool fullscreen, GLContext* context)
{
    if (BackendIsOpenGLCore() && context)
        ActivateGraphicsContext(*context, false);
    SetRenderSize(width, height);
    UpdateCameraAspects();
    SetDeviceScreenParams(width, height);
    GetEngineCallbacks().screenSizeChanged.Invoke(width, height, fullscreen);
}

void ScreenManagerLinux::OnWindowResized(int32_t width, int32_t height)
{
    if (m_DisplayLocked || (width == m_WindowWidth && height == m_WindowHeight))
        return;
    bool downscale = false;
    if (!m_Fullscreen)
    {
        SetRenderSize(width, height);
        SetWindowSize(width, height);
    }
    else
    {
        PrintToConsole("Changing real window size to %d x %d\n", width, height);
        SetWindowSize(width, height);
        if (m_NativeFullscreen)
            SetRenderSize(width, height);
        else
        {
            downscale = true;
            if (width <= m_RenderWidth && height <= m_RenderHeight)
            {
                PrintToConsole("Ignoring window size change to %dx%d : waiting for fullscreen at %dx%d\n", width,
                               height, m_RenderWidth, m_RenderHeight);
                return;
            }
        }
    }
    const int32_t renderer = CurrentRenderer();
    if (renderer == kGfxRendererVulkan)
        ResizeVulkanSwapChain(m_RenderWidth, m_RenderHeight, m_RequestedRefresh);
    if (m_Fullscreen && renderer == kGfxRendererOpenGLCore)
        ReleaseDownscaledViewport();
    ApplyResolutionChange(GetCurrentGraphicsContext(), renderer);
    if (downscale && renderer == kGfxRendererOpenGLCore)
        SetupDownscaledViewport(m_RenderWidth, m_RenderHeight);
}

bool ScreenManagerLinux::OnDisplayChanged(int32_t display)
{
    if (m_DisplayLocked || display == m_SelectedMonitor)
        return false;
    m_SelectedMonitor = display;
    ReadDesktopMode(std::max(display, 0));
    BuildResolutionList(m_Resolutions, m_DesktopWidth, m_DesktopHeight);
    playerwindow::SetPreferenceInt("VeltoSelectMonitor", display);
    return false;
}

void ScreenManagerLinux::SetupDownscaledViewport(int32_t width, int32_t height)
{
    PrintToConsole("Setting up downscaled viewport at %d x %d\n", m_RenderWidth, m_RenderHeight);
    GfxDevice* device = CurrentGfxDevice();
    if (!device)
        return;
    ScopedDeviceOwnership ownership;
    const uint32_t colorFlags = kSurfaceFlagDownscaled | (GetActiveColorSpace() == 1 ? kSurfaceFlagSRGB : 0);
    m_DownscaledColor = device->CreateRenderColorSurface(0, width, height, 1, 0, kTextureDimension2D, 0, colorFlags);
    m_DownscaledDepth =
        device->CreateRenderDepthSurface(0, width, height, 1, 0, kTextureDimension2D, 2, kSurfaceFlagDownscaled);
    if (RenderSurfaceHandle backColor = device->GetBackBufferColorSurface())
        m_SavedBackBufferColor = device->CreateRenderSurfaceAlias(*backColor);
    if (RenderSurfaceHandle backDepth = device->GetBackBufferDepthSurface())
        m_SavedBackBufferDepth = device->CreateRenderSurfaceAlias(*backDepth);
    device->SetBackBufferColorDepthSurface(m_DownscaledColor, m_DownscaledDepth);
    ActivateBackBuffer();
}

void ScreenManagerLinux::RestoreBackBuffer()
{
    if (!HasGfxDevice())
        return;
    GfxDevice* device = CurrentGfxDevice();
    if (device && (m_SavedBackBufferColor || m_SavedBackBufferDepth))
    {
        ScopedDeviceOwnership ownership;
        device->SetBackBufferColorDepthSurface(m_SavedBackBufferColor, m_SavedBackBufferDepth);
        if (m_SavedBackBufferColor)
            device->DeallocRenderSurface(m_SavedBackBufferColor);
        if (m_SavedBackBufferDepth)
            device->DeallocRenderSurface(m_SavedBackBufferDepth);
        m_SavedBackBufferColor = m_SavedBackBufferDepth = nullptr;
        ActivateBackBuffer();
    }
    else if (BackendIsOpenGLCore())
    {
        if (IGLWindowDevice* gl = InterfaceSlot<IGLWindowDevice>::Get())
            gl->BindDefaultFramebuffer();
    }
}

void ScreenManagerLinux::ReleaseDownscaledViewport()
{
    GfxDevice* device = CurrentGfxDevice();
    if (!HasGfxDevice() || !device)
        return;
    ScopedDeviceOwnership ownership;
    if (m_SavedBackBufferColor || m_SavedBackBufferDepth)
        RestoreBackBuffer();
    ActivateBackBuffer();
    if (m_DownscaledColor)
        device->DestroyRenderSurface(m_DownscaledColor);
    if (m_DownscaledDepth)
        device->DestroyRenderSurface(m_DownscaledDepth);
    m_DownscaledColor = m_DownscaledDepth = nullptr;
    // The lower-resolution blit texture belongs to the render-texture module, which deletes its id.
}

void ScreenManagerLinux::PresentDownscaledViewport()
{
    if (!m_DownscaledColor)
        return;
    if (IGLWindowDevice* gl = InterfaceSlot<IGLWindowDevice>::Get())
    {
        static const float kOpaqueBlack[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        gl->BlitToDefaultFramebuffer(m_DownscaledColor, m_RenderWidth, m_RenderHeight, m_WindowWidth, m_WindowHeight);
        gl->ClearDefaultFramebuffer(kOpaqueBlack);
    }
}

void ScreenManagerLinux::SetShowCursor(bool visible)
{
    m_CursorVisible = visible;
    bool effective = visible || !m_CursorHidingAllowed;
    if (!m_Fullscreen && !effective)
        effective = !m_MouseInsideWindow;
    if (effective == m_CursorShown)
        return;
    if (effective != m_SDLCursorShown)
    {
        SDL_ShowCursor(effective ? SDL_ENABLE : SDL_DISABLE);
        m_SDLCursorShown = effective;
    }
    m_CursorShown = effective;
}

void ScreenManagerLinux::SetCursorLockMode(int32_t mode)
{
    if (!m_Focused)
    {
        m_CursorLockMode = kCursorUnlocked;
        SDL_SetRelativeMouseMode(SDL_FALSE);
        SDL_CaptureMouse(SDL_FALSE);
        return;
    }
    m_CursorLockMode = mode;
    switch (mode)
    {
    case kCursorLocked:
        SDL_SetRelativeMouseMode(SDL_TRUE);
        break;
    case kCursorConfined:
        SDL_SetRelativeMouseMode(SDL_FALSE);
        SDL_CaptureMouse(SDL_TRUE);
        break;
    case kCursorUnlocked:
        SDL_SetRelativeMouseMode(SDL_FALSE);
        SDL_CaptureMouse(SDL_FALSE);
        break;
    default:
        break;
    }
}

bool ScreenManagerLinux::LockToMainDisplay()
{
    if (!m_DisplayLocked)
        if (const DisplayRecord* main = GetDisplayInfo(0))
            m_DisplayLocked = SetResolutionImmediate(main->renderingWidth, main->renderingHeight, true, 0);
    return m_DisplayLocked;
}

bool ScreenManagerLinux::SetNoGraphicsResolution()
{
    m_Fullscreen = false;
    SetRenderSize(640, 480);
    UpdateCameraAspects();
    SetDeviceScreenParams(640, 480);
    GetEngineCallbacks().screenSizeChanged.Invoke(640, 480, false);
    return true;
}

ScreenManagerLinux* GetScreenManager()
{
    return s_ScreenManager;
}

ScreenManagerLinux* CreateScreenManager()
{
    if (!s_ScreenManager)
        s_ScreenManager = VELTO_NEW(ScreenManagerLinux, kLabelDefault)();
    return s_ScreenManager;
}

void DestroyScreenManager()
{
    ScreenManagerLinux* screen = s_ScreenManager;
    s_ScreenManager = nullptr;
    VELTO_DELETE(screen, kLabelDefault);
}

SDL_Window* GetPlayerMainWindow()
{
    return s_MainWindow;
}
