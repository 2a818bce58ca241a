#pragma once

// Key codes of keys, mouse buttons and joystick buttons, their fixed English names and the conversions.

#include "Runtime/Core/Text/EngineString.h"

#include <cstdint>

using KeyCode = int32_t;

constexpr KeyCode kKeyCodeCount = 570;
constexpr KeyCode kFirstMouseButtonKey = 323;
constexpr int32_t kMouseButtonCount = 7;
constexpr KeyCode kFirstJoystickButtonKey = 330;
constexpr KeyCode kFirstNumberedJoystickButtonKey = 350;
constexpr int32_t kJoystickButtonCount = 20;

// The name of a code 0..569 ("" for codes without a name), "" for any other value.
const char* KeyName(KeyCode code);
EngineString KeyToString(KeyCode code);

// Exact, case-sensitive lookup; 0 for the empty text and for names no code has.
KeyCode StringToKey(const char* name, uint32_t length);
KeyCode StringToKey(const char* name);
inline KeyCode StringToKey(const EngineString& name)
{
    return StringToKey(name.c_str(), name.size());
}

// Joystick 0 means "any joystick"; joysticks above 11 and buttons above 19 give 0.
KeyCode JoystickButtonToKey(int32_t joystick, int32_t button);

// The name-to-code map is built once by the input manager's class initialiser and freed by its
// clean-up; before that, lookups walk the name table.
void InitializeKeyNameMap();
void CleanupKeyNameMap();
