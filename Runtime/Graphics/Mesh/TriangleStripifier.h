#pragma once

// Indexed triangle lists into one triangle strip and strips back into lists. Stripify links the triangles
// by their shared edges, grows strips greedily from the least connected triangles keeping each strip's
// winding, and joins all strips into one with repeated indices. The expansions skip the degenerate
// triangles strips use as joints and write every triangle with the winding of the strip's first.

#include "Runtime/Core/Containers/DynamicArray.h"

#include <cstdint>

// A triangle's vertices in winding order and, per edge ({A, B}, {A, C}, {B, C}), the neighbour: its index
// in bits 0-29 and its own edge number in bits 30-31, or kNoNeighbour.
struct StripTriangle
{
    uint32_t vertices[3];
    uint32_t links[3];
};
constexpr uint32_t kNoNeighbour = 0xFFFFFFFFu;
constexpr uint32_t kMaxStripTriangles = 1u << 30;

// Sorts 32-bit keys by their bytes, keeping its ranks (the permutation that sorts the keys) between calls:
// a second call over other keys of the same items refines the first order stably.
class RadixSort
{
public:
    RadixSort() = default;
    RadixSort(const RadixSort&) = delete;
    RadixSort& operator=(const RadixSort&) = delete;

    // signedKeys orders the keys as signed integers.
    RadixSort& Sort(const uint32_t* keys, uint32_t count, bool signedKeys);
    const uint32_t* GetRanks() const { return m_Ranks[m_Current].data(); }

    // A key beside the rank it sorts, as the passes move them.
    struct KeyRank
    {
        uint32_t key;
        uint32_t rank;
    };

private:
    // Two rank arrays: a sort of one pass moves the ranks from one into the other.
    dynamic_array<uint32_t> m_Ranks[2] = {dynamic_array<uint32_t>(kLabelTempAlloc),
                                          dynamic_array<uint32_t>(kLabelTempAlloc)};
    dynamic_array<KeyRank> m_PairsA{kLabelTempAlloc};
    dynamic_array<KeyRank> m_PairsB{kLabelTempAlloc};
    uint32_t m_Current = 0;
    uint32_t m_Count = 0;
    // The ranks are still 0, 1, ..., count - 1, so the keys can be read in place.
    bool m_Identity = false;
};

// The triangles with their edge links, built from triangles without repeated vertices (Stripify leaves
// the others out). Build fails on an edge shared by more than two triangles.
class TriangleAdjacency
{
public:
    bool Build(const uint32_t* indices, uint32_t triangleCount);
    uint32_t GetTriangleCount() const { return m_Triangles.size(); }
    const StripTriangle& GetTriangle(uint32_t index) const { return m_Triangles[index]; }
    const StripTriangle* GetTriangles() const { return m_Triangles.data(); }

private:
    dynamic_array<StripTriangle> m_Triangles{kLabelTempAlloc};
};

// The indices of one strip joining all triangles. False (and an empty output) for fewer than three
// indices, an edge shared by more than two triangles, or more triangles than the links can number.
// Degenerate input triangles draw nothing and are left out.
bool Stripify(const uint32_t* indices, uint32_t indexCount, dynamic_array<uint32_t>& output);

// Non-degenerate triangles of a strip.
uint32_t CountStripTriangles(const uint16_t* strip, uint32_t count);
uint32_t CountStripTriangles32(const uint32_t* strip, uint32_t count);
// Three indices per non-degenerate triangle; returns the number of indices written.
uint32_t StripToTriangleList(const uint16_t* strip, uint32_t count, uint16_t* destination);
uint32_t StripToTriangleList32(const uint32_t* strip, uint32_t count, uint32_t* destination);
uint32_t StripToTriangleList16To32(const uint16_t* strip, uint32_t count, uint32_t* destination);
// The list written after what the array already holds.
void AppendStripAsTriangleList(const uint16_t* strip, uint32_t count, dynamic_array<uint16_t>& list);
void AppendStripAsTriangleList(const uint16_t* strip, uint32_t count, dynamic_array<uint32_t>& list);
void AppendStripAsTriangleList(const uint32_t* strip, uint32_t count, dynamic_array<uint32_t>& list);
