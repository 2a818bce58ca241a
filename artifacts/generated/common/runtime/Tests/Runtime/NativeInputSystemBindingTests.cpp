// VeltoEngineInternal.Input.NativeInputSystem's bindings over the world's time manager.

#include "Runtime/Platform/Linux/PlatformClock.h"
#include "Runtime/Platform/Linux/TimeManager.h"
#include "artifacts/generated/common/runtime/Tests/Support/BindingWorldTest.h"

using namespace bindingtest;

namespace
{
double g_Clock = 0.0;
double ReadClock()
{
    return g_Clock;
}

class NativeInputSystemBindings : public BindingWorldTest
{
protected:
    void SetUp() override
    {
        BindingWorldTest::SetUp();
        m_Previous = SetTimeSinceStartupHook(&ReadClock);
    }
    void TearDown() override
    {
        SetTimeSinceStartupHook(m_Previous);
        BindingWorldTest::TearDown();
    }

private:
    TimeSinceStartupHook m_Previous = nullptr;
};
} // namespace

TEST_F(NativeInputSystemBindings, TheZeroEventTimeChangesOnlyWithATimeReset)
{
    g_Clock = 1234.5;
    world.time->ResetTime();
    EXPECT_EQ(RunScript("NativeInputSystemCases", "ZeroEventTime"), "1234.5");
    // Frames pass: the time base stays.
    g_Clock = 1300.25;
    world.time->Update();
    EXPECT_EQ(RunScript("NativeInputSystemCases", "ZeroEventTime"), "1234.5");
    world.time->ResetTime();
    EXPECT_EQ(RunScript("NativeInputSystemCases", "ZeroEventTime"), "1300.25");
}

TEST_F(NativeInputSystemBindings, ThereIsNoConfigurationForAnyDevice)
{
    EXPECT_EQ(RunScript("NativeInputSystemCases", "NoDevices"), "null null null null null");
}
