// VeltoEngineInternal.Input.NativeInputSystem's bindings over the world's time manager.

#include "Runtime/Platform/Linux/Tests/TimeManagerTestSupport.h"
#include "artifacts/generated/common/runtime/Tests/Support/BindingWorldTest.h"

using namespace bindingtest;

namespace
{
class NativeInputSystemBindings : public BindingWorldTest
{
protected:
    void SetUp() override
    {
        BindingWorldTest::SetUp();
        timetest::FakeClock::stepPerReading = 0.0;
        m_Previous = SetTimeSinceStartupHook(&timetest::FakeClock::Read);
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
    timetest::FakeClock::now = 1234.5;
    world.time->ResetTime();
    EXPECT_EQ(RunScript("NativeInputSystemCases", "ZeroEventTime"), "1234.5");
    // Frames pass: the time base stays.
    timetest::FakeClock::now = 1300.25;
    world.time->Update();
    EXPECT_EQ(RunScript("NativeInputSystemCases", "ZeroEventTime"), "1234.5");
    world.time->ResetTime();
    EXPECT_EQ(RunScript("NativeInputSystemCases", "ZeroEventTime"), "1300.25");
}

TEST_F(NativeInputSystemBindings, ThereIsNoConfigurationForAnyDevice)
{
    EXPECT_EQ(RunScript("NativeInputSystemCases", "NoDevices"), "null null null null null");
}
