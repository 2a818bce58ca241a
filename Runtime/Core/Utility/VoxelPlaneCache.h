#pragma once

// The plane cache of particle collision: one plane record per cell of space and direction of travel,
// so particles in one cell moving one way reuse one world query. Cells are cellSize wide and deep and
// four times as tall. The cache stores what the caller gives and hands it back unchanged; it never
// forgets an entry. No lock: one thread at a time.
//
// Positions and directions are three floats x, y, z (a Vector3f's GetPtr()).

#include "Runtime/Core/Containers/LabelledStlAllocator.h"

#include <sparsehash/dense_hash_map>

#include <cstdint>

class VoxelPlaneCache
{
public:
    struct Cell
    {
        int32_t x, y, z;
    };

    VoxelPlaneCache();

    // Copies the record of the cell and direction into the outputs and returns true, or returns false
    // and leaves them unchanged. Allocates nothing.
    bool Find(const float* position, const float* direction, float* firstVector, float* secondVector,
              uint32_t& firstWord, uint32_t& secondWord, float cellSize) const;
    // Inserts or replaces the record of the cell and direction; always true.
    bool Store(const float* position, const float* direction, const float* firstVector, const float* secondVector,
               uint32_t firstWord, uint32_t secondWord, float cellSize);

    uint32_t GetEntryCount() const { return uint32_t(m_Map.size()); }
    uint32_t GetBucketCount() const { return uint32_t(m_Map.bucket_count()); }

    // The cell of a position: floor of each coordinate over the cell size (four times it for y). NaN
    // gives 0 and values beyond the 32-bit range take its nearest end.
    static Cell CellOf(const float* position, float cellSize);
    // 0/1 for +x/-x, 2/3 for +y/-y, 4/5 for +z/-z, by the largest magnitude (x before y before z).
    static uint32_t DirectionIndex(const float* direction);
    // CityHash64 of the cell's three integers (12 little-endian bytes) with the direction index XORed in.
    static uint64_t KeyOf(Cell cell, uint32_t direction);

private:
    // KeyOf, moved off the map's reserved empty key.
    uint64_t MapKey(const float* position, const float* direction, float cellSize) const;

    struct Record
    {
        float firstVector[3];
        float secondVector[3];
        uint32_t firstWord;
        uint32_t secondWord;
    };
    // The key is already a mixed hash: its high half serves as the bucket hash.
    struct KeyHash
    {
        size_t operator()(uint64_t key) const { return size_t(key >> 32); }
    };
    using Map = google::dense_hash_map<uint64_t, Record, KeyHash, std::equal_to<uint64_t>,
                                       LabelledStlAllocator<std::pair<const uint64_t, Record>, kLabelSTL>>;

    Map m_Map;
};
