#pragma once

// What lights ask of systems above or beside this library that are built later: the scene's render
// settings (halo and flare strengths), the halo and flare managers of the cameras, and the texture
// facts a cookie is checked by. Each entry may be null. Without render settings a light keeps no halo
// entry and no flare slot; without a texture query a cookie is kept unchecked.
// Several libraries fill entries: each takes the current table, sets its own entries and sets it back.

#include "Runtime/Math/Color/ColorRGBA.h"
#include "Runtime/Objects/InstanceID.h"

#include <cstdint>

class Object;
class Transform;

struct RenderSettingsLighting
{
    float haloStrength = 0.0f;
    float flareStrength = 0.0f;
    float flareFadeSpeed = 0.0f;
};

struct LightingHooks
{
    // False while the active scene has no render settings.
    bool (*getRenderSettingsLighting)(RenderSettingsLighting& out) = nullptr;

    // A new halo entry's handle, 0 when none could be made.
    int32_t (*addHalo)() = nullptr;
    void (*deleteHalo)(int32_t handle) = nullptr;
    // color: red in the lowest byte, alpha in the highest.
    void (*updateHalo)(int32_t handle, Transform& transform, uint32_t color, float size, uint32_t layers) = nullptr;

    // The index of a slot taken for a flare.
    int32_t (*addFlare)() = nullptr;
    void (*disableFlare)(int32_t handle) = nullptr;
    void (*updateFlare)(int32_t handle, InstanceID flare, Transform& transform, bool directional, float brightness,
                        const ColorRGBA& color, float fadeSpeed, uint32_t layers, uint32_t ignoreLayers) = nullptr;

    // The texture's width and height; false when the object is no texture.
    bool (*getTextureSize)(Object& texture, int32_t& width, int32_t& height) = nullptr;
};
void SetLightingHooks(const LightingHooks& hooks);
const LightingHooks& GetLightingHooks();
