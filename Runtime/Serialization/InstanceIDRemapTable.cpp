#include "Runtime/Serialization/InstanceIDRemapTable.h"

#include <algorithm>

int32_t InstanceIDRemapTable::Remap(int32_t instanceID) const
{
    const InstanceIDPair* found =
        std::lower_bound(m_Pairs.begin(), m_Pairs.end(), instanceID,
                         [](const InstanceIDPair& pair, int32_t id) { return pair.source < id; });
    if (found != m_Pairs.end() && found->source == instanceID)
        return found->clone;
    return instanceID;
}
