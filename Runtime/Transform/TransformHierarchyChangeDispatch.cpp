#include "Runtime/Transform/TransformHierarchyChangeDispatch.h"

#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Core/Memory/LabelledAllocation.h"
#include "Runtime/Transform/TransformHierarchy.h"
#include "Runtime/Transform/TransformTempBuffer.h"

#include <new>

TransformHierarchyChangeDispatch* TransformHierarchyChangeDispatch::s_Instance = nullptr;

void TransformHierarchyChangeDispatch::InitializeClass()
{
    if (s_Instance == nullptr)
        s_Instance = VELTO_NEW(TransformHierarchyChangeDispatch, kLabelDefault)();
}

void TransformHierarchyChangeDispatch::CleanupClass()
{
    VELTO_DELETE(s_Instance, kLabelDefault);
    s_Instance = nullptr;
}

TransformHierarchySystemHandle TransformHierarchyChangeDispatch::RegisterSystem(int32_t eventMask, Callback callback)
{
    if (eventMask == 0)
    {
        LogMessage("TransformHierarchyChangeDispatch cannot register a system without events", 0, "", 0, kLogModeError);
        return -1;
    }
    for (int32_t handle = 0; handle < kMaxSystems; ++handle)
    {
        if (m_Slots[handle].eventMask != 0)
            continue;
        m_Slots[handle] = Slot{eventMask, callback};
        m_RegisteredSystems |= 1u << handle;
        return handle;
    }
    LogMessage("TransformHierarchyChangeDispatch only supports up to 31 systems", 0, "", 0, kLogModeSevereError);
    return -1;
}

void TransformHierarchyChangeDispatch::UnregisterSystem(TransformHierarchySystemHandle& handle)
{
    if (handle < 0 || handle >= kMaxSystems)
        return;
    m_RegisteredSystems &= ~(1u << handle);
    m_Slots[handle] = Slot{0, nullptr};
    handle = -1;
}

bool TransformHierarchyChangeDispatch::IsSystemRegistered(TransformHierarchySystemHandle handle) const
{
    return handle >= 0 && handle < kMaxSystems && m_Slots[handle].eventMask != 0;
}

void TransformHierarchyChangeDispatch::SetSystemInterested(TransformHierarchy& hierarchy, int32_t node,
                                                           TransformHierarchySystemHandle handle, bool interested)
{
    if (handle < 0 || handle >= kMaxSystems)
        return;
    if (interested)
        hierarchy.hierarchySystemMasks[node] |= 1u << handle;
    else
        hierarchy.hierarchySystemMasks[node] &= ~(1u << handle);
}

bool TransformHierarchyChangeDispatch::IsSystemInterested(const TransformHierarchy& hierarchy, int32_t node,
                                                          TransformHierarchySystemHandle handle)
{
    return handle >= 0 && handle < kMaxSystems && (hierarchy.hierarchySystemMasks[node] >> handle) & 1u;
}

void TransformHierarchyChangeDispatch::NotifyAncestors(TransformHierarchy& hierarchy, int32_t node, int32_t event)
{
    Notify(hierarchy, node, event, Walk::Ancestors);
}

void TransformHierarchyChangeDispatch::NotifySubtree(TransformHierarchy& hierarchy, int32_t node, int32_t event)
{
    Notify(hierarchy, node, event, Walk::Subtree);
}

void TransformHierarchyChangeDispatch::Notify(TransformHierarchy& hierarchy, int32_t node, int32_t event, Walk walk)
{
    if (node == -1)
        return;
    uint32_t visited = 0;
    if (walk == Walk::Subtree)
    {
        visited = hierarchy.deepChildCount[node];
    }
    else
    {
        for (int32_t n = node; n != -1; n = hierarchy.parentIndices[n])
            ++visited;
    }

    TransformTempBuffer<TransformHandle> pairs(visited);
    for (int32_t slot = 0; slot < kMaxSystems; ++slot)
    {
        const Slot entry = m_Slots[slot];
        if ((entry.eventMask & event) == 0 || entry.callback == nullptr)
            continue;
        const uint32_t bit = 1u << slot;
        int32_t count = 0;
        if (walk == Walk::Subtree)
        {
            int32_t n = node;
            for (uint32_t left = visited; left > 0; --left, n = hierarchy.next[n])
            {
                if (hierarchy.hierarchySystemMasks[n] & bit)
                    pairs[uint32_t(count++)] = TransformHandle{&hierarchy, n};
            }
        }
        else
        {
            for (int32_t n = node; n != -1; n = hierarchy.parentIndices[n])
            {
                if (hierarchy.hierarchySystemMasks[n] & bit)
                    pairs[uint32_t(count++)] = TransformHandle{&hierarchy, n};
            }
        }
        if (count > 0)
            entry.callback(pairs.data(), count);
    }
}
