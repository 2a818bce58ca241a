#include "Runtime/Serialization/ObjectStore/HierarchyReferences.h"

#include "Runtime/Objects/Object.h"

namespace
{
// The live object of the ID, else the one its file supplies.
Object* ResolveObject(InstanceID id)
{
    return InstanceIDToObject(id, false);
}
} // namespace

InstanceID HierarchyReferenceCollector::Remap(InstanceID id, uint32_t metaFlags)
{
    if ((metaFlags & kTypeTreeHierarchyReference) == 0 || id == 0)
        return id;
    if (ResolveObject(id) == nullptr)
        return id;
    if (m_Set->insert(id).second)
        m_WorkList->push_back(id);
    return id;
}

void CollectHierarchyReferences(Object* object, InstanceIDSet& set)
{
    if (object == nullptr)
        return;
    InstanceID root = object->GetInstanceID();
    if (ResolveObject(root) == nullptr || !set.insert(root).second)
        return;

    // An explicit work list in place of recursion: a deep stored hierarchy must not exhaust the stack.
    dynamic_array<InstanceID> workList(kLabelTempAlloc);
    workList.push_back(root);
    HierarchyReferenceCollector collector(set, workList);
    ReferenceRemapper remapper(0, false);
    remapper.SetFunctor(&collector);
    while (!workList.empty())
    {
        InstanceID id = workList.back();
        workList.pop_back();
        Object* next = ResolveObject(id);
        if (next == nullptr)
            continue;
        next->RemapReferences(remapper);
    }
}

void CollectHierarchyObjects(Object* object, dynamic_array<Object*>& objects)
{
    InstanceIDSet set;
    CollectHierarchyReferences(object, set);
    for (InstanceID id : set)
    {
        if (Object* found = ResolveObject(id))
            objects.push_back(found);
    }
}
