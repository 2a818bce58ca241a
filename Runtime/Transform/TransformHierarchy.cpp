#include "Runtime/Transform/TransformHierarchy.h"

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Memory/CombinedBlockAllocator.h"
#include "Runtime/Core/Memory/LabelledAllocation.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/Messages/TransformMessages.h"
#include "Runtime/Objects/Registration/NonObjectTypes.h"
#include "Runtime/Transform/BitArray.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/Transform/TransformTempBuffer.h"

#include <cmath>
#include <cstddef>

namespace
{
// Released node ids and the next fresh one; main thread only.
struct TransformNodeIdPool
{
    dynamic_array<int32_t> released{kLabelDynamicArray};
    int32_t counter = 0;
};
TransformNodeIdPool s_NodeIdPool;

bool SignBit(float value)
{
    return std::signbit(value);
}

void CopyNode(const TransformHierarchy& s, int32_t from, TransformHierarchy& d, int32_t to, uint32_t mask, bool reset)
{
    d.localTRS[to] = s.localTRS[from];
    d.transformTypes[to] = s.transformTypes[from];
    d.deepChildCount[to] = s.deepChildCount[from];
    d.transforms[to] = s.transforms[from];
    d.SetMessageBit(to, s.HasMessageBit(from));
    d.changeBytes[to] = 0;
    if (reset)
    {
        d.changedSystemMasks[to] = mask;
        d.interestedSystemMasks[to] = mask;
        d.hierarchySystemMasks[to] = 0;
        d.nodeIds[to] = -1;
    }
    else
    {
        const uint32_t changed = (mask & s.interestedSystemMasks[from]) | s.changedSystemMasks[from];
        d.changedSystemMasks[to] = changed;
        d.interestedSystemMasks[to] = s.interestedSystemMasks[from];
        d.changedSystems |= changed;
        d.hierarchySystemMasks[to] = s.hierarchySystemMasks[from];
        d.nodeIds[to] = s.nodeIds[from];
    }
}

struct Receiver
{
    Transform* transform;
    uint32_t value;
};
static_assert(sizeof(Receiver) == 8, "the receiver list is sized at 8 bytes a node");
} // namespace

TransformHierarchy* TransformHierarchy::Create(uint32_t capacity, MemoryLabel label)
{
    TransformHierarchy* h = nullptr;
    // The header's own pointer fields are filled through the entries that follow it.
    CombinedBlockAllocator layout;
    layout.Add(&h, 1, alignof(TransformHierarchy));
    layout.AddInParent<TransformTRS>(0, offsetof(TransformHierarchy, localTRS), capacity, 16);
    layout.AddInParent<int32_t>(0, offsetof(TransformHierarchy, parentIndices), capacity, 4);
    layout.AddInParent<uint32_t>(0, offsetof(TransformHierarchy, deepChildCount), capacity, 4);
    layout.AddInParent<uint32_t>(0, offsetof(TransformHierarchy, messageBits), BitArrayWordCount(capacity), 4);
    layout.AddInParent<Transform*>(0, offsetof(TransformHierarchy, transforms), capacity, 4);
    layout.AddInParent<int32_t>(0, offsetof(TransformHierarchy, nodeIds), capacity, 4);
    layout.AddInParent<uint8_t>(0, offsetof(TransformHierarchy, changeBytes), capacity, 1);
    layout.AddInParent<int32_t>(0, offsetof(TransformHierarchy, transformTypes), capacity, 4);
    layout.AddInParent<uint32_t>(0, offsetof(TransformHierarchy, changedSystemMasks), capacity, 4);
    layout.AddInParent<uint32_t>(0, offsetof(TransformHierarchy, interestedSystemMasks), capacity, 4);
    layout.AddInParent<uint32_t>(0, offsetof(TransformHierarchy, hierarchySystemMasks), capacity, 4);
    layout.AddInParent<int32_t>(0, offsetof(TransformHierarchy, next), capacity, 4);
    layout.AddInParent<int32_t>(0, offsetof(TransformHierarchy, previous), capacity, 4);
    if (layout.Commit(label) == nullptr)
        return nullptr;

    h->capacity = capacity;
    for (uint32_t i = 0; i < capacity; ++i)
    {
        h->next[i] = int32_t(i) + 1;
        h->previous[i] = int32_t(i) - 1;
    }
    h->previous[0] = -1;
    h->next[capacity - 1] = -1;
    h->firstFreeSlot = 0;
    // Message bits are set and cleared one by one, so their words must start defined.
    ClearBitArray(h->messageBits, capacity);
    h->label = label;
    h->dispatchQueueIndex = -1;
    h->changedSystems = 0;
    h->RefreshSystemMasks();
    return h;
}

void TransformHierarchy::Destroy(TransformHierarchy* hierarchy)
{
    if (hierarchy == nullptr)
        return;
    if (TransformChangeDispatch* dispatch = TransformChangeDispatch::Get())
        dispatch->RemoveHierarchy(*hierarchy);
    FreeWithLabel(hierarchy, hierarchy->label);
}

void TransformHierarchy::RefreshSystemMasks()
{
    const TransformChangeDispatch* dispatch = TransformChangeDispatch::Get();
    positionSystems = dispatch != nullptr ? dispatch->GetPositionSystems() : 0;
    rotationSystems = dispatch != nullptr ? dispatch->GetRotationSystems() : 0;
    scaleSystems = dispatch != nullptr ? dispatch->GetScaleSystems() : 0;
}

void TransformHierarchy::SetMessageBit(int32_t node, bool value)
{
    SetBit(messageBits, uint32_t(node), value);
}

void TransformHierarchy::CopySubtree(const TransformHierarchy& source, int32_t sourceNode, int32_t& outFirst,
                                     int32_t& outLast, uint32_t systemMask, bool reset)
{
    const uint32_t count = source.deepChildCount[sourceNode];
    const int32_t first = firstFreeSlot;
    int32_t slot = first;
    int32_t last = first;
    int32_t from = sourceNode;
    for (uint32_t i = 0; i < count; ++i)
    {
        CopyNode(source, from, *this, slot, systemMask, reset);
        last = slot;
        slot = next[slot];
        from = source.next[from];
    }
    TakeRunFromFreeList(last);
    outFirst = first;
    outLast = last;
}

void TransformHierarchy::CopyAll(const TransformHierarchy& source, int32_t sourceNode, uint32_t systemMask, bool reset)
{
    const int32_t count = int32_t(source.deepChildCount[sourceNode]);
    TakeRunFromFreeList(count - 1);
    int32_t from = sourceNode;
    for (int32_t i = 0; i < count; ++i)
    {
        CopyNode(source, from, *this, i, systemMask, reset);
        from = source.next[from];
    }
}

void TransformHierarchy::LinkAfter(int32_t node, int32_t first, int32_t last)
{
    const int32_t old = next[node];
    next[node] = first;
    previous[first] = node;
    next[last] = old;
    if (old != -1)
        previous[old] = last;
}

void TransformHierarchy::UnlinkRun(int32_t first, int32_t last)
{
    const int32_t p = previous[first];
    const int32_t q = next[last];
    previous[first] = -1;
    next[p] = q;
    next[last] = -1;
    if (q != -1)
        previous[q] = p;
}

void TransformHierarchy::TakeRunFromFreeList(int32_t last)
{
    firstFreeSlot = next[last];
    if (firstFreeSlot != -1)
        previous[firstFreeSlot] = -1;
    next[last] = -1;
}

void TransformHierarchy::ReturnRunToFreeList(int32_t first, int32_t last)
{
    const int32_t oldHead = firstFreeSlot;
    firstFreeSlot = first;
    previous[first] = -1;
    next[last] = oldHead;
    if (oldHead != -1)
        previous[oldHead] = last;
}

void TransformHierarchy::AddToDeepChildCounts(int32_t node, int32_t delta)
{
    for (int32_t n = node; n != -1; n = parentIndices[n])
        deepChildCount[n] += uint32_t(delta);
}

void TransformHierarchy::SetNodeTRS(int32_t node, const Vector3f& position, const Quaternionf& rotation,
                                    const Vector3f& scale)
{
    TransformTRS& trs = localTRS[node];
    trs.position = position;
    trs.positionW = 0.0f;
    trs.rotation = rotation;
    trs.scale = scale;
    trs.scaleW = 0.0f;
    UpdateTransformType(node);
}

int32_t TransformHierarchy::ComputeTransformType(int32_t node) const
{
    const Vector3f& s = localTRS[node].scale;
    constexpr float kTolerance = 1e-4f;
    const bool mirrored = SignBit(s.x) ^ SignBit(s.y) ^ SignBit(s.z);
    const bool nonUniform = mirrored || std::fabs(s.z - s.x) > kTolerance || std::fabs(s.x - s.y) > kTolerance ||
                            std::fabs(s.y - s.z) > kTolerance;
    const bool uniform = !nonUniform && std::fabs(s.x - 1.0f) > kTolerance && std::fabs(s.y - 1.0f) > kTolerance &&
                         std::fabs(s.z - 1.0f) > kTolerance;
    return (uniform ? kUniformScaleTransform : 0) | (nonUniform ? kNonUniformScaleTransform : 0) |
           (mirrored ? kOddNegativeScaleTransform : 0);
}

int32_t TransformHierarchy::GetWorldTransformType(int32_t node) const
{
    int32_t type = transformTypes[node];
    for (int32_t a = parentIndices[node]; a != -1; a = parentIndices[a])
    {
        const int32_t other = transformTypes[a];
        type = ((type ^ other) & kOddNegativeScaleTransform) | ((type | other) & ~kOddNegativeScaleTransform);
    }
    if (type & kNonUniformScaleTransform)
        type &= ~kUniformScaleTransform;
    return type;
}

void TransformHierarchy::AcquireNodeId(int32_t node)
{
    if (nodeIds[node] != -1)
        return;
    if (!s_NodeIdPool.released.empty())
    {
        nodeIds[node] = s_NodeIdPool.released.back();
        s_NodeIdPool.released.pop_back();
    }
    else
    {
        nodeIds[node] = s_NodeIdPool.counter++;
    }
}

void TransformHierarchy::ReleaseNodeId(int32_t node)
{
    // Every destroyed transform releases its node; most never had an id, and pooling -1 would grow the
    // pool without bound and hand out "no id" as an id.
    if (nodeIds[node] == -1)
        return;
    s_NodeIdPool.released.push_back(nodeIds[node]);
    nodeIds[node] = -1;
}

void TransformHierarchy::QueueSystemChanges(int32_t node, uint32_t systemMask)
{
    uint32_t summary = 0;
    int32_t n = node;
    for (uint32_t i = deepChildCount[node]; i > 0; --i, n = next[n])
    {
        const uint32_t bits = systemMask & interestedSystemMasks[n];
        changedSystemMasks[n] |= bits;
        summary |= bits;
    }
    changedSystems |= summary;
}

void TransformHierarchy::QueueSystemChangesUpward(int32_t node, uint32_t systemMask)
{
    for (int32_t n = node; n != -1; n = parentIndices[n])
    {
        const uint32_t bits = systemMask & interestedSystemMasks[n];
        changedSystemMasks[n] |= bits;
        changedSystems |= bits;
    }
}

void TransformHierarchy::SetSystemChanged(int32_t node, uint32_t bits, bool value)
{
    if (value)
    {
        changedSystemMasks[node] |= bits;
        changedSystems |= bits;
    }
    else
    {
        changedSystemMasks[node] &= ~bits;
    }
}

void TransformHierarchy::MarkTransformChanged(int32_t node, uint32_t flags)
{
    const uint32_t count = deepChildCount[node];
    changeBytes[node] |= uint8_t(flags & kStoredChangeMask);
    int32_t d = next[node];
    for (uint32_t i = 1; i < count; ++i, d = next[d])
    {
        const uint8_t own = changeBytes[d];
        const uint8_t inherited = changeBytes[parentIndices[d]];
        changeBytes[d] = own == 0 ? uint8_t(inherited | 0x11)
                                  : uint8_t((own | inherited | kPositionChanged) & ~kChangedThroughAncestor);
    }

    TransformTempBuffer<Receiver> receivers(count);
    uint32_t receiverCount = 0;
    int32_t n = node;
    for (uint32_t i = 0; i < count; ++i, n = next[n])
    {
        if (HasMessageBit(n))
            receivers[receiverCount++] = Receiver{transforms[n], changeBytes[n] | flags};
        changeBytes[n] = 0;
    }
    // The hierarchy may be reshaped by a receiver; only the remembered transforms are used from here.
    for (uint32_t i = 0; i < receiverCount; ++i)
    {
        MessageData data = MessageData::Value(NonObjectTypes::Int, int32_t(receivers[i].value));
        receivers[i].transform->SendMessage(g_TransformChangedMessage, data);
    }
}

void RebindClonedTransforms(TransformHierarchy& hierarchy, Transform* const* sourceTransforms,
                            const int32_t* sourceIndexToSlot, int32_t firstSlot)
{
    int32_t slot = firstSlot;
    for (uint32_t left = hierarchy.deepChildCount[firstSlot]; left > 0; --left, slot = hierarchy.next[slot])
    {
        Transform* clone = hierarchy.transforms[slot];
        clone->SetHierarchyHandle(hierarchy.Handle(slot));
        const int32_t parent = hierarchy.parentIndices[slot];
        clone->SetParentInternal(parent == -1 ? nullptr : hierarchy.transforms[parent]);
        const Transform* source = sourceTransforms[slot];
        const uint32_t childCount = source->GetChildCount();
        dynamic_array<TransformBase*>& children = clone->GetChildrenInternal();
        children.resize_uninitialized(childCount);
        for (uint32_t i = 0; i < childCount; ++i)
        {
            const int32_t childIndex = source->GetChild(i)->GetHierarchyHandle().index;
            children[i] = hierarchy.transforms[sourceIndexToSlot[childIndex]];
        }
    }
}
