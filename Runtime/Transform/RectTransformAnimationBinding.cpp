#include "Runtime/Transform/RectTransformAnimationBinding.h"

#include "Runtime/Core/Utility/Crc32.h"
#include "Runtime/Objects/Registration/NonObjectTypes.h"
#include "Runtime/Transform/RectTransform.h"

#include <cstring>

namespace
{
bool IsBoundAttribute(const EngineString& text)
{
    const uint32_t length = uint32_t(std::strlen(kRectTransformBoundAttribute));
    return text.size() == length && std::memcmp(text.c_str(), kRectTransformBoundAttribute, length) == 0;
}
} // namespace

float RectTransformAnimationBinding::GetFloatValue(const BoundCurve& bound)
{
    RectTransform* target = AsRectTransform(bound.targetObject);
    if (target == nullptr || !target->HasHierarchy())
        return 0.0f;
    return target->GetLocalPosition().z;
}

void RectTransformAnimationBinding::SetFloatValue(const BoundCurve& bound, float value)
{
    RectTransform* target = AsRectTransform(bound.targetObject);
    if (target == nullptr || !target->HasHierarchy())
        return;
    const Vector3f position = target->GetLocalPosition();
    if (value == position.z)
        return;
    target->SetLocalPositionWithoutNotification(Vector3f(position.x, position.y, value));
    target->AwakeAfterLoad(0x10);
}

bool RectTransformAnimationBinding::GenerateBinding(const EngineString& attribute, bool isPPtrCurve,
                                                    GenericBinding& binding)
{
    if (isPPtrCurve || !IsBoundAttribute(attribute))
        return false;
    binding.attribute = Crc32OfCString(kRectTransformBoundAttribute);
    return true;
}

const TypeRecord* RectTransformAnimationBinding::BindValue(Object&, const GenericBinding& binding, BoundCurve&)
{
    return binding.attribute == Crc32OfCString(kRectTransformBoundAttribute) ? &NonObjectTypes::Float : nullptr;
}

EngineString RectTransformAnimationBinding::CurveAttributeFromPropertyPath(Object&, const EngineString& propertyPath)
{
    return IsBoundAttribute(propertyPath) ? EngineString() : EngineString(kRectTransformBoundAttribute);
}

EngineString RectTransformAnimationBinding::PropertyPathFromBoundCurve(const BoundCurve&)
{
    return EngineString(kRectTransformBoundAttribute);
}
