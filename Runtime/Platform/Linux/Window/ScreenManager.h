#pragma once

// The abstract screen manager: the one object through which scripts and engine code read and change the
// resolution, the fullscreen state, the cursor's visibility and lock, the orientation and the sleep
// timeout. It keeps the deferred resolution request (asked at any time, applied once per frame by the
// player loop), the routines every platform shares and the default bodies; the platform class derives
// from it. The virtual operations keep their fixed slot order (slot number in the comment). Main thread.

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Math/Geometry/Rectf.h"

#include <cstdint>

struct ScreenResolution
{
    int32_t width;
    int32_t height;
    int32_t refreshRate;
};
static_assert(sizeof(ScreenResolution) == 12, "three words, as scripts read them");

using ScreenResolutionList = dynamic_array<ScreenResolution>;

// Auto-rotation bits.
enum ScreenOrientationMask : int32_t
{
    kAutorotatePortrait = 1,
    kAutorotatePortraitUpsideDown = 2,
    kAutorotateLandscapeLeft = 4,
    kAutorotateLandscapeRight = 8,
};

enum CursorLockMode : int32_t
{
    kCursorUnlocked = 0,
    kCursorLocked = 1,
    kCursorConfined = 2,
};

class ScreenManager
{
public:
    ScreenManager() = default;
    virtual ~ScreenManager() = default; // 1, 2
    ScreenManager(const ScreenManager&) = delete;
    ScreenManager& operator=(const ScreenManager&) = delete;

    // Replaces any pending request; nothing changes on screen until it is applied.
    virtual void RequestResolution(int32_t width, int32_t height, bool fullscreen, int32_t refreshRate); // 3
    // False when nothing is pending; else the request, completed from the current state, goes to
    // SetResolutionImmediate (whatever it answers) and is consumed.
    virtual bool ApplyPendingResolution();                                                 // 4
    virtual bool SetResolutionImmediate(int32_t, int32_t, bool, int32_t) { return false; } // 5
    // Called before each active display renders and once more with 0 at the end.
    virtual void SetCurrentDisplay(int32_t) {}                                                     // 6
    virtual void GetResolutions(ScreenResolutionList& resolutions) const { resolutions.clear(); }  // 7
    virtual ScreenResolution GetResolution() const { return GetCurrentResolution(); }              // 8
    virtual ScreenResolution GetCurrentResolution() const { return {GetWidth(), GetHeight(), 0}; } // 9
    virtual bool GetShowCursor() const { return true; }                                            // 10
    virtual void SetShowCursor(bool) {}                                                            // 11
    virtual int32_t GetCursorLockMode() const { return kCursorUnlocked; }                          // 12
    virtual void SetCursorLockMode(int32_t) {}                                                     // 13
    // Two query and setter pairs whose meaning belongs to the platform class.
    virtual bool GetPlatformOptionA() const { return true; }                  // 14
    virtual void SetPlatformOptionA(bool) {}                                  // 15
    virtual int32_t GetSleepTimeout() const { return -1; }                    // 16
    virtual void SetSleepTimeout(int32_t) {}                                  // 17
    virtual bool GetPlatformOptionB() const { return true; }                  // 18
    virtual void SetPlatformOptionB(bool) {}                                  // 19
    virtual bool GetMouseInsideWindow() const { return m_MouseInsideWindow; } // 20
    // Stores the flag and re-applies the cursor visibility: shown only when wanted and not locked. The
    // wanted visibility itself is kept.
    virtual void SetMouseInsideWindow(bool inside); // 21
    virtual int32_t GetWidth() const = 0;           // 22
    virtual int32_t GetHeight() const = 0;          // 23
    // Makes the current (or pending) mode the pending request again, for the next apply.
    virtual void ReissueResolutionRequest();                                                            // 24
    virtual float GetDPI() const { return 0.0f; }                                                       // 25
    virtual bool IsFullscreen() const { return m_Fullscreen; }                                          // 26
    virtual bool IsStereoscopic() const { return false; }                                               // 27
    virtual bool IsDisplayLocked() const { return false; }                                              // 28
    virtual void SetRequestedOrientation(int32_t orientation) { m_RequestedOrientation = orientation; } // 29
    virtual int32_t GetOrientation() const { return m_Orientation; }                                    // 30
    virtual void SetOrientation(int32_t orientation) { m_Orientation = orientation; }                   // 31
    // Sets (allowed) or clears the mask's bits in the auto-rotation mask.
    virtual void SetAllowedOrientation(int32_t mask, bool allowed); // 32
    virtual void PlatformHook() {}                                  // 33

    void SetRequestedFullscreen(bool fullscreen) { m_RequestedFullscreen = fullscreen ? 1 : 0; }
    // The script setter of the fullscreen flag: a request only when the value differs from the pending
    // (or current) state.
    void SetFullscreenFromScript(bool fullscreen);
    // When cleared, the cursor is unlocked.
    void SetCursorLockingAllowed(bool allowed);
    inline void SetAllowCursorLock(bool allowed) { SetCursorLockingAllowed(allowed); }
    bool GetCursorLockingAllowed() const { return m_CursorLockingAllowed; }
    void SetCursorHidingAllowed(bool allowed) { m_CursorHidingAllowed = allowed; }
    bool GetCursorHidingAllowed() const { return m_CursorHidingAllowed; }
    // On loss the cursor is unlocked.
    void SetIsFocused(bool focused);
    bool IsFocused() const { return m_Focused; }
    int32_t GetAllowedOrientations() const { return m_Autorotation; }

    // The first entry with the smallest |width difference| + |height difference|; -1 for an empty list.
    static int32_t FindClosestResolution(const ScreenResolutionList& resolutions, int32_t width, int32_t height);
    // The main display: (0, 0, width, height); another: its rendering size from the display table.
    Rectf GetDisplayRect(int32_t display) const;

    int32_t GetRequestedWidth() const { return m_RequestedWidth; }
    int32_t GetRequestedHeight() const { return m_RequestedHeight; }
    int32_t GetRequestedFullscreen() const { return m_RequestedFullscreen; }
    int32_t GetRequestedRefreshRate() const { return m_RequestedRefreshRate; }

protected:
    struct CompletedRequest
    {
        int32_t width;
        int32_t height;
        bool fullscreen;
        int32_t refreshRate;
    };
    CompletedRequest CompleteRequest() const;

    // -1 while not requested; fullscreen 1 means fullscreen, any other value windowed.
    int32_t m_RequestedWidth = -1;
    int32_t m_RequestedHeight = -1;
    int32_t m_RequestedFullscreen = -1;
    int32_t m_RequestedRefreshRate = -1;
    // What scripts asked for; kept when the effective visibility is re-applied.
    bool m_CursorVisible = true;
    bool m_CursorHidingAllowed = true;
    bool m_CursorLockingAllowed = true;
    bool m_MouseInsideWindow = false;
    bool m_Fullscreen = false;
    bool m_Focused = true;
    int32_t m_Autorotation = 0;
    int32_t m_Orientation = 1;
    int32_t m_RequestedOrientation = 0;
    // The lower-resolution blit of the render-texture module; it creates them on demand.
    void* m_LowerResBlitTexture = nullptr;
    void* m_BlitMaterial = nullptr;
};
