#pragma once

// Tells up to 31 systems synchronously when watched nodes change hierarchy (their handles change), when
// a node's children or parent change, or when a subtree is destroyed. Each node carries the mask of the
// systems that watch it. Main thread only; callbacks run in slot order on the calling thread after the
// hierarchy was reshaped (before the unlink for destruction).

#include "Runtime/Objects/GameObjects/TransformBase.h"

#include <cstdint>

class TransformHierarchy;

enum TransformHierarchyEvent : int32_t
{
    // Nodes now live in another hierarchy object; sent to the moved subtree.
    kHierarchyEventHandlesChanged = 1,
    // A node's child list changed; sent to the node and its ancestors.
    kHierarchyEventChildrenChanged = 2,
    // A node's parent changed; sent to the moved subtree.
    kHierarchyEventParentChanged = 4,
    // A subtree is being destroyed.
    kHierarchyEventDestroyed = 8,
};

using TransformHierarchySystemHandle = int32_t;

class TransformHierarchyChangeDispatch
{
public:
    static constexpr int32_t kMaxSystems = 31;

    using Callback = void (*)(const TransformHandle* handles, int32_t count);

    static TransformHierarchyChangeDispatch* Get() { return s_Instance; }
    static void InitializeClass();
    static void CleanupClass();

    // The first free slot; -1 with an error when none is free or when the event mask is 0 (such a slot
    // would still count as free and be handed out again).
    TransformHierarchySystemHandle RegisterSystem(int32_t eventMask, Callback callback);
    // Frees the slot; -1 does nothing. Node masks keep their old marks of the freed slot.
    void UnregisterSystem(TransformHierarchySystemHandle& handle);
    bool IsSystemRegistered(TransformHierarchySystemHandle handle) const;

    static void SetSystemInterested(TransformHierarchy& hierarchy, int32_t node, TransformHierarchySystemHandle handle,
                                    bool interested);
    static bool IsSystemInterested(const TransformHierarchy& hierarchy, int32_t node,
                                   TransformHierarchySystemHandle handle);

    // Each slot whose mask has a bit of the event gets one call with the watched nodes among node and
    // its ancestors (nearest first); -1 visits nothing.
    void NotifyAncestors(TransformHierarchy& hierarchy, int32_t node, int32_t event);
    // The same over the subtree of node in chain order.
    void NotifySubtree(TransformHierarchy& hierarchy, int32_t node, int32_t event);

private:
    struct Slot
    {
        int32_t eventMask;
        Callback callback;
    };
    enum class Walk
    {
        Ancestors,
        Subtree
    };
    void Notify(TransformHierarchy& hierarchy, int32_t node, int32_t event, Walk walk);

    static TransformHierarchyChangeDispatch* s_Instance;

    uint32_t m_RegisteredSystems = 0;
    Slot m_Slots[kMaxSystems] = {};
};
