#include "Runtime/Serialization/ObjectStore/InstanceIDRemapTable.h"

#include <algorithm>

InstanceID InstanceIDRemapTable::Find(InstanceID instanceID) const
{
    const InstanceIDPair* found =
        std::lower_bound(m_Pairs.begin(), m_Pairs.end(), instanceID,
                         [](const InstanceIDPair& pair, int32_t id) { return pair.source < id; });
    if (found != m_Pairs.end() && found->source == instanceID)
        return found->clone;
    return instanceID;
}
