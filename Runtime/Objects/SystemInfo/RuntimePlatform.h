#pragma once

// The platform code this player reports to scripts and analytics, the names of every code, the platform
// groups, and the device answers that are constant on this platform.

#include "Runtime/Core/Text/EngineString.h"

#include <cstdint>

// Script-visible code of a platform.
using RuntimePlatform = int32_t;

constexpr RuntimePlatform kRuntimePlatformThisPlayer = 13;
constexpr int32_t kOperatingSystemFamilyLinux = 3;

RuntimePlatform GetRuntimePlatform();
// "Unknown" for a code without a name (gaps of the table, negative codes, codes above 32).
EngineString GetRuntimePlatformName(RuntimePlatform code);
// The name of this player's platform, exactly as the analytics reports send it.
EngineString GetRuntimePlatformString();
bool IsStandalonePlatform(RuntimePlatform code);
bool IsWebPlayerPlatform(RuntimePlatform code);

// Set on the first call from any thread and kept.
int32_t GetOperatingSystemFamily();

// No battery on this platform: status 0 (unknown), level -1.
int32_t GetBatteryStatus();
float GetBatteryLevel();

bool IsSupportsAccelerometer();
bool IsSupportsLocationService();
bool IsSupportsVibration();

// False without an audio module; else whether it has at least one output driver.
bool HasAudioOutputDriver();
