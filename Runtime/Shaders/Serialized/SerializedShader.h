#pragma once

// The parsed form of a shader as its asset stores it: declared properties, subshaders with their passes,
// names, fallback and named dependencies. Plain values: copies are deep.

#include "Runtime/Core/Text/EngineString.h"
#include "Runtime/Shaders/Serialized/SerializedPass.h"
#include "Runtime/Shaders/Serialized/SerializedShaderTransfer.h"
#include "Runtime/Shaders/Serialized/SerializedTagMap.h"

#include <cstdint>

// Property kinds.
enum SerializedPropertyType : int32_t
{
    kSerializedPropertyColor = 0,
    kSerializedPropertyVector = 1,
    kSerializedPropertyFloat = 2,
    kSerializedPropertyRange = 3,
    kSerializedPropertyTexture = 4,
};

// Property flag bits, each set by an attribute of the declaration.
enum SerializedPropertyFlag : uint32_t
{
    kPropertyFlagHideInInspector = 1u << 0,
    kPropertyFlagPerRendererData = 1u << 1,
    kPropertyFlagNoScaleOffset = 1u << 2,
    kPropertyFlagNormal = 1u << 3,
    kPropertyFlagHDR = 1u << 4,
    // The default is a gamma-space value.
    kPropertyFlagGamma = 1u << 5,
};

using SerializedPropertyAttributes = ShaderRecordList<EngineString>;

struct SerializedTextureProperty
{
    EngineString m_DefaultName;
    // A texture dimension; 1 is any.
    int32_t m_TexDim = 1;

    static const char* GetSerializedTypeName() { return "SerializedTextureProperty"; }
    static constexpr bool kSerializeHasNoReferences = true;
    template <class TransferFunction>
    void Serialize(TransferFunction& transfer)
    {
        transfer.Transfer(m_DefaultName, "m_DefaultName");
        transfer.Transfer(m_TexDim, "m_TexDim");
    }
    bool operator==(const SerializedTextureProperty&) const = default;
};

struct SerializedProperty
{
    EngineString m_Name;
    EngineString m_Description;
    // Attributes that set no flag, in declaration order.
    SerializedPropertyAttributes m_Attributes;
    int32_t m_Type = kSerializedPropertyColor;
    uint32_t m_Flags = 0;
    float m_DefValue[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    SerializedTextureProperty m_DefTexture;

    static const char* GetSerializedTypeName() { return "SerializedProperty"; }
    static constexpr bool kSerializeHasNoReferences = true;
    static constexpr uint64_t kMinimumStoredSize = 44;
    template <class TransferFunction>
    void Serialize(TransferFunction& transfer)
    {
        transfer.Transfer(m_Name, "m_Name");
        transfer.Transfer(m_Description, "m_Description");
        TransferRecordList(transfer, m_Attributes, "m_Attributes", 4);
        transfer.Transfer(m_Type, "m_Type");
        transfer.Transfer(m_Flags, "m_Flags");
        transfer.Transfer(m_DefValue[0], "m_DefValue[0]");
        transfer.Transfer(m_DefValue[1], "m_DefValue[1]");
        transfer.Transfer(m_DefValue[2], "m_DefValue[2]");
        transfer.Transfer(m_DefValue[3], "m_DefValue[3]");
        transfer.Transfer(m_DefTexture, "m_DefTexture");
    }
    bool operator==(const SerializedProperty&) const = default;
};

struct SerializedProperties
{
    ShaderRecordList<SerializedProperty> m_Props;

    // Each appends one property. Attributes naming a flag (ignoring ASCII case: "HideInInspector",
    // "PerRendererData", "NoScaleOffset", "Normal", "HDR", "Gamma" or "sRGB") set it; the others are kept.
    void AddColorProperty(const EngineString& name, const EngineString& description,
                          const SerializedPropertyAttributes& attributes, float r, float g, float b, float a);
    void AddVectorProperty(const EngineString& name, const EngineString& description,
                           const SerializedPropertyAttributes& attributes, float x, float y, float z, float w);
    void AddFloatProperty(const EngineString& name, const EngineString& description,
                          const SerializedPropertyAttributes& attributes, float value);
    // The default, then the two further numbers of the declaration, in the order given.
    void AddRangeProperty(const EngineString& name, const EngineString& description,
                          const SerializedPropertyAttributes& attributes, float value, float first, float second);
    void AddTextureProperty(const EngineString& name, const EngineString& description,
                            const SerializedPropertyAttributes& attributes, const SerializedTextureProperty& texture);

    static const char* GetSerializedTypeName() { return "SerializedProperties"; }
    static constexpr bool kSerializeHasNoReferences = true;
    template <class TransferFunction>
    void Serialize(TransferFunction& transfer)
    {
        TransferRecordList(transfer, m_Props, "m_Props", SerializedProperty::kMinimumStoredSize);
    }
    bool operator==(const SerializedProperties&) const = default;

private:
    SerializedProperty& AddProperty(const EngineString& name, const EngineString& description,
                                    const SerializedPropertyAttributes& attributes, int32_t type);
};

struct SerializedShaderDependency
{
    EngineString from;
    EngineString to;

    static const char* GetSerializedTypeName() { return "SerializedShaderDependency"; }
    static constexpr bool kSerializeHasNoReferences = true;
    template <class TransferFunction>
    void Serialize(TransferFunction& transfer)
    {
        transfer.Transfer(from, "from");
        transfer.Transfer(to, "to");
    }
    bool operator==(const SerializedShaderDependency&) const = default;
};

struct SerializedSubShader
{
    ShaderRecordList<SerializedPass> m_Passes;
    SerializedTagMap m_Tags;
    int32_t m_LOD = 0;

    static const char* GetSerializedTypeName() { return "SerializedSubShader"; }
    static constexpr bool kSerializeHasNoReferences = true;
    static constexpr uint64_t kMinimumStoredSize = 12;
    template <class TransferFunction>
    void Serialize(TransferFunction& transfer)
    {
        TransferRecordList(transfer, m_Passes, "m_Passes", SerializedPass::kMinimumStoredSize);
        transfer.Transfer(m_Tags, "m_Tags");
        transfer.Transfer(m_LOD, "m_LOD");
    }
    bool operator==(const SerializedSubShader&) const = default;
};

struct SerializedShader
{
    SerializedProperties m_PropInfo;
    ShaderRecordList<SerializedSubShader> m_SubShaders;
    EngineString m_Name;
    // Carried only.
    EngineString m_CustomEditorName;
    // Empty for none.
    EngineString m_FallbackName;
    ShaderRecordList<SerializedShaderDependency> m_Dependencies;
    bool m_DisableNoSubshadersMessage = false;

    static const char* GetSerializedTypeName() { return "SerializedShader"; }
    static constexpr bool kSerializeHasNoReferences = true;
    template <class TransferFunction>
    void Serialize(TransferFunction& transfer)
    {
        transfer.Transfer(m_PropInfo, "m_PropInfo");
        TransferRecordList(transfer, m_SubShaders, "m_SubShaders", SerializedSubShader::kMinimumStoredSize);
        transfer.Transfer(m_Name, "m_Name");
        transfer.Transfer(m_CustomEditorName, "m_CustomEditorName");
        transfer.Transfer(m_FallbackName, "m_FallbackName");
        TransferRecordList(transfer, m_Dependencies, "m_Dependencies", 8);
        transfer.Transfer(m_DisableNoSubshadersMessage, "m_DisableNoSubshadersMessage");
        transfer.Align();
    }
    bool operator==(const SerializedShader&) const = default;

    // Rebuilds every pass's name table; false (logged) when a pass cannot be written.
    bool BuildNameIndices();
};
