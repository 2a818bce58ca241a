#pragma once

// The Linux player's screen manager: owns the SDL game window, knows the desktop mode of the selected
// monitor and the offered resolutions, switches between windowed and desktop-fullscreen mode, follows
// size changes of the real window, shows and locks the cursor and saves the screen settings in the
// preferences. A fullscreen request below the desktop size under OpenGL core draws into an off-screen
// surface of the asked size (the downscaled viewport), stretched over the window at present. Main thread.

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Platform/Linux/Window/SDLWindow.h"
#include "Runtime/Platform/Linux/Window/ScreenManager.h"

#include <cstdint>

struct QualitySetting;

// The fixed list of sizes offered to games, filtered by the desktop size and the allowed aspect ratios.
constexpr int32_t kResolutionCandidateCount = 71;
struct ResolutionCandidate
{
    int32_t width;
    int32_t height;
};
extern const ResolutionCandidate kResolutionCandidates[kResolutionCandidateCount];

struct WindowPoint
{
    float x;
    float y;
};

class ScreenManagerLinux : public ScreenManager
{
public:
    ScreenManagerLinux();
    // Releases the downscaled viewport and destroys the window only while a real device runs and the
    // player is not quitting; the resolution list is freed in every case.
    ~ScreenManagerLinux() override;

    // Creates the window; false when it could not be made. The quality level is not used.
    bool Initialize(bool batchMode, int32_t width, int32_t height, bool fullscreen, int32_t qualityLevel,
                    int32_t monitor, bool popupWindow);

    // In batch mode only the request line is logged and the answer is false.
    bool SetResolutionImmediate(int32_t width, int32_t height, bool fullscreen, int32_t refreshRate) override;
    void GetResolutions(ScreenResolutionList& resolutions) const override;
    // The desktop mode of the selected monitor.
    ScreenResolution GetCurrentResolution() const override;
    bool GetShowCursor() const override { return m_CursorVisible; }
    void SetShowCursor(bool visible) override;
    int32_t GetCursorLockMode() const override { return m_CursorLockMode; }
    void SetCursorLockMode(int32_t mode) override;
    int32_t GetWidth() const override { return m_RenderWidth; }
    int32_t GetHeight() const override { return m_RenderHeight; }
    bool IsStereoscopic() const override { return m_Stereoscopic; }
    bool IsDisplayLocked() const override { return m_DisplayLocked; }
    // Does its work only while a graphics device exists.
    virtual void ReleaseDownscaledViewport();

    void CreateWindow(int32_t width, int32_t height, bool fullscreen);
    void SetWindow(SDL_Window* window);
    SDL_Window* GetWindow() const { return m_Window; }
    void BuildResolutionList(ScreenResolutionList& list, int32_t maxWidth, int32_t maxHeight) const;

    // From the event pump.
    void OnWindowResized(int32_t width, int32_t height);
    bool OnDisplayChanged(int32_t display);
    // Window pixels to render pixels.
    // Window pixels to render pixels (render size / window size); unchanged while the window has no size.
    WindowPoint WindowToScreen(WindowPoint point) const
    {
        return {point.x * m_WindowToScreenX, point.y * m_WindowToScreenY};
    }

    // The screen of a player without graphics: 640 x 480 windowed.
    bool SetNoGraphicsResolution();
    inline bool SetBatchModeScreen() { return SetNoGraphicsResolution(); }

    void ApplyResolutionChange(GLContext* context, int32_t renderer);
    void NotifyResolutionChanged(int32_t width, int32_t height, bool fullscreen, GLContext* context);
    void SetupDownscaledViewport(int32_t width, int32_t height);
    void RestoreBackBuffer();
    // Called by the OpenGL present before the buffers are swapped.
    void PresentDownscaledViewport();
    // Fullscreen on display 0 at its rendering size, once; the answer stays.
    bool LockToMainDisplay();

    int32_t GetWindowWidth() const { return m_WindowWidth; }
    int32_t GetWindowHeight() const { return m_WindowHeight; }
    int32_t GetDesktopWidth() const { return m_DesktopWidth; }
    int32_t GetDesktopHeight() const { return m_DesktopHeight; }
    int32_t GetSelectedMonitor() const { return m_SelectedMonitor; }
    bool IsNativeFullscreen() const { return m_NativeFullscreen; }
    bool HasDownscaledViewport() const { return m_DownscaledColor != nullptr; }
    RenderSurfaceHandle GetDownscaledColorSurface() const { return m_DownscaledColor; }
    bool IsCursorShown() const { return m_CursorShown; }
    int32_t GetWindowX() const { return m_WindowX; }
    int32_t GetWindowY() const { return m_WindowY; }

private:
    void ReadDesktopMode(int32_t display);
    // Every change of the two sizes goes through these, keeping the window-to-screen factors.
    void SetRenderSize(int32_t width, int32_t height);
    void SetWindowSize(int32_t width, int32_t height);
    void UpdateWindowToScreenScale();
    int32_t VSyncCount();
    void ResizeVulkanSwapChain(int32_t width, int32_t height, int32_t refresh);

    SDL_Window* m_Window = nullptr;
    int32_t m_CursorLockMode = kCursorUnlocked;
    bool m_CursorShown = true;
    bool m_SDLCursorShown = true;
    int32_t m_DesktopWidth = 0;
    int32_t m_DesktopHeight = 0;
    int32_t m_DesktopRefresh = 0;
    ScreenResolutionList m_Resolutions;
    int32_t m_RenderWidth = 0;
    int32_t m_RenderHeight = 0;
    int32_t m_WindowWidth = 0;
    int32_t m_WindowHeight = 0;
    float m_WindowToScreenX = 1.0f;
    float m_WindowToScreenY = 1.0f;
    // 0, 0 centres the window.
    int32_t m_WindowX = 0;
    int32_t m_WindowY = 0;
    int32_t m_RequestedRefresh = 60;
    // -1 means display 0.
    int32_t m_SelectedMonitor = -1;
    bool m_PopupWindow = false;
    bool m_NativeFullscreen = false;
    const QualitySetting* m_QualityLevel = nullptr;
    RenderSurfaceHandle m_DownscaledColor = nullptr;
    RenderSurfaceHandle m_DownscaledDepth = nullptr;
    RenderSurfaceHandle m_SavedBackBufferColor = nullptr;
    RenderSurfaceHandle m_SavedBackBufferDepth = nullptr;
    bool m_Stereoscopic = false;
    // Set by multi-display output; display changes and window resizes are then ignored. Never cleared.
    bool m_DisplayLocked = false;
};

// The one screen manager of the player: none before the creator runs and after the destroyer.
ScreenManagerLinux* GetScreenManager();
ScreenManagerLinux* CreateScreenManager();
void DestroyScreenManager();
// The window the player publishes as its main window (the game window once created).
SDL_Window* GetPlayerMainWindow();
