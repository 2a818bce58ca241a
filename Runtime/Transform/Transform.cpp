#include "Runtime/Transform/Transform.h"

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/GameObjects/ISceneManager.h"
#include "Runtime/Objects/Messages/TransformMessages.h"
#include "Runtime/Objects/Registration/CoreClassRegistration.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/Transform/TransformChildList.h"
#include "Runtime/Transform/TransformEulerAngles.h"
#include "Runtime/Transform/TransformHierarchyChangeDispatch.h"
#include "Runtime/Transform/TransformTempBuffer.h"
#include "Runtime/Transform/TransformWorldMath.h"

#include <algorithm>
#include <cmath>
#include <cstring>

TypeRecord Transform::s_Type;
int32_t Transform::s_OwnChangeSystem = -1;
uint32_t Transform::s_WalkStamp = 0;

namespace
{
// The repairs of assembly; the lists are then as the hierarchy holds them.
const char* const kParentCycleMessage =
    "BuildHierarchy: Transform parent links form a cycle; the closing link was removed";
const char* const kNullChildMessage = "BuildHierarchy: Transform child can't be loaded; removed from the child list";
const char* const kForeignChildMessage =
    "BuildHierarchy: Transform child has another parent; removed from the child list";
const char* const kRepeatedChildMessage =
    "BuildHierarchy: Transform child is linked multiple times to parent; removed extraneous links";

float SnapToWhole(float value)
{
    const float magnitude = std::fabs(value);
    if (magnitude >= 16777216.0f)
        return value;
    if (magnitude < 1.1920929e-7f)
        return 0.0f;
    const float whole = std::trunc(magnitude);
    float snapped = magnitude;
    if (magnitude - whole < 1e-5f)
        snapped = whole;
    else if (magnitude - whole > 0.99999f)
        snapped = whole + 1.0f;
    else
        return value;
    return std::copysign(snapped, value);
}

Vector3f Snap(const Vector3f& v)
{
    return {SnapToWhole(v.x), SnapToWhole(v.y), SnapToWhole(v.z)};
}

uint32_t TransformChangedMessageBit()
{
    const MessageDescriptor& message = g_TransformChangedMessage;
    if ((message.options & MessageOptionUseMask) == 0 || message.messageID < 0 ||
        message.messageID >= kMaxMaskedMessages)
        return 0;
    return 1u << message.messageID;
}
} // namespace

Transform::Transform(MemoryLabel label, CreationMode mode)
    : TransformBase(label, mode), m_LocalRotation(Quaternionf::identity), m_LocalPosition(Vector3f::zero),
      m_LocalScale(Vector3f::one)
{
    m_SceneRootLink.owner = this;
}

void Transform::Reset()
{
    TransformBase::Reset();
    m_LocalRotation = Quaternionf::identity;
    m_LocalPosition = Vector3f::zero;
    m_LocalScale = Vector3f::one;
}

// ---- Hierarchy assembly ----

void Transform::EnsureHierarchy()
{
    if (!HasHierarchy())
        BuildHierarchy();
}

uint32_t Transform::CountSubtree() const
{
    return const_cast<Transform*>(this)->WalkSubtreeForAssembly(false);
}

Transform* Transform::FindRootBreakingCycles()
{
    for (;;)
    {
        // Tortoise and hare: files can carry father links that loop.
        Transform* slow = this;
        Transform* fast = this;
        bool cycle = false;
        while (fast->m_Father != nullptr && fast->m_Father->GetParent() != nullptr)
        {
            slow = slow->GetParentTransform();
            fast = fast->GetParentTransform()->GetParentTransform();
            if (slow == fast)
            {
                cycle = true;
                break;
            }
        }
        if (!cycle)
            return fast->m_Father != nullptr ? fast->GetParentTransform() : fast;
        Transform* start = this;
        while (start != slow)
        {
            start = start->GetParentTransform();
            slow = slow->GetParentTransform();
        }
        Transform* closing = start;
        while (closing->m_Father != start)
            closing = closing->GetParentTransform();
        closing->m_Father = nullptr;
        LogMessage(kParentCycleMessage, 0, "", 0, kLogModeError, closing->GetInstanceID());
    }
}

uint32_t Transform::WalkSubtreeForAssembly(bool repair)
{
    const uint32_t stamp = NextWalkStamp();
    TransformTempStack<Transform*> pending;
    m_WalkStamp = stamp;
    pending.push_back(this);
    uint32_t count = 0;
    while (!pending.empty())
    {
        Transform* x = pending.back();
        pending.pop_back();
        ++count;
        dynamic_array<TransformBase*>& children = x->m_Children;
        uint32_t kept = 0;
        for (uint32_t i = 0; i < children.size(); ++i)
        {
            Transform* child = static_cast<Transform*>(children[i]);
            const char* fault = nullptr;
            if (child == nullptr)
                fault = kNullChildMessage;
            else if (child->m_Father != x)
                fault = kForeignChildMessage;
            else if (child->m_WalkStamp == stamp)
                fault = kRepeatedChildMessage;
            if (fault != nullptr)
            {
                if (repair)
                    LogMessage(fault, 0, "", 0, kLogModeError, x->GetInstanceID());
                continue;
            }
            child->m_WalkStamp = stamp;
            pending.push_back(child);
            if (repair)
                children[kept++] = child;
        }
        if (repair)
            children.resize_uninitialized(kept);
    }
    return count;
}

void Transform::BuildHierarchy()
{
    Transform* root = FindRootBreakingCycles();
    TransformHierarchy* old = root->m_Handle.hierarchy;
    // The repairing walk leaves only lists that the pass below places one for one.
    const uint32_t count = root->WalkSubtreeForAssembly(true);
    TransformHierarchy* h = TransformHierarchy::Create(count, root->GetMemoryLabel());
    if (h == nullptr)
        return;
    h->TakeRunFromFreeList(int32_t(count) - 1);

    const uint32_t ownBit = GetOwnChangeSystemMask();
    TransformTempStack<Transform*> pending;
    // Blocks of other roots whose trees joined this one by their links alone; freed once copied.
    TransformTempStack<TransformHierarchy*> joined;
    pending.push_back(root);
    int32_t slot = 0;
    while (!pending.empty())
    {
        Transform* x = pending.back();
        pending.pop_back();
        const TransformHandle previous = x->m_Handle;
        // Pre-order: the father already holds its new slot.
        h->parentIndices[slot] = x == root ? -1 : x->m_Father->GetHierarchyHandle().index;
        h->transforms[slot] = x;
        h->changeBytes[slot] = 0;
        h->deepChildCount[slot] = 1;
        if (previous.hierarchy != nullptr)
        {
            const TransformHierarchy& oh = *previous.hierarchy;
            const int32_t oi = previous.index;
            h->localTRS[slot] = oh.localTRS[oi];
            h->transformTypes[slot] = oh.transformTypes[oi];
            h->SetMessageBit(slot, oh.HasMessageBit(oi));
            h->changedSystemMasks[slot] = oh.changedSystemMasks[oi];
            h->interestedSystemMasks[slot] = oh.interestedSystemMasks[oi];
            h->hierarchySystemMasks[slot] = oh.hierarchySystemMasks[oi];
            h->nodeIds[slot] = oh.nodeIds[oi];
            h->changedSystems |= oh.changedSystemMasks[oi];
            if (previous.hierarchy != old && oi == 0)
                joined.push_back(previous.hierarchy);
        }
        else
        {
            h->SetNodeTRS(slot, x->m_LocalPosition, x->m_LocalRotation, x->m_LocalScale);
            GameObject* gameObject = x->GetGameObjectPtr();
            h->SetMessageBit(slot, gameObject != nullptr && gameObject->WillHandleMessage(g_TransformChangedMessage));
            h->changedSystemMasks[slot] = ownBit;
            h->interestedSystemMasks[slot] = ownBit;
            h->hierarchySystemMasks[slot] = 0;
            h->nodeIds[slot] = -1;
            h->changedSystems |= ownBit;
        }
        x->m_Handle = TransformHandle{h, slot};
        ++slot;
        for (uint32_t i = x->GetChildCount(); i-- > 0;)
            pending.push_back(x->GetChildTransform(i));
    }
    // Children sit after their parents, so one backward pass sums the subtrees.
    for (int32_t i = int32_t(count) - 1; i > 0; --i)
        h->deepChildCount[h->parentIndices[i]] += h->deepChildCount[i];

    for (uint32_t i = 0; i < joined.size(); ++i)
        TransformHierarchy::Destroy(joined[i]);
    if (old != nullptr)
    {
        TransformHierarchy::Destroy(old);
        // The old block left the queue with changes the systems have not collected yet.
        QueueHierarchyForDispatch();
    }
    if (TransformHierarchyChangeDispatch* dispatch = TransformHierarchyChangeDispatch::Get())
        dispatch->NotifySubtree(*h, 0, kHierarchyEventHandlesChanged);
}

void Transform::DissolveHierarchy()
{
    TransformHierarchy* h = m_Handle.hierarchy;
    if (h == nullptr)
        return;
    int32_t node = 0;
    for (uint32_t left = h->GetNodeCount(); left > 0; --left, node = h->next[node])
    {
        Transform* t = h->transforms[node];
        t->SyncSerializedFromNode();
        t->m_Handle = TransformHandle();
    }
    TransformHierarchy::Destroy(h);
}

void Transform::SyncSerializedFromNode()
{
    const TransformTRS& trs = Node();
    m_LocalPosition = trs.position;
    m_LocalRotation = trs.rotation;
    m_LocalScale = trs.scale;
}

void Transform::ApplySerializedToNode()
{
    Hierarchy().SetNodeTRS(m_Handle.index, m_LocalPosition, m_LocalRotation, m_LocalScale);
}

void Transform::TakeOverHierarchyNode(TransformBase& previous)
{
    TransformBase::TakeOverHierarchyNode(previous);
    if (m_Handle.hierarchy != nullptr)
        m_Handle.hierarchy->transforms[m_Handle.index] = this;
}

void Transform::ReleaseHierarchyIfRoot()
{
    if (m_Handle.hierarchy != nullptr && m_Handle.index == 0)
        TransformHierarchy::Destroy(m_Handle.hierarchy);
    m_Handle.hierarchy = nullptr;
}

void Transform::CleanupBeforeDelete()
{
    if (m_Father == nullptr)
    {
        if (ISceneManager* scenes = GetSceneManagerInterface())
            scenes->RemoveSceneRoot(*this);
    }
    ReleaseHierarchyIfRoot();
}

void Transform::AwakeAfterLoad(int32_t mode)
{
    TransformBase::AwakeAfterLoad(mode);
    if (!HasHierarchy())
        BuildHierarchy();
    if (mode == 0)
    {
        ApplySerializedToNode();
        TransformHierarchy& h = Hierarchy();
        h.QueueSystemChangesAndMarkTransformChanged(
            m_Handle.index, h.positionSystems | h.rotationSystems | h.scaleSystems,
            kPositionChanged | kRotationChanged | kScaleChanged | kLayoutChanged);
        QueueHierarchyForDispatch();
    }
    if (m_SceneRootLink.IsInList() || m_Father != nullptr || IsPersistent())
        return;
    ISceneManager* scenes = GetSceneManagerInterface();
    if (scenes == nullptr)
        return;
    Scene* scene = scenes->GetIntegratingScene();
    if (scene == nullptr)
        scene = scenes->GetActiveScene();
    if (scene != nullptr)
        scenes->AddSceneRoot(*scene, *this);
}

void Transform::RegisterClass()
{
    TypeRegistration registration = MakeCoreClassRegistrationOf<Transform>("Transform", CoreClassFactory::Default);
    registration.postInitializeClass = &Transform::TransformClassPostInitialize;
    registration.cleanupClass = &Transform::TransformClassCleanup;
    ClassRegistry::RegisterType(registration);
}

// ---- Tree queries ----

bool Transform::IsChildOf(const Transform* t, const Transform* candidate)
{
    for (const TransformBase* x = t; x != nullptr; x = x->GetParent())
    {
        if (x == candidate)
            return true;
    }
    return false;
}

uint32_t Transform::GetDepth() const
{
    uint32_t depth = 0;
    for (const TransformBase* x = m_Father; x != nullptr; x = x->GetParent())
        ++depth;
    return depth;
}

Scene* Transform::GetScene()
{
    if (m_SceneRootLink.IsInList())
        return m_Scene;
    return GetRoot()->m_Scene;
}

int32_t Transform::GetLastDescendantIndex() const
{
    const TransformBase* x = this;
    while (x->GetChildCount() > 0)
        x = x->GetChild(x->GetChildCount() - 1);
    return x->GetHierarchyHandle().index;
}

Transform* Transform::FindDescendantByName(const char* name)
{
    TransformTempStack<Transform*> pending;
    pending.push_back(this);
    while (!pending.empty())
    {
        Transform* t = pending.back();
        pending.pop_back();
        if (std::strcmp(t->GetName(), name) == 0)
            return t;
        for (uint32_t i = t->GetChildCount(); i-- > 0;)
        {
            if (Transform* child = t->GetChildTransform(i))
                pending.push_back(child);
        }
    }
    return nullptr;
}

// ---- Sibling order ----

uint32_t Transform::FindChildEntry(const TransformBase* child) const
{
    for (uint32_t i = 0; i < m_Children.size(); ++i)
    {
        if (m_Children[i] == child)
            return i;
    }
    return m_Children.size();
}

uint32_t Transform::GetSiblingIndex() const
{
    return m_Father != nullptr ? GetParentTransform()->FindChildEntry(this) : 0;
}

Transform* Transform::GetPreviousSibling() const
{
    if (m_Father == nullptr)
        return nullptr;
    const dynamic_array<TransformBase*>& siblings = GetParentTransform()->m_Children;
    for (uint32_t i = 0; i + 1 < siblings.size(); ++i)
    {
        if (siblings[i + 1] == this)
            return static_cast<Transform*>(siblings[i]);
    }
    return nullptr;
}

void Transform::SetSiblingIndex(int32_t index, bool notify)
{
    Transform* parent = GetParentTransform();
    if (parent == nullptr)
        return;
    dynamic_array<TransformBase*>& siblings = parent->m_Children;
    const uint32_t n = siblings.size();
    uint32_t at = uint32_t(index);
    if (at < n && siblings[at] == this)
        return;
    if (n > 0)
    {
        // Compared unsigned: a negative index means the last place.
        at = std::min(at, n - 1);
        EraseChildEntry(*parent, parent->FindChildEntry(this));
    }
    else
    {
        at = 0;
    }
    InsertChildEntry(*parent, at, this);

    if (!HasHierarchy())
        return;
    TransformHierarchy& h = Hierarchy();
    const int32_t first = m_Handle.index;
    const int32_t last = GetLastDescendantIndex();
    const int32_t after =
        at == 0 ? parent->m_Handle.index : static_cast<Transform*>(siblings[at - 1])->GetLastDescendantIndex();
    h.UnlinkRun(first, last);
    h.LinkAfter(after, first, last);
    if (!notify)
        return;
    if (TransformHierarchyChangeDispatch* dispatch = TransformHierarchyChangeDispatch::Get())
        dispatch->NotifyAncestors(h, parent->m_Handle.index, kHierarchyEventChildrenChanged);
    SendTransformChangedAndNotify(kSiblingOrderChanged);
}

void Transform::PlaceAfterSibling(Transform* other, bool notify)
{
    if (other == nullptr)
    {
        SetSiblingIndex(0, notify);
        return;
    }
    if (other->m_Father != m_Father || IsChildOf(other, this))
        return;
    if (m_Father == nullptr)
    {
        SetSiblingIndex(0, notify);
        return;
    }
    const Transform* parent = GetParentTransform();
    const uint32_t io = parent->FindChildEntry(other);
    const uint32_t it = parent->FindChildEntry(this);
    SetSiblingIndex(int32_t(io < it ? io + 1 : io), notify);
}

void Transform::RemoveFromParentOnDestroy(bool top)
{
    if (HasHierarchy())
    {
        if (top)
        {
            if (TransformHierarchyChangeDispatch* dispatch = TransformHierarchyChangeDispatch::Get())
                dispatch->NotifySubtree(Hierarchy(), m_Handle.index, kHierarchyEventDestroyed);
        }
        Hierarchy().ReleaseNodeId(m_Handle.index);
    }
    Transform* parent = GetParentTransform();
    if (parent == nullptr)
        return;
    dynamic_array<TransformBase*>& siblings = parent->m_Children;
    if (!siblings.empty() && siblings.back() == this)
        siblings.pop_back();
    else
        EraseChildEntry(*parent, parent->FindChildEntry(this));
    if (!top || !HasHierarchy() || parent->m_Handle.hierarchy != m_Handle.hierarchy)
        return;
    TransformHierarchy& h = Hierarchy();
    const int32_t first = m_Handle.index;
    const uint32_t d = h.deepChildCount[first];
    // The end of the run from the chain itself: the children may have left this list already.
    int32_t last = first;
    for (uint32_t i = 1; i < d; ++i)
        last = h.next[last];
    h.UnlinkRun(first, last);
    h.ReturnRunToFreeList(first, last);
    h.AddToDeepChildCounts(parent->m_Handle.index, -int32_t(d));
    if (TransformHierarchyChangeDispatch* dispatch = TransformHierarchyChangeDispatch::Get())
        dispatch->NotifyAncestors(h, parent->m_Handle.index, kHierarchyEventChildrenChanged);
    MessageData none;
    parent->SendMessage(g_TransformChildrenChangedMessage, none);
}

// ---- Local values ----

bool Transform::StorePosition(const Vector3f& position)
{
    TransformTRS& trs = Node();
    const bool changed = AnyComponentDiffers(position, trs.position);
    trs.position = position;
    trs.positionW = 0.0f;
    return changed;
}

bool Transform::StoreRotation(const Quaternionf& rotation)
{
    TransformTRS& trs = Node();
    const Quaternionf normalized = NormalizeRotationSafe(rotation);
    const bool changed = AnyComponentDiffers(normalized, trs.rotation);
    trs.rotation = normalized;
    return changed;
}

void Transform::QueueHierarchyForDispatch()
{
    if (TransformChangeDispatch* dispatch = TransformChangeDispatch::Get())
        dispatch->QueueHierarchy(Hierarchy());
}

void Transform::ReportChange(uint32_t systems, uint32_t flags)
{
    Hierarchy().QueueSystemChangesAndMarkTransformChanged(m_Handle.index, systems, flags);
    // A receiver of the message may have moved this transform to another hierarchy.
    QueueHierarchyForDispatch();
}

void Transform::SetLocalPositionWithoutNotification(const Vector3f& position)
{
    if (!StorePosition(position))
        return;
    TransformHierarchy& h = Hierarchy();
    h.QueueSystemChanges(m_Handle.index, h.positionSystems);
    h.changeBytes[m_Handle.index] |= kPositionChanged;
}

void Transform::SetLocalRotationWithoutNotification(const Quaternionf& rotation)
{
    if (!StoreRotation(rotation))
        return;
    TransformHierarchy& h = Hierarchy();
    h.QueueSystemChanges(m_Handle.index, h.positionSystems | h.rotationSystems);
    h.changeBytes[m_Handle.index] |= kRotationChanged;
}

void Transform::SetLocalScaleWithoutNotification(const Vector3f& scale)
{
    TransformTRS& trs = Node();
    const bool changed = AnyComponentDiffers(scale, trs.scale);
    trs.scale = scale;
    trs.scaleW = 0.0f;
    if (!changed)
        return;
    TransformHierarchy& h = Hierarchy();
    h.UpdateTransformType(m_Handle.index);
    h.QueueSystemChanges(m_Handle.index, h.positionSystems | h.rotationSystems | h.scaleSystems);
    h.changeBytes[m_Handle.index] |= kScaleChanged;
}

void Transform::SetLocalPosition(const Vector3f& position)
{
    if (StorePosition(position))
        ReportChange(Hierarchy().positionSystems, kPositionChanged);
}

void Transform::SetLocalRotation(const Quaternionf& rotation)
{
    if (StoreRotation(rotation))
        ReportChange(Hierarchy().positionSystems | Hierarchy().rotationSystems, kRotationChanged);
}

void Transform::SetLocalScale(const Vector3f& scale)
{
    TransformTRS& trs = Node();
    const bool changed = AnyComponentDiffers(scale, trs.scale);
    trs.scale = scale;
    trs.scaleW = 0.0f;
    if (!changed)
        return;
    TransformHierarchy& h = Hierarchy();
    h.UpdateTransformType(m_Handle.index);
    ReportChange(h.positionSystems | h.rotationSystems | h.scaleSystems,
                 kPositionChanged | kRotationChanged | kScaleChanged);
}

void Transform::SetLocalPositionRotationScale(const Vector3f& position, const Quaternionf& rotation,
                                              const Vector3f& scale)
{
    TransformHierarchy& h = Hierarchy();
    const int32_t n = m_Handle.index;
    const bool positionChanged = StorePosition(position);
    const bool rotationChanged = StoreRotation(rotation);
    if (positionChanged || rotationChanged)
        h.QueueSystemChanges(n, h.positionSystems | (rotationChanged ? h.rotationSystems : 0));
    TransformTRS& trs = Node();
    const bool scaleChanged = AnyComponentDiffers(scale, trs.scale);
    trs.scale = scale;
    trs.scaleW = 0.0f;
    if (scaleChanged)
    {
        h.UpdateTransformType(n);
        h.QueueSystemChanges(n, h.positionSystems | h.rotationSystems | h.scaleSystems);
    }
    if (!positionChanged && !rotationChanged && !scaleChanged)
        return;
    h.MarkTransformChanged(n, scaleChanged ? kPositionChanged | kRotationChanged | kScaleChanged
                                           : kPositionChanged | kRotationChanged);
    QueueHierarchyForDispatch();
}

void Transform::SetLocalEulerAngles(const Vector3f& degrees, int32_t order)
{
    Quaternionf rotation;
    if (TransformEulerToQuaternion(degrees, order, rotation))
        SetLocalRotation(rotation);
}

Vector3f Transform::GetLocalEulerAngles(int32_t order) const
{
    return TransformQuaternionToEuler(GetLocalRotation(), order);
}

// ---- World values ----

Vector3f Transform::GetPosition() const
{
    return GetWorldPosition(m_Handle);
}

Quaternionf Transform::GetRotation() const
{
    return GetWorldRotation(m_Handle);
}

void Transform::GetPositionAndRotation(Vector3f& position, Quaternionf& rotation) const
{
    GetWorldPositionAndRotation(m_Handle, position, rotation);
}

Matrix3x3f Transform::GetWorldScaleMatrix() const
{
    return ::GetWorldScaleMatrix(m_Handle);
}

Vector3f Transform::GetLossyScale() const
{
    const Matrix3x3f m = GetWorldScaleMatrix();
    return {m.Get(0, 0), m.Get(1, 1), m.Get(2, 2)};
}

int32_t Transform::GetTransformType() const
{
    return Hierarchy().GetWorldTransformType(m_Handle.index);
}

Matrix4x4f Transform::GetLocalToWorldMatrix() const
{
    return ::GetLocalToWorldMatrix(m_Handle);
}

Matrix4x4f Transform::GetWorldToLocalMatrix() const
{
    return ::GetWorldToLocalMatrix(m_Handle);
}

Matrix4x4f Transform::GetLocalToWorldMatrixNoScale() const
{
    Vector3f position;
    Quaternionf rotation;
    GetPositionAndRotation(position, rotation);
    Matrix4x4f m = QuaternionToMatrix(rotation);
    m.Get(0, 3) = position.x;
    m.Get(1, 3) = position.y;
    m.Get(2, 3) = position.z;
    return m;
}

Matrix4x4f Transform::GetWorldToLocalMatrixNoScale() const
{
    Vector3f position;
    Quaternionf rotation;
    GetPositionAndRotation(position, rotation);
    const Matrix4x4f m = QuaternionToMatrix(Conjugate(rotation));
    Matrix4x4f out = m;
    const Vector3f shift = m.MultiplyVector3(position);
    out.Get(0, 3) = -shift.x;
    out.Get(1, 3) = -shift.y;
    out.Get(2, 3) = -shift.z;
    return out;
}

Vector3f Transform::TransformPoint(const Vector3f& point) const
{
    return ::TransformPoint(m_Handle, point);
}

Vector3f Transform::InverseTransformPoint(const Vector3f& point) const
{
    return ::InverseTransformPoint(m_Handle, point);
}

Vector3f Transform::TransformVector(const Vector3f& vector) const
{
    return ::TransformVector(m_Handle, vector);
}

Vector3f Transform::InverseTransformVector(const Vector3f& vector) const
{
    return ::InverseTransformVector(m_Handle, vector);
}

Vector3f Transform::TransformDirection(const Vector3f& direction) const
{
    return ::TransformDirection(m_Handle, direction);
}

Vector3f Transform::InverseTransformDirection(const Vector3f& direction) const
{
    return ::InverseTransformDirection(m_Handle, direction);
}

Vector3f Transform::WorldToParentPosition(const Vector3f& position) const
{
    if (m_Handle.index == 0)
        return position;
    return ::InverseTransformPoint(TransformHandle{m_Handle.hierarchy, Hierarchy().parentIndices[m_Handle.index]},
                                   position);
}

Quaternionf Transform::WorldToParentRotation(const Quaternionf& rotation) const
{
    if (m_Handle.index == 0)
        return rotation;
    return InverseTransformRotation(TransformHandle{m_Handle.hierarchy, Hierarchy().parentIndices[m_Handle.index]},
                                    rotation);
}

void Transform::SetPosition(const Vector3f& position)
{
    SetLocalPosition(WorldToParentPosition(position));
}

void Transform::SetRotation(const Quaternionf& rotation)
{
    SetLocalRotation(WorldToParentRotation(rotation));
}

void Transform::SetPositionAndRotationImpl(const Vector3f& position, const Quaternionf& rotation, bool notify)
{
    Vector3f localPosition = position;
    Quaternionf localRotation = rotation;
    if (m_Handle.index != 0)
        WorldToLocalPositionAndRotation(TransformHandle{m_Handle.hierarchy, Hierarchy().parentIndices[m_Handle.index]},
                                        localPosition, localRotation);
    const bool positionChanged = StorePosition(localPosition);
    const bool rotationChanged = StoreRotation(localRotation);
    if (!positionChanged && !rotationChanged)
        return;
    TransformHierarchy& h = Hierarchy();
    const uint32_t systems = h.positionSystems | (rotationChanged ? h.rotationSystems : 0);
    if (notify)
    {
        ReportChange(systems, kPositionChanged | kRotationChanged);
    }
    else
    {
        h.QueueSystemChanges(m_Handle.index, systems);
    }
}

void Transform::SetPositionAndRotation(const Vector3f& position, const Quaternionf& rotation)
{
    SetPositionAndRotationImpl(position, rotation, true);
}

void Transform::SetPositionAndRotationWithoutNotification(const Vector3f& position, const Quaternionf& rotation)
{
    SetPositionAndRotationImpl(position, rotation, false);
}

void Transform::SetPositionWithoutNotification(const Vector3f& position)
{
    if (StorePosition(WorldToParentPosition(position)))
        Hierarchy().QueueSystemChanges(m_Handle.index, Hierarchy().positionSystems);
}

void Transform::SetRotationWithoutNotification(const Quaternionf& rotation)
{
    if (StoreRotation(WorldToParentRotation(rotation)))
        Hierarchy().QueueSystemChanges(m_Handle.index, Hierarchy().positionSystems | Hierarchy().rotationSystems);
}

void Transform::SetPositionKeepOffset(const Vector3f& target, const Vector3f& offset)
{
    const Vector3f world = target - TransformPoint(offset) + GetPosition();
    SetPosition(world);
}

void Transform::RotateAroundLocal(const Vector3f& axis, float radians)
{
    const float lengthSquared = SqrMagnitude(axis);
    if (!(lengthSquared > 1e-5f))
        return;
    const Vector3f unit = axis * (1.0f / std::sqrt(lengthSquared));
    const float s = std::sin(radians * 0.5f);
    const Quaternionf turn(unit.x * s, unit.y * s, unit.z * s, std::cos(radians * 0.5f));
    if (StoreRotation(turn * GetLocalRotation()))
        ReportChange(Hierarchy().positionSystems | Hierarchy().rotationSystems, kRotationChanged);
}

void Transform::RotateAroundInternal(const Vector3f& axis, float radians)
{
    if (!RotateAroundWorldAxis(m_Handle, axis, radians))
        return;
    Hierarchy().MarkTransformChanged(m_Handle.index, kRotationChanged);
    QueueHierarchyForDispatch();
}

void Transform::SnapLocalPositionAndScale()
{
    TransformHierarchy& h = Hierarchy();
    const int32_t n = m_Handle.index;
    TransformTRS& trs = Node();
    const Vector3f position = Snap(trs.position);
    if (AnyComponentDiffers(position, trs.position))
    {
        trs.position = position;
        h.QueueSystemChanges(n, h.positionSystems);
    }
    const Vector3f scale = Snap(trs.scale);
    if (AnyComponentDiffers(scale, trs.scale))
    {
        trs.scale = scale;
        h.UpdateTransformType(n);
        h.QueueSystemChanges(n, h.positionSystems | h.rotationSystems | h.scaleSystems);
    }
}

// ---- Change reporting ----

void Transform::SendTransformChanged(uint32_t flags)
{
    Hierarchy().MarkTransformChanged(m_Handle.index, flags);
    QueueHierarchyForDispatch();
}

void Transform::SendTransformChangedAndNotify(uint32_t flags)
{
    Hierarchy().MarkTransformChanged(m_Handle.index, flags);
    if (flags & kParentChanged)
    {
        if (GameObject* gameObject = GetGameObjectPtr())
            gameObject->UpdateActiveAfterParentChange();
        MessageData none;
        BroadcastMessage(g_TransformParentChangedMessage, none);
    }
    else if ((flags & kSiblingOrderChanged) && m_Father != nullptr)
    {
        MessageData none;
        m_Father->SendMessage(g_TransformChildrenChangedMessage, none);
    }
}

void Transform::SendPendingTransformChangesWithFlags(uint32_t extraFlags)
{
    TransformHierarchy& h = Hierarchy();
    QueueHierarchyForDispatch();
    const uint32_t extra = extraFlags & kFlushExtraMask;
    int32_t node = m_Handle.index;
    uint32_t left = h.deepChildCount[node];
    while (left > 0)
    {
        const uint8_t pending = h.changeBytes[node];
        if (pending == 0)
        {
            node = h.next[node];
            --left;
            continue;
        }
        // Marking handles and clears the node's whole subtree.
        const uint32_t subtree = h.deepChildCount[node];
        h.MarkTransformChanged(node, extra | pending);
        for (uint32_t i = 0; i < subtree; ++i)
            node = h.next[node];
        left -= subtree;
    }
}

void Transform::BroadcastMessage(const MessageDescriptor& message, MessageData& data)
{
    TransformTempStack<Transform*> pending;
    pending.push_back(this);
    while (!pending.empty())
    {
        Transform* t = pending.back();
        pending.pop_back();
        if (GameObject* gameObject = t->GetGameObjectPtr())
            gameObject->SendMessage(message, data);
        for (uint32_t i = t->GetChildCount(); i-- > 0;)
        {
            if (Transform* child = t->GetChildTransform(i))
                pending.push_back(child);
        }
    }
}

uint32_t Transform::GetHandledMessageMask()
{
    const uint32_t bit = TransformChangedMessageBit();
    GameObject* gameObject = GetGameObjectPtr();
    if (bit == 0 || gameObject == nullptr || !gameObject->WillHandleMessage(g_TransformChangedMessage))
        return 0;
    return bit;
}

void Transform::HandledMessageMaskChanged(uint32_t newMask)
{
    if (m_Handle.hierarchy == nullptr)
        return;
    const uint32_t bit = TransformChangedMessageBit();
    Hierarchy().SetMessageBit(m_Handle.index, bit != 0 && (newMask & bit) != 0);
}

// ---- Has-changed flag and interest ----

uint32_t Transform::GetOwnChangeSystemMask()
{
    return s_OwnChangeSystem < 0 ? 0u : 1u << s_OwnChangeSystem;
}

bool Transform::GetHasChanged() const
{
    return (Hierarchy().changedSystemMasks[m_Handle.index] & GetOwnChangeSystemMask()) != 0;
}

void Transform::SetHasChanged(bool changed)
{
    Hierarchy().SetSystemChanged(m_Handle.index, GetOwnChangeSystemMask(), changed);
}

void Transform::SetChangeSystemInterested(int32_t systemHandle, bool interested)
{
    if (TransformChangeDispatch* dispatch = TransformChangeDispatch::Get())
        dispatch->SetSystemInterested(Hierarchy(), m_Handle.index, systemHandle, interested);
}

void Transform::SetHierarchySystemInterested(int32_t systemHandle, bool interested)
{
    TransformHierarchyChangeDispatch::SetSystemInterested(Hierarchy(), m_Handle.index, systemHandle, interested);
}

void Transform::TransformClassPostInitialize()
{
    TransformChangeDispatch* dispatch = TransformChangeDispatch::Get();
    if (dispatch == nullptr)
        return;
    s_OwnChangeSystem = dispatch->RegisterSystem(kInterestPosition | kInterestRotation | kInterestScale);
    dispatch->SetTransformSystemBit(GetOwnChangeSystemMask());
}

void Transform::TransformClassCleanup()
{
    if (TransformChangeDispatch* dispatch = TransformChangeDispatch::Get())
    {
        dispatch->UnregisterSystem(s_OwnChangeSystem);
        dispatch->SetTransformSystemBit(0);
    }
    s_OwnChangeSystem = -1;
}
