#pragma once

// One user-input or GUI event as it travels from the platform event pump through the event queue to
// the immediate-mode GUI and scripts, whose managed Event reads and writes these fields in place (the
// layout is fixed). Records are copied by value; each owns its command name exclusively.

#include "Runtime/Core/Text/EngineString.h"

#include <cstddef>
#include <cstdint>

struct InputEventPoint
{
    float x;
    float y;
};

struct InputEvent
{
    enum Type : int32_t
    {
        kMouseDown = 0,
        kMouseUp = 1,
        kMouseMove = 2,
        kMouseDrag = 3,
        kKeyDown = 4,
        kKeyUp = 5,
        kScrollWheel = 6,
        kRepaint = 7,
        kLayout = 8,
        kDragUpdated = 9,
        kDragPerform = 10,
        kIgnore = 11,
        kUsed = 12,
        kValidateCommand = 13,
        kExecuteCommand = 14,
        // Made by the event pump and read by the GUI: 15 travels like the drag types, 16 like a click;
        // 20 and 21 belong to the mouse group.
        kContextClick = 15,
        kMouseEnterWindow = 16,
        kMouseLeaveWindow = 17,
    };

    // Bits of modifiers.
    enum Modifiers : int32_t
    {
        kShift = 1,
        kControl = 2,
        kAlt = 4,
        kCommand = 8,
        kNumLock = 16,
        kCapsLock = 32,
        // Keys that type no character.
        kFunctionKey = 64,
    };

    // A Type value; producers may use values beyond the named ones.
    int32_t type;
    InputEventPoint mousePosition;
    InputEventPoint delta;
    int32_t button;
    int32_t modifiers;
    float pressure;
    int32_t clickCount;
    uint16_t character;
    uint16_t keyCode;
    int32_t displayIndex;
    // NUL-terminated, from the global array new; null for none.
    char* commandName;
    uint8_t keyRepeat;

    // An empty event (kIgnore) for the display.
    explicit InputEvent(int32_t displayIndex);
    InputEvent(const InputEvent& other);
    InputEvent& operator=(const InputEvent& other)
    {
        CopyFrom(other);
        return *this;
    }
    ~InputEvent();

    // Copies every field and gives this record its own copy of the command name.
    void CopyFrom(const InputEvent& other);

    // kExecuteCommand or kValidateCommand with a copy of the name; every other field zero.
    static InputEvent CommandEvent(const EngineString& commandName, bool execute);
    // Applied to key events built from raw key presses: marks the keys that type nothing and makes a
    // typed carriage return a line feed.
    static InputEvent& NormalizeKeyEvent(InputEvent& event);
    // Writes a readable dump of the event to the console.
    static void DebugPrint(const InputEvent& event);
};

static_assert(offsetof(InputEvent, type) == 0);
static_assert(offsetof(InputEvent, mousePosition) == 4);
static_assert(offsetof(InputEvent, delta) == 12);
static_assert(offsetof(InputEvent, button) == 20);
static_assert(offsetof(InputEvent, modifiers) == 24);
static_assert(offsetof(InputEvent, pressure) == 28);
static_assert(offsetof(InputEvent, clickCount) == 32);
static_assert(offsetof(InputEvent, character) == 36);
static_assert(offsetof(InputEvent, keyCode) == 38);
static_assert(offsetof(InputEvent, displayIndex) == 40);
static_assert(offsetof(InputEvent, commandName) == 44);
static_assert(offsetof(InputEvent, keyRepeat) == 48);
static_assert(sizeof(InputEvent) == 52);
