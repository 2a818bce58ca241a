#pragma once

// The device-level state shadow the GL code reads and writes: the texture units and sampler objects, the
// viewport and scissor, barrier stamps, the state objects and the uniform buffers. Device thread only.

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/opengles/Buffers/UniformBufferCache.h"
#include "Runtime/GfxDevice/opengles/State/GLStateObjects.h"

#include <cstdint>

class GLWrapper;

constexpr int32_t kDeviceTextureUnits = 32;
constexpr int32_t kDeviceSamplerSlots = 512;

struct DeviceStateGLES
{
    GLWrapper* api = nullptr;
    uint8_t drawStateChanged = 0;
    // -1 texture and sampler key, target 0: nothing cached.
    struct TextureUnit
    {
        int32_t texture;
        int32_t samplerKey;
        uint32_t target;
    } textureUnits[kDeviceTextureUnits] = {};
    // -1: nothing cached.
    int32_t activeTextureUnit = -1;
    // One more than the highest unit bound since the last reset.
    int32_t unitsInUse = 0;
    // GL sampler objects by sampler key (0: none made yet).
    uint32_t samplerSlots[kDeviceSamplerSlots] = {};
    GfxRectInt viewport = {};
    GfxRectInt scissor = {};
    int32_t stencilReference = 0;
    bool invertedWinding = false;
    bool scissorEnabled = false;
    bool requestedSRGBWrite = false;
    bool appliedSRGBWrite = false;
    int32_t randomWriteTargetIndex = -1;
    uint32_t randomWriteTextures[8] = {};
    uint32_t randomWriteBuffers[8] = {};
    uint64_t lastBarrierStamps[13] = {};
    uint64_t barrierStampCounter = 1;
    uint32_t pendingBarrierBits = 0;
    uint32_t relevantBarrierBits = 0;
    // Set by the render-target change when an active colour surface is linear; with the restricting
    // capability it keeps sRGB writes off.
    bool linearTargets = false;
    // The depth, stencil, blend and raster caches, their defaults and the objects applied last.
    GLStateObjects stateObjects;
    UniformBufferCache uniformBuffers;
};
DeviceStateGLES* CurrentDeviceStateGLES();
