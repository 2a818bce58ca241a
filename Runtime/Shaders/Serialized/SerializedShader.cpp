#include "Runtime/Shaders/Serialized/SerializedShader.h"

#include "Runtime/Core/Text/StringUtility.h"

namespace
{
struct AttributeFlag
{
    const char* name;
    uint32_t flag;
};
// In bit order; "sRGB" is a second name of the gamma bit.
constexpr AttributeFlag kAttributeFlags[] = {
    {"HideInInspector", kPropertyFlagHideInInspector},
    {"PerRendererData", kPropertyFlagPerRendererData},
    {"NoScaleOffset", kPropertyFlagNoScaleOffset},
    {"Normal", kPropertyFlagNormal},
    {"HDR", kPropertyFlagHDR},
    {"Gamma", kPropertyFlagGamma},
    {"sRGB", kPropertyFlagGamma},
};
} // namespace

SerializedProperty& SerializedProperties::AddProperty(const EngineString& name, const EngineString& description,
                                                      const SerializedPropertyAttributes& attributes, int32_t type)
{
    SerializedProperty& property = m_Props.emplace_back();
    property.m_Name = EngineString(name.c_str(), name.size(), kLabelString);
    property.m_Description = EngineString(description.c_str(), description.size(), kLabelString);
    property.m_Type = type;
    property.m_Attributes.reserve(attributes.size());
    for (const EngineString& attribute : attributes)
    {
        uint32_t flag = 0;
        for (const AttributeFlag& entry : kAttributeFlags)
        {
            if (CompareCaseInsensitive(attribute.c_str(), entry.name) == 0)
            {
                flag = entry.flag;
                break;
            }
        }
        if (flag != 0)
            property.m_Flags |= flag;
        else
            property.m_Attributes.push_back(attribute);
    }
    return property;
}

void SerializedProperties::AddColorProperty(const EngineString& name, const EngineString& description,
                                            const SerializedPropertyAttributes& attributes, float r, float g, float b,
                                            float a)
{
    SerializedProperty& property = AddProperty(name, description, attributes, kSerializedPropertyColor);
    property.m_DefValue[0] = r;
    property.m_DefValue[1] = g;
    property.m_DefValue[2] = b;
    property.m_DefValue[3] = a;
}

void SerializedProperties::AddVectorProperty(const EngineString& name, const EngineString& description,
                                             const SerializedPropertyAttributes& attributes, float x, float y, float z,
                                             float w)
{
    SerializedProperty& property = AddProperty(name, description, attributes, kSerializedPropertyVector);
    property.m_DefValue[0] = x;
    property.m_DefValue[1] = y;
    property.m_DefValue[2] = z;
    property.m_DefValue[3] = w;
}

void SerializedProperties::AddFloatProperty(const EngineString& name, const EngineString& description,
                                            const SerializedPropertyAttributes& attributes, float value)
{
    AddProperty(name, description, attributes, kSerializedPropertyFloat).m_DefValue[0] = value;
}

void SerializedProperties::AddRangeProperty(const EngineString& name, const EngineString& description,
                                            const SerializedPropertyAttributes& attributes, float value, float first,
                                            float second)
{
    SerializedProperty& property = AddProperty(name, description, attributes, kSerializedPropertyRange);
    property.m_DefValue[0] = value;
    property.m_DefValue[1] = first;
    property.m_DefValue[2] = second;
}

void SerializedProperties::AddTextureProperty(const EngineString& name, const EngineString& description,
                                              const SerializedPropertyAttributes& attributes,
                                              const SerializedTextureProperty& texture)
{
    AddProperty(name, description, attributes, kSerializedPropertyTexture).m_DefTexture = texture;
}

bool SerializedShader::BuildNameIndices()
{
    bool all = true;
    for (SerializedSubShader& subShader : m_SubShaders)
    {
        for (SerializedPass& pass : subShader.m_Passes)
            all = pass.BuildNameIndices() && all;
    }
    return all;
}
