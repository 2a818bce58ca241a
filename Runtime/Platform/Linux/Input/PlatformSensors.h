#pragma once

// The gyroscope, compass, acceleration events, device orientation, location service and handheld input
// switches of the script interface, as this desktop platform answers them: every device is missing, so
// scripts written for handheld devices run unchanged. The script bindings and the analytics capability
// mask rely on exactly these answers.

#include "Runtime/Math/Rotation/Quaternionf.h"
#include "Runtime/Math/Vector/Vector3f.h"

#include <cstdint>

struct CompassReading
{
    float magneticHeading;
    float trueHeading;
    float headingAccuracy;
    Vector3f rawVector;
    double timestamp;
};

struct LastLocationData
{
    double timestamp;
    float latitude;
    float longitude;
    float altitude;
    float horizontalAccuracy;
    float verticalAccuracy;
};
// The i386 ABI aligns the double to 4 bytes in a structure, as the managed runtime does there.
static_assert(sizeof(LastLocationData) == 28, "one double and five floats, as scripts read them");

struct AccelerationEventData
{
    Vector3f acceleration;
    float deltaTime;
};

// The location service's status in which updates run.
constexpr int32_t kLocationServiceRunning = 2;

// Input.
int32_t GetDeviceOrientation();
int32_t GetAccelerationEventCount();
// Fills nothing: there are no events.
void GetAccelerationEvent(int32_t index, AccelerationEventData& event);
bool IsTouchSupported();
bool IsGyroAvailable();
bool GetCompensateSensors();
void SetCompensateSensors(bool compensate);
int32_t GetMainGyroIndex();
bool GetBackButtonLeavesApp();
void SetBackButtonLeavesApp(bool leaves);

// Compass: the process-wide record, made on first use; every field stays 0.
bool IsCompassEnabled();
void SetCompassEnabled(bool enabled);
const CompassReading& GetCompassReading();

// Location service.
void StartLocationService(float desiredAccuracy, float updateDistance);
void StopLocationService();
int32_t GetLocationServiceStatus();
bool IsLocationServiceEnabledByUser();
const LastLocationData& GetLastLocationData();

// Gyroscope.
bool IsGyroEnabled(int32_t gyroIndex);
void SetGyroEnabled(int32_t gyroIndex, bool enabled);
float GetGyroUpdateInterval(int32_t gyroIndex);
void SetGyroUpdateInterval(int32_t gyroIndex, float seconds);
Quaternionf GetGyroAttitude(int32_t gyroIndex);
Vector3f GetGyroRotationRate(int32_t gyroIndex);
Vector3f GetGyroRotationRateUnbiased(int32_t gyroIndex);
Vector3f GetGyroGravity(int32_t gyroIndex);
Vector3f GetGyroUserAcceleration(int32_t gyroIndex);

// The further platform capability of the analytics capability mask (its bit 3).
bool HasPlatformMotionCapability();

// What the script bindings do around the platform answers. An acceleration event index is checked
// against the count first: every index raises ArgumentException "Index out of bounds." here.
void GetAccelerationEventForScripts(int32_t index, AccelerationEventData& event);
// Prints the not-enabled notice whenever updates do not run (always here), then answers the record.
const LastLocationData& GetLastLocationDataForScripts();
