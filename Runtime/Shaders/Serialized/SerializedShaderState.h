#pragma once

// The render state of a serialized pass. Every number is a fixed value that may instead be taken from a
// shader property when the pass is applied; the property is held as a FastPropertyName (-1: none) and
// stored as its text ("<noninit>" for none).

#include "Runtime/Core/Text/EngineString.h"
#include "Runtime/Serialization/Transfer/TransferBase.h"
#include "Runtime/Shaders/PropertyNames/FastPropertyName.h"
#include "Runtime/Shaders/Serialized/SerializedTagMap.h"

#include <cstdint>

// A property name field as its text: readers set the id from the text that was read (an empty text is
// the property named by the empty text); a converting read that finds no field keeps the id.
template <class TransferFunction>
void TransferPropertyName(TransferFunction& transfer, FastPropertyName& name, const char* field)
{
    EngineString text(kLabelTempAlloc);
    if constexpr (TransferFunction::kIsWriting)
        text = EngineString(name.GetName());
    transfer.Transfer(text, field);
    if constexpr (TransferFunction::kIsReading)
    {
        if (transfer.DidReadLastField())
            name.SetName(text.c_str());
    }
}

struct SerializedShaderFloatValue
{
    float val = 0.0f;
    FastPropertyName name;

    static const char* GetSerializedTypeName() { return "SerializedShaderFloatValue"; }
    static constexpr bool kSerializeHasNoReferences = true;
    template <class TransferFunction>
    void Serialize(TransferFunction& transfer)
    {
        transfer.Transfer(val, "val");
        TransferPropertyName(transfer, name, "name");
    }
    bool operator==(const SerializedShaderFloatValue& other) const { return val == other.val && name == other.name; }
};

struct SerializedShaderVectorValue
{
    SerializedShaderFloatValue x, y, z, w;
    // The property that supplies the whole vector.
    FastPropertyName name;

    static const char* GetSerializedTypeName() { return "SerializedShaderVectorValue"; }
    static constexpr bool kSerializeHasNoReferences = true;
    template <class TransferFunction>
    void Serialize(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
        transfer.Transfer(w, "w");
        TransferPropertyName(transfer, name, "name");
    }
    bool operator==(const SerializedShaderVectorValue& other) const
    {
        return x == other.x && y == other.y && z == other.z && w == other.w && name == other.name;
    }
};

// Blending of one render target.
struct SerializedShaderRTBlendState
{
    SerializedShaderFloatValue srcBlend{1.0f, FastPropertyName()};
    SerializedShaderFloatValue destBlend;
    SerializedShaderFloatValue srcBlendAlpha{1.0f, FastPropertyName()};
    SerializedShaderFloatValue destBlendAlpha;
    SerializedShaderFloatValue blendOp;
    SerializedShaderFloatValue blendOpAlpha;
    SerializedShaderFloatValue colMask{15.0f, FastPropertyName()};

    static const char* GetSerializedTypeName() { return "SerializedShaderRTBlendState"; }
    static constexpr bool kSerializeHasNoReferences = true;
    // The seven values in stream order; a stored version-1 state holds them directly.
    template <class TransferFunction>
    void Serialize(TransferFunction& transfer)
    {
        transfer.Transfer(srcBlend, "srcBlend");
        transfer.Transfer(destBlend, "destBlend");
        transfer.Transfer(srcBlendAlpha, "srcBlendAlpha");
        transfer.Transfer(destBlendAlpha, "destBlendAlpha");
        transfer.Transfer(blendOp, "blendOp");
        transfer.Transfer(blendOpAlpha, "blendOpAlpha");
        transfer.Transfer(colMask, "colMask");
    }
    bool operator==(const SerializedShaderRTBlendState& other) const;
};

// Stencil operations of one face.
struct SerializedStencilOp
{
    SerializedShaderFloatValue pass;
    SerializedShaderFloatValue fail;
    SerializedShaderFloatValue zFail;
    SerializedShaderFloatValue comp;

    static const char* GetSerializedTypeName() { return "SerializedStencilOp"; }
    static constexpr bool kSerializeHasNoReferences = true;
    template <class TransferFunction>
    void Serialize(TransferFunction& transfer)
    {
        transfer.Transfer(pass, "pass");
        transfer.Transfer(fail, "fail");
        transfer.Transfer(zFail, "zFail");
        transfer.Transfer(comp, "comp");
    }
    bool operator==(const SerializedStencilOp& other) const
    {
        return pass == other.pass && fail == other.fail && zFail == other.zFail && comp == other.comp;
    }
};

constexpr int32_t kSerializedRenderTargetCount = 8;

class SerializedShaderState
{
public:
    static const char* GetSerializedTypeName() { return "SerializedShaderState"; }
    static constexpr bool kSerializeHasNoReferences = true;

    template <class TransferFunction>
    void Serialize(TransferFunction& transfer);
    bool operator==(const SerializedShaderState& other) const;

    EngineString m_Name;
    SerializedShaderFloatValue zTest;
    SerializedShaderFloatValue zWrite;
    SerializedShaderFloatValue culling;
    SerializedShaderFloatValue offsetFactor;
    SerializedShaderFloatValue offsetUnits;
    SerializedShaderFloatValue alphaToMask;
    SerializedShaderRTBlendState rtBlend[kSerializedRenderTargetCount];
    SerializedStencilOp stencilOp;
    SerializedStencilOp stencilOpFront;
    SerializedStencilOp stencilOpBack;
    SerializedShaderFloatValue stencilReadMask;
    SerializedShaderFloatValue stencilWriteMask;
    SerializedShaderFloatValue stencilRef;
    SerializedShaderFloatValue fogStart;
    SerializedShaderFloatValue fogEnd;
    SerializedShaderFloatValue fogDensity;
    SerializedShaderVectorValue fogColor;
    // Always read; zero until then.
    int32_t fogMode = 0;
    int32_t gpuProgramID = 0;
    SerializedTagMap m_Tags;
    int32_t m_LOD = 0;
    bool lighting = false;
    // False: target 0's blending applies to every target.
    bool rtSeparateBlend = false;
};

template <class TransferFunction>
void SerializedShaderState::Serialize(TransferFunction& transfer)
{
    static const char* const kRTBlendNames[kSerializedRenderTargetCount] = {
        "rtBlend0", "rtBlend1", "rtBlend2", "rtBlend3", "rtBlend4", "rtBlend5", "rtBlend6", "rtBlend7"};
    transfer.SetVersion(2);
    transfer.Transfer(m_Name, "m_Name");
    for (int32_t i = 0; i < kSerializedRenderTargetCount; ++i)
        transfer.Transfer(rtBlend[i], kRTBlendNames[i]);
    transfer.Transfer(rtSeparateBlend, "rtSeparateBlend");
    transfer.Align();
    if constexpr (TransferFunction::kIsConverting)
    {
        // The first version kept one blend state in the state itself.
        if (transfer.IsOldVersion(1))
        {
            rtBlend[0].Serialize(transfer);
            rtSeparateBlend = false;
        }
    }
    transfer.Transfer(zTest, "zTest");
    transfer.Transfer(zWrite, "zWrite");
    transfer.Transfer(culling, "culling");
    transfer.Transfer(offsetFactor, "offsetFactor");
    transfer.Transfer(offsetUnits, "offsetUnits");
    transfer.Transfer(alphaToMask, "alphaToMask");
    transfer.Transfer(stencilOp, "stencilOp");
    transfer.Transfer(stencilOpFront, "stencilOpFront");
    transfer.Transfer(stencilOpBack, "stencilOpBack");
    transfer.Transfer(stencilReadMask, "stencilReadMask");
    transfer.Transfer(stencilWriteMask, "stencilWriteMask");
    transfer.Transfer(stencilRef, "stencilRef");
    transfer.Transfer(fogStart, "fogStart");
    transfer.Transfer(fogEnd, "fogEnd");
    transfer.Transfer(fogDensity, "fogDensity");
    transfer.Transfer(fogColor, "fogColor");
    transfer.Transfer(fogMode, "fogMode");
    transfer.Transfer(gpuProgramID, "gpuProgramID");
    transfer.Transfer(m_Tags, "m_Tags");
    transfer.Transfer(m_LOD, "m_LOD");
    transfer.Transfer(lighting, "lighting");
    transfer.Align();
}
