#pragma once

// Routines over data kept four elements at a time in structure-of-arrays form (each field four
// consecutive 32-bit values, one per element), the layout of batched particle and collider tests.

#include <cstdint>
#include <utility>

// Nine fields of four elements: fields 0 to 7 are floats, field 8 a 32-bit flag (non-zero is true).
// Element k of an array of blocks lives in block k / 4 at lane k mod 4 of every field.
struct alignas(16) WideBlock9
{
    union Lane
    {
        float asFloat;
        uint32_t asWord;
    };
    Lane fields[9][4];
};
static_assert(sizeof(WideBlock9) == 144);

struct WideRecord9
{
    float values[8];
    bool flag;
};

// Element k of the block array as a plain record.
WideRecord9 ExtractWideRecord(const WideBlock9* blocks, uint32_t element);

// Three coordinates of four elements: all x, then all y, then all z.
struct alignas(16) FourWideVector3
{
    float x[4];
    float y[4];
    float z[4];
};

// A box of the list: centre, then half sizes.
struct BoxListEntry
{
    float centerX, centerY, centerZ;
    float extentX, extentY, extentZ;
};
static_assert(sizeof(BoxListEntry) == 24);

// (true, index) of the first listed box that overlaps any of the four boxes, or (false, unspecified).
// Boxes overlap when on every axis the centres lie at most the sum of the extents apart, so boxes that
// touch overlap; a NaN coordinate never overlaps.
std::pair<bool, uint32_t> FindFirstOverlappingBox(const FourWideVector3& centers, const FourWideVector3& extents,
                                                  const BoxListEntry* boxes, uint32_t count);
