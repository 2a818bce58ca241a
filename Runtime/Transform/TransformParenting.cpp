// Re-parenting, hierarchy reallocation and the repair of the tree that a reader left.

#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/GameObjects/ISceneManager.h"
#include "Runtime/Objects/Messages/TransformMessages.h"
#include "Runtime/Transform/RectTransformPlacement.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/Transform/TransformChildList.h"
#include "Runtime/Transform/TransformHierarchyChangeDispatch.h"
#include "Runtime/Transform/TransformWorldMath.h"

#include <cmath>

namespace
{
const char* const kActivatingParentMessage =
    "Cannot change GameObject hierarchy while activating or deactivating the parent.";

bool IsBeingDestroyed(const Transform* t)
{
    const GameObject* gameObject = t != nullptr ? t->GetGameObjectPtr() : nullptr;
    return gameObject != nullptr && gameObject->IsBeingDestroyed();
}

bool IsActivating(const Transform* t)
{
    const GameObject* gameObject = t != nullptr ? t->GetGameObjectPtr() : nullptr;
    return gameObject != nullptr && gameObject->IsActivating();
}

void NotifyHierarchySystems(TransformHierarchy& h, int32_t node, int32_t event, bool subtree)
{
    TransformHierarchyChangeDispatch* dispatch = TransformHierarchyChangeDispatch::Get();
    if (dispatch == nullptr)
        return;
    if (subtree)
        dispatch->NotifySubtree(h, node, event);
    else
        dispatch->NotifyAncestors(h, node, event);
}

float FiniteOrZero(float value)
{
    return std::isfinite(value) ? value : 0.0f;
}
} // namespace

void TransformHierarchy::RebindRun(int32_t first)
{
    int32_t node = first;
    for (uint32_t left = deepChildCount[first]; left > 0; --left, node = next[node])
    {
        Transform* t = transforms[node];
        t->SetHierarchyHandle(Handle(node));
        const TransformBase* father = t->GetParent();
        parentIndices[node] = node == 0 || father == nullptr ? -1 : father->GetHierarchyHandle().index;
    }
}

bool Transform::SetParent(Transform* parent, uint32_t flags)
{
    Transform* const father = GetParentTransform();
    if (parent == father)
        return true;
    if (IsBeingDestroyed(this) || IsBeingDestroyed(parent))
        return false;
    if (IsActivating(father) || IsActivating(parent))
    {
        LogMessage(kActivatingParentMessage, 0, "", 0, kLogModeError, GetInstanceID());
        return false;
    }
    if (parent != nullptr && IsChildOf(parent, this))
        return false;

    const bool linksOnly = (flags & kLinksOnly) != 0;
    if (!linksOnly)
    {
        EnsureHierarchy();
        if (parent != nullptr)
            parent->EnsureHierarchy();
        MessageData none;
        BroadcastMessage(g_BeforeTransformParentChangedMessage, none);
    }

    const bool keepWorld = !linksOnly && (flags & kKeepWorldPlacement) != 0;
    Vector3f keptPosition;
    Quaternionf keptRotation;
    Matrix3x3f keptScale;
    if (keepWorld)
    {
        GetWorldPositionAndRotation(m_Handle, keptPosition, keptRotation);
        keptScale = ::GetWorldScaleMatrix(m_Handle);
    }
    // Only the exact class: classes derived from it keep their own placement.
    IRectTransformPlacement* placement = nullptr;
    Vector3f rectPosition;
    Vector2f rectSize;
    if (GetType() == &GetRectTransformTypeRecord())
    {
        placement = InterfaceSlot<IRectTransformPlacement>::Get();
        if (placement != nullptr)
            placement->CapturePlacement(*this, rectPosition, rectSize);
    }

    if (father != nullptr)
        EraseChildEntry(*father, father->FindChildEntry(this));
    int32_t anchor = -1;
    if (parent != nullptr)
    {
        if (!linksOnly)
        {
            if (father == nullptr || father->m_Handle.hierarchy != parent->m_Handle.hierarchy)
            {
                const uint32_t need = Hierarchy().deepChildCount[m_Handle.index] + parent->GetHierarchyCount();
                if (need > parent->GetHierarchyCapacity())
                    parent->SetHierarchyCapacity(2 * need);
            }
            // On the lists this transform has already left, after any reallocation.
            anchor = parent->GetLastDescendantIndex();
        }
        parent->m_Children.push_back(this);
    }
    m_Father = parent;

    if (!linksOnly)
    {
        TransformHierarchy* const h = m_Handle.hierarchy;
        const int32_t i = m_Handle.index;
        const int32_t k = int32_t(h->deepChildCount[i]);
        const int32_t last = GetLastDescendantIndex();
        int32_t event = kHierarchyEventHandlesChanged | kHierarchyEventParentChanged;
        if (father == nullptr)
        {
            // This transform was the root of h.
            TransformHierarchy& target = parent->Hierarchy();
            int32_t first, end;
            target.CopySubtree(*h, 0, first, end, 0, false);
            target.LinkAfter(anchor, first, end);
            target.AddToDeepChildCounts(parent->m_Handle.index, k);
            target.RebindRun(first);
            TransformHierarchy::Destroy(h);
        }
        else if (parent == nullptr)
        {
            TransformHierarchy* own = TransformHierarchy::Create(uint32_t(k), GetMemoryLabel());
            own->CopyAll(*h, i, 0, false);
            h->UnlinkRun(i, last);
            h->ReturnRunToFreeList(i, last);
            h->AddToDeepChildCounts(father->m_Handle.index, -k);
            own->RebindRun(0);
        }
        else if (parent->m_Handle.hierarchy == h)
        {
            // Only links, counts, handles and parent indices: no node data moves.
            h->UnlinkRun(i, last);
            h->AddToDeepChildCounts(father->m_Handle.index, -k);
            h->LinkAfter(anchor, i, last);
            h->AddToDeepChildCounts(parent->m_Handle.index, k);
            h->RebindRun(i);
            event = kHierarchyEventParentChanged;
        }
        else
        {
            TransformHierarchy& target = parent->Hierarchy();
            int32_t first, end;
            target.CopySubtree(*h, i, first, end, 0, false);
            h->UnlinkRun(i, last);
            h->AddToDeepChildCounts(father->m_Handle.index, -k);
            h->ReturnRunToFreeList(i, last);
            target.LinkAfter(anchor, first, end);
            target.AddToDeepChildCounts(parent->m_Handle.index, k);
            target.RebindRun(first);
        }

        TransformHierarchy& moved = Hierarchy();
        moved.QueueSystemChanges(m_Handle.index, moved.positionSystems | moved.rotationSystems | moved.scaleSystems);
        if (keepWorld)
        {
            SetNodeWorldPositionRotationScale(m_Handle, keptPosition, keptRotation, keptScale);
            if (placement != nullptr)
                placement->RestorePlacement(*this, rectPosition, rectSize, true);
        }
        QueueHierarchyForDispatch();
        NotifyHierarchySystems(moved, m_Handle.index, event, true);
        if (father != nullptr)
            NotifyHierarchySystems(father->Hierarchy(), father->m_Handle.index, kHierarchyEventChildrenChanged, false);
        if (parent != nullptr)
            NotifyHierarchySystems(parent->Hierarchy(), parent->m_Handle.index, kHierarchyEventChildrenChanged, false);
        // Marks and sends 0x8B, re-evaluates activation and broadcasts "OnTransformParentChanged".
        SendTransformChangedAndNotify(kPositionChanged | kRotationChanged | kScaleChanged | kParentChanged);
        MessageData none;
        if (father != nullptr)
            father->SendMessage(g_TransformChildrenChangedMessage, none);
        if (parent != nullptr)
            parent->SendMessage(g_TransformChildrenChangedMessage, none);
    }

    ISceneManager* scenes = GetSceneManagerInterface();
    if (father == nullptr)
    {
        if (scenes != nullptr)
            scenes->RemoveSceneRoot(*this);
        return true;
    }
    if (parent != nullptr || scenes == nullptr)
        return true;
    Scene* scene = father->GetScene();
    if (scene == nullptr)
        scene = scenes->GetActiveScene();
    // A message handler may have given this transform a father again.
    if (m_Father == nullptr && !IsPersistent() && scene != nullptr)
        scenes->AddSceneRoot(*scene, *this);
    return true;
}

void Transform::SetHierarchyCapacity(uint32_t capacity)
{
    TransformHierarchy* h = m_Handle.hierarchy;
    if (h == nullptr)
        return;
    // Fewer slots than nodes would drop nodes: the caller's request is raised.
    if (capacity < h->GetNodeCount())
        capacity = h->GetNodeCount();
    if (capacity == h->capacity)
        return;
    TransformHierarchy* resized = TransformHierarchy::Create(capacity, GetRoot()->GetMemoryLabel());
    resized->CopyAll(*h, 0, 0, false);
    resized->RebindRun(0);
    TransformHierarchy::Destroy(h);
    if (TransformChangeDispatch* dispatch = TransformChangeDispatch::Get())
        dispatch->QueueHierarchy(*resized);
    NotifyHierarchySystems(*resized, 0, kHierarchyEventHandlesChanged, true);
}

void Transform::ReserveHierarchyCapacity(uint32_t extra)
{
    const uint32_t need = extra + GetHierarchyCount();
    if (GetHierarchyCapacity() < need)
        SetHierarchyCapacity(2 * need);
}

void Transform::CheckConsistency()
{
    TransformBase::CheckConsistency();
    float* values[] = {&m_LocalRotation.x, &m_LocalRotation.y, &m_LocalRotation.z, &m_LocalRotation.w,
                       &m_LocalPosition.x, &m_LocalPosition.y, &m_LocalPosition.z, &m_LocalScale.x,
                       &m_LocalScale.y,    &m_LocalScale.z};
    for (float* value : values)
        *value = FiniteOrZero(*value);
    Quaternionf& q = m_LocalRotation;
    const float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    if (length < 1e-5f)
        q = Quaternionf::identity;
    else
        q = Quaternionf(q.x / length, q.y / length, q.z / length, q.w / length);

    Transform* father = GetParentTransform();
    if (father != nullptr && father->FindChildEntry(this) == father->GetChildCount())
        father->m_Children.push_back(this);

    // Repeated entries are rare: the later ones are searched for only when a first pass met one.
    const uint32_t stamp = NextWalkStamp();
    bool anyRepeated = false;
    for (TransformBase* entry : m_Children)
    {
        Transform* child = static_cast<Transform*>(entry);
        if (child == nullptr)
            continue;
        anyRepeated |= child->m_WalkStamp == stamp;
        child->m_WalkStamp = stamp;
    }
    for (uint32_t i = 0; i < m_Children.size();)
    {
        Transform* child = GetChildTransform(i);
        if (child == nullptr)
        {
            LogMessage("CheckConsistency: Transform child can't be loaded", 0, "", 0, kLogModeError, GetInstanceID());
            EraseChildEntry(*this, i);
            continue;
        }
        if (child->m_Father != this)
        {
            EraseChildEntry(*this, i);
            LogMessage("CheckConsistency: Transform child has another parent", 0, "", 0, kLogModeError,
                       child->GetInstanceID());
            continue;
        }
        bool removed = false;
        for (uint32_t j = anyRepeated ? m_Children.size() : 0; j-- > i + 1;)
        {
            if (m_Children[j] == child)
            {
                EraseChildEntry(*this, j);
                removed = true;
            }
        }
        if (removed)
            LogMessage("CheckConsistency: Transform child is linked multiple times to parent; removed extraneous "
                       "links from parent",
                       0, "", 0, kLogModeError, child->GetInstanceID());
        ++i;
    }
}
