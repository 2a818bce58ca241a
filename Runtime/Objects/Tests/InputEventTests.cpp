#include "Runtime/Core/Logging/ConsoleStream.h"
#include "Runtime/Core/Memory/AllocationManager.h"
#include "Runtime/Objects/Input/InputEvent.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace
{
InputEvent NamedEvent(const char* name)
{
    return InputEvent::CommandEvent(EngineString(name), true);
}

TEST(InputEventTest, AnEmptyEventIsIgnoredAndNamesNoCommand)
{
    InputEvent event(2);
    EXPECT_EQ(event.type, InputEvent::kIgnore);
    EXPECT_EQ(event.displayIndex, 2);
    EXPECT_EQ(event.commandName, nullptr);
    EXPECT_EQ(event.button, 0);
    EXPECT_EQ(event.modifiers, 0);
    EXPECT_EQ(event.character, 0);
    EXPECT_EQ(event.keyCode, 0);
    EXPECT_EQ(event.keyRepeat, 0);
    EXPECT_EQ(event.mousePosition.x, 0.0f);
    EXPECT_EQ(event.delta.y, 0.0f);

    InputEvent copy(event);
    EXPECT_EQ(copy.commandName, nullptr);
    EXPECT_EQ(copy.displayIndex, 2);
}

TEST(InputEventTest, ACopyOwnsItsOwnCommandName)
{
    InputEvent* source = new InputEvent(NamedEvent("Copy"));
    source->button = 3;
    source->mousePosition = {1.5f, -2.0f};
    source->keyRepeat = 1;
    InputEvent copy(*source);
    ASSERT_NE(copy.commandName, nullptr);
    EXPECT_NE(copy.commandName, source->commandName);
    source->commandName[0] = 'X';
    delete source;
    EXPECT_STREQ(copy.commandName, "Copy");
    EXPECT_EQ(copy.button, 3);
    EXPECT_EQ(copy.mousePosition.y, -2.0f);
    EXPECT_EQ(copy.keyRepeat, 1);

    InputEvent assigned(0);
    assigned = copy;
    EXPECT_STREQ(assigned.commandName, "Copy");
    EXPECT_NE(assigned.commandName, copy.commandName);
}

TEST(InputEventTest, AssigningAnUnnamedEventDropsTheOldName)
{
    InputEvent target = NamedEvent("SelectAllOfTheSelectableThings");
    InputEvent unnamed(5);
    unnamed.type = InputEvent::kKeyDown;
    const uint32_t before = GetAllocationManager().GetTotalAllocatedMemory();
    target = unnamed;
    EXPECT_LT(GetAllocationManager().GetTotalAllocatedMemory(), before) << "the old name was not freed";
    EXPECT_EQ(target.commandName, nullptr);
    EXPECT_EQ(target.type, InputEvent::kKeyDown);
    EXPECT_EQ(target.displayIndex, 5);
}

TEST(InputEventTest, SelfAssignmentChangesNothing)
{
    InputEvent event = NamedEvent("Paste");
    event.clickCount = 2;
    const char* name = event.commandName;
    InputEvent& alias = event;
    event = alias;
    EXPECT_EQ(event.commandName, name);
    EXPECT_STREQ(event.commandName, "Paste");
    EXPECT_EQ(event.clickCount, 2);
}

TEST(InputEventTest, CommandEvents)
{
    InputEvent execute = InputEvent::CommandEvent(EngineString("Copy"), true);
    InputEvent validate = InputEvent::CommandEvent(EngineString("Copy"), false);
    EXPECT_EQ(execute.type, InputEvent::kExecuteCommand);
    EXPECT_EQ(validate.type, InputEvent::kValidateCommand);
    EXPECT_EQ(validate.displayIndex, 0);
    EXPECT_EQ(validate.modifiers, 0);
    EXPECT_EQ(validate.keyRepeat, 0);

    // Byte for byte, a long name in a buffer of its own.
    EngineString longName("FrameSelectedWithChildren\xc3\xa9");
    InputEvent named = InputEvent::CommandEvent(longName, true);
    ASSERT_NE(named.commandName, nullptr);
    EXPECT_NE(static_cast<const char*>(named.commandName), longName.c_str());
    EXPECT_EQ(std::memcmp(named.commandName, longName.c_str(), longName.size() + 1), 0);

    InputEvent empty = InputEvent::CommandEvent(EngineString(), false);
    ASSERT_NE(empty.commandName, nullptr);
    EXPECT_STREQ(empty.commandName, "");
}

TEST(InputEventTest, NormalizeKeyEvent)
{
    struct Case
    {
        uint16_t keyCode;
        uint16_t character;
        int32_t modifiers;
        uint16_t expectedCharacter;
        int32_t expectedModifiers;
    };
    const Case cases[] = {
        {273, 'a', 0, 0, InputEvent::kFunctionKey}, // up arrow
        {276, 'a', InputEvent::kShift, 0, InputEvent::kShift | InputEvent::kFunctionKey},
        {8, 8, 0, 0, InputEvent::kFunctionKey},              // backspace
        {127, 127, 0, 0, InputEvent::kFunctionKey},          // delete
        {278, 'h', 0, 0, InputEvent::kFunctionKey},          // home
        {296, 'f', 0, 0, InputEvent::kFunctionKey},          // f15
        {277, 'i', InputEvent::kAlt, 'i', InputEvent::kAlt}, // insert types as usual
        {297, 'x', 0, 'x', 0},
        {13, 13, 0, 10, 0},                         // return
        {271, 13, InputEvent::kFunctionKey, 10, 0}, // keypad enter
        {260, '4', InputEvent::kFunctionKey | InputEvent::kNumLock, '4', InputEvent::kNumLock},
        {'c', 'c', InputEvent::kControl, 0, InputEvent::kControl},
        {273, 'a', InputEvent::kControl, 0, InputEvent::kControl | InputEvent::kFunctionKey},
        {260, '4', InputEvent::kControl, 0, InputEvent::kControl},
    };
    for (const Case& c : cases)
    {
        InputEvent event(0);
        event.type = InputEvent::kKeyDown;
        event.keyCode = c.keyCode;
        event.character = c.character;
        event.modifiers = c.modifiers;
        InputEvent& result = InputEvent::NormalizeKeyEvent(event);
        EXPECT_EQ(&result, &event);
        EXPECT_EQ(event.character, c.expectedCharacter) << "key " << c.keyCode;
        EXPECT_EQ(event.modifiers, c.expectedModifiers) << "key " << c.keyCode;
    }
}

class InputEventDumpTest : public testing::Test
{
protected:
    void SetUp() override
    {
        s_Printed.clear();
        m_Previous = GetConsoleHook();
        SetConsoleHook(&Keep);
    }
    void TearDown() override { SetConsoleHook(m_Previous); }

    static std::string Dump(const InputEvent& event)
    {
        s_Printed.clear();
        InputEvent::DebugPrint(event);
        return s_Printed;
    }

private:
    static bool Keep(LogKind kind, const char* format, va_list args)
    {
        EXPECT_EQ(kind, LogKind::Console);
        EXPECT_STREQ(format, "%s");
        char buffer[2048];
        std::vsnprintf(buffer, sizeof(buffer), format, args);
        s_Printed += buffer;
        return false;
    }
    static inline std::string s_Printed;
    ConsoleHook m_Previous = nullptr;
};

TEST_F(InputEventDumpTest, MouseDownSharesTheModifierLine)
{
    InputEvent event(1);
    event.type = InputEvent::kMouseDown;
    event.mousePosition = {10.5f, 20.0f};
    event.delta = {-1.0f, 0.25f};
    event.button = 1;
    event.clickCount = 2;
    EXPECT_EQ(Dump(event), "Event: kMouseDown for display 1\n"
                           "  Pos (10.500000, 20.000000) \t   Delta: (-1.000000, 0.250000)\n"
                           "  Button: 1  Click count: 2  Mod: none \n");
}

TEST_F(InputEventDumpTest, KeyEvents)
{
    InputEvent event(0);
    event.type = InputEvent::kKeyDown;
    event.character = 7;
    event.keyCode = 97;
    EXPECT_EQ(Dump(event), "Event: kKeyDown for display 0\n"
                           "  character: code 7\n"
                           "  keycode: '97'\n"
                           "  keyRepeat: false\n"
                           "  Mod: none \n");

    event.type = InputEvent::kScrollWheel;
    event.character = 'a';
    event.keyRepeat = 1;
    event.modifiers = 0x7F;
    EXPECT_EQ(Dump(event), "Event: kScrollWheel for display 0\n"
                           "  character: 'a'\n"
                           "  keycode: '97'\n"
                           "  keyRepeat: true\n"
                           "  Mod: shift ctrl alt cmd num capslock fkey \n");
}

TEST_F(InputEventDumpTest, TypesOutsideBothGroups)
{
    struct Case
    {
        int32_t type;
        const char* line;
    };
    const Case cases[] = {
        {InputEvent::kRepaint, "Event: kRepaint for display 0\n"},
        {15, "Event: kContextClick for display 0\n"},
        {17, "Event: kMouseLeaveWindow for display 0\n"},
        {18, "Event: <unknown> for display 0\n"},
        {-1, "Event: <unknown> for display 0\n"},
        {INT32_MIN, "Event: <unknown> for display 0\n"},
    };
    for (const Case& c : cases)
    {
        InputEvent event(0);
        event.type = c.type;
        event.modifiers = InputEvent::kShift | InputEvent::kCapsLock;
        EXPECT_EQ(Dump(event), std::string(c.line) + "  Mod: shift capslock \n") << c.type;
    }
}

TEST_F(InputEventDumpTest, UnnamedMouseTypesPrintThePosition)
{
    InputEvent event(3);
    event.type = 21;
    EXPECT_EQ(Dump(event), "Event: <unknown> for display 3\n"
                           "  Pos (0.000000, 0.000000) \t   Delta: (0.000000, 0.000000)\n"
                           "  Button: 0  Click count: 0  Mod: none \n");
}
} // namespace
