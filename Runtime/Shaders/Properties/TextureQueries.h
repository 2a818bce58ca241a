#pragma once

// What the property tables read of a texture object. The texture classes sit above this library and
// install the queries at start-up (InterfaceSlot<ITextureQueries>); while nothing is installed a table
// treats every texture it is given as none.

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <cstdint>

class Texture;

class ITextureQueries
{
public:
    virtual ~ITextureQueries() = default;

    // The id stored in the texture.
    virtual TextureID GetTextureID(const Texture& texture) const = 0;
    // The id to bind: a texture with an alternate id may answer that one.
    virtual TextureID GetBindingTextureID(const Texture& texture) const = 0;
    // 2 2D, 3 3D, 4 cube, 5 array, 6 cube array.
    virtual int32_t GetDimension(const Texture& texture) const = 0;
    virtual int32_t GetVRUsage(const Texture& texture) const = 0;
    // Size on the device.
    virtual int32_t GetGLWidth(const Texture& texture) const = 0;
    virtual int32_t GetGLHeight(const Texture& texture) const = 0;
    // Size of the readable image data.
    virtual int32_t GetDataWidth(const Texture& texture) const = 0;
    virtual int32_t GetDataHeight(const Texture& texture) const = 0;
    // The stored texel size: 1 / width and 1 / height.
    virtual float GetTexelSizeX(const Texture& texture) const = 0;
    virtual float GetTexelSizeY(const Texture& texture) const = 0;
    // The lightmap usage mode the decode values are chosen by, and the stored colour space.
    virtual int32_t GetUsageMode(const Texture& texture) const = 0;
    virtual int32_t GetColorSpace(const Texture& texture) const = 0;
    // A render texture whose colour buffer is memoryless has nothing to sample.
    virtual bool IsColorMemoryless(const Texture& texture) const = 0;
    // The texture bound for a texture value without one, by dimension (0 none to 6 cube array).
    virtual TextureID GetDefaultTextureID(int32_t dimension) const = 0;
};
