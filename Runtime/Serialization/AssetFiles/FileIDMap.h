#pragma once

// A small sorted map int32 -> int32 over one array of pairs, searched by binary search: a file has
// few external references, so lookups stay in one cache line or two and inserts shift a short tail.

#include "Runtime/Core/Containers/DynamicArray.h"

#include <cstdint>

class FileIDMap
{
public:
    explicit FileIDMap(MemoryLabel label = kLabelSerialization) : m_Pairs(label) {}

    // False when the key is absent.
    bool Find(int32_t key, int32_t& value) const;
    // Inserts the key or overwrites its value.
    void Set(int32_t key, int32_t value);
    void Clear() { m_Pairs.clear(); }
    uint32_t Size() const { return m_Pairs.size(); }

private:
    struct Pair
    {
        int32_t key;
        int32_t value;
    };
    uint32_t LowerBound(int32_t key) const;

    dynamic_array<Pair> m_Pairs;
};
