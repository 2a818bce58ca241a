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

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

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
    h->RefreshSystemMasks(TransformChangeDispatch::Get());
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

void TransformHierarchy::RefreshSystemMasks(const TransformChangeDispatch* dispatch)
{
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

bool TransformHierarchy::IsIndexRun(int32_t first, uint32_t count) const
{
    if (uint32_t(first) + count > capacity)
        return false;
    const int32_t last = first + int32_t(count) - 1;
    // Differences OR-ed four at a time, no early exit: a plain pass over a contiguous array.
    uint32_t differs = 0;
    int32_t i = first;
    for (; i + 4 <= last; i += 4)
    {
        differs |= uint32_t(next[i] ^ (i + 1)) | uint32_t(next[i + 1] ^ (i + 2)) | uint32_t(next[i + 2] ^ (i + 3)) |
                   uint32_t(next[i + 3] ^ (i + 4));
    }
    for (; i < last; ++i)
        differs |= uint32_t(next[i] ^ (i + 1));
    return differs == 0;
}

template <bool kQueueSystems>
void TransformHierarchy::PropagateChanges(int32_t node, uint32_t systemMask, uint32_t flags)
{
    const uint32_t count = deepChildCount[node];
    changeBytes[node] |= uint8_t(flags & kStoredChangeMask);
    const uint8_t own = changeBytes[node];
    // What every descendant carries while no deferred byte of its own or of an ancestor below the node
    // is pending: the node's bits, position, and "through an ancestor". A cleared byte reads as this
    // below, which gives a child of the node the same value as the node's own byte would.
    const uint8_t inheritedOnly = uint8_t(own | kChangedThroughAncestor | kPositionChanged);
    TransformTempList<Receiver> receivers(count);
    uint32_t summary = 0;

    auto storeValue = [&](int32_t d)
    {
        const uint8_t pending = changeBytes[d];
        uint8_t inherited = changeBytes[parentIndices[d]];
        if (inherited == 0)
            inherited = inheritedOnly;
        const uint8_t value = pending == 0
                                  ? uint8_t(inherited | kChangedThroughAncestor | kPositionChanged)
                                  : uint8_t((pending | inherited | kPositionChanged) & ~kChangedThroughAncestor);
        changeBytes[d] = value;
        if (HasMessageBit(d))
            receivers.push_back(Receiver{transforms[d], value | flags});
    };

    if (HasMessageBit(node))
        receivers.push_back(Receiver{transforms[node], own | flags});
    changeBytes[node] = 0;

    if (IsIndexRun(node, count))
    {
        // The subtree is the index range [node, end): plain loops over the arrays.
        const int32_t end = node + int32_t(count);
        if constexpr (kQueueSystems)
        {
            int32_t i = node;
            for (; i + 4 <= end; i += 4)
            {
                const uint32_t b0 = systemMask & interestedSystemMasks[i];
                const uint32_t b1 = systemMask & interestedSystemMasks[i + 1];
                const uint32_t b2 = systemMask & interestedSystemMasks[i + 2];
                const uint32_t b3 = systemMask & interestedSystemMasks[i + 3];
                changedSystemMasks[i] |= b0;
                changedSystemMasks[i + 1] |= b1;
                changedSystemMasks[i + 2] |= b2;
                changedSystemMasks[i + 3] |= b3;
                summary |= b0 | b1 | b2 | b3;
            }
            for (; i < end; ++i)
            {
                const uint32_t bits = systemMask & interestedSystemMasks[i];
                changedSystemMasks[i] |= bits;
                summary |= bits;
            }
        }
        int32_t firstStored = node + 1;
        // Four bytes at a time while they are all clear.
        while (firstStored + 4 <= end)
        {
            uint32_t four;
            std::memcpy(&four, changeBytes + firstStored, sizeof(four));
            if (four != 0)
                break;
            firstStored += 4;
        }
        while (firstStored < end && changeBytes[firstStored] == 0)
            ++firstStored;
        // Listeners among the nodes without deferred bytes, word by word.
        for (int32_t i = node + 1; i < firstStored;)
        {
            const int32_t wordEnd = std::min((i | 31) + 1, firstStored);
            uint32_t word = messageBits[i >> 5] >> (i & 31);
            if (wordEnd - i < 32)
                word &= (1u << (wordEnd - i)) - 1u;
            while (word != 0)
            {
                const int32_t d = i + __builtin_ctz(word);
                receivers.push_back(Receiver{transforms[d], inheritedOnly | flags});
                word &= word - 1;
            }
            i = wordEnd;
        }
        for (int32_t d = firstStored; d < end; ++d)
            storeValue(d);
        for (int32_t d = firstStored; d < end; ++d)
            changeBytes[d] = 0;
    }
    else
    {
        auto queue = [&](int32_t n)
        {
            if constexpr (kQueueSystems)
            {
                const uint32_t bits = systemMask & interestedSystemMasks[n];
                changedSystemMasks[n] |= bits;
                summary |= bits;
            }
        };
        queue(node);
        int32_t d = next[node];
        uint32_t i = 1;
        for (; i < count && changeBytes[d] == 0; ++i, d = next[d])
        {
            queue(d);
            if (HasMessageBit(d))
                receivers.push_back(Receiver{transforms[d], inheritedOnly | flags});
        }
        // From the first deferred byte on, each node's value is stored for its children, then cleared.
        const int32_t firstStored = d;
        const uint32_t storedCount = count - i;
        for (; i < count; ++i, d = next[d])
        {
            queue(d);
            storeValue(d);
        }
        d = firstStored;
        for (uint32_t k = 0; k < storedCount; ++k, d = next[d])
            changeBytes[d] = 0;
    }
    changedSystems |= summary;

    // The hierarchy may be reshaped by a receiver; only the remembered transforms are used from here.
    for (uint32_t r = 0; r < receivers.size(); ++r)
    {
        MessageData data = MessageData::Value(NonObjectTypes::Int, int32_t(receivers[r].value));
        receivers[r].transform->SendMessage(g_TransformChangedMessage, data);
    }
}

void TransformHierarchy::MarkTransformChanged(int32_t node, uint32_t flags)
{
    PropagateChanges<false>(node, 0, flags);
}

void TransformHierarchy::QueueSystemChangesAndMarkTransformChanged(int32_t node, uint32_t systemMask, uint32_t flags)
{
    PropagateChanges<true>(node, systemMask, flags);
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
