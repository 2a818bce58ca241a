#pragma once

// The remapping that object cloning hands to the reference remapper: references to a cloned source
// object are turned into references to its clone; any other reference keeps pointing where it did.

#include "Runtime/Core/Text/DynamicArray.h"

#include <cstdint>

struct InstanceIDPair
{
    int32_t source;
    int32_t clone;
};

class InstanceIDRemapTable
{
public:
    // pairs is sorted by source ID and outlives the table.
    explicit InstanceIDRemapTable(const dynamic_array<InstanceIDPair>& pairs) : m_Pairs(pairs) {}
    virtual ~InstanceIDRemapTable() = default;

    virtual int32_t Remap(int32_t instanceID) const;

private:
    const dynamic_array<InstanceIDPair>& m_Pairs;
};
