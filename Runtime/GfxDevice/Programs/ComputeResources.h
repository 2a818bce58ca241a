#pragma once

// What a compute kernel binds before a dispatch: four lists, each a count and parallel arrays (the
// kernel's binding tables, which the caller keeps alive for the call).
//   textures: id, dimension, bind point
//   built-in samplers: one sampler word each
//   inputs (read buffers): id, bind point, hidden counter
//   outputs (random-write targets): buffer id, texture id, texture dimension, bind point, hidden counter;
//   a bind point with bit 31 set names the texture, bound at the bind point without bit 31, else the buffer.

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <cstdint>

// The hidden counter of an append or counter buffer: its binding (below 0 for none) and byte offset.
struct ComputeBufferCounter
{
    int32_t bindpoint = -1;
    int32_t offset = 0;
};
static_assert(sizeof(ComputeBufferCounter) == 8, "a counter is two words in the command stream");

struct ComputeResources
{
    static constexpr uint32_t kOutputIsTexture = 0x80000000u;

    int32_t textureCount = 0;
    const TextureID* textureIds = nullptr;
    const int32_t* textureDimensions = nullptr;
    const uint32_t* textureBindPoints = nullptr;

    int32_t samplerCount = 0;
    const uint32_t* builtinSamplers = nullptr;

    int32_t inputCount = 0;
    const ComputeBufferID* inputIds = nullptr;
    const uint32_t* inputBindPoints = nullptr;
    const ComputeBufferCounter* inputCounters = nullptr;

    int32_t outputCount = 0;
    const ComputeBufferID* outputBufferIds = nullptr;
    const TextureID* outputTextureIds = nullptr;
    const int32_t* outputTextureDimensions = nullptr;
    const uint32_t* outputBindPoints = nullptr;
    const ComputeBufferCounter* outputCounters = nullptr;
};
