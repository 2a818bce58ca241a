#include "Runtime/Mono/MonoBehaviourAnimationBinding.h"

#include "Runtime/Core/Memory/LabelledAllocation.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Objects/ModuleInterfaces/AnimationModuleInterface.h"
#include "Runtime/Objects/Registration/NonObjectTypes.h"

#include <cstring>

namespace
{
constexpr const char* kBoundAttribute = "m_Enabled";

MonoBehaviourAnimationBinding* s_Binding = nullptr;

Behaviour* TargetBehaviour(const BoundCurve& bound)
{
    return dynamic_cast<Behaviour*>(bound.targetObject);
}
} // namespace

float MonoBehaviourAnimationBinding::GetFloatValue(const BoundCurve& bound)
{
    Behaviour* target = TargetBehaviour(bound);
    return target != nullptr && target->GetEnabled() ? 1.0f : 0.0f;
}

void MonoBehaviourAnimationBinding::SetFloatValue(const BoundCurve& bound, float value)
{
    if (Behaviour* target = TargetBehaviour(bound))
        target->SetEnabled(EnabledFromCurveValue(value));
}

bool MonoBehaviourAnimationBinding::GenerateBinding(const EngineString& attribute, bool isPPtrCurve, GenericBinding&)
{
    return !isPPtrCurve && attribute.size() == std::strlen(kBoundAttribute) &&
           std::memcmp(attribute.c_str(), kBoundAttribute, attribute.size()) == 0;
}

const TypeRecord* MonoBehaviourAnimationBinding::BindValue(Object&, const GenericBinding&, BoundCurve&)
{
    return &NonObjectTypes::Bool;
}

MonoBehaviourAnimationBinding* GetMonoBehaviourAnimationBinding()
{
    return s_Binding;
}

void CreateAndRegisterMonoBehaviourAnimationBinding()
{
    AnimationModuleInterface* animation = GetAnimationModuleInterface();
    if (animation == nullptr)
        return;
    // A second initialisation without clean-up registers the binding it made before.
    if (s_Binding == nullptr)
        s_Binding = VELTO_NEW(MonoBehaviourAnimationBinding, kLabelAnimation)();
    if (s_Binding != nullptr)
        animation->RegisterPropertyBinding(MonoBehaviour::s_Type, kMonoBehaviourBindingCustomType, s_Binding);
}

void DestroyMonoBehaviourAnimationBinding()
{
    VELTO_DELETE(s_Binding, kLabelAnimation);
    s_Binding = nullptr;
}
