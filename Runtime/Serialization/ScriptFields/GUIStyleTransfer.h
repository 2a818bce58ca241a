#pragma once

// The stored form of the immediate-mode GUI's style records as script fields hold them, one body for
// every visitor. The order is the stored one, not the record's: the font size and style follow the
// font, and the clip offset is not stored. Used only inside the script-field handlers.

#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Serialization/ScriptFields/ScriptValueTypes.h"
#include "Runtime/Serialization/Transfer/TransferBase.h"

#include <cstdint>

namespace guistyletransfer
{
// Names the referenced class of a style's references in the type tree; only instance ids travel.
struct ReferencedClassName
{
    const char* name;
};
struct Texture2DTarget
{
    static constexpr ReferencedClassName s_Type{"Texture2D"};
};
struct FontTarget
{
    static constexpr ReferencedClassName s_Type{"Font"};
};

template <class Target, class TransferFunction>
void TransferReference(TransferFunction& transfer, InstanceID& id, const char* name)
{
    auto reference = PPtr<Target>::FromInstanceID(id);
    transfer.Transfer(reference, name);
    if constexpr (TransferFunction::kIsReading || requires { TransferFunction::kIsRemapping; })
        id = reference.GetInstanceID();
}

// The text colour's channels carry meta flag 1, as a script's colours do.
static_assert(sizeof(ColorRGBA) == sizeof(ScriptColor));

struct StateBody
{
    GUIStyleState* state;

    static const char* GetSerializedTypeName() { return "GUIStyleState"; }
    template <class TransferFunction>
    void Serialize(TransferFunction& transfer)
    {
        TransferReference<Texture2DTarget>(transfer, state->m_Background, "m_Background");
        transfer.Transfer(*reinterpret_cast<ScriptColor*>(&state->m_TextColor), "m_TextColor");
    }
};

struct RectOffsetBody
{
    RectOffset* offset;

    static const char* GetSerializedTypeName() { return "RectOffset"; }
    static constexpr bool kSerializeHasNoReferences = true;
    template <class TransferFunction>
    void Serialize(TransferFunction& transfer)
    {
        transfer.Transfer(offset->m_Left, "m_Left");
        transfer.Transfer(offset->m_Right, "m_Right");
        transfer.Transfer(offset->m_Top, "m_Top");
        transfer.Transfer(offset->m_Bottom, "m_Bottom");
    }
};

struct StyleBody
{
    GUIStyle* style;

    static const char* GetSerializedTypeName() { return "GUIStyle"; }
    template <class TransferFunction>
    void Serialize(TransferFunction& transfer)
    {
        static const char* const kStateNames[GUIStyle::kStateCount] = {
            "m_Normal", "m_Hover", "m_Active", "m_Focused", "m_OnNormal", "m_OnHover", "m_OnActive", "m_OnFocused"};
        static const char* const kOffsetNames[GUIStyle::kOffsetCount] = {"m_Border", "m_Margin", "m_Padding",
                                                                         "m_Overflow"};
        GUIStyle& s = *style;
        transfer.Transfer(s.m_Name, "m_Name");
        for (int i = 0; i < GUIStyle::kStateCount; ++i)
        {
            StateBody state{&s.State(i)};
            transfer.Transfer(state, kStateNames[i]);
        }
        for (int i = 0; i < GUIStyle::kOffsetCount; ++i)
        {
            RectOffsetBody offset{&s.Offset(i)};
            transfer.Transfer(offset, kOffsetNames[i]);
        }
        TransferReference<FontTarget>(transfer, s.m_Font, "m_Font");
        transfer.Transfer(s.m_FontSize, "m_FontSize");
        transfer.Transfer(s.m_FontStyle, "m_FontStyle");
        transfer.Transfer(s.m_Alignment, "m_Alignment");
        transfer.Transfer(s.m_WordWrap, "m_WordWrap");
        transfer.Transfer(s.m_RichText, "m_RichText");
        transfer.Align();
        transfer.Transfer(s.m_TextClipping, "m_TextClipping");
        transfer.Transfer(s.m_ImagePosition, "m_ImagePosition");
        transfer.Transfer(s.m_ContentOffset, "m_ContentOffset");
        transfer.Transfer(s.m_FixedWidth, "m_FixedWidth");
        transfer.Transfer(s.m_FixedHeight, "m_FixedHeight");
        transfer.Transfer(s.m_StretchWidth, "m_StretchWidth");
        transfer.Transfer(s.m_StretchHeight, "m_StretchHeight");
        transfer.Align();
    }
};
} // namespace guistyletransfer
