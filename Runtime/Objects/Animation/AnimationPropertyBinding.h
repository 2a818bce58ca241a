#pragma once

// The records by which animation curves reach object properties, and the handler interface of
// properties that need code to animate. A handler is registered for an engine class under a custom
// binding type (20 to 30) through the animation module; the curve binding code asks it to accept
// attribute names and to bind, read and write values. Kept here, below every class that offers such
// properties.

#include "Runtime/Core/Text/EngineString.h"
#include "Runtime/Objects/InstanceID.h"
#include "Runtime/Objects/PPtr.h"

#include <cstdint>

struct TypeRecord;
class AnimationPropertyBinding;

// One curve's binding in a compiled clip.
struct GenericBinding
{
    // CRC-32 of the bound transform's path below the animated root; 0 for the root itself.
    uint32_t path = 0;
    // CRC-32 of the attribute name, or whatever identifier the binding's handler chose.
    uint32_t attribute = 0;
    // The script that further identifies a script component; null otherwise.
    PPtr<Object> script;
    // Persistent type id of the bound component's class; -1 for none.
    int32_t typeID = -1;
    // 0 none, 8 an animator muscle, 10 to 15 a Euler rotation order, 20 to 30 a registered handler.
    uint8_t customType = 0;
    // 1 for an object-reference curve.
    uint8_t isPPtrCurve = 0;
};

// A binding resolved to a live object. The handler of a custom binding keeps in valueAddress whatever
// finds the value again.
struct BoundCurve
{
    void* valueAddress = nullptr;
    // 0 while unbound.
    int32_t bindType = 0;
    AnimationPropertyBinding* customBinding = nullptr;
    Object* targetObject = nullptr;
};

class AnimationPropertyBinding
{
public:
    virtual float GetFloatValue(const BoundCurve& bound) = 0;
    // Applies the value through the component's own setters, so callers send no change notice.
    virtual void SetFloatValue(const BoundCurve& bound, float value) = 0;
    virtual void SetPPtrValue(const BoundCurve& bound, InstanceID value) = 0;
    virtual InstanceID GetPPtrValue(const BoundCurve& bound) = 0;
    // Accepts or refuses the attribute for this handler's class; on acceptance stores the handler's own
    // identifier of the property in binding.attribute.
    virtual bool GenerateBinding(const EngineString& attribute, bool isPPtrCurve, GenericBinding& binding) = 0;
    // On entry bound holds the custom type, this handler and the target; the handler stores what it
    // needs to find the value again. Returns the value's type, or null when it cannot bind.
    virtual const TypeRecord* BindValue(Object& target, const GenericBinding& binding, BoundCurve& bound) = 0;
    // Both empty unless a handler maps serialized property paths.
    virtual EngineString CurveAttributeFromPropertyPath(Object& target, const EngineString& propertyPath);
    virtual EngineString PropertyPathFromBoundCurve(const BoundCurve& bound);

    // Declared after the operations so that they keep their slot order. Registrants own their handlers.
    virtual ~AnimationPropertyBinding() = default;
};
