#include "Runtime/GfxDevice/opengles/GfxDeviceEvents.h"

#include "Runtime/Core/Registries/EngineCallbacks.h"

namespace
{
GfxDevicePluginEventHook s_PluginHook = nullptr;
int32_t s_AnnouncedRenderer = 0;
} // namespace

void SetGfxDevicePluginEventHook(GfxDevicePluginEventHook hook)
{
    s_PluginHook = hook;
}

void DispatchGfxDeviceEvent(int32_t kind, int32_t renderer, int32_t event)
{
    if (event == kGfxDeviceEventInitialize)
        s_AnnouncedRenderer = renderer;
    GetEngineCallbacks().graphicsDeviceEvent.Invoke(event);
    if (s_PluginHook)
        s_PluginHook(kind, renderer, event);
}

int32_t GetAnnouncedGfxRenderer()
{
    return s_AnnouncedRenderer;
}
