#pragma once

// Once per pass of the main loop, before the player-loop frame, the pump drains SDL's event queue into
// engine state: key and mouse-button states and the typed text of the input manager, joystick axes, the
// mouse position and the per-pass mouse and scroll deltas, and input events on the global queue. Window
// events drive the screen manager and the player's focus and pause state; quit requests (window close,
// SIGINT and SIGTERM) set the input manager's quit flags. Main thread.

#include "Runtime/Core/Memory/MemoryLabel.h"
#include "Runtime/Objects/Input/InputEvent.h"

#include <SDL.h>

#include <cstdint>

// The pump's state for the whole run; positions are screen pixels with the origin at the bottom-left.
struct PlatformMouseState
{
    InputEventPoint position;
    // Since the last hand-over: x adds SDL's relative x, y subtracts SDL's relative y.
    InputEventPoint accumulatedDelta;
    // Half wheel steps since the last hand-over.
    InputEventPoint accumulatedScroll;
    // Engine modifier bits of the last keyboard event; mouse events carry them too.
    int32_t currentModifiers;
    InputEventPoint lastEventPosition;
    uint32_t lastLeftPressTime;
    uint32_t lastLeftReleaseTime;
};

// One pass; also while the player is paused.
void PumpPlatformEvents();
void HandlePlatformEvent(const SDL_Event& event);
void HandleKeyboardEvent(const SDL_Event& event, bool pressed);
void HandleMouseButtonEvent(const SDL_Event& event, bool pressed);
void HandleMouseWheelEvent(int32_t x, int32_t y, InputEventPoint position, int32_t modifiers);

// Two presses (or releases) of the left button closer than this are a double click.
constexpr uint32_t kDoubleClickMilliseconds = 250;
void MakeMouseInputEvent(InputEvent& event, int32_t type, InputEventPoint position, int32_t button, int32_t modifiers,
                         uint32_t timestamp);
void MakeKeyInputEvent(InputEvent& event, int32_t type, int32_t keyCode, uint32_t character, int32_t modifiers,
                       InputEventPoint position);
void MakeScrollWheelInputEvent(InputEvent& event, InputEventPoint delta, InputEventPoint position, int32_t modifiers);

namespace eventpump
{
// Every keycode with an engine code is either below 512 or a scancode below 512 with SDL's scancode flag
// (bit 30): one table of 1024 entries, the flag moved down to bit 9, answers a key with one lookup.
constexpr uint32_t kKeycodeIndexBits = 0x1FFu;
constexpr uint32_t kScancodeFlagShift = 21;
extern const int16_t* const kKeyCodeOfKeycode;
} // namespace eventpump

// Engine key codes of SDL keys (0 for keys the engine has no code for) and the characters they type.
inline int32_t KeyEventToKeyCode(const SDL_Event& event)
{
    const uint32_t bits = uint32_t(event.key.keysym.sym);
    if ((bits & ~(eventpump::kKeycodeIndexBits | uint32_t(SDLK_SCANCODE_MASK))) != 0)
        return 0;
    return eventpump::kKeyCodeOfKeycode[(bits & eventpump::kKeycodeIndexBits) |
                                        ((bits >> eventpump::kScancodeFlagShift) & 0x200u)];
}
uint32_t KeyEventToCharacter(const SDL_Event& event);
int32_t TranslateSDLKeyCode(SDL_Keycode keycode);
// Engine modifier bits of an SDL modifier state.
int32_t TranslateSDLModifiers(uint16_t modifiers);

// Zeroes the accumulated mouse delta and resets the input manager's axes. Called on focus and pause
// changes, scene loads, resolution changes and by scripts.
void ResetInputState();
// Zeroes the position, the accumulated delta and the accumulated scroll.
void ResetMouseState();
// Zeroes the pump's accumulators (delta and scroll) without touching the position.
void ClearEventPumpCounters();
const PlatformMouseState& GetPlatformMouseState();

// The label of the pump's one event buffer per pass (the input label unless changed).
void SetEventPumpBufferLabel(MemoryLabel label);

// Constant answers of the input bindings on this platform.
namespace platforminput
{
constexpr bool IsMousePresent()
{
    return true;
}
constexpr int32_t GetTouchCount()
{
    return 0;
}
constexpr bool IsTouchPressureSupported()
{
    return false;
}
constexpr bool IsStylusTouchSupported()
{
    return false;
}
constexpr bool IsMultiTouchEnabled()
{
    return false;
}
inline void SetMultiTouchEnabled(bool) {}
inline void GetAcceleration(float& x, float& y, float& z)
{
    x = y = z = 0.0f;
}
} // namespace platforminput
