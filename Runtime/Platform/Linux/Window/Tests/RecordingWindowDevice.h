#pragma once

// The null device under another renderer id, recording what the screen manager and the display code ask
// of it: the surfaces of the downscaled viewport and the extra displays.

#include "Runtime/GfxDevice/NullGfxDevice.h"

#include <vector>

namespace windowtest
{
struct SurfaceRequest
{
    bool color;
    int32_t width;
    int32_t height;
    int32_t format;
    uint32_t flags;
};

class RecordingWindowDevice : public NullGfxDevice
{
public:
    explicit RecordingWindowDevice(int32_t rendererId) { m_RendererId = rendererId; }

    RenderSurfaceHandle CreateRenderColorSurface(TextureID id, int32_t width, int32_t height, int32_t samples,
                                                 int32_t depth, int32_t dimension, int32_t format,
                                                 uint32_t flags) override
    {
        surfaces.push_back({true, width, height, format, flags});
        return NullGfxDevice::CreateRenderColorSurface(id, width, height, samples, depth, dimension, format, flags);
    }
    RenderSurfaceHandle CreateRenderDepthSurface(TextureID id, int32_t width, int32_t height, int32_t samples,
                                                 int32_t depth, int32_t dimension, int32_t format,
                                                 uint32_t flags) override
    {
        surfaces.push_back({false, width, height, format, flags});
        return NullGfxDevice::CreateRenderDepthSurface(id, width, height, samples, depth, dimension, format, flags);
    }
    void DestroyRenderSurface(RenderSurfaceHandle& surface) override
    {
        if (surface)
            ++destroyedSurfaces;
        NullGfxDevice::DestroyRenderSurface(surface);
    }
    bool InitializeDisplay(int32_t display) override
    {
        initializedDisplays.push_back(display);
        return displayAnswer;
    }

    std::vector<SurfaceRequest> surfaces;
    int32_t destroyedSurfaces = 0;
    std::vector<int32_t> initializedDisplays;
    bool displayAnswer = true;
};
} // namespace windowtest
