#include "Runtime/Objects/GameObjects/GameTimeSource.h"
#include "Runtime/Objects/GameObjects/ManagerTable.h"
#include "Runtime/Platform/Linux/Tests/TimeManagerTestSupport.h"

namespace
{
using timetest::TimeManagerTest;

TEST_F(TimeManagerTest, GameTimeReadsTheTimeManagerOfItsSlot)
{
    ASSERT_NE(InterfaceSlot<IGameTimeSource>::Get(), nullptr);
    SetManagerInTable(kTimeManagerSlot, nullptr);
    GameTimeReadings none = ReadGameTime();
    EXPECT_EQ(none.currentTime, 0.0);
    EXPECT_EQ(none.frameCount, 0);

    SetManagerInTable(kTimeManagerSlot, time);
    time->ResetTime();
    UpdateAfter(0.1);
    UpdateAfter(0.1);
    UpdateAfter(0.1);
    ASSERT_TRUE(time->AdvanceFixedStep());
    // Inside the fixed step the current time is the fixed-step time, behind the frame time.
    GameTimeReadings inStep = ReadGameTime();
    EXPECT_EQ(inStep.fixedTime, time->GetFixedTimeState().currentTime);
    EXPECT_EQ(inStep.frameTime, time->GetDynamicTime().currentTime);
    EXPECT_LT(inStep.fixedTime, inStep.frameTime);
    EXPECT_EQ(inStep.currentTime, inStep.fixedTime);
    EXPECT_EQ(inStep.frameCount, 3);
    while (time->AdvanceFixedStep())
    {
    }
    EXPECT_EQ(ReadGameTime().currentTime, time->GetDynamicTime().currentTime);
    SetManagerInTable(kTimeManagerSlot, nullptr);
}
} // namespace
