#pragma once

// Gathers every object of a game-object hierarchy: the object, then everything reachable from it
// through hierarchy references (a component's game object, a game object's components, a transform's
// children; never a transform's parent). Objects not in memory are loaded on the way.

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Containers/LabelledStlAllocator.h"
#include "Runtime/Serialization/Transfer/ReferenceRemapper.h"

#include <functional>
#include <set>

class Object;

using InstanceIDSet = std::set<InstanceID, std::less<InstanceID>, LabelledStlAllocator<InstanceID, kLabelTempAlloc>>;

// Adds the IDs of object and of its hierarchy to set. An object already in the set adds nothing, and
// references that resolve to no object are passed over.
void CollectHierarchyReferences(Object* object, InstanceIDSet& set);
// The same walk, as the objects in ascending instance-ID order.
void CollectHierarchyObjects(Object* object, dynamic_array<Object*>& objects);

// The functor of the walk: it follows references whose accumulated meta flags mark them as hierarchy
// references and rewrites nothing. Objects it adds to the set wait in the work list to be walked.
class HierarchyReferenceCollector : public RemapFunctor
{
public:
    HierarchyReferenceCollector(InstanceIDSet& set, dynamic_array<InstanceID>& workList)
        : m_Set(&set), m_WorkList(&workList)
    {
    }
    InstanceID Remap(InstanceID id, uint32_t metaFlags) override;

private:
    InstanceIDSet* m_Set;
    dynamic_array<InstanceID>* m_WorkList;
};
