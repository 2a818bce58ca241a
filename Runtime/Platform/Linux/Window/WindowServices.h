#pragma once

// What the window side of the platform layer needs from the libraries above it. Each interface is
// installed by its owner through InterfaceSlot at start-up; while a slot is empty the window code takes
// the neutral answer written beside each operation (nothing stored, not paused, no settings).

#include "Runtime/Core/Registries/InterfaceSlot.h"
#include "Runtime/Core/Text/EngineString.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <cstddef>
#include <cstdint>

struct SDL_Window;

// The player: preferences, focus and pause state, and the player settings the window reads.
class IPlayerWindowServices
{
public:
    virtual ~IPlayerWindowServices() = default;
    virtual int32_t GetPreferenceInt(const char* key, int32_t defaultValue) = 0; // empty: defaultValue
    virtual void SetPreferenceInt(const char* key, int32_t value) = 0;           // empty: nothing written
    virtual void SetPlayerFocus(bool focused) = 0;
    // 0 running, 1 pause requested, 2 paused.
    virtual void SetPlayerPauseState(int32_t state, bool notify) = 0;
    virtual int32_t GetPlayerPauseState() = 0; // empty: 0
    virtual bool GetRunInBackground() = 0;     // empty: false
    // The player settings fields; without player settings the answers below are not asked.
    virtual bool HasPlayerSettings() = 0; // empty: false
    virtual EngineString GetProductName() = 0;
    virtual bool GetResizableWindow() = 0;
    virtual bool IsAspectRatioAllowed(int32_t width, int32_t height) = 0;
};

// The OpenGL device's part of presenting and clearing the default framebuffer.
class IGLWindowDevice
{
public:
    virtual ~IGLWindowDevice() = default;
    virtual void Finish() = 0;
    // Colour to (r, g, b, a), depth to 1 and stencil to 0.
    virtual void ClearDefaultFramebuffer(const float color[4]) = 0;
    // The default framebuffer bound for drawing and for reading.
    virtual void BindDefaultFramebuffer() = 0;
    // Stretches the colour surface (sourceWidth x sourceHeight) over the whole default framebuffer of
    // targetWidth x targetHeight with linear filtering.
    virtual void BlitToDefaultFramebuffer(RenderSurfaceHandle source, int32_t sourceWidth, int32_t sourceHeight,
                                          int32_t targetWidth, int32_t targetHeight) = 0;
    // The device's own step after the buffers are swapped.
    virtual void EndOfPresent() = 0;
};

// Render textures: releasing their GPU resources and activating the back buffer.
class IRenderTextureServices
{
public:
    virtual ~IRenderTextureServices() = default;
    virtual void ReleaseAll() = 0;
    // No texture, mip 0, face -1, slice 0, the given flags.
    virtual void ActivateBackBuffer(uint32_t flags) = 0;
};

// PNG decoding of the window icon: four bytes per pixel in R, G, B, A order.
class IPngImageDecoder
{
public:
    virtual ~IPngImageDecoder() = default;
    // False for data that is not a PNG image.
    virtual bool ReadHeader(const uint8_t* data, size_t size, int32_t& width, int32_t& height) = 0;
    virtual bool DecodeRGBA(const uint8_t* data, size_t size, uint8_t* pixels, int32_t pitch) = 0;
};

// Cameras recompute their aspect from the current screen size.
class ICameraAspectServices
{
public:
    virtual ~ICameraAspectServices() = default;
    virtual void UpdateCameraAspects() = 0;
};

// The Vulkan device's swap chain of the game window.
class IVulkanSwapChainServices
{
public:
    virtual ~IVulkanSwapChainServices() = default;
    virtual void Resize(SDL_Window* window, int32_t windowWidth, int32_t windowHeight, int32_t renderWidth,
                        int32_t renderHeight, int32_t refresh, bool fullscreen, int32_t vSyncCount) = 0;
};

// The scripting layer's list of displays (the managed Display.RecreateDisplayList).
class IDisplayListPublisher
{
public:
    virtual ~IDisplayListPublisher() = default;
    virtual void RecreateDisplayList(const int32_t* displays, int32_t count) = 0;
};

// Calls into the player with the neutral answers while no player services are installed.
namespace playerwindow
{
inline int32_t GetPreferenceInt(const char* key, int32_t defaultValue)
{
    IPlayerWindowServices* services = InterfaceSlot<IPlayerWindowServices>::Get();
    return services ? services->GetPreferenceInt(key, defaultValue) : defaultValue;
}
inline void SetPreferenceInt(const char* key, int32_t value)
{
    if (IPlayerWindowServices* services = InterfaceSlot<IPlayerWindowServices>::Get())
        services->SetPreferenceInt(key, value);
}
inline void SetPlayerFocus(bool focused)
{
    if (IPlayerWindowServices* services = InterfaceSlot<IPlayerWindowServices>::Get())
        services->SetPlayerFocus(focused);
}
inline void SetPlayerPauseState(int32_t state, bool notify)
{
    if (IPlayerWindowServices* services = InterfaceSlot<IPlayerWindowServices>::Get())
        services->SetPlayerPauseState(state, notify);
}
inline int32_t GetPlayerPauseState()
{
    IPlayerWindowServices* services = InterfaceSlot<IPlayerWindowServices>::Get();
    return services ? services->GetPlayerPauseState() : 0;
}
inline bool GetRunInBackground()
{
    IPlayerWindowServices* services = InterfaceSlot<IPlayerWindowServices>::Get();
    return services ? services->GetRunInBackground() : false;
}
// Null without player settings.
inline IPlayerWindowServices* PlayerSettings()
{
    IPlayerWindowServices* services = InterfaceSlot<IPlayerWindowServices>::Get();
    return services && services->HasPlayerSettings() ? services : nullptr;
}
} // namespace playerwindow
