#pragma once

// The native records behind the managed GUIStyle and RectOffset objects. Scripts reach them through
// the object's first field; the serialized form is the script-field transfer's, in another order
// (the font size and style follow the font, and the clip offset is never stored).

#include "Runtime/Core/Text/EngineString.h"
#include "Runtime/Math/Color/ColorRGBA.h"
#include "Runtime/Math/Vector/Vector2f.h"
#include "Runtime/Objects/InstanceID.h"

#include <cstddef>
#include <cstdint>

struct RectOffset
{
    int32_t m_Left = 0;
    int32_t m_Right = 0;
    int32_t m_Top = 0;
    int32_t m_Bottom = 0;

    bool operator==(const RectOffset&) const = default;
};
static_assert(sizeof(RectOffset) == 16, "four 32-bit sides, as the bindings hand them out");

struct GUIStyleState
{
    // A Texture2D, 0 for none.
    InstanceID m_Background = 0;
    ColorRGBA m_TextColor{0.0f, 0.0f, 0.0f, 1.0f};
};

struct GUIStyle
{
    static constexpr int kStateCount = 8;
    static constexpr int kOffsetCount = 4;

    EngineString m_Name{kLabelString};
    // Normal, hover, active, focused, then the same four for the "on" look; the bindings index them so.
    GUIStyleState m_Normal, m_Hover, m_Active, m_Focused, m_OnNormal, m_OnHover, m_OnActive, m_OnFocused;
    // Border, margin, padding, overflow, indexed 0 to 3.
    RectOffset m_Border, m_Margin, m_Padding, m_Overflow;
    // A Font, 0 for none.
    InstanceID m_Font = 0;
    int32_t m_Alignment = 0;
    bool m_WordWrap = false;
    bool m_RichText = true;
    int32_t m_TextClipping = 0;
    int32_t m_ImagePosition = 0;
    Vector2f m_ContentOffset{0.0f, 0.0f};
    // Reached by the bindings only; not part of the stored form.
    Vector2f m_ClipOffset{0.0f, 0.0f};
    float m_FixedWidth = 0.0f;
    float m_FixedHeight = 0.0f;
    int32_t m_FontSize = 0;
    int32_t m_FontStyle = 0;
    bool m_StretchWidth = true;
    bool m_StretchHeight = false;

    // Copying copies every member, the clip offset and the name included.
    GUIStyleState& State(int index) { return (&m_Normal)[index]; }
    const GUIStyleState& State(int index) const { return (&m_Normal)[index]; }
    RectOffset& Offset(int index) { return (&m_Border)[index]; }
    const RectOffset& Offset(int index) const { return (&m_Border)[index]; }
};
static_assert(offsetof(GUIStyle, m_OnFocused) - offsetof(GUIStyle, m_Normal) == 7 * sizeof(GUIStyleState),
              "the states are indexed as one array");
static_assert(offsetof(GUIStyle, m_Overflow) - offsetof(GUIStyle, m_Border) == 3 * sizeof(RectOffset),
              "the offsets are indexed as one array");

// Records the scripting bindings create for new managed objects (global allocator, label NewDelete).
RectOffset* NewRectOffsetRecord();
void DeleteRectOffsetRecord(RectOffset* record);
GUIStyle* NewGUIStyleRecord();
void DeleteGUIStyleRecord(GUIStyle* record);
