#pragma once

// Stable joystick numbers for input devices that other engine code presents as joysticks (VR hand
// controllers): they follow the platform's own joysticks, keep their number for the rest of the run
// and are identified by name only. Main thread only.

#include "Runtime/Core/Text/EngineString.h"

#include <cstdint>
#include <vector>

using JoystickNameList = std::vector<EngineString>;

// The platform layer's names of the joysticks it has open, in its index order; the event pump fills
// this seam. Without it there are no platform joysticks.
using PlatformJoystickNamesHook = void (*)(JoystickNameList& names);
PlatformJoystickNamesHook SetPlatformJoystickNamesHook(PlatformJoystickNamesHook hook);
void GetPlatformJoystickNames(JoystickNameList& names);

class JoystickNameRegistry
{
public:
    // The device's joystick number, or -1 for a null or unregistered name.
    int32_t Find(const char* name);
    // As Find, registering (connected) a name not seen before; -1 only for a null name.
    int32_t FindOrAdd(const char* name);
    void SetConnected(const char* name, bool connected);
    // One text per device in registration order: its name when connected, else "".
    void GetNames(JoystickNameList& names) const;

private:
    struct Device
    {
        EngineString name;
        bool connected;
    };

    int32_t NumberOf(int32_t position);
    int32_t Position(const char* name) const;

    // Before any clock reading, so the first use refreshes.
    double m_LastRefreshTime = -2.0;
    JoystickNameList m_PlatformNames;
    std::vector<Device> m_Devices;
};

JoystickNameRegistry& GetJoystickNameRegistry();
int32_t FindJoystickName(const char* name);
int32_t FindOrAddJoystickName(const char* name);
void SetJoystickNameConnected(const char* name, bool connected);
void GetJoystickNames(JoystickNameList& names);
