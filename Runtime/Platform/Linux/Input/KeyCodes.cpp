#include "Runtime/Platform/Linux/Input/KeyCodes.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>

namespace
{
struct KeyNameTable
{
    // 570 names with their NULs: at most 22 bytes each ("joystick 11 button 19").
    char names[kKeyCodeCount][24] = {};

    KeyNameTable()
    {
        static const char* const kControl[][2] = {{"\x08", "backspace"}, {"\x09", "tab"},   {"\x0c", "clear"},
                                                  {"\x0d", "return"},    {"\x13", "pause"}, {"\x1b", "escape"},
                                                  {" ", "space"},        {"\x7f", "delete"}};
        for (const auto& entry : kControl)
            std::snprintf(names[static_cast<unsigned char>(entry[0][0])], sizeof(names[0]), "%s", entry[1]);
        for (int code = 33; code <= 64; ++code)
            if (code != 37)
                names[code][0] = static_cast<char>(code);
        for (int code = 91; code <= 122; ++code)
            names[code][0] = static_cast<char>(code);
        for (int code = 160; code <= 255; ++code)
            std::snprintf(names[code], sizeof(names[0]), "world %d", code - 160);
        for (int code = 256; code <= 265; ++code)
            std::snprintf(names[code], sizeof(names[0]), "[%d]", code - 256);
        static const char* const kNamed[] = {"[.]",
                                             "[/]",
                                             "[*]",
                                             "[-]",
                                             "[+]",
                                             "enter",
                                             "equals",
                                             "up",
                                             "down",
                                             "right",
                                             "left",
                                             "insert",
                                             "home",
                                             "end",
                                             "page up",
                                             "page down",
                                             "f1",
                                             "f2",
                                             "f3",
                                             "f4",
                                             "f5",
                                             "f6",
                                             "f7",
                                             "f8",
                                             "f9",
                                             "f10",
                                             "f11",
                                             "f12",
                                             "f13",
                                             "f14",
                                             "f15",
                                             "",
                                             "",
                                             "",
                                             "numlock",
                                             "caps lock",
                                             "scroll lock",
                                             "right shift",
                                             "left shift",
                                             "right ctrl",
                                             "left ctrl",
                                             "right alt",
                                             "left alt",
                                             "right cmd",
                                             "left cmd",
                                             "left super",
                                             "right super",
                                             "alt gr",
                                             "compose",
                                             "help",
                                             "print screen",
                                             "sys req",
                                             "break",
                                             "menu",
                                             "power",
                                             "euro",
                                             "undo"};
        static_assert(sizeof(kNamed) / sizeof(kNamed[0]) == 323 - 266);
        for (int i = 0; i < 323 - 266; ++i)
            std::snprintf(names[266 + i], sizeof(names[0]), "%s", kNamed[i]);
        for (int button = 0; button < kMouseButtonCount; ++button)
            std::snprintf(names[kFirstMouseButtonKey + button], sizeof(names[0]), "mouse %d", button);
        for (int button = 0; button < kJoystickButtonCount; ++button)
            std::snprintf(names[kFirstJoystickButtonKey + button], sizeof(names[0]), "joystick button %d", button);
        for (int joystick = 1; joystick <= 11; ++joystick)
            for (int button = 0; button < kJoystickButtonCount; ++button)
                std::snprintf(names[kFirstNumberedJoystickButtonKey + kJoystickButtonCount * (joystick - 1) + button],
                              sizeof(names[0]), "joystick %d button %d", joystick, button);
    }
};

const KeyNameTable& Table()
{
    static const KeyNameTable table;
    return table;
}

// Ordered by the common prefix's bytes, then by length.
struct NameView
{
    const char* text;
    uint32_t length;
};

NameView ViewOf(const EngineString& name)
{
    return {name.c_str(), name.size()};
}

bool Less(NameView a, NameView b)
{
    uint32_t common = std::min(a.length, b.length);
    int order = common != 0 ? std::memcmp(a.text, b.text, common) : 0;
    return order != 0 ? order < 0 : a.length < b.length;
}

// Transparent, so a lookup compares the caller's bytes without copying them.
struct NameLess
{
    using is_transparent = void;
    bool operator()(const EngineString& a, const EngineString& b) const { return Less(ViewOf(a), ViewOf(b)); }
    bool operator()(const EngineString& a, NameView b) const { return Less(ViewOf(a), b); }
    bool operator()(NameView a, const EngineString& b) const { return Less(a, ViewOf(b)); }
};

using KeyNameMap = std::map<EngineString, KeyCode, NameLess>;
KeyNameMap* g_KeyNameMap = nullptr;
} // namespace

const char* KeyName(KeyCode code)
{
    if (code < 0 || code >= kKeyCodeCount)
        return "";
    return Table().names[code];
}

EngineString KeyToString(KeyCode code)
{
    return EngineString(KeyName(code));
}

KeyCode StringToKey(const char* name, uint32_t length)
{
    if (name == nullptr || length == 0)
        return 0;
    if (g_KeyNameMap != nullptr)
    {
        auto found = g_KeyNameMap->find(NameView{name, length});
        return found != g_KeyNameMap->end() ? found->second : 0;
    }
    const KeyNameTable& table = Table();
    for (KeyCode code = 1; code < kKeyCodeCount; ++code)
        if (std::strlen(table.names[code]) == length && std::memcmp(table.names[code], name, length) == 0)
            return code;
    return 0;
}

KeyCode StringToKey(const char* name)
{
    return name == nullptr ? 0 : StringToKey(name, static_cast<uint32_t>(std::strlen(name)));
}

KeyCode JoystickButtonToKey(int32_t joystick, int32_t button)
{
    char text[100];
    if (joystick != 0)
        std::snprintf(text, sizeof(text), "joystick %d button %d", joystick, button);
    else
        std::snprintf(text, sizeof(text), "joystick button %d", button);
    return StringToKey(text);
}

void InitializeKeyNameMap()
{
    if (g_KeyNameMap != nullptr)
        return;
    g_KeyNameMap = new KeyNameMap();
    for (KeyCode code = 0; code < kKeyCodeCount; ++code)
        (*g_KeyNameMap)[EngineString(KeyName(code), static_cast<uint32_t>(std::strlen(KeyName(code))),
                                     kLabelResource)] = code;
}

void CleanupKeyNameMap()
{
    delete g_KeyNameMap;
    g_KeyNameMap = nullptr;
}
