#pragma once

// The animation binding of a rect transform's local z, the one position component the layout leaves
// free (x and y follow the pivot). Registered with the animation module for RectTransform under custom
// binding type 28; one object per process, owned by the RectTransform class hooks. The class clean-up
// frees it without withdrawing the registration: the animation module must not call it after that.

#include "Runtime/Objects/Animation/AnimationPropertyBinding.h"

#include <cstdint>

constexpr int32_t kRectTransformBindingCustomType = 28;
// The single attribute this binding serves.
constexpr const char* kRectTransformBoundAttribute = "m_LocalPosition.z";

class RectTransformAnimationBinding : public AnimationPropertyBinding
{
public:
    // The local z of a rect transform target (derived classes included); 0 for any other object.
    float GetFloatValue(const BoundCurve& bound) override;
    // A value other than the current z (NaN always is) becomes the local z, then the target awakes
    // with mode 0x10 so that the layout and the reapply call follow.
    void SetFloatValue(const BoundCurve& bound, float value) override;
    void SetPPtrValue(const BoundCurve&, InstanceID) override {}
    InstanceID GetPPtrValue(const BoundCurve&) override { return 0; }
    // Only "m_LocalPosition.z" as a float curve; the attribute becomes the CRC-32 of that name.
    bool GenerateBinding(const EngineString& attribute, bool isPPtrCurve, GenericBinding& binding) override;
    // The "float" type for the attribute of "m_LocalPosition.z"; null otherwise.
    const TypeRecord* BindValue(Object& target, const GenericBinding& binding, BoundCurve& bound) override;
    // Empty for "m_LocalPosition.z" itself, else that name.
    EngineString CurveAttributeFromPropertyPath(Object& target, const EngineString& propertyPath) override;
    EngineString PropertyPathFromBoundCurve(const BoundCurve& bound) override;
};
