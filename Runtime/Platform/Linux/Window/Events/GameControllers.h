#pragma once

// Game controllers (SDL joysticks with a controller mapping) as the engine's joysticks: buttons become
// key states under the joystick key names ("joystick 1 button 0", "joystick button 0"), sticks, triggers
// and the directional pad become joystick axis values. The engine's joystick number of a controller is
// its SDL instance id + 1. Devices without a mapping are ignored. Main thread.

#include "Runtime/Core/Text/EngineString.h"

#include <SDL.h>

#include <cstdint>
#include <vector>

void HandleControllerDeviceAdded(const SDL_Event& event);
void HandleControllerDeviceRemoved(const SDL_Event& event);
void HandleControllerButton(const SDL_Event& event, bool pressed);
void HandleControllerAxis(const SDL_Event& event);
// At the end of each pass: every "joystick button %d" seen this pass is down when any controller pressed
// it, up when it was only released.
void ApplyAnyJoystickButtonFlags();

// One name per instance id from 0 to the highest open one, "" for an id with no open controller.
void GetJoystickNamesOfControllers(std::vector<EngineString>& names);
inline void GetPlatformControllerNames(std::vector<EngineString>& names)
{
    GetJoystickNamesOfControllers(names);
}
// True when an open controller has exactly that name.
bool IsJoystickPreconfigured(const char* name);
int32_t GetOpenControllerCount();
// SDL has shut down: the controllers it closed are forgotten.
void ForgetGameControllers();

EngineString FormatJoystickAxisName(int32_t joystick, int32_t axis);
// -1 for the directional-pad buttons and unknown ones.
int32_t MapControllerButton(int32_t button);
// The directional pad gives 7 for up and down and 6 for left and right; -1 for unknown axes.
int32_t MapControllerAxis(int32_t axis);
int32_t MapDPadButtonAxis(int32_t button);
bool IsDPadButton(int32_t button);
