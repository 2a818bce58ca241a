#pragma once

// The ready-made handler for classes that expose a few float or bool properties to animation curves:
// up to 16 properties, each known by the CRC-32 of its attribute name ("m_Intensity", "m_Color.r") and
// read and written through a getter and a setter that receive the animated object. A class fills one
// table at its initialisation, when the animation module is present, allocating it under "Animation",
// registers it with the module and frees it at clean-up.

#include "Runtime/Objects/Animation/AnimationPropertyBinding.h"

#include <cstdint>

using AnimatedPropertyGetter = float (*)(Object* target);
using AnimatedPropertySetter = void (*)(Object* target, float value);

class AnimatedPropertyTable : public AnimationPropertyBinding
{
public:
    static constexpr int32_t kMaxProperties = 16;

    // The lowest index whose hash equals, -1 when none: a linear scan, unrolled by four (a table never
    // holds more than 16).
    int32_t FindPropertyIndex(uint32_t hash) const
    {
        const int32_t count = m_Count;
        int32_t i = 0;
        for (; i + 4 <= count; i += 4)
        {
            if (m_Hashes[i] == hash)
                return i;
            if (m_Hashes[i + 1] == hash)
                return i + 1;
            if (m_Hashes[i + 2] == hash)
                return i + 2;
            if (m_Hashes[i + 3] == hash)
                return i + 3;
        }
        for (; i < count; ++i)
        {
            if (m_Hashes[i] == hash)
                return i;
        }
        return -1;
    }
    int32_t GetCount() const { return m_Count; }
    uint32_t GetHash(int32_t index) const { return m_Hashes[index]; }
    const TypeRecord* GetValueType(int32_t index) const { return m_ValueTypes[index]; }

    // The property index that BindValue stored in the bound curve.
    static int32_t PropertyIndexOf(const BoundCurve& bound)
    {
        return int32_t(reinterpret_cast<intptr_t>(bound.valueAddress));
    }

    float GetFloatValue(const BoundCurve& bound) override;
    void SetFloatValue(const BoundCurve& bound, float value) override;
    // Object references are never bound to a table.
    void SetPPtrValue(const BoundCurve& bound, InstanceID value) override;
    InstanceID GetPPtrValue(const BoundCurve& bound) override;
    bool GenerateBinding(const EngineString& attribute, bool isPPtrCurve, GenericBinding& binding) override;
    const TypeRecord* BindValue(Object& target, const GenericBinding& binding, BoundCurve& bound) override;

private:
    uint32_t m_Hashes[kMaxProperties] = {};
    AnimatedPropertyGetter m_Getters[kMaxProperties] = {};
    AnimatedPropertySetter m_Setters[kMaxProperties] = {};
    // The non-object type "float" or "bool".
    const TypeRecord* m_ValueTypes[kMaxProperties] = {};
    int32_t m_Count = 0;

    friend bool RegisterAnimatedProperty(AnimatedPropertyTable& table, const char* attributeName,
                                         const TypeRecord& valueType, AnimatedPropertyGetter getter,
                                         AnimatedPropertySetter setter);
};

// Adds the property at the next index. A full table, a null name, getter or setter is reported and
// refused (false). A second property of the same name is not detected: the first wins every lookup.
bool RegisterAnimatedProperty(AnimatedPropertyTable& table, const char* attributeName, const TypeRecord& valueType,
                              AnimatedPropertyGetter getter, AnimatedPropertySetter setter);
