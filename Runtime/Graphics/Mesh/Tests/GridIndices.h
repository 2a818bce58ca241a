#pragma once

// Index lists of regular grids, for the strip tests and benchmarks.

#include <cstdint>

// width x height quads wound one way, two triangles each, into any vector of 32-bit indices (the
// benchmarks' reference keeps its memory off our allocator).
template <typename Vector>
Vector MakeGridIndices(uint32_t width, uint32_t height)
{
    Vector indices;
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
        {
            const uint32_t a = y * (width + 1) + x;
            const uint32_t b = a + 1;
            const uint32_t c = a + width + 1;
            const uint32_t d = c + 1;
            indices.insert(indices.end(), {a, c, b, b, c, d});
        }
    return indices;
}
