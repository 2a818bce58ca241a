#include "Runtime/Platform/Linux/Window/Displays.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/GfxDevice/RendererSelection.h"
#include "Runtime/Platform/Linux/Window/GLContextStore.h"
#include "Runtime/Platform/Linux/Window/GLPlatform.h"
#include "Runtime/Platform/Linux/Window/Internal/DeviceOwnership.h"
#include "Runtime/Platform/Linux/Window/SDLWindow.h"
#include "Runtime/Platform/Linux/Window/ScreenManagerLinux.h"
#include "Runtime/Platform/Linux/Window/WindowServices.h"

#include <cstring>

namespace
{
struct DisplayTable
{
    int32_t count = 0;
    DisplayRecord records[kMaxDisplays] = {};
};
DisplayTable s_Displays;

bool InTable(int32_t display)
{
    return display >= 0 && display < s_Displays.count;
}
} // namespace

bool InitDisplays()
{
    ClearDisplays();
    if (GetForcedRenderer() == kGfxRendererNull)
        return false;
    const SDLVideoFunctions& sdl = GetSDLVideoFunctions();
    int32_t count = sdl.getNumVideoDisplays();
    if (count < 0)
        count = 0;
    if (count > kMaxDisplays)
        count = kMaxDisplays;
    for (int32_t i = 0; i < count; ++i)
    {
        DisplayRecord& record = s_Displays.records[i];
        SDL_Rect bounds = {0, 0, 0, 0};
        sdl.getDisplayBounds(i, &bounds);
        record.index = record.deviceIndex = i;
        record.systemWidth = record.renderingWidth = bounds.w;
        record.systemHeight = record.renderingHeight = bounds.h;
        record.x = record.xCopy = bounds.x;
        record.y = record.yCopy = bounds.y;
        if (const char* name = sdl.getDisplayName(i))
        {
            std::strncpy(record.name, name, kDisplayNameSize - 1);
            record.name[kDisplayNameSize - 1] = '\0';
        }
        record.present = true;
        record.primary = i == 0;
    }
    s_Displays.count = count;
    s_Displays.records[0].active = true;
    s_Displays.records[0].present = true;
    return true;
}

void ClearDisplays()
{
    s_Displays = DisplayTable();
}

int32_t GetDisplayCount()
{
    return s_Displays.count;
}

const DisplayRecord* GetDisplayInfo(int32_t display)
{
    return InTable(display) ? &s_Displays.records[display] : nullptr;
}

bool IsDisplayActive(int32_t display)
{
    if (display == 0)
        return true;
    return InTable(display) && s_Displays.records[display].active;
}

void GetDisplaySystemSize(int32_t display, int32_t& width, int32_t& height)
{
    if (!InTable(display))
        return;
    width = s_Displays.records[display].systemWidth;
    height = s_Displays.records[display].systemHeight;
}

void GetDisplayRenderingSize(int32_t display, int32_t& width, int32_t& height)
{
    if (display == 0)
    {
        if (ScreenManagerLinux* screen = GetScreenManager())
        {
            width = screen->GetWidth();
            height = screen->GetHeight();
        }
        return;
    }
    if (!InTable(display))
        return;
    width = s_Displays.records[display].renderingWidth;
    height = s_Displays.records[display].renderingHeight;
}

bool ActivateDisplay(int32_t display)
{
    if (!InTable(display) || !s_Displays.records[display].present)
        return false;
    ScreenManagerLinux* screen = GetScreenManager();
    const bool locked = screen && screen->LockToMainDisplay();
    if (locked && display > 0)
        if (GfxDevice* device = GetBackendGfxDevice())
        {
            ScopedDeviceOwnership ownership;
            s_Displays.records[display].active = device->InitializeDisplay(s_Displays.records[display].deviceIndex);
        }
    return locked;
}

void PublishDisplayList()
{
    IDisplayListPublisher* publisher = InterfaceSlot<IDisplayListPublisher>::Get();
    if (!publisher)
        return;
    int32_t displays[kMaxDisplays];
    for (int32_t i = 0; i < s_Displays.count; ++i)
        displays[i] = i;
    publisher->RecreateDisplayList(displays, s_Displays.count);
}

bool OpenDisplayWindow(DisplayWindow& window, const DisplayRecord& record, int32_t display)
{
    if (window.window)
        return true;
    window.width = record.renderingWidth;
    window.height = record.renderingHeight;
    window.display = display;
    window.window = CreateDisplayWindow("", window.width, window.height, display, display != 0);
    if (!window.window)
        return false;
    window.context = CreateContextForWindow(window.window);
    if (window.context)
        return true;
    // A window without a context could never be drawn to: the entry is left empty for a later try.
    SDL_DestroyWindow(window.window);
    window = DisplayWindow{};
    return false;
}

bool PresentDisplayWindow(DisplayWindow& window)
{
    if (!window.window)
        return false;
    const bool current = window.context && ActivateGraphicsContext(*window.context, false);
    GetGLPlatform().swapWindow(window.window);
    return current;
}

void DestroyDisplayWindowContext(DisplayWindow& window)
{
    if (window.window && window.context)
        DestroyGraphicsContext(window.context);
}
