#pragma once

// Reloading the engine's GPU resources after a device lost them: the texture and render-texture layers
// install what they reload; shaders cannot be reloaded on this platform.

#include <cstdint>

enum GraphicsReloadFlags : uint32_t
{
    kReloadRenderTextures = 1u << 0,
    kReloadShaders = 1u << 1,
    kReloadTextures = 1u << 2,
    kReloadAll = kReloadRenderTextures | kReloadShaders | kReloadTextures,
};

using GraphicsReloadHook = void (*)();
// Null removes the hook.
void SetTextureReloadHook(GraphicsReloadHook hook);
void SetRenderTextureReloadHook(GraphicsReloadHook hook);

// Textures first, then the shader request (an error), then render textures.
void ReloadGraphicsResources(uint32_t flags);
