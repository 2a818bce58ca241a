#pragma once

// The animation binding of a script behaviour's enabled flag: curves on "m_Enabled" switch it on
// beyond +-0.001. Registered with the animation module for MonoBehaviour under custom binding type
// 24 by the class initialisation, and only while the module is present; one object per process,
// freed by the class clean-up.

#include "Runtime/Objects/Animation/AnimationPropertyBinding.h"

#include <cstdint>

constexpr int32_t kMonoBehaviourBindingCustomType = 24;

class MonoBehaviourAnimationBinding : public AnimationPropertyBinding
{
public:
    // 1 when the target behaviour is enabled, else 0 (also for a target that is not a behaviour).
    float GetFloatValue(const BoundCurve& bound) override;
    void SetFloatValue(const BoundCurve& bound, float value) override;
    void SetPPtrValue(const BoundCurve&, InstanceID) override {}
    InstanceID GetPPtrValue(const BoundCurve&) override { return 0; }
    // Only "m_Enabled" as a float curve.
    bool GenerateBinding(const EngineString& attribute, bool isPPtrCurve, GenericBinding& binding) override;
    // The "bool" type.
    const TypeRecord* BindValue(Object& target, const GenericBinding& binding, BoundCurve& bound) override;
};

// The binding the class initialisation registered, or null (no animation module, or after clean-up).
MonoBehaviourAnimationBinding* GetMonoBehaviourAnimationBinding();
void CreateAndRegisterMonoBehaviourAnimationBinding();
void DestroyMonoBehaviourAnimationBinding();
