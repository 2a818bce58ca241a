#pragma once

// One block per root Transform holding every node of its tree as a structure of arrays. Node 0 is the
// root; all used nodes form one doubly linked chain from node 0 in depth-first pre-order (a node, then
// its subtree, then its next sibling's), so the subtree of n is the run of deepChildCount[n] nodes that
// starts at n. Free slots form a second list through the same links. Local position, rotation and scale
// live only here; world values are computed on every read (TransformWorldMath.h).
//
// Callers keep the chain, the parent indices, the deep child counts and the Transform objects in step:
// CopySubtree and CopyAll write no parent indices and no chain operation touches the counts. Nothing
// here checks its arguments: indices must name used nodes and the free list must hold what is taken.

#include "Runtime/Core/Memory/MemoryLabel.h"
#include "Runtime/Math/Rotation/Quaternionf.h"
#include "Runtime/Math/Vector/Vector3f.h"
#include "Runtime/Objects/GameObjects/TransformBase.h"

#include <cstdint>

class Transform;
class TransformChangeDispatch;

// Local values of one node; the fourth floats of position and scale are written as 0 and never read.
struct alignas(16) TransformTRS
{
    Vector3f position;
    float positionW;
    Quaternionf rotation;
    Vector3f scale;
    float scaleW;
};
static_assert(sizeof(TransformTRS) == 48 && alignof(TransformTRS) == 16, "three four-float vectors");

// Bits derived from a node's local scale.
enum TransformType : int32_t
{
    kNoScaleTransform = 0,
    // Uniform scale other than 1.
    kUniformScaleTransform = 1,
    // Non-uniform scale; also set whenever the odd-negative bit is.
    kNonUniformScaleTransform = 2,
    // An odd number of negative components: the node mirrors, triangle winding flips.
    kOddNegativeScaleTransform = 4,
};

// Pending change bits of a node (its change byte) and the values "OnTransformChanged" carries.
enum TransformChangeFlags : uint32_t
{
    kPositionChanged = 0x1,
    kRotationChanged = 0x2,
    kScaleChanged = 0x8,
    kChangedThroughAncestor = 0x10,
    // Kept in the change byte and propagated like the three above.
    kWriterChangeFlag = 0x20,
    kFlushedChange = 0x40,
    kParentChanged = 0x80,
    kLayoutChanged = 0x100,
    kSiblingOrderChanged = 0x200,
    // What a change byte keeps.
    kStoredChangeMask = 0x3F,
    // The extra flags that a flush of deferred changes passes on.
    kFlushExtraMask = 0x3C0,
};

class TransformHierarchy
{
public:
    // One block; all slots free, not queued, no changes; the three system masks copied from the change
    // dispatch. The capacity is at least 1.
    static TransformHierarchy* Create(uint32_t capacity, MemoryLabel label);
    // Leaves the change-dispatch queue, then frees the block; null does nothing.
    static void Destroy(TransformHierarchy* hierarchy);

    // Copies the subtree of sourceNode into the first slots of this hierarchy's free list (in free-list
    // order) and takes them out of it. With reset the copies are watched and changed for systemMask only
    // and carry no hierarchy watchers and no node id (clones); without it they keep their watchers and
    // id and add systemMask to their pending changes where they are watched (moves).
    void CopySubtree(const TransformHierarchy& source, int32_t sourceNode, int32_t& outFirst, int32_t& outLast,
                     uint32_t systemMask, bool reset);
    // The same into slots 0, 1, 2 ... of a fresh hierarchy.
    void CopyAll(const TransformHierarchy& source, int32_t sourceNode, uint32_t systemMask, bool reset);

    // Inserts the detached run first..last into the chain right after node.
    void LinkAfter(int32_t node, int32_t first, int32_t last);
    // Cuts first..last out of the chain; first is never node 0.
    void UnlinkRun(int32_t first, int32_t last);
    // The run from the free-list head to last leaves the free list.
    void TakeRunFromFreeList(int32_t last);
    // Puts the detached run first..last at the head of the free list, its order kept.
    void ReturnRunToFreeList(int32_t first, int32_t last);
    // Adds delta to the deep child count of node and every ancestor.
    void AddToDeepChildCounts(int32_t node, int32_t delta);

    // Writes the node's local values and its transform type; no change marking.
    void SetNodeTRS(int32_t node, const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale);
    int32_t ComputeTransformType(int32_t node) const;
    void UpdateTransformType(int32_t node) { transformTypes[node] = ComputeTransformType(node); }
    // The node's type combined with its ancestors': mirroring cancels in pairs, non-uniform wins.
    int32_t GetWorldTransformType(int32_t node) const;

    // Node ids come from one process-wide pool, the most recently released first. Main thread only.
    void AcquireNodeId(int32_t node);
    void ReleaseNodeId(int32_t node);

    // For the subtree of node: changed |= systemMask & interested, and the summary gets the same bits.
    void QueueSystemChanges(int32_t node, uint32_t systemMask);
    // The same for node and its ancestors.
    void QueueSystemChangesUpward(int32_t node, uint32_t systemMask);
    void SetSystemChanged(int32_t node, uint32_t bits, bool value);
    // Propagates the change bits of node into its subtree, sends "OnTransformChanged" with each node's
    // bits (| flags) to the game objects that listen, and clears the subtree's change bytes. Receivers
    // may write transforms again; their own marking runs nested.
    void MarkTransformChanged(int32_t node, uint32_t flags);
    // QueueSystemChanges then MarkTransformChanged, in one walk of the subtree.
    void QueueSystemChangesAndMarkTransformChanged(int32_t node, uint32_t systemMask, uint32_t flags);

    bool HasMessageBit(int32_t node) const { return (messageBits[node >> 5] >> (node & 31)) & 1u; }
    void SetMessageBit(int32_t node, bool value);
    uint32_t GetNodeCount() const { return deepChildCount[0]; }
    TransformHandle Handle(int32_t node) { return TransformHandle{this, node}; }

    // Mirrors the change dispatch's masks of the systems that watch positions, rotations and scales;
    // without a dispatch they are 0.
    void RefreshSystemMasks(const TransformChangeDispatch* dispatch);

    // For the run of deepChildCount[first] nodes from first along the chain: each node's transform gets
    // the handle of its node and the node the parent index of the transform's father (-1 for node 0).
    void RebindRun(int32_t first);

    // Whether the chain from first runs through first, first + 1, ... for count nodes, so that walks
    // of the run can go by index.
    bool IsIndexRun(int32_t first, uint32_t count) const;

private:
    template <bool kQueueSystems>
    void PropagateChanges(int32_t node, uint32_t systemMask, uint32_t flags);

public:
    uint32_t capacity;
    int32_t firstFreeSlot;
    TransformTRS* localTRS;
    int32_t* parentIndices;
    uint32_t* deepChildCount;
    uint32_t* messageBits;
    Transform** transforms;
    int32_t* nodeIds;
    uint8_t* changeBytes;
    // Position in the change-dispatch queue; -1 when not queued, -2 while a collection job keeps it.
    int32_t dispatchQueueIndex;
    // OR of the changed-system masks set since the last collection.
    uint32_t changedSystems;
    uint32_t positionSystems;
    uint32_t rotationSystems;
    uint32_t scaleSystems;
    uint32_t* changedSystemMasks;
    uint32_t* interestedSystemMasks;
    uint32_t* hierarchySystemMasks;
    int32_t* transformTypes;
    int32_t* next;
    int32_t* previous;
    MemoryLabel label;
};

// Points every cloned Transform of the run that starts at firstSlot at its node, its parent and its
// children: sourceTransforms[slot] is the transform the slot was cloned from, sourceIndexToSlot maps a
// source node index to the slot of its clone.
void RebindClonedTransforms(TransformHierarchy& hierarchy, Transform* const* sourceTransforms,
                            const int32_t* sourceIndexToSlot, int32_t firstSlot);
