#pragma once

// What the GL device tests and benchmarks draw into and with: one-colour render target set-ups and the
// checker texture the checker golden is written from.

#include "Runtime/GfxDevice/GfxDevice.h"

#include <cstdint>
#include <cstring>

namespace gltest
{
// One colour surface and a depth surface (or none), at mip 0 with no cube face.
inline RenderTargetSetup OneColourTarget(RenderSurface* color, RenderSurface* depth = nullptr)
{
    RenderTargetSetup setup;
    std::memset(&setup, 0, sizeof(setup));
    setup.color[0] = color;
    setup.depth = depth;
    setup.colorCount = 1;
    setup.cubeFace = -1;
    return setup;
}

// 4 x 4 RGBA texels, each dark one its own colour; row 0 is the bottom row. The golden is written from
// this definition by Data/Goldens/WriteCheckerGolden.py.
inline void FillCheckerTexels(uint8_t (&texels)[4][4][4])
{
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x)
        {
            const bool dark = (x + y) % 2 != 0;
            texels[y][x][0] = uint8_t(dark ? 20 + 60 * x : 255);
            texels[y][x][1] = uint8_t(dark ? 20 + 60 * y : 255);
            texels[y][x][2] = uint8_t(dark ? 40 : 255);
            texels[y][x][3] = 255;
        }
}
} // namespace gltest
