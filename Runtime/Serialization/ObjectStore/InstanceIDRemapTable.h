#pragma once

// The remapping that object cloning hands to the reference remapper: references to a cloned source
// object are turned into references to its clone; any other reference keeps pointing where it did.

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Serialization/Transfer/ReferenceRemapper.h"

#include <cstdint>

struct InstanceIDPair
{
    int32_t source;
    int32_t clone;
};

class InstanceIDRemapTable : public RemapFunctor
{
public:
    // pairs is sorted by source ID and outlives the table.
    explicit InstanceIDRemapTable(const dynamic_array<InstanceIDPair>& pairs) : m_Pairs(pairs) {}

    // Every kind of reference is remapped alike.
    InstanceID Remap(InstanceID instanceID, uint32_t) override { return Find(instanceID); }
    InstanceID Find(InstanceID instanceID) const;

private:
    const dynamic_array<InstanceIDPair>& m_Pairs;
};
