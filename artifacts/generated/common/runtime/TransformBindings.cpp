// VeltoEngine.Transform: the pose in world and local space, conversions between the two, turning, the
// change flag, and the parent and child hierarchy. A RectTransform answers through the same entries.

#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Core/Text/FormatString.h"
#include "Runtime/Math/Rotation/LookRotation.h"
#include "Runtime/Transform/Transform.h"
#include "artifacts/generated/common/runtime/BindingConvention.h"
#include "artifacts/generated/common/runtime/BindingRegistration.h"

#include <climits>

namespace
{
Transform& Self(MonoObject* self)
{
    return RequireNativeObject<Transform>(self);
}

// ---- Pose ----

void Transform_INTERNAL_get_position(MonoObject* self, Vector3f* value)
{
    *value = Self(self).GetPosition();
}

void Transform_INTERNAL_set_position(MonoObject* self, Vector3f* value)
{
    Self(self).SetPosition(*value);
}

void Transform_INTERNAL_get_localPosition(MonoObject* self, Vector3f* value)
{
    *value = Self(self).GetLocalPosition();
}

void Transform_INTERNAL_set_localPosition(MonoObject* self, Vector3f* value)
{
    Self(self).SetLocalPosition(*value);
}

void Transform_INTERNAL_CALL_GetLocalEulerAngles(MonoObject* self, int32_t order, Vector3f* value)
{
    *value = Self(self).GetLocalEulerAngles(order);
}

// An order outside the six is ignored by the transform, as the getter answers zeros for it.
void Transform_INTERNAL_CALL_SetLocalEulerAngles(MonoObject* self, Vector3f* euler, int32_t order)
{
    Self(self).SetLocalEulerAngles(*euler, order);
}

void Transform_INTERNAL_get_rotation(MonoObject* self, Quaternionf* value)
{
    *value = Self(self).GetRotation();
}

void Transform_INTERNAL_set_rotation(MonoObject* self, Quaternionf* value)
{
    Self(self).SetRotation(*value);
}

void Transform_INTERNAL_get_localRotation(MonoObject* self, Quaternionf* value)
{
    *value = Self(self).GetLocalRotation();
}

void Transform_INTERNAL_set_localRotation(MonoObject* self, Quaternionf* value)
{
    Self(self).SetLocalRotation(*value);
}

void Transform_INTERNAL_get_localScale(MonoObject* self, Vector3f* value)
{
    *value = Self(self).GetLocalScale();
}

void Transform_INTERNAL_set_localScale(MonoObject* self, Vector3f* value)
{
    Self(self).SetLocalScale(*value);
}

void Transform_INTERNAL_get_worldToLocalMatrix(MonoObject* self, Matrix4x4f* value)
{
    *value = Self(self).GetWorldToLocalMatrix();
}

void Transform_INTERNAL_get_localToWorldMatrix(MonoObject* self, Matrix4x4f* value)
{
    *value = Self(self).GetLocalToWorldMatrix();
}

void Transform_INTERNAL_CALL_SetPositionAndRotation(MonoObject* self, Vector3f* position, Quaternionf* rotation)
{
    Self(self).SetPositionAndRotation(*position, *rotation);
}

void Transform_INTERNAL_CALL_RotateAroundInternal(MonoObject* self, Vector3f* axis, float angle)
{
    Self(self).RotateAroundInternal(*axis, angle);
}

// Forward onto the target with up towards worldUp; where no such basis exists (a direction or up too
// short, or the two parallel) the shortest turn of the forward axis onto the direction, unless the
// target is (almost) the transform's own position.
void Transform_INTERNAL_CALL_LookAt(MonoObject* self, Vector3f* worldPosition, Vector3f* worldUp)
{
    Transform& transform = Self(self);
    const Vector3f direction = *worldPosition - transform.GetPosition();
    Quaternionf rotation;
    if (!QuaternionFromLookDirection(direction, *worldUp, rotation))
    {
        const float length = Magnitude(direction);
        if (!(length > 1e-5f))
            return;
        rotation = QuaternionFromToRotationUnnormalized(Vector3f(0.0f, 0.0f, 1.0f), direction / length);
    }
    transform.SetRotation(rotation);
}

void Transform_INTERNAL_CALL_TransformDirection(MonoObject* self, Vector3f* direction, Vector3f* value)
{
    *value = Self(self).TransformDirection(*direction);
}

void Transform_INTERNAL_CALL_InverseTransformDirection(MonoObject* self, Vector3f* direction, Vector3f* value)
{
    *value = Self(self).InverseTransformDirection(*direction);
}

void Transform_INTERNAL_CALL_TransformVector(MonoObject* self, Vector3f* vector, Vector3f* value)
{
    *value = Self(self).TransformVector(*vector);
}

void Transform_INTERNAL_CALL_InverseTransformVector(MonoObject* self, Vector3f* vector, Vector3f* value)
{
    *value = Self(self).InverseTransformVector(*vector);
}

void Transform_INTERNAL_CALL_TransformPoint(MonoObject* self, Vector3f* position, Vector3f* value)
{
    *value = Self(self).TransformPoint(*position);
}

void Transform_INTERNAL_CALL_InverseTransformPoint(MonoObject* self, Vector3f* position, Vector3f* value)
{
    *value = Self(self).InverseTransformPoint(*position);
}

void Transform_INTERNAL_get_lossyScale(MonoObject* self, Vector3f* value)
{
    *value = Self(self).GetLossyScale();
}

ManagedBool Transform_get_hasChanged(MonoObject* self)
{
    return ToManagedBool(Self(self).GetHasChanged());
}

void Transform_set_hasChanged(MonoObject* self, ManagedBool value)
{
    Self(self).SetHasChanged(FromManagedBool(value));
}

void Transform_INTERNAL_CALL_RotateAround(MonoObject* self, Vector3f* axis, float angle)
{
    Self(self).RotateAroundInternal(*axis, angle);
}

void Transform_INTERNAL_CALL_RotateAroundLocal(MonoObject* self, Vector3f* axis, float angle)
{
    Self(self).RotateAroundLocal(*axis, angle);
}

// ---- Hierarchy ----

// A null or destroyed parent means no parent.
Transform* ParentOf(MonoObject* parent)
{
    return NativeObjectOf<Transform>(parent);
}

MonoObject* Transform_get_parentInternal(MonoObject* self)
{
    return ToManagedObject(Self(self).GetParentTransform());
}

void Transform_set_parentInternal(MonoObject* self, MonoObject* value)
{
    Self(self).SetParent(ParentOf(value), kKeepWorldPlacement);
}

void Transform_SetParent(MonoObject* self, MonoObject* parent, ManagedBool worldPositionStays)
{
    Transform& transform = Self(self);
    transform.SetParent(ParentOf(parent), FromManagedBool(worldPositionStays) ? kKeepWorldPlacement : kKeepLocalValues);
}

MonoObject* Transform_get_root(MonoObject* self)
{
    return ToManagedObject(Self(self).GetRoot());
}

int32_t Transform_get_childCount(MonoObject* self)
{
    return int32_t(Self(self).GetChildCount());
}

int32_t Transform_GetChildCount(MonoObject* self)
{
    return Transform_get_childCount(self);
}

// One pass over the children, each made a root keeping its world pose. A child the hierarchy refuses to
// let go (its game object being destroyed, a parent activating) stays where it is and the pass goes on,
// so the call ends even when every child is refused.
void Transform_DetachChildren(MonoObject* self)
{
    Transform& transform = Self(self);
    const uint32_t children = transform.GetChildCount();
    uint32_t kept = 0;
    for (uint32_t attempt = 0; attempt < children && kept < transform.GetChildCount(); ++attempt)
    {
        Transform* child = transform.GetChildTransform(kept);
        child->SetParent(nullptr, kKeepWorldPlacement);
        if (kept < transform.GetChildCount() && transform.GetChildTransform(kept) == child)
            ++kept;
    }
}

void Transform_SetAsFirstSibling(MonoObject* self)
{
    Self(self).SetSiblingIndex(0, true);
}

void Transform_SetAsLastSibling(MonoObject* self)
{
    Self(self).SetSiblingIndex(INT_MAX, true);
}

void Transform_SetSiblingIndex(MonoObject* self, int32_t index)
{
    Self(self).SetSiblingIndex(index, true);
}

int32_t Transform_GetSiblingIndex(MonoObject* self)
{
    return int32_t(Self(self).GetSiblingIndex());
}

MonoObject* Transform_Find(MonoObject* self, MonoString* name)
{
    Transform& transform = Self(self);
    const EngineString path = ToEngineString(name);
    return ToManagedObject(transform.Find(path.c_str(), false));
}

// The candidate is resolved first: a null one raises before the transform itself is looked at.
ManagedBool Transform_IsChildOf(MonoObject* self, MonoObject* parent)
{
    Transform& candidate = RequireNativeObject<Transform>(parent);
    return ToManagedBool(Transform::IsChildOf(&Self(self), &candidate));
}

MonoObject* Transform_GetChild(MonoObject* self, int32_t index)
{
    Transform& transform = Self(self);
    if (index < 0 || uint32_t(index) >= transform.GetChildCount())
        RaiseEngineException("Transform child out of bounds");
    return ToManagedObject(transform.GetChildTransform(uint32_t(index)));
}

int32_t Transform_get_hierarchyCapacity(MonoObject* self)
{
    return int32_t(Self(self).GetHierarchyCapacity());
}

// A request below the hierarchy's count is raised to the count, with a warning.
void Transform_set_hierarchyCapacity(MonoObject* self, int32_t value)
{
    Transform& transform = Self(self);
    const int32_t count = int32_t(transform.GetHierarchyCount());
    if (count > value)
    {
        LogMessage(
            FormatString("Changing desired transform hierarchy capacity (%i) to the current transform count (%i)",
                         value, count)
                .c_str(),
            0, "", 0, kLogModeWarning, 0);
        value = count;
    }
    transform.SetHierarchyCapacity(uint32_t(value));
}

int32_t Transform_get_hierarchyCount(MonoObject* self)
{
    return int32_t(Self(self).GetHierarchyCount());
}
} // namespace

VELTO_DEFINE_BINDING_REGISTRAR(RegisterTransformBindings, VELTO_TRANSFORM_BINDINGS)
