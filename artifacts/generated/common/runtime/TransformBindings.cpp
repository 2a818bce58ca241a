// VeltoEngine.Transform: the children of a transform, in order.

#include "Runtime/Objects/GameObjects/TransformBase.h"
#include "artifacts/generated/common/runtime/BindingConvention.h"
#include "artifacts/generated/common/runtime/BindingRegistration.h"

namespace
{
// The hierarchy lives in the common base, so a RectTransform answers the same way.
TransformBase& Self(MonoObject* self)
{
    return RequireNativeObject<TransformBase>(self);
}

int32_t Transform_get_childCount(MonoObject* self)
{
    return int32_t(Self(self).GetChildCount());
}

MonoObject* Transform_GetChild(MonoObject* self, int32_t index)
{
    TransformBase& transform = Self(self);
    if (index < 0 || uint32_t(index) >= transform.GetChildCount())
        RaiseEngineException("Transform child out of bounds");
    return ToManagedObject(transform.GetChild(uint32_t(index)));
}
} // namespace

VELTO_DEFINE_BINDING_REGISTRAR(RegisterTransformBindings, VELTO_TRANSFORM_BINDINGS)
