#pragma once

// One bit per lattice point of a pixel rectangle: point (x, y) is the corner of pixel (x, y) with the
// smallest coordinates, so a w x h image has (w + 1) x (h + 1) points. Point (x, y) is bit x + y * W.

#include "Runtime/Core/Containers/DynamicArray.h"

#include <cstdint>

class LatticeGrid
{
public:
    LatticeGrid();

    // All points clear; false (an empty grid) when the size is negative or too large to address.
    bool Resize(int32_t width, int32_t height);

    int32_t Width() const { return m_Width; }
    int32_t Height() const { return m_Height; }
    uint32_t BitCount() const { return m_BitCount; }
    uint32_t WordCount() const { return m_Words.size(); }
    bool Contains(int32_t x, int32_t y) const { return x >= 0 && y >= 0 && x < m_Width && y < m_Height; }

    // No bounds checks; callers test Contains.
    bool Get(int32_t x, int32_t y) const
    {
        const uint32_t bit = uint32_t(x) + uint32_t(y) * uint32_t(m_Width);
        return (m_Words[bit >> 5] >> (bit & 31)) & 1u;
    }
    void Set(int32_t x, int32_t y) { m_Words[Bit(x, y) >> 5] |= 1u << (Bit(x, y) & 31); }
    void Clear(int32_t x, int32_t y) { m_Words[Bit(x, y) >> 5] &= ~(1u << (Bit(x, y) & 31)); }
    void Toggle(int32_t x, int32_t y) { m_Words[Bit(x, y) >> 5] ^= 1u << (Bit(x, y) & 31); }

    // Toggles the points x in [begin, end) of row y that lie inside the grid.
    void ToggleRange(int32_t y, int32_t begin, int32_t end);

    // The first set point in bit order (row 0 first, then increasing x), starting the search at bit
    // `from`; false when none is left.
    bool FindFirstSet(uint32_t from, int32_t& x, int32_t& y, uint32_t& bit) const;

private:
    uint32_t Bit(int32_t x, int32_t y) const { return uint32_t(x) + uint32_t(y) * uint32_t(m_Width); }

    int32_t m_Width = 0;
    int32_t m_Height = 0;
    uint32_t m_BitCount = 0;
    dynamic_array<uint32_t> m_Words;
};

// The lattice of an RGBA32 image (rows of `stride` pixels, alpha last): a pixel whose alpha is above the
// tolerance is solid, the solid pixels grow by a city-block dilation, and each solid pixel sets its four
// corners. A failed allocation of the distance array skips the dilation.
bool BuildLatticeGrid(const uint8_t* pixels, int32_t width, int32_t height, int32_t stride, uint8_t alphaTolerance,
                      int32_t dilation, LatticeGrid& grid);
