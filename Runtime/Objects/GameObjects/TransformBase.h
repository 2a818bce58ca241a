#pragma once

// What game objects know of their Transform: the C++ base between Component and the Transform class
// (it is no registered class). It holds the parent, the ordered children and the handle of the
// transform's node in its hierarchy, and declares as virtual operations the hierarchy steps that
// replacing a transform and moving a hierarchy from one transform to another take. The Transform class
// implements them; every class registered under Transform derives from this one, so a component whose
// class derives from Transform may be taken as a TransformBase.

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Math/Rotation/Quaternionf.h"
#include "Runtime/Math/Vector/Vector2f.h"
#include "Runtime/Math/Vector/Vector3f.h"
#include "Runtime/Objects/GameObjects/Component.h"

#include <cstdint>

class TransformHierarchy;

// A transform's node: (hierarchy, node index); (null, -1) while the transform has no hierarchy.
struct TransformHandle
{
    TransformHierarchy* hierarchy = nullptr;
    int32_t index = -1;
};

class TransformBase : public Component
{
public:
    TransformBase(MemoryLabel label, CreationMode mode);
    ~TransformBase() override = default;

    TransformBase* GetParent() const { return m_Father; }
    uint32_t GetChildCount() const { return m_Children.size(); }
    TransformBase* GetChild(uint32_t index) const { return m_Children[index]; }
    dynamic_array<TransformBase*>& GetChildrenInternal() { return m_Children; }
    void SetParentInternal(TransformBase* father) { m_Father = father; }
    // Takes the child out of the children (later ones move up); false when it is not among them. The
    // child is only compared, never read.
    bool RemoveChildInternal(const TransformBase* child);
    // The topmost ancestor; the transform itself without parent.
    TransformBase* GetRoot();

    const TransformHandle& GetHierarchyHandle() const { return m_Handle; }
    void SetHierarchyHandle(const TransformHandle& handle) { m_Handle = handle; }
    bool HasHierarchy() const { return m_Handle.hierarchy != nullptr; }

    // Builds a hierarchy for the transform's root when the transform has none.
    virtual void EnsureHierarchy() = 0;
    // Builds a new hierarchy for the transform's root and registers it for change dispatch.
    virtual void BuildHierarchy() = 0;
    // Writes the hierarchy's local values back into every transform of it and destroys the hierarchy.
    virtual void DissolveHierarchy() = 0;
    // Copies the local values of the transform's node into its own fields.
    virtual void SyncSerializedFromNode() = 0;
    // The new transform takes the previous one's node: the hierarchy's entry of that node and the
    // handle; the previous one is left without a handle. This moves the handle only; the Transform
    // class also rewrites its hierarchy's entry.
    virtual void TakeOverHierarchyNode(TransformBase& previous);

    virtual Vector3f GetLocalPosition() const = 0;
    virtual Quaternionf GetLocalRotation() const = 0;
    virtual Vector3f GetLocalScale() const = 0;
    virtual void SetLocalPositionWithoutNotification(const Vector3f& position) = 0;
    virtual void SetLocalRotationWithoutNotification(const Quaternionf& rotation) = 0;
    virtual void SetLocalScaleWithoutNotification(const Vector3f& scale) = 0;
    // A rect transform's anchored position; other transforms have none and ignore it.
    virtual void SetAnchoredPosition(const Vector2f& position) {}

    // Called on a transform that has just taken the place of another one of its game object; a plain
    // transform keeps what it took over.
    virtual void ResetAfterReplace() {}
    // The transform's game object is being destroyed: it leaves its parent's children. With top (the
    // root of the destroyed subtree) the parent is told its children changed. This form knows only the
    // links; the Transform class also gives the subtree's nodes back.
    virtual void RemoveFromParentOnDestroy(bool top);

protected:
    TransformHandle m_Handle;
    dynamic_array<TransformBase*> m_Children;
    TransformBase* m_Father = nullptr;
};
