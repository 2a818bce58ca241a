#include "Runtime/GfxDevice/GraphicsResourceReload.h"

#include "Runtime/Core/Logging/LogMessage.h"

#include <atomic>

namespace
{
std::atomic<GraphicsReloadHook> s_TextureReload{nullptr};
std::atomic<GraphicsReloadHook> s_RenderTextureReload{nullptr};
} // namespace

void SetTextureReloadHook(GraphicsReloadHook hook)
{
    s_TextureReload.store(hook);
}

void SetRenderTextureReloadHook(GraphicsReloadHook hook)
{
    s_RenderTextureReload.store(hook);
}

void ReloadGraphicsResources(uint32_t flags)
{
    if (flags & kReloadTextures)
        if (GraphicsReloadHook hook = s_TextureReload.load())
            hook();
    if (flags & kReloadShaders)
        LogMessage("Cannot reload shaders on this platform", 0, __FILE__, __LINE__, kLogModeError);
    if (flags & kReloadRenderTextures)
        if (GraphicsReloadHook hook = s_RenderTextureReload.load())
            hook();
}
