#include "Runtime/Objects/Animation/AnimatedPropertyTable.h"

#include "Runtime/Core/Logging/CoreLogSink.h"
#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Core/Utility/Crc32.h"

float AnimatedPropertyTable::GetFloatValue(const BoundCurve& bound)
{
    return m_Getters[PropertyIndexOf(bound)](bound.targetObject);
}

void AnimatedPropertyTable::SetFloatValue(const BoundCurve& bound, float value)
{
    m_Setters[PropertyIndexOf(bound)](bound.targetObject, value);
}

void AnimatedPropertyTable::SetPPtrValue(const BoundCurve&, InstanceID) {}

InstanceID AnimatedPropertyTable::GetPPtrValue(const BoundCurve&)
{
    return 0;
}

bool AnimatedPropertyTable::GenerateBinding(const EngineString& attribute, bool isPPtrCurve, GenericBinding& binding)
{
    if (isPPtrCurve)
        return false;
    const uint32_t hash = Crc32(attribute.data(), attribute.size());
    if (FindPropertyIndex(hash) < 0)
        return false;
    binding.attribute = hash;
    return true;
}

const TypeRecord* AnimatedPropertyTable::BindValue(Object&, const GenericBinding& binding, BoundCurve& bound)
{
    const int32_t index = FindPropertyIndex(binding.attribute);
    if (index < 0 || binding.isPPtrCurve != 0)
        return nullptr;
    bound.valueAddress = reinterpret_cast<void*>(intptr_t(index));
    return m_ValueTypes[index];
}

bool RegisterAnimatedProperty(AnimatedPropertyTable& table, const char* attributeName, const TypeRecord& valueType,
                              AnimatedPropertyGetter getter, AnimatedPropertySetter setter)
{
    if (attributeName == nullptr || getter == nullptr || setter == nullptr)
    {
        CoreLogReportFormat(kLogModeError, "", 0,
                            "Cannot register the animated property %s without a name, getter and setter.",
                            attributeName != nullptr ? attributeName : "(null)");
        return false;
    }
    // A 17th hash would be written over the first getter.
    if (table.m_Count >= AnimatedPropertyTable::kMaxProperties)
    {
        CoreLogReportFormat(kLogModeSevereError, "", 0,
                            "Cannot register the animated property %s: the table already holds %d properties.",
                            attributeName, int(AnimatedPropertyTable::kMaxProperties));
        return false;
    }
    const int32_t index = table.m_Count;
    table.m_Hashes[index] = Crc32OfCString(attributeName);
    table.m_Getters[index] = getter;
    table.m_Setters[index] = setter;
    table.m_ValueTypes[index] = &valueType;
    table.m_Count = index + 1;
    return true;
}
