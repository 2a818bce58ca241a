#pragma once

// Transform: the component that places a game object in space and in the parent/child tree. Its local
// position, rotation and scale live in its node of the root's TransformHierarchy; the object keeps the
// handle of that node (TransformBase), its father and ordered children, its place in a scene's root
// list and serialized copies of the local values, which hold the truth only while it has no hierarchy.
// Every node accessor and setter needs an assembled hierarchy. Main thread only, apart from reads.
//
// Writers store local values, set the changed bits of the systems that watch the written subtree, send
// "OnTransformChanged" to the game objects that handle it (the setters "WithoutNotification" defer or
// skip that) and queue the hierarchy for change dispatch.

#include "Runtime/Core/Text/EngineString.h"
#include "Runtime/Math/Matrix/Matrix3x3f.h"
#include "Runtime/Math/Matrix/Matrix4x4f.h"
#include "Runtime/Math/Rotation/Quaternionf.h"
#include "Runtime/Math/Vector/Vector2f.h"
#include "Runtime/Math/Vector/Vector3f.h"
#include "Runtime/Objects/GameObjects/TransformBase.h"
#include "Runtime/Transform/TransformHierarchy.h"

#include <cstdint>

class Scene;
class Transform;
struct MessageDescriptor;
struct MessageData;

// A root transform's node in its scene's doubly linked root list; next and previous are null while the
// transform is in no list, the owner always points at the transform.
struct SceneRootLink
{
    SceneRootLink* next = nullptr;
    SceneRootLink* previous = nullptr;
    Transform* owner = nullptr;
    bool IsInList() const { return next != nullptr || previous != nullptr; }
};

// SetParent flags.
enum TransformParentFlags : uint32_t
{
    // The subtree's world position, rotation and scale stay; its local values change.
    kKeepWorldPlacement = 1,
    // The local values stay (the default meaning).
    kKeepLocalValues = 2,
    // Only the father, the child lists and the scene root list change: no node moves, no message, no
    // change marks. The caller rebuilds the hierarchy at once.
    kLinksOnly = 8,
};

class Transform : public TransformBase
{
public:
    Transform(MemoryLabel label, CreationMode mode);
    ~Transform() override = default;

    static TypeRecord s_Type;
    const TypeRecord* GetType() const override { return &s_Type; }
    // The class in its row: factory, size and the two class hooks.
    static void RegisterClass();

    // ---- Object's operations ----
    // Assembles the tree's hierarchy when there is none; mode 0 (made by code) then applies the
    // serialized copies to the node and reports the change; a parentless, non-persistent transform in no
    // root list joins the integrating scene, else the active one.
    void AwakeAfterLoad(int32_t mode) override;
    // Repairs what a reader left: non-finite values, the rotation's length, the father's list and the
    // child list (null, foreign and repeated entries). The hierarchy is not touched.
    void CheckConsistency() override;
    // Restores layout defaults; nothing in Transform.
    virtual void ResetLayout() {}
    // A transform that took another's place restores its layout defaults.
    void ResetAfterReplace() override { ResetLayout(); }

    // ---- Tree queries (walks of the father links) ----
    Transform* GetRoot() { return static_cast<Transform*>(TransformBase::GetRoot()); }
    // True when candidate is t or one of its ancestors; false for a null t.
    static bool IsChildOf(const Transform* t, const Transform* candidate);
    uint32_t GetDepth() const;
    // The own scene while in a root list, else the root's.
    Scene* GetScene();
    int32_t GetNodeIndex() const { return m_Handle.index; }
    // Node of the last transform of the subtree in chain order: the last child, repeatedly.
    int32_t GetLastDescendantIndex() const;
    // Depth-first pre-order, this transform first; null when no name matches byte for byte.
    Transform* FindDescendantByName(const char* name);

    // ---- Sibling order ----
    // Moves this transform to position index among its siblings (any index past the end, negative
    // included, means last); with notify, reports the move to the hierarchy systems, the subtree and
    // the parent.
    void SetSiblingIndex(int32_t index, bool notify);
    // Right after other, a child of the same parent; first when other is null.
    void PlaceAfterSibling(Transform* other, bool notify);
    // 0 without a parent; the parent's child count when missing from its list.
    uint32_t GetSiblingIndex() const;
    Transform* GetPreviousSibling() const;
    // Position of child in this transform's child list, or the list size.
    uint32_t FindChildEntry(const TransformBase* child) const;
    bool IsRootNotPersistent() const { return m_Father == nullptr && !IsPersistent(); }
    // Game object destruction: top for the transform of the destroyed game object, false for the
    // transforms below it. The node id is released; top also takes the subtree out of the parent's
    // list and hierarchy and reports it.
    void RemoveFromParentOnDestroy(bool top) override;

    // ---- Parenting ----
    // Moves this transform with its subtree under parent (null: makes it a root). False when refused:
    // a game object being destroyed, a father or parent being activated (logged), the parent inside
    // the subtree.
    bool SetParent(Transform* parent, uint32_t flags = kKeepWorldPlacement);
    // Reallocates the tree's hierarchy; capacity must not be below its node count.
    void SetHierarchyCapacity(uint32_t capacity);
    // Room for extra more nodes, doubling the need when it grows.
    void ReserveHierarchyCapacity(uint32_t extra);

    // ---- Paths ----
    // The transform the "/"-separated path reaches from this one ("" this one, ".." the father, a
    // leading "/" from a root); activeOnly skips inactive children on the first level only.
    Transform* Find(const char* path, bool activeOnly = false);

    // ---- Hierarchy assembly ----
    void EnsureHierarchy() override;
    // One hierarchy for the whole tree of the root, exactly sized, nodes in depth-first pre-order of the
    // child lists; values come from the old hierarchy where there was one, else the serialized copies.
    void BuildHierarchy() override;
    void DissolveHierarchy() override;
    void SyncSerializedFromNode() override;
    void ApplySerializedToNode();
    void TakeOverHierarchyNode(TransformBase& previous) override;
    // Destroys the hierarchy when this is its node 0; always drops the handle's hierarchy.
    void ReleaseHierarchyIfRoot();
    void CleanupBeforeDelete() override;
    // Identity rotation, zero position and unit scale in the serialized copies; the node is untouched.
    void Reset() override;
    // Nodes of the tree below and including this transform, counted as BuildHierarchy places them.
    uint32_t CountSubtree() const;
    uint32_t GetHierarchyCapacity() const { return m_Handle.hierarchy->capacity; }
    uint32_t GetHierarchyCount() const { return m_Handle.hierarchy->GetNodeCount(); }
    Transform* GetParentTransform() const { return static_cast<Transform*>(m_Father); }
    Transform* GetChildTransform(uint32_t index) const { return static_cast<Transform*>(m_Children[index]); }

    // ---- Local values of the node ----
    Vector3f GetLocalPosition() const override { return Node().position; }
    Quaternionf GetLocalRotation() const override { return Node().rotation; }
    Vector3f GetLocalScale() const override { return Node().scale; }
    // Store, queue the systems of what changed and OR the change into the node's change byte; the
    // message waits for a later MarkTransformChanged or SendPendingTransformChanges.
    void SetLocalPositionWithoutNotification(const Vector3f& position) override;
    void SetLocalRotationWithoutNotification(const Quaternionf& rotation) override;
    void SetLocalScaleWithoutNotification(const Vector3f& scale) override;

    // Notifying setters: change flags 1, 2 and 11 when the stored value differs (NaN always does).
    void SetLocalPosition(const Vector3f& position);
    // Stores the normalised rotation, the identity for a zero quaternion.
    void SetLocalRotation(const Quaternionf& rotation);
    void SetLocalScale(const Vector3f& scale);
    // 3 when position or rotation changed, 11 when the scale did too.
    void SetLocalPositionRotationScale(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale);
    // Degrees; an order outside 0..5 stores and reports nothing.
    void SetLocalEulerAngles(const Vector3f& degrees, int32_t order);
    // (0, 0, 0) for an order outside 0..5.
    Vector3f GetLocalEulerAngles(int32_t order) const;

    // ---- World values ----
    Vector3f GetPosition() const;
    Quaternionf GetRotation() const;
    void GetPositionAndRotation(Vector3f& position, Quaternionf& rotation) const;
    Matrix3x3f GetWorldScaleMatrix() const;
    // The diagonal of the world scale matrix; skew is dropped.
    Vector3f GetLossyScale() const;
    int32_t GetTransformType() const;
    Matrix4x4f GetLocalToWorldMatrix() const;
    void GetLocalToWorldMatrixOut(Matrix4x4f& out) const { out = GetLocalToWorldMatrix(); }
    Matrix4x4f GetWorldToLocalMatrix() const;
    Matrix4x4f GetLocalToWorldMatrixNoScale() const;
    Matrix4x4f GetWorldToLocalMatrixNoScale() const;
    Vector3f TransformPoint(const Vector3f& point) const;
    Vector3f InverseTransformPoint(const Vector3f& point) const;
    Vector3f TransformVector(const Vector3f& vector) const;
    Vector3f InverseTransformVector(const Vector3f& vector) const;
    Vector3f TransformDirection(const Vector3f& direction) const;
    Vector3f InverseTransformDirection(const Vector3f& direction) const;

    // World setters: converted into the parent's space, then as the local setters (node 0 stores the
    // world value itself).
    void SetPosition(const Vector3f& position);
    void SetRotation(const Quaternionf& rotation);
    void SetPositionAndRotation(const Vector3f& position, const Quaternionf& rotation);
    // The point at local offset from the transform lands on target.
    void SetPositionKeepOffset(const Vector3f& target, const Vector3f& offset);
    // Local rotation := AngleAxis(axis, radians)·local rotation; nothing when |axis|² <= 1e-5.
    void RotateAroundLocal(const Vector3f& axis, float radians);
    // World rotation := AngleAxis(world axis, radians)·world rotation.
    void RotateAroundInternal(const Vector3f& axis, float radians);
    // As the world setters, but only the systems are queued: no change flags, no message, no queueing.
    void SetPositionWithoutNotification(const Vector3f& position);
    void SetRotationWithoutNotification(const Quaternionf& rotation);
    void SetPositionAndRotationWithoutNotification(const Vector3f& position, const Quaternionf& rotation);
    // Local position and scale components within 1e-5 of a whole number become that number; systems are
    // queued, nothing is reported.
    void SnapLocalPositionAndScale();

    // ---- Change reporting ----
    // MarkTransformChanged on the node, then the hierarchy is queued.
    void SendTransformChanged(uint32_t flags);
    // As above; with 0x80 also re-evaluates activation and broadcasts "OnTransformParentChanged" to the
    // subtree, else with 0x200 sends "OnTransformChildrenChanged" to the parent.
    void SendTransformChangedAndNotify(uint32_t flags);
    // Queues the hierarchy, then sends the deferred changes of the subtree.
    void SendPendingTransformChanges() { SendPendingTransformChangesWithFlags(0); }
    // The same, adding (extraFlags & 0x3C0) to each flushed value.
    void SendPendingTransformChangesWithFlags(uint32_t extraFlags);
    // Sends to this game object, then to each child's subtree in child-list order.
    void BroadcastMessage(const MessageDescriptor& message, MessageData& data);
    uint32_t GetHandledMessageMask() override;
    void HandledMessageMaskChanged(uint32_t newMask) override;

    // ---- Has-changed flag and interest ----
    bool GetHasChanged() const;
    void SetHasChanged(bool changed);
    // The bit of the Transform class's own change system.
    static uint32_t GetOwnChangeSystemMask();
    void SetChangeSystemInterested(int32_t systemHandle, bool interested);
    void SetHierarchySystemInterested(int32_t systemHandle, bool interested);

    // ---- Class hooks ----
    // Registers the class's own change system (flags 1 | 2 | 4) and makes its bit the dispatch's
    // transform system bit; the clean-up unregisters it.
    static void TransformClassPostInitialize();
    static void TransformClassCleanup();

    // ---- Serialized form ----
    template <class TransferFunction>
    void Serialize(TransferFunction& transfer);
    VELTO_DECLARE_SERIALIZE_ENTRY_POINTS

    // ---- Serialized copies and scene bookkeeping ----
    Quaternionf m_LocalRotation;
    Vector3f m_LocalPosition;
    Vector3f m_LocalScale;
    SceneRootLink m_SceneRootLink;
    Scene* m_Scene = nullptr;

private:
    // The father walk of assembly: a cycle of father links is cut where it closes, logged.
    Transform* FindRootBreakingCycles();
    // Walks the tree as assembly places it: null children, children whose father is another and
    // repeated entries are skipped; with repair they are also taken out of the lists, logged.
    uint32_t WalkSubtreeForAssembly(bool repair);
    template <class TransferFunction>
    void SerializeParentLinks(TransferFunction& transfer);

    const TransformTRS& Node() const { return m_Handle.hierarchy->localTRS[m_Handle.index]; }
    TransformTRS& Node() { return m_Handle.hierarchy->localTRS[m_Handle.index]; }
    TransformHierarchy& Hierarchy() const { return *m_Handle.hierarchy; }
    // Stores the rotation and returns whether it differed.
    bool StoreRotation(const Quaternionf& rotation);
    bool StorePosition(const Vector3f& position);
    // Queue, mark and queue the hierarchy: the tail every notifying setter shares.
    void ReportChange(uint32_t systems, uint32_t flags);
    void QueueHierarchyForDispatch();
    // The world setters' conversion into the parent's space.
    Vector3f WorldToParentPosition(const Vector3f& position) const;
    Quaternionf WorldToParentRotation(const Quaternionf& rotation) const;
    void SetPositionAndRotationImpl(const Vector3f& position, const Quaternionf& rotation, bool notify);

    static int32_t s_OwnChangeSystem;
    // A fresh mark for the walks that must meet each transform once. Main thread only.
    static uint32_t NextWalkStamp() { return ++s_WalkStamp; }
    static uint32_t s_WalkStamp;
    // The mark of the last such walk that met this transform.
    uint32_t m_WalkStamp = 0;
};

// The Transform of the first active game object the path names (tagged ones first): "/A/b" only
// from roots named A, "A/b" from any active game object named A; null when none.
Transform* FindGameObjectByPath(const char* path);
// Names from the first ancestor of t below stop down to t, joined by "/"; up to the root when stop is
// null or no ancestor; "" when t is stop.
EngineString CalculateTransformPath(const Transform& t, const Transform* stop);
// An empty path becomes name; otherwise "/" and name are appended (the "/" also for an empty name).
void AppendTransformPathComponent(EngineString& path, const char* name);

// One stored reference to a transform, in the reader's format, kept only when it names a Transform
// or a derived class; otherwise null.
template <class Reader>
void ReadTransformPPtr(Reader& reader, Transform*& out);
// Size count, new entries null; grows the capacity to exactly count.
void ResizeTransformArray(dynamic_array<TransformBase*>& array, uint32_t count);
