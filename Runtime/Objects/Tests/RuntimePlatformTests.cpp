#include "Runtime/Objects/ModuleInterfaces/AudioModuleInterface.h"
#include "Runtime/Objects/SystemInfo/RuntimePlatform.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
TEST(RuntimePlatformTest, NamesByCode)
{
    struct Case
    {
        RuntimePlatform code;
        const char* name;
    };
    const Case cases[] = {
        {13, "ZidarAdizud"}, {17, "WebGL"},      {0, "OSXEditor"},    {32, "SwitchPlayer"}, {4, "OSXDashboardPlayer"},
        {6, "Unknown"},      {33, "Unknown"},    {-1, "Unknown"},     {15, "Unknown"},      {INT32_MIN, "Unknown"},
        {29, "Unknown"},     {31, "tvOSPlayer"}, {23, "TizenPlayer"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::string(GetRuntimePlatformName(c.code).c_str()), c.name) << c.code;
}

TEST(RuntimePlatformTest, ThisPlayerIsAStandalonePlayerNotAWebPlayer)
{
    EXPECT_EQ(GetRuntimePlatform(), 13);
    EXPECT_EQ(std::string(GetRuntimePlatformString().c_str()), "ZidarAdizud");
    for (RuntimePlatform code = -1; code <= 33; ++code)
    {
        EXPECT_EQ(IsStandalonePlatform(code), code == 1 || code == 2 || code == 13) << code;
        EXPECT_EQ(IsWebPlayerPlatform(code), code == 3 || code == 4 || code == 5) << code;
    }
    EXPECT_FALSE(IsWebPlayerPlatform(GetRuntimePlatform()));
}

TEST(RuntimePlatformTest, ConstantDeviceAnswers)
{
    for (int call = 0; call < 3; ++call)
        EXPECT_EQ(GetOperatingSystemFamily(), 3);
    EXPECT_EQ(GetBatteryStatus(), 0);
    EXPECT_EQ(GetBatteryLevel(), -1.0f);
    EXPECT_FALSE(IsSupportsAccelerometer());
    EXPECT_FALSE(IsSupportsLocationService());
    EXPECT_FALSE(IsSupportsVibration());
}

class FakeAudioModule : public AudioModuleInterface
{
public:
    explicit FakeAudioModule(int32_t drivers) : m_Drivers(drivers) {}
    int32_t GetOutputDriverCount() override { return m_Drivers; }

private:
    int32_t m_Drivers;
};

TEST(RuntimePlatformTest, AudioOutputDriverNeedsTheAudioModuleAndADriver)
{
    ASSERT_EQ(GetAudioModuleInterface(), nullptr);
    EXPECT_FALSE(HasAudioOutputDriver());

    FakeAudioModule none(0);
    SetModuleInterface(static_cast<AudioModuleInterface*>(&none));
    EXPECT_FALSE(HasAudioOutputDriver());

    FakeAudioModule one(1);
    SetModuleInterface(static_cast<AudioModuleInterface*>(&one));
    EXPECT_TRUE(HasAudioOutputDriver());

    SetModuleInterface(static_cast<AudioModuleInterface*>(nullptr));
    EXPECT_FALSE(HasAudioOutputDriver());
}
} // namespace
