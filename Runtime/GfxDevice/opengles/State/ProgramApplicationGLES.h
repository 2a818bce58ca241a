#pragma once

// The small services every drawing path uses: making a program current with its patch size and clip
// distances, binding a texture and its sampler to a unit with per-unit caching, and forgetting every
// cached binding before the default GL state and the default state objects are applied again.

#include "Runtime/GfxDevice/opengles/State/DeviceStateGLES.h"

#include <cstdint>

class GLContextRegistry;

// The device's record of a program application; the GL device only marks it applied.
class GpuProgramApplyRecordGLES
{
public:
    virtual ~GpuProgramApplyRecordGLES() = default;
    uint8_t applied = 0;
};

void ApplyGpuProgramGLES(GpuProgramApplyRecordGLES* record, uint32_t program, bool hasTessellation,
                         int32_t patchVertices, uint32_t clipDistanceMask);
// Sampler keys below 512 name a sampler object made on first use from the key's filter and wrap bit
// fields; any other key (-1 included) binds no sampler. Units at or above 32 are refused with an error.
void BindTextureToUnitChanged(DeviceStateGLES& state, uint32_t texture, uint32_t target, int32_t unit,
                              int32_t samplerKey);
// Inline: on every texture of every draw; a unit that is active, in use and holds the texture and key
// already costs three comparisons.
inline void BindTextureToUnit(DeviceStateGLES& state, uint32_t texture, uint32_t target, int32_t unit,
                              int32_t samplerKey)
{
    if (uint32_t(unit) < uint32_t(state.unitsInUse) && unit == state.activeTextureUnit)
    {
        const DeviceStateGLES::TextureUnit& entry = state.textureUnits[unit];
        if (entry.texture == int32_t(texture) && entry.samplerKey == samplerKey)
            return;
    }
    BindTextureToUnitChanged(state, texture, target, unit, samplerKey);
}
void ResetTextureUnitEntry(DeviceStateGLES::TextureUnit& entry);
void ResetDeviceStateCaches(GLContextRegistry& registry, DeviceStateGLES& state);
// The default GL state on the current context, then the default state objects recorded as current (GL
// already holds what they describe) and scissoring off.
void ApplyDefaultStateObjects(GLContextRegistry& registry, DeviceStateGLES& state);
