// The desktop platform's sensor answers: every device missing, and none wakes up when asked to.
#include "Runtime/Platform/Linux/Input/PlatformSensors.h"

#include <gtest/gtest.h>

namespace
{
void ExpectZero(const Vector3f& v)
{
    EXPECT_EQ(v.x, 0.0f);
    EXPECT_EQ(v.y, 0.0f);
    EXPECT_EQ(v.z, 0.0f);
}
} // namespace

TEST(PlatformSensors, TheCompassStaysZeroWhenEnabled)
{
    SetCompassEnabled(true);
    EXPECT_FALSE(IsCompassEnabled());
    for (int call = 0; call < 2; ++call)
    {
        const CompassReading& reading = GetCompassReading();
        EXPECT_EQ(reading.magneticHeading, 0.0f);
        EXPECT_EQ(reading.trueHeading, 0.0f);
        EXPECT_EQ(reading.headingAccuracy, 0.0f);
        ExpectZero(reading.rawVector);
        EXPECT_EQ(reading.timestamp, 0.0);
    }
}

TEST(PlatformSensors, TheGyroscopeIsMissingWithTheIdentityAttitude)
{
    SetGyroEnabled(0, true);
    SetGyroUpdateInterval(0, 0.5f);
    EXPECT_FALSE(IsGyroAvailable());
    EXPECT_FALSE(IsGyroEnabled(0));
    EXPECT_EQ(GetGyroUpdateInterval(0), 0.0f);
    const Quaternionf attitude = GetGyroAttitude(0);
    EXPECT_EQ(attitude.x, 0.0f);
    EXPECT_EQ(attitude.y, 0.0f);
    EXPECT_EQ(attitude.z, 0.0f);
    EXPECT_EQ(attitude.w, 1.0f) << "never the zero quaternion";
    ExpectZero(GetGyroRotationRate(0));
    ExpectZero(GetGyroRotationRateUnbiased(0));
    ExpectZero(GetGyroGravity(0));
    ExpectZero(GetGyroUserAcceleration(0));
    EXPECT_FALSE(HasPlatformMotionCapability());
}

TEST(PlatformSensors, TheLocationServiceIsAllowedButNeverRuns)
{
    StartLocationService(10.0f, 1.0f);
    EXPECT_TRUE(IsLocationServiceEnabledByUser());
    EXPECT_EQ(GetLocationServiceStatus(), 0);
    const LastLocationData& data = GetLastLocationData();
    EXPECT_EQ(data.timestamp, 0.0);
    EXPECT_EQ(data.latitude, 0.0f);
    EXPECT_EQ(data.verticalAccuracy, 0.0f);
    StopLocationService();
    EXPECT_EQ(GetLocationServiceStatus(), 0);
}

TEST(PlatformSensors, HandheldSwitchesReadFalseAndIgnoreWrites)
{
    SetCompensateSensors(true);
    SetBackButtonLeavesApp(true);
    EXPECT_FALSE(GetCompensateSensors());
    EXPECT_FALSE(GetBackButtonLeavesApp());
    EXPECT_FALSE(IsTouchSupported());
    EXPECT_EQ(GetDeviceOrientation(), 0);
    EXPECT_EQ(GetAccelerationEventCount(), 0);
    EXPECT_EQ(GetMainGyroIndex(), 0);
}
