#pragma once

// The checked key, key-name and mouse-button queries that the script bindings call: each answers the
// query or an error kind with its message, which the binding raises as an argument exception.

#include "Runtime/Core/Text/EngineString.h"
#include "Runtime/Platform/Linux/Input/KeyCodes.h"

#include <cstdint>

class InputManager;

enum class KeyQueryKind
{
    kHeld, // held or went down this frame
    kDown, // went down this frame
    kUp,   // went up this frame
};

enum class KeyQueryError
{
    kNone,
    kInvalidKeyCode,
    kUnknownKeyName,
    kInvalidMouseButton,
};

struct KeyQueryResult
{
    bool value = false;
    KeyQueryError error = KeyQueryError::kNone;
    // The exception text when error is not kNone.
    EngineString message;
};

// Codes 1..569 are read, 0 is false, anything else is "Invalid KeyCode enum.".
KeyQueryResult QueryKeyCode(const InputManager& input, int32_t code, KeyQueryKind kind);
// A name StringToKey does not know is "Input Key named: <name> is unknown".
KeyQueryResult QueryKeyName(const InputManager& input, const char* name, KeyQueryKind kind);
// Buttons 0..6 are codes 323..329; anything else is "Invalid mouse button index.".
KeyQueryResult QueryMouseButton(const InputManager& input, int32_t button, KeyQueryKind kind);
