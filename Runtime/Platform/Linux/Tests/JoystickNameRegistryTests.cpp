#include "Runtime/Platform/Linux/Input/JoystickNameRegistry.h"
#include "Runtime/Platform/Linux/PlatformClock.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
struct FakePlatform
{
    static inline std::vector<std::string> joysticks;
    static inline double now = 0.0;
    static void Names(JoystickNameList& names)
    {
        for (const std::string& name : joysticks)
            names.push_back(EngineString(name.c_str()));
    }
    static double Clock() { return now; }
};

class JoystickNameRegistryTest : public testing::Test
{
protected:
    void SetUp() override
    {
        FakePlatform::joysticks = {"Pad A", "Pad B"};
        FakePlatform::now = 100.0;
        m_PreviousNames = SetPlatformJoystickNamesHook(&FakePlatform::Names);
        m_PreviousClock = SetTimeSinceStartupHook(&FakePlatform::Clock);
    }
    void TearDown() override
    {
        SetPlatformJoystickNamesHook(m_PreviousNames);
        SetTimeSinceStartupHook(m_PreviousClock);
    }
    static std::vector<std::string> Names(const JoystickNameRegistry& registry)
    {
        JoystickNameList names;
        names.push_back(EngineString("stale"));
        registry.GetNames(names);
        std::vector<std::string> result;
        for (const EngineString& name : names)
            result.push_back(name.c_str());
        return result;
    }

    JoystickNameRegistry registry;

private:
    PlatformJoystickNamesHook m_PreviousNames = nullptr;
    TimeSinceStartupHook m_PreviousClock = nullptr;
};
} // namespace

TEST_F(JoystickNameRegistryTest, DevicesFollowThePlatformJoysticks)
{
    EXPECT_EQ(registry.Find("Left hand"), -1);
    EXPECT_EQ(registry.FindOrAdd("Left hand"), 2);
    EXPECT_EQ(registry.FindOrAdd("Right hand"), 3);
    EXPECT_EQ(registry.Find("Left hand"), 2);
    EXPECT_EQ(registry.FindOrAdd("Left hand"), 2);
    EXPECT_EQ(Names(registry), (std::vector<std::string>{"Left hand", "Right hand"}));
}

TEST_F(JoystickNameRegistryTest, ADisconnectedDeviceKeepsItsNumberAndListsAsEmpty)
{
    registry.FindOrAdd("Left hand");
    registry.FindOrAdd("Right hand");
    registry.SetConnected("Left hand", false);
    registry.SetConnected("Nobody", false);
    EXPECT_EQ(registry.Find("Left hand"), 2);
    EXPECT_EQ(Names(registry), (std::vector<std::string>{"", "Right hand"}));
    registry.SetConnected("Left hand", true);
    EXPECT_EQ(Names(registry), (std::vector<std::string>{"Left hand", "Right hand"}));
}

TEST_F(JoystickNameRegistryTest, ANewPlatformJoystickShiftsNumbersOnlyAfterTheRefresh)
{
    EXPECT_EQ(registry.FindOrAdd("Left hand"), 2);
    FakePlatform::joysticks.push_back("Pad C");
    FakePlatform::now += 0.5;
    EXPECT_EQ(registry.Find("Left hand"), 2);
    FakePlatform::now += 0.6;
    EXPECT_EQ(registry.Find("Left hand"), 3);
}

TEST_F(JoystickNameRegistryTest, ANullNameGivesMinusOneAndAddsNothing)
{
    EXPECT_EQ(registry.Find(nullptr), -1);
    EXPECT_EQ(registry.FindOrAdd(nullptr), -1);
    registry.SetConnected(nullptr, true);
    EXPECT_TRUE(Names(registry).empty());
}

TEST_F(JoystickNameRegistryTest, TheProcessRegistryIsReachedThroughThePlainFunctions)
{
    int32_t number = FindOrAddJoystickName("Process device");
    EXPECT_EQ(FindJoystickName("Process device"), number);
    SetJoystickNameConnected("Process device", false);
    JoystickNameList names;
    GetJoystickNames(names);
    ASSERT_FALSE(names.empty());
    EXPECT_STREQ(names.back().c_str(), "");
}
