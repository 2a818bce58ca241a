#include "Runtime/Objects/SystemInfo/RuntimePlatform.h"

#include "Runtime/Objects/ModuleInterfaces/AudioModuleInterface.h"

#include <atomic>
#include <cstring>

namespace
{
// Indexed by code; null marks a code without a name. Code 13 is spelled as the reports send it.
constexpr const char* kPlatformNames[] = {
    "OSXEditor",          // 0
    "OSXPlayer",          // 1
    "WindowsPlayer",      // 2
    "OSXWebPlayer",       // 3
    "OSXDashboardPlayer", // 4
    "WindowsWebPlayer",   // 5
    nullptr,              // 6
    "WindowsEditor",      // 7
    "iPhonePlayer",       // 8
    nullptr,              // 9
    nullptr,              // 10
    "AndroidPlayer",      // 11
    nullptr,              // 12
    "ZidarAdizud",        // 13
    "LinuxWebPlayer",     // 14
    nullptr,              // 15
    "LinuxEditor",        // 16
    "WebGL",              // 17
    "MetroPlayerX86",     // 18
    "MetroPlayerX64",     // 19
    "MetroPlayerARM",     // 20
    nullptr,              // 21
    nullptr,              // 22
    "TizenPlayer",        // 23
    nullptr,              // 24
    nullptr,              // 25
    nullptr,              // 26
    nullptr,              // 27
    "SamsungTVPlayer",    // 28
    nullptr,              // 29
    "WiiUPlayer",         // 30
    "tvOSPlayer",         // 31
    "SwitchPlayer",       // 32
};
constexpr int32_t kPlatformNameCount = int32_t(sizeof(kPlatformNames) / sizeof(kPlatformNames[0]));
static_assert(kPlatformNameCount == 33);

// The names are static text: the strings refer to them instead of copying.
EngineString StaticName(const char* name)
{
    return EngineString::Reference(name, uint32_t(std::strlen(name)));
}

// -1 until the first call; any thread may make it.
std::atomic<int32_t> g_OperatingSystemFamily{-1};
} // namespace

RuntimePlatform GetRuntimePlatform()
{
    return kRuntimePlatformThisPlayer;
}

EngineString GetRuntimePlatformName(RuntimePlatform code)
{
    if (code >= 0 && code < kPlatformNameCount && kPlatformNames[code] != nullptr)
        return StaticName(kPlatformNames[code]);
    return StaticName("Unknown");
}

EngineString GetRuntimePlatformString()
{
    return GetRuntimePlatformName(GetRuntimePlatform());
}

bool IsStandalonePlatform(RuntimePlatform code)
{
    return code == 1 || code == 2 || code == 13;
}

bool IsWebPlayerPlatform(RuntimePlatform code)
{
    return code == 3 || code == 4 || code == 5;
}

int32_t GetOperatingSystemFamily()
{
    int32_t family = g_OperatingSystemFamily.load(std::memory_order_relaxed);
    if (family == -1)
    {
        family = kOperatingSystemFamilyLinux;
        g_OperatingSystemFamily.store(family, std::memory_order_relaxed);
    }
    return family;
}

int32_t GetBatteryStatus()
{
    return 0;
}

float GetBatteryLevel()
{
    return -1.0f;
}

bool IsSupportsAccelerometer()
{
    return false;
}

bool IsSupportsLocationService()
{
    return false;
}

bool IsSupportsVibration()
{
    return false;
}

bool HasAudioOutputDriver()
{
    AudioModuleInterface* audio = GetAudioModuleInterface();
    return audio != nullptr && audio->GetOutputDriverCount() != 0;
}
