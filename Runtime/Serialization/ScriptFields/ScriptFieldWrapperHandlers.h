#pragma once

// The handlers of the wrapper classes AnimationCurve, Gradient, RectOffset and GUIStyle. A script field
// holds only a reference to the managed object; what travels is the native record behind it, through a
// temporary copy, with the record's own stored form for the visitor.

#include "Runtime/Serialization/ScriptFields/ScriptFieldHandlerTable.h"

#include <cstdint>

struct ScriptFieldWrapperRows
{
    ScriptFieldVisitorHandlers::Row animationCurve;
    ScriptFieldVisitorHandlers::Row gradient;
    ScriptFieldVisitorHandlers::Row rectOffset;
    ScriptFieldVisitorHandlers::Row guiStyle;
};
const ScriptFieldWrapperRows& GetScriptFieldWrapperRows(uint8_t kind);
