#include "Runtime/Platform/Linux/Input/PlatformSensors.h"

#include "Runtime/Core/Logging/ConsoleStream.h"
#include "Runtime/Mono/ManagedExceptions.h"

namespace
{
// The source of the compass record's raw vector.
constexpr Vector3f kCompassRawVectorSource = Vector3f::zero;
constexpr LastLocationData kNoLocation = {};
} // namespace

int32_t GetDeviceOrientation()
{
    return 0;
}

int32_t GetAccelerationEventCount()
{
    return 0;
}

void GetAccelerationEvent(int32_t, AccelerationEventData&) {}

bool IsTouchSupported()
{
    return false;
}

bool IsGyroAvailable()
{
    return false;
}

bool GetCompensateSensors()
{
    return false;
}

void SetCompensateSensors(bool) {}

int32_t GetMainGyroIndex()
{
    return 0;
}

bool GetBackButtonLeavesApp()
{
    return false;
}

void SetBackButtonLeavesApp(bool) {}

bool IsCompassEnabled()
{
    return false;
}

void SetCompassEnabled(bool) {}

const CompassReading& GetCompassReading()
{
    // Made once, by whichever thread asks first.
    static const CompassReading reading = {0.0f, 0.0f, 0.0f, kCompassRawVectorSource, 0.0};
    return reading;
}

void StartLocationService(float, float) {}

void StopLocationService() {}

int32_t GetLocationServiceStatus()
{
    return 0;
}

bool IsLocationServiceEnabledByUser()
{
    return true;
}

const LastLocationData& GetLastLocationData()
{
    return kNoLocation;
}

bool IsGyroEnabled(int32_t)
{
    return false;
}

void SetGyroEnabled(int32_t, bool) {}

float GetGyroUpdateInterval(int32_t)
{
    return 0.0f;
}

void SetGyroUpdateInterval(int32_t, float) {}

Quaternionf GetGyroAttitude(int32_t)
{
    return Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
}

Vector3f GetGyroRotationRate(int32_t)
{
    return Vector3f::zero;
}

Vector3f GetGyroRotationRateUnbiased(int32_t)
{
    return Vector3f::zero;
}

Vector3f GetGyroGravity(int32_t)
{
    return Vector3f::zero;
}

Vector3f GetGyroUserAcceleration(int32_t)
{
    return Vector3f::zero;
}

bool HasPlatformMotionCapability()
{
    return false;
}

void GetAccelerationEventForScripts(int32_t index, AccelerationEventData& event)
{
    if (index < 0 || index >= GetAccelerationEventCount())
        RaiseArgumentException("Index out of bounds.");
    GetAccelerationEvent(index, event);
}

const LastLocationData& GetLastLocationDataForScripts()
{
    if (GetLocationServiceStatus() != kLocationServiceRunning)
        PrintToConsole("Location service updates are not enabled. Check LocationService.status before querying last "
                       "location.\n");
    return GetLastLocationData();
}
