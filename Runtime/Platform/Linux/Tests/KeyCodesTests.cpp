#include "Runtime/Platform/Linux/Input/KeyCodes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

namespace
{
struct NameCase
{
    const char* name;
    KeyCode code;
};

const NameCase kNameCases[] = {
    {"space", 32},
    {"joystick 3 button 7", 397},
    {"mouse 6", 329},
    {"A", 0},
    {"Space", 0},
    {" space", 0},
    {"space ", 0},
    {"", 0},
    {"backspace", 8},
    {"escape", 27},
    {"!", 33},
    {"@", 64},
    {"`", 96},
    {"z", 122},
    {"delete", 127},
    {"world 95", 255},
    {"[9]", 265},
    {"equals", 272},
    {"page down", 281},
    {"f15", 296},
    {"undo", 322},
    {"joystick button 19", 349},
    {"joystick 1 button 0", 350},
    {"joystick 11 button 19", 569},
};

void ExpectNameCases()
{
    for (const NameCase& entry : kNameCases)
        EXPECT_EQ(StringToKey(entry.name), entry.code) << '"' << entry.name << '"';
}
} // namespace

TEST(KeyCodes, NamesConvertBothWaysWithAndWithoutTheMap)
{
    ExpectNameCases();
    InitializeKeyNameMap();
    ExpectNameCases();
    // Every named code comes back from its own name.
    for (KeyCode code = 1; code < kKeyCodeCount; ++code)
    {
        if (KeyName(code)[0] != '\0')
        {
            EXPECT_EQ(StringToKey(KeyToString(code)), code) << code;
        }
    }
    CleanupKeyNameMap();
    ExpectNameCases();
}

TEST(KeyCodes, UnnamedAndOutOfRangeCodesGiveTheEmptyName)
{
    for (KeyCode code : {0, 37, 65, 90, 123, 297, 299, 570, -1, 100000})
        EXPECT_STREQ(KeyToString(code).c_str(), "") << code;
    EXPECT_STREQ(KeyToString(569).c_str(), "joystick 11 button 19");
    EXPECT_STREQ(KeyToString(160).c_str(), "world 0");
    EXPECT_STREQ(KeyToString(92).c_str(), "\\");
}

TEST(KeyCodes, NamesAreLowerCaseAndUnique)
{
    std::set<std::string> seen;
    int named = 0;
    for (KeyCode code = 0; code < kKeyCodeCount; ++code)
    {
        const char* name = KeyName(code);
        if (name[0] == '\0')
            continue;
        ++named;
        EXPECT_TRUE(seen.insert(name).second) << name;
        for (const char* c = name; *c != '\0'; ++c)
            EXPECT_FALSE(*c >= 'A' && *c <= 'Z') << name;
    }
    // 6 controls, space, 31 printable, 32 brackets and letters, delete, 96 world, 17 keypad, 9 arrows
    // and paging, 15 function keys, 23 modifiers and specials, 7 mouse, 240 joystick buttons.
    EXPECT_EQ(named, 6 + 1 + 31 + 32 + 1 + 96 + 17 + 9 + 15 + 23 + 7 + 240);
}

TEST(KeyCodes, JoystickButtonToKey)
{
    EXPECT_EQ(JoystickButtonToKey(0, 5), 335);
    EXPECT_EQ(JoystickButtonToKey(11, 19), 569);
    EXPECT_EQ(JoystickButtonToKey(1, 0), 350);
    EXPECT_EQ(JoystickButtonToKey(12, 0), 0);
    EXPECT_EQ(JoystickButtonToKey(1, 20), 0);
    EXPECT_EQ(JoystickButtonToKey(-1, 0), 0);
}
