#include "Runtime/Objects/Input/InputEvent.h"

#include "Runtime/Core/Logging/ConsoleStream.h"
#include "Runtime/Core/Text/FormatString.h"

#include <cstdarg>
#include <cstring>

namespace
{
// A new buffer of exactly the text's length and its terminator; null when memory runs out (the
// program's operator new reports that and returns null).
char* CopyCommandName(const char* name, size_t length)
{
    char* copy = new char[length + 1];
    if (copy != nullptr)
    {
        std::memcpy(copy, name, length);
        copy[length] = '\0';
    }
    return copy;
}

void CopyFieldsExceptName(InputEvent& to, const InputEvent& from)
{
    to.type = from.type;
    to.mousePosition = from.mousePosition;
    to.delta = from.delta;
    to.button = from.button;
    to.modifiers = from.modifiers;
    to.pressure = from.pressure;
    to.clickCount = from.clickCount;
    to.character = from.character;
    to.keyCode = from.keyCode;
    to.displayIndex = from.displayIndex;
    to.keyRepeat = from.keyRepeat;
}

constexpr const char* kTypeNames[] = {
    "kMouseDown",   "kMouseUp",         "kMouseMove",      "kMouseDrag",    "kKeyDown",          "kKeyUp",
    "kScrollWheel", "kRepaint",         "kLayout",         "kDragUpdated",  "kDragPerform",      "kIgnore",
    "kUsed",        "kValidateCommand", "kExecuteCommand", "kContextClick", "kMouseEnterWindow", "kMouseLeaveWindow",
};
constexpr int32_t kTypeNameCount = int32_t(sizeof(kTypeNames) / sizeof(kTypeNames[0]));
static_assert(kTypeNameCount == 18);

struct ModifierWord
{
    int32_t bit;
    const char* word;
};
constexpr ModifierWord kModifierWords[] = {
    {InputEvent::kShift, "shift "},      {InputEvent::kControl, "ctrl "}, {InputEvent::kAlt, "alt "},
    {InputEvent::kCommand, "cmd "},      {InputEvent::kNumLock, "num "},  {InputEvent::kCapsLock, "capslock "},
    {InputEvent::kFunctionKey, "fkey "},
};

bool IsMouseGroup(int32_t type)
{
    return (type >= InputEvent::kMouseDown && type <= InputEvent::kMouseDrag) || type == 20 || type == 21;
}

// The scroll wheel travels with the keyboard events.
bool IsKeyGroup(int32_t type)
{
    return type == InputEvent::kKeyDown || type == InputEvent::kKeyUp || type == InputEvent::kScrollWheel;
}

void AppendFormat(EngineString& text, const char* format, ...) __attribute__((format(printf, 2, 3)));
void AppendFormat(EngineString& text, const char* format, ...)
{
    // Four floats printed with %f stay far below this even at the largest magnitudes (about 50
    // characters each).
    char line[512];
    va_list args;
    va_start(args, format);
    int length = VFormatBuffer(line, sizeof(line), format, args);
    va_end(args);
    if (length > 0)
        text.append(line, uint32_t(length < int(sizeof(line)) ? length : int(sizeof(line)) - 1));
}
} // namespace

InputEvent::InputEvent(int32_t display)
    : type(kIgnore), mousePosition{0.0f, 0.0f}, delta{0.0f, 0.0f}, button(0), modifiers(0), pressure(0.0f),
      clickCount(0), character(0), keyCode(0), displayIndex(display), commandName(nullptr), keyRepeat(0)
{
}

InputEvent::InputEvent(const InputEvent& other) : commandName(nullptr)
{
    CopyFieldsExceptName(*this, other);
    if (other.commandName != nullptr)
        commandName = CopyCommandName(other.commandName, std::strlen(other.commandName));
}

InputEvent::~InputEvent()
{
    delete[] commandName;
}

void InputEvent::CopyFrom(const InputEvent& other)
{
    if (this == &other)
        return;
    CopyFieldsExceptName(*this, other);
    delete[] commandName;
    commandName = nullptr;
    if (other.commandName != nullptr)
        commandName = CopyCommandName(other.commandName, std::strlen(other.commandName));
}

InputEvent InputEvent::CommandEvent(const EngineString& name, bool execute)
{
    InputEvent event(0);
    event.type = execute ? kExecuteCommand : kValidateCommand;
    event.commandName = CopyCommandName(name.data(), name.size());
    return event;
}

InputEvent& InputEvent::NormalizeKeyEvent(InputEvent& event)
{
    if ((event.modifiers & kControl) != 0)
        event.character = 0;
    const uint16_t key = event.keyCode;
    // The keypad keys, "[0]" to "[9]" up to "enter" and "equals".
    if (key >= 256 && key <= 272)
        event.modifiers &= ~kFunctionKey;
    // Backspace, delete, the arrows, home, end, the page keys and f1 to f15; insert (277) types as usual.
    if (key == 8 || key == 127 || (key >= 273 && key <= 276) || (key >= 278 && key <= 296))
    {
        event.modifiers |= kFunctionKey;
        event.character = 0;
    }
    else if (event.character == '\r')
    {
        event.character = '\n';
    }
    return event;
}

void InputEvent::DebugPrint(const InputEvent& event)
{
    EngineString text(kLabelTempAlloc);
    // The type is signed: producers' values outside the table, negative ones too, have no name.
    const char* typeName = event.type >= 0 && event.type < kTypeNameCount ? kTypeNames[event.type] : "<unknown>";
    AppendFormat(text, "Event: %s for display %d\n", typeName, event.displayIndex);
    if (IsMouseGroup(event.type))
    {
        AppendFormat(text, "  Pos (%f, %f) \t   Delta: (%f, %f)\n", double(event.mousePosition.x),
                     double(event.mousePosition.y), double(event.delta.x), double(event.delta.y));
        // No line breaks: these share the line the modifiers end.
        AppendFormat(text, "  Button: %d", event.button);
        AppendFormat(text, "  Click count: %d", event.clickCount);
    }
    if (IsKeyGroup(event.type))
    {
        if (event.character >= 32 && event.character <= 127)
            AppendFormat(text, "  character: '%c'\n", char(event.character));
        else
            AppendFormat(text, "  character: code %d\n", int(event.character));
        AppendFormat(text, "  keycode: '%d'\n", int(event.keyCode));
        AppendFormat(text, "  keyRepeat: %s\n", event.keyRepeat != 0 ? "true" : "false");
    }
    text.append("  Mod: ");
    if (event.modifiers == 0)
        text.append("none ");
    for (const ModifierWord& modifier : kModifierWords)
    {
        if ((event.modifiers & modifier.bit) != 0)
            text.append(modifier.word);
    }
    text.append("\n");
    PrintToConsole("%s", text.c_str());
}
