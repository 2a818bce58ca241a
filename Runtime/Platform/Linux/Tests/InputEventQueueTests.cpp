#include "Runtime/Platform/Linux/Input/InputEventQueue.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
InputEvent MakeEvent(int32_t type, int32_t display = 0)
{
    InputEvent event(display);
    event.type = type;
    return event;
}
} // namespace

TEST(InputEventQueue, DropsIgnoreAndMouseEnterButQueuesMouseLeave)
{
    InputEventQueue queue;
    queue.Push(MakeEvent(InputEvent::kIgnore));
    queue.Push(MakeEvent(InputEvent::kMouseEnterWindow));
    EXPECT_EQ(queue.Count(), 0u);
    queue.Push(MakeEvent(InputEvent::kMouseLeaveWindow));
    ASSERT_EQ(queue.Count(), 1u);
    EXPECT_EQ(queue.At(0)->type, InputEvent::kMouseLeaveWindow);
}

TEST(InputEventQueue, FindsTheLastEventOfADisplay)
{
    InputEventQueue queue;
    queue.Push(MakeEvent(InputEvent::kMouseDown, 0));
    queue.Push(MakeEvent(InputEvent::kMouseUp, 1));
    queue.Push(MakeEvent(InputEvent::kKeyDown, 0));
    EXPECT_EQ(queue.FindLastForDisplay(0), queue.At(2));
    EXPECT_EQ(queue.FindLastForDisplay(1), queue.At(1));
    EXPECT_EQ(queue.FindLastForDisplay(2), nullptr);
}

TEST(InputEventQueue, PopKeepsTheCommandNameAndIsFirstInFirstOut)
{
    InputEventQueue queue;
    queue.Push(InputEvent::CommandEvent(EngineString("Copy"), true));
    queue.Push(MakeEvent(InputEvent::kKeyUp));
    InputEvent output = InputEvent::CommandEvent(EngineString("Previous"), false);
    ASSERT_TRUE(queue.Pop(output));
    ASSERT_NE(output.commandName, nullptr);
    EXPECT_STREQ(output.commandName, "Copy");
    EXPECT_EQ(output.type, InputEvent::kExecuteCommand);
    EXPECT_EQ(queue.Count(), 1u);
    ASSERT_TRUE(queue.Pop(output));
    EXPECT_EQ(output.type, InputEvent::kKeyUp);
    EXPECT_EQ(output.commandName, nullptr);
}

TEST(InputEventQueue, PopAfterClearFailsAndLeavesTheOutput)
{
    InputEventQueue queue;
    queue.Push(MakeEvent(InputEvent::kMouseMove));
    queue.Clear();
    InputEvent output = MakeEvent(InputEvent::kRepaint, 3);
    EXPECT_FALSE(queue.Pop(output));
    EXPECT_EQ(output.type, InputEvent::kRepaint);
    EXPECT_EQ(output.displayIndex, 3);
}

TEST(InputEventQueue, OutOfRangeIndicesAreHarmless)
{
    InputEventQueue queue;
    queue.Push(MakeEvent(InputEvent::kMouseDown));
    queue.Push(MakeEvent(InputEvent::kMouseUp));
    queue.Push(MakeEvent(InputEvent::kMouseMove));
    EXPECT_EQ(queue.At(3), nullptr);
    queue.Erase(3);
    queue.Erase(0xFFFFFFFFu);
    EXPECT_EQ(queue.Count(), 3u);
    queue.Erase(1);
    ASSERT_EQ(queue.Count(), 2u);
    EXPECT_EQ(queue.At(0)->type, InputEvent::kMouseDown);
    EXPECT_EQ(queue.At(1)->type, InputEvent::kMouseMove);
}

TEST(InputEventQueue, TheProcessQueueIsOneInstance)
{
    EXPECT_EQ(&GetInputEventQueue(), &GetInputEventQueue());
}
