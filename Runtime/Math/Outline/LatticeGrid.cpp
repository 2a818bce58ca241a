#include "Runtime/Math/Outline/LatticeGrid.h"

#include "Runtime/Core/Memory/LabelledAllocation.h"

#include <cstring>

namespace
{
// Keeps the bit index and the byte size of the words within 32 bits.
constexpr uint64_t kMaxLatticeBits = uint64_t(1) << 31;
} // namespace

LatticeGrid::LatticeGrid() : m_Words(kLabelDefault) {}

bool LatticeGrid::Resize(int32_t width, int32_t height)
{
    m_Words.clear();
    m_Width = 0;
    m_Height = 0;
    m_BitCount = 0;
    const uint64_t bits = uint64_t(width < 0 ? 0 : width) * uint64_t(height < 0 ? 0 : height);
    if (width < 0 || height < 0 || bits > kMaxLatticeBits)
        return false;
    const uint32_t words = uint32_t((bits + 31) / 32);
    if (!m_Words.resize(words, 0u))
        return false;
    m_Width = width;
    m_Height = height;
    m_BitCount = uint32_t(bits);
    return true;
}

bool LatticeGrid::FindFirstSet(uint32_t from, int32_t& x, int32_t& y, uint32_t& bit) const
{
    if (from >= m_BitCount)
        return false;
    uint32_t word = from >> 5;
    uint32_t bits = m_Words[word] & (~0u << (from & 31));
    for (;;)
    {
        if (bits != 0)
        {
            bit = (word << 5) + uint32_t(__builtin_ctz(bits));
            x = int32_t(bit % uint32_t(m_Width));
            y = int32_t(bit / uint32_t(m_Width));
            return true;
        }
        if (++word >= m_Words.size())
            return false;
        bits = m_Words[word];
    }
}

void LatticeGrid::ToggleRange(int32_t y, int32_t begin, int32_t end)
{
    if (y < 0 || y >= m_Height)
        return;
    begin = begin < 0 ? 0 : begin;
    end = end > m_Width ? m_Width : end;
    if (begin >= end)
        return;
    uint32_t first = Bit(begin, y);
    const uint32_t last = Bit(end - 1, y) + 1;
    // Whole words at a time: erasing a traced region costs its rows, not its pixels.
    while (first < last)
    {
        const uint32_t word = first >> 5;
        const uint32_t lo = first & 31;
        const uint32_t span = (last - first) < (32 - lo) ? (last - first) : (32 - lo);
        const uint32_t mask = span == 32 ? ~0u : ((1u << span) - 1u) << lo;
        m_Words[word] ^= mask;
        first += span;
    }
}

bool BuildLatticeGrid(const uint8_t* pixels, int32_t width, int32_t height, int32_t stride, uint8_t alphaTolerance,
                      int32_t dilation, LatticeGrid& grid)
{
    if (width < 0 || height < 0 || width == 0x7FFFFFFF || height == 0x7FFFFFFF || stride < width ||
        (pixels == nullptr && width != 0 && height != 0))
    {
        grid.Resize(0, 0);
        return false;
    }
    if (!grid.Resize(width + 1, height + 1))
        return false;
    if (width == 0 || height == 0)
        return true;

    auto alphaAt = [&](int32_t x, int32_t y) { return pixels[(size_t(y) * size_t(stride) + size_t(x)) * 4 + 3]; };
    auto setCorners = [&](int32_t x, int32_t y)
    {
        grid.Set(x, y);
        grid.Set(x + 1, y);
        grid.Set(x, y + 1);
        grid.Set(x + 1, y + 1);
    };

    const uint64_t pixelCount = uint64_t(width) * uint64_t(height);
    uint32_t* distance = nullptr;
    if (dilation != 0 && pixelCount <= 0x3FFFFFFFu)
        distance = static_cast<uint32_t*>(MallocWithLabel(size_t(pixelCount) * sizeof(uint32_t), alignof(uint32_t),
                                                          kLabelDefault, kAllocateOptionCallerHandlesFailure));
    if (distance == nullptr)
    {
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
                if (alphaAt(x, y) > alphaTolerance)
                    setCorners(x, y);
        return true;
    }

    // City-block distance to the nearest solid pixel in two passes; width + height stands for "none".
    const uint32_t none = uint32_t(width) + uint32_t(height);
    auto at = [&](int32_t x, int32_t y) -> uint32_t& { return distance[size_t(y) * size_t(width) + size_t(x)]; };
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
        {
            uint32_t d = alphaAt(x, y) > alphaTolerance ? 0u : none;
            if (y > 0 && at(x, y - 1) + 1 < d)
                d = at(x, y - 1) + 1;
            if (x > 0 && at(x - 1, y) + 1 < d)
                d = at(x - 1, y) + 1;
            at(x, y) = d;
        }
    for (int32_t y = height - 1; y >= 0; --y)
        for (int32_t x = width - 1; x >= 0; --x)
        {
            uint32_t d = at(x, y);
            if (y + 1 < height && at(x, y + 1) + 1 < d)
                d = at(x, y + 1) + 1;
            if (x + 1 < width && at(x + 1, y) + 1 < d)
                d = at(x + 1, y) + 1;
            at(x, y) = d;
        }
    // A pixel that no solid pixel reaches keeps at least "none": an image without solid pixels stays
    // empty however far the dilation reaches.
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            if (at(x, y) <= uint32_t(dilation) && at(x, y) < none)
                setCorners(x, y);
    FreeWithLabel(distance, kLabelDefault);
    return true;
}
