#include "Runtime/Core/Utility/VoxelPlaneCache.h"

#include "Runtime/Core/Utility/CityHash.h"

#include <cmath>
#include <cstring>

namespace
{
uint64_t HashCell(VoxelPlaneCache::Cell cell)
{
    uint8_t bytes[12];
    const int32_t values[3] = {cell.x, cell.y, cell.z};
    for (int i = 0; i < 3; ++i)
    {
        uint32_t v = uint32_t(values[i]);
        bytes[4 * i] = uint8_t(v);
        bytes[4 * i + 1] = uint8_t(v >> 8);
        bytes[4 * i + 2] = uint8_t(v >> 16);
        bytes[4 * i + 3] = uint8_t(v >> 24);
    }
    return CityHash64(bytes, 12);
}

int32_t FloorToCell(float value)
{
    if (!(value == value))
        return 0;
    // 2^31 is the first float beyond the range; every float below it converts exactly.
    if (value >= 2147483648.0f)
        return 0x7FFFFFFF;
    if (value <= -2147483648.0f)
        return int32_t(0x80000000u);
    // Truncation and a step down for negative fractions: no call into the maths library.
    int32_t truncated = int32_t(value);
    return float(truncated) > value ? truncated - 1 : truncated;
}

} // namespace

VoxelPlaneCache::VoxelPlaneCache()
{
    // No deleted key: the cache never erases, and any 64-bit value could be a real key.
    // The key of the cell at the far corner of the range marks empty buckets.
    m_Map.set_empty_key(HashCell({0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF}));
}

VoxelPlaneCache::Cell VoxelPlaneCache::CellOf(const float* position, float cellSize)
{
    return Cell{FloorToCell(position[0] / cellSize), FloorToCell(position[1] / (4.0f * cellSize)),
                FloorToCell(position[2] / cellSize)};
}

uint32_t VoxelPlaneCache::DirectionIndex(const float* direction)
{
    float ax = std::fabs(direction[0]), ay = std::fabs(direction[1]), az = std::fabs(direction[2]);
    if (ax >= ay && ax >= az)
        return direction[0] > 0.0f ? 0 : 1;
    if (ay >= az)
        return direction[1] > 0.0f ? 2 : 3;
    return direction[2] > 0.0f ? 4 : 5;
}

uint64_t VoxelPlaneCache::KeyOf(Cell cell, uint32_t direction)
{
    return HashCell(cell) ^ direction;
}

uint64_t VoxelPlaneCache::MapKey(const float* position, const float* direction, float cellSize) const
{
    uint64_t key = KeyOf(CellOf(position, cellSize), DirectionIndex(direction));
    // A real key equal to the empty marker would corrupt the map; it moves to a fixed other value.
    uint64_t emptyKey = m_Map.empty_key();
    return key == emptyKey ? ~emptyKey : key;
}

bool VoxelPlaneCache::Find(const float* position, const float* direction, float* firstVector, float* secondVector,
                           uint32_t& firstWord, uint32_t& secondWord, float cellSize) const
{
    if (m_Map.empty())
        return false;
    Map::const_iterator entry = m_Map.find(MapKey(position, direction, cellSize));
    if (entry == m_Map.end())
        return false;
    const Record& record = entry->second;
    std::memcpy(firstVector, record.firstVector, sizeof(record.firstVector));
    std::memcpy(secondVector, record.secondVector, sizeof(record.secondVector));
    firstWord = record.firstWord;
    secondWord = record.secondWord;
    return true;
}

bool VoxelPlaneCache::Store(const float* position, const float* direction, const float* firstVector,
                            const float* secondVector, uint32_t firstWord, uint32_t secondWord, float cellSize)
{
    Record& record = m_Map[MapKey(position, direction, cellSize)];
    std::memcpy(record.firstVector, firstVector, sizeof(record.firstVector));
    std::memcpy(record.secondVector, secondVector, sizeof(record.secondVector));
    record.firstWord = firstWord;
    record.secondWord = secondWord;
    return true;
}
