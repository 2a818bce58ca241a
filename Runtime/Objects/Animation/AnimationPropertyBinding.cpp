#include "Runtime/Objects/Animation/AnimationPropertyBinding.h"

EngineString AnimationPropertyBinding::CurveAttributeFromPropertyPath(Object&, const EngineString&)
{
    return EngineString();
}

EngineString AnimationPropertyBinding::PropertyPathFromBoundCurve(const BoundCurve&)
{
    return EngineString();
}
