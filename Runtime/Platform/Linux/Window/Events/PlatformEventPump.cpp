#include "Runtime/Platform/Linux/Window/Events/PlatformEventPump.h"

#include "Runtime/Core/Memory/LabelledAllocation.h"
#include "Runtime/Core/Text/UnicodeConversion.h"
#include "Runtime/Platform/Linux/Input/InputEventQueue.h"
#include "Runtime/Platform/Linux/Input/InputManager.h"
#include "Runtime/Platform/Linux/Window/Events/GameControllers.h"
#include "Runtime/Platform/Linux/Window/SDLWindow.h"
#include "Runtime/Platform/Linux/Window/ScreenManagerLinux.h"
#include "Runtime/Platform/Linux/Window/WindowServices.h"

#include <array>
#include <cmath>

namespace
{
PlatformMouseState s_Mouse = {};
MemoryLabel s_BufferLabel = kLabelInput;

// Engine key codes of the SDL scancodes behind SDL's scancode-based keycodes.
constexpr int32_t kScancodeTableSize = SDL_NUM_SCANCODES;
static_assert(kScancodeTableSize == 512);

constexpr std::array<int16_t, kScancodeTableSize> MakeScancodeTable()
{
    std::array<int16_t, kScancodeTableSize> table = {};
    table[SDL_SCANCODE_CAPSLOCK] = 301;
    for (int i = 0; i < 12; ++i)
        table[SDL_SCANCODE_F1 + i] = int16_t(282 + i);
    for (int i = 0; i < 3; ++i)
        table[SDL_SCANCODE_F13 + i] = int16_t(294 + i);
    table[SDL_SCANCODE_PRINTSCREEN] = 316;
    // The key table names 302 "scroll lock" and 266 "[.]".
    table[SDL_SCANCODE_SCROLLLOCK] = 302;
    table[SDL_SCANCODE_PAUSE] = 19;
    table[SDL_SCANCODE_INSERT] = 277;
    table[SDL_SCANCODE_HOME] = 278;
    table[SDL_SCANCODE_PAGEUP] = 280;
    table[SDL_SCANCODE_END] = 279;
    table[SDL_SCANCODE_PAGEDOWN] = 281;
    table[SDL_SCANCODE_RIGHT] = 275;
    table[SDL_SCANCODE_LEFT] = 276;
    table[SDL_SCANCODE_DOWN] = 274;
    table[SDL_SCANCODE_UP] = 273;
    table[SDL_SCANCODE_NUMLOCKCLEAR] = 300;
    table[SDL_SCANCODE_KP_DIVIDE] = 267;
    table[SDL_SCANCODE_KP_MULTIPLY] = 268;
    table[SDL_SCANCODE_KP_MINUS] = 269;
    table[SDL_SCANCODE_KP_PLUS] = 270;
    table[SDL_SCANCODE_KP_ENTER] = 271;
    for (int i = 0; i < 9; ++i)
        table[SDL_SCANCODE_KP_1 + i] = int16_t(257 + i);
    table[SDL_SCANCODE_KP_0] = 256;
    table[SDL_SCANCODE_KP_PERIOD] = 266;
    table[SDL_SCANCODE_KP_EQUALS] = 272;
    table[SDL_SCANCODE_POWER] = 320;
    table[SDL_SCANCODE_HELP] = 315;
    table[SDL_SCANCODE_MENU] = 319;
    table[SDL_SCANCODE_UNDO] = 322;
    table[SDL_SCANCODE_SYSREQ] = 317;
    table[SDL_SCANCODE_CLEAR] = 12;
    table[SDL_SCANCODE_LCTRL] = 306;
    table[SDL_SCANCODE_RCTRL] = 305;
    table[SDL_SCANCODE_LSHIFT] = 304;
    table[SDL_SCANCODE_RSHIFT] = 303;
    table[SDL_SCANCODE_LALT] = 308;
    table[SDL_SCANCODE_RALT] = 307;
    table[SDL_SCANCODE_LGUI] = 310;
    table[SDL_SCANCODE_RGUI] = 309;
    table[SDL_SCANCODE_MODE] = 313;
    return table;
}
constexpr std::array<int16_t, kScancodeTableSize> kScancodeToKey = MakeScancodeTable();

// The characters the keypad keys type.
constexpr std::array<uint8_t, kScancodeTableSize> MakeKeypadCharacterTable()
{
    std::array<uint8_t, kScancodeTableSize> table = {};
    table[SDL_SCANCODE_KP_DIVIDE] = '/';
    table[SDL_SCANCODE_KP_MULTIPLY] = '*';
    table[SDL_SCANCODE_KP_MINUS] = '-';
    table[SDL_SCANCODE_KP_PLUS] = '+';
    table[SDL_SCANCODE_KP_ENTER] = 10;
    for (int i = 0; i < 9; ++i)
        table[SDL_SCANCODE_KP_1 + i] = uint8_t('1' + i);
    table[SDL_SCANCODE_KP_0] = '0';
    table[SDL_SCANCODE_KP_PERIOD] = '.';
    table[SDL_SCANCODE_KP_EQUALS] = '=';
    return table;
}
constexpr std::array<uint8_t, kScancodeTableSize> kKeypadCharacters = MakeKeypadCharacterTable();

constexpr int32_t FoldToLower(int32_t code)
{
    return code >= 'A' && code <= 'Z' ? code + ('a' - 'A') : code;
}

// SDL queues a key's text right behind the key event: looking at the head of the queue finds it without
// searching the whole queue for every key press.
bool TakeFollowingTextInputEvent(SDL_Event& text)
{
    if (SDL_PeepEvents(&text, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) != 1 || text.type != SDL_TEXTINPUT)
        return false;
    return PeekTextInputEvent(text);
}

void RequestQuit()
{
    if (InputManager* input = GetInputManager())
        input->RequestQuit();
}

InputEventPoint ToTopLeft(InputEventPoint position)
{
    const ScreenManagerLinux* screen = GetScreenManager();
    const float height = screen ? float(screen->GetHeight()) : 0.0f;
    return {position.x, height - position.y};
}

void PushEvent(const InputEvent& event)
{
    GetInputEventQueue().Push(event);
}

void HandleWindowEvent(const SDL_WindowEvent& window)
{
    ScreenManagerLinux* screen = GetScreenManager();
    switch (window.event)
    {
    case SDL_WINDOWEVENT_MOVED:
        if (screen)
            screen->OnDisplayChanged(SDL_GetWindowDisplayIndex(screen->GetWindow()));
        break;
    case SDL_WINDOWEVENT_RESIZED:
        // 32767 is what some window managers send while a size is not known yet.
        if (screen && window.data1 != 32767 && window.data2 != 32767)
            screen->OnWindowResized(window.data1, window.data2);
        break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        playerwindow::SetPlayerFocus(true);
        if (screen)
        {
            playerwindow::SetPlayerPauseState(0, true);
            screen->SetIsFocused(true);
        }
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        playerwindow::SetPlayerFocus(false);
        if (screen)
        {
            screen->SetIsFocused(false);
            if (!playerwindow::GetRunInBackground())
                playerwindow::SetPlayerPauseState(1, true);
        }
        break;
    case SDL_WINDOWEVENT_CLOSE:
        RequestQuit();
        break;
    default:
        break;
    }
}

void HandleMouseMotion(const SDL_MouseMotionEvent& motion)
{
    const ScreenManagerLinux* screen = GetScreenManager();
    WindowPoint point = {float(motion.x), float(motion.y)};
    if (screen)
        point = screen->WindowToScreen(point);
    const float height = screen ? float(screen->GetHeight()) : 0.0f;
    s_Mouse.position = {point.x, height - point.y};
    s_Mouse.accumulatedDelta.x += float(motion.xrel);
    s_Mouse.accumulatedDelta.y -= float(motion.yrel);
    if (std::trunc(s_Mouse.accumulatedDelta.x) == 0.0f && std::trunc(s_Mouse.accumulatedDelta.y) == 0.0f)
        return;
    const uint32_t buttons = motion.state;
    const bool dragging = (buttons & (SDL_BUTTON_LMASK | SDL_BUTTON_MMASK | SDL_BUTTON_RMASK)) != 0;
    int32_t button = 0;
    if (buttons & SDL_BUTTON_RMASK)
        button += 1;
    if (buttons & SDL_BUTTON_MMASK)
        button += 2;
    InputEvent event(0);
    MakeMouseInputEvent(event, dragging ? InputEvent::kMouseDrag : InputEvent::kMouseMove, {point.x, point.y}, button,
                        s_Mouse.currentModifiers, motion.timestamp);
    PushEvent(event);
}
constexpr std::array<int16_t, 1024> MakeKeyCodeTable()
{
    std::array<int16_t, 1024> table = {};
    for (int32_t code = 28; code <= 127; ++code)
        table[size_t(code)] = int16_t(FoldToLower(code));
    for (int32_t code : {8, 9, 13, 27})
        table[size_t(code)] = int16_t(code);
    for (size_t scancode = 0; scancode < kScancodeToKey.size(); ++scancode)
        table[0x200u | scancode] = kScancodeToKey[scancode];
    return table;
}
} // namespace

static_assert((uint32_t(SDLK_SCANCODE_MASK) >> eventpump::kScancodeFlagShift) == 0x200u);
constexpr std::array<int16_t, 1024> kKeyCodeTableValues = MakeKeyCodeTable();
const int16_t* const eventpump::kKeyCodeOfKeycode = kKeyCodeTableValues.data();

void PumpPlatformEvents()
{
    void* buffer = MallocWithLabel(kSDLEventRecordSize, 16, s_BufferLabel);
    if (buffer)
    {
        auto* event = static_cast<SDL_Event*>(buffer);
        while (SDL_PollEvent(event) == 1)
            HandlePlatformEvent(*event);
        FreeWithLabel(buffer, s_BufferLabel);
    }
    InputManager* input = GetInputManager();
    if (input)
    {
        input->m_MouseDelta = {s_Mouse.accumulatedDelta.x, s_Mouse.accumulatedDelta.y};
        input->m_MouseScrollDelta = {s_Mouse.accumulatedScroll.x, s_Mouse.accumulatedScroll.y};
    }
    ClearEventPumpCounters();
    if (input)
    {
        input->m_MousePosition = {s_Mouse.position.x, s_Mouse.position.y};
        ApplyAnyJoystickButtonFlags();
    }
}

void HandlePlatformEvent(const SDL_Event& event)
{
    // While paused only window events pass, and quit requests: a paused player can still be closed.
    if (playerwindow::GetPlayerPauseState() == 2 && event.type != SDL_WINDOWEVENT && event.type != SDL_QUIT)
        return;
    switch (event.type)
    {
    case SDL_QUIT:
        RequestQuit();
        break;
    case SDL_WINDOWEVENT:
        HandleWindowEvent(event.window);
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        HandleKeyboardEvent(event, event.type == SDL_KEYDOWN);
        break;
    case SDL_MOUSEMOTION:
        HandleMouseMotion(event.motion);
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        HandleMouseButtonEvent(event, event.type == SDL_MOUSEBUTTONDOWN);
        break;
    case SDL_MOUSEWHEEL:
        HandleMouseWheelEvent(event.wheel.x, event.wheel.y, s_Mouse.position, s_Mouse.currentModifiers);
        break;
    case SDL_CONTROLLERAXISMOTION:
        HandleControllerAxis(event);
        break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
        HandleControllerButton(event, event.type == SDL_CONTROLLERBUTTONDOWN);
        break;
    case SDL_CONTROLLERDEVICEADDED:
        HandleControllerDeviceAdded(event);
        break;
    case SDL_CONTROLLERDEVICEREMOVED:
        HandleControllerDeviceRemoved(event);
        break;
    default:
        break;
    }
}

void HandleKeyboardEvent(const SDL_Event& event, bool pressed)
{
    const int32_t key = KeyEventToKeyCode(event);
    uint32_t character = KeyEventToCharacter(event);
    s_Mouse.currentModifiers = TranslateSDLModifiers(event.key.keysym.mod);
    InputManager* input = GetInputManager();

    if (pressed)
    {
        SDL_Event text;
        if (TakeFollowingTextInputEvent(text))
        {
            const char* utf8 = text.text.text;
            const uint32_t length = uint32_t(SDL_strlen(utf8));
            if (input)
                input->m_InputString.append(utf8, length);
            uint32_t codePoints[SDL_TEXTINPUTEVENT_TEXT_SIZE] = {};
            const auto* source = reinterpret_cast<const uint8_t*>(utf8);
            uint32_t* target = codePoints;
            DecodeUTF8To32(&source, source + length, &target);
            if (target != codePoints)
                character = codePoints[0];
        }
        else if (input && (key == 8 || key == 10 || key == 13))
        {
            const char typed = char(key);
            input->m_InputString.append(&typed, 1);
        }
    }

    if (key != 0 && input && !(input->m_EatKeyPressOnTextFieldFocus && input->m_TextFieldInput))
        input->SetKeyState(key, pressed);

    InputEvent keyEvent(0);
    MakeKeyInputEvent(keyEvent, pressed ? InputEvent::kKeyDown : InputEvent::kKeyUp, key, character,
                      s_Mouse.currentModifiers, s_Mouse.position);
    if (key != 0 || keyEvent.character != 0)
        PushEvent(keyEvent);
}

void HandleMouseButtonEvent(const SDL_Event& event, bool pressed)
{
    int32_t index = event.button.button;
    if (index == SDL_BUTTON_LEFT)
        index = 0;
    else if (index == SDL_BUTTON_RIGHT)
        index = 1;
    if (InputManager* input = GetInputManager())
        input->SetKeyState(kFirstMouseButtonKey + index, pressed);
    InputEvent buttonEvent(0);
    MakeMouseInputEvent(buttonEvent, pressed ? InputEvent::kMouseDown : InputEvent::kMouseUp,
                        ToTopLeft(s_Mouse.position), index, s_Mouse.currentModifiers, event.button.timestamp);
    PushEvent(buttonEvent);
}

void HandleMouseWheelEvent(int32_t x, int32_t y, InputEventPoint position, int32_t modifiers)
{
    if (x == 0 && y == 0)
        return;
    s_Mouse.accumulatedScroll.x += 0.5f * float(x);
    s_Mouse.accumulatedScroll.y += 0.5f * float(y);
    InputEvent event(0);
    MakeScrollWheelInputEvent(event, s_Mouse.accumulatedScroll, position, modifiers);
    PushEvent(event);
}

void MakeMouseInputEvent(InputEvent& event, int32_t type, InputEventPoint position, int32_t button, int32_t modifiers,
                         uint32_t timestamp)
{
    event.type = type > 15 ? int32_t(InputEvent::kIgnore) : type;
    event.modifiers = modifiers;
    switch (event.type)
    {
    case InputEvent::kMouseDown:
    case InputEvent::kMouseUp:
        event.button = button;
        if (button == 0)
        {
            uint32_t& last =
                event.type == InputEvent::kMouseDown ? s_Mouse.lastLeftPressTime : s_Mouse.lastLeftReleaseTime;
            event.clickCount = timestamp - last < kDoubleClickMilliseconds ? 2 : 1;
            last = timestamp;
        }
        else
        {
            event.clickCount = 1;
        }
        break;
    case InputEvent::kMouseMove:
        event.button = 0;
        break;
    case InputEvent::kMouseDrag:
    case InputEvent::kDragUpdated:
    case InputEvent::kDragPerform:
    case InputEvent::kContextClick:
        event.button = button;
        break;
    default:
        event.type = InputEvent::kIgnore;
        break;
    }
    event.mousePosition = position;
    event.delta = {position.x - s_Mouse.lastEventPosition.x, position.y - s_Mouse.lastEventPosition.y};
    s_Mouse.lastEventPosition = position;
}

void MakeKeyInputEvent(InputEvent& event, int32_t type, int32_t keyCode, uint32_t character, int32_t modifiers,
                       InputEventPoint position)
{
    event.type = type;
    event.keyCode = uint16_t(keyCode);
    event.character = uint16_t(character);
    event.mousePosition = position;
    const uint16_t key = event.keyCode;
    if (key == 305 || key == 306)
        modifiers |= InputEvent::kControl;
    if (key == 303 || key == 304)
        modifiers |= InputEvent::kShift;
    if (key == 301)
        modifiers |= InputEvent::kCapsLock;
    if (key == 307 || key == 308)
        modifiers |= InputEvent::kAlt;
    // The GUI keys ("right cmd", "left cmd").
    if (key == 309 || key == 310)
        modifiers |= InputEvent::kCommand;
    if ((key >= 273 && key <= 314) || key == 8 || key == 127)
    {
        modifiers |= InputEvent::kFunctionKey;
        event.character = 0;
    }
    else if (event.character == 13)
    {
        event.character = 10;
    }
    event.modifiers = modifiers;
}

void MakeScrollWheelInputEvent(InputEvent& event, InputEventPoint delta, InputEventPoint position, int32_t modifiers)
{
    event.type = InputEvent::kScrollWheel;
    event.delta = delta;
    event.mousePosition = position;
    event.modifiers = modifiers;
    s_Mouse.lastEventPosition = position;
}

int32_t TranslateSDLKeyCode(SDL_Keycode keycode)
{
    if (keycode & SDLK_SCANCODE_MASK)
    {
        const uint32_t scancode = uint32_t(keycode) & ~uint32_t(SDLK_SCANCODE_MASK);
        return scancode < uint32_t(kScancodeTableSize) ? kScancodeToKey[scancode] : 0;
    }
    if (keycode == 8 || keycode == 9 || keycode == 13 || keycode == 27)
        return keycode;
    return 0;
}

uint32_t KeyEventToCharacter(const SDL_Event& event)
{
    const SDL_Keycode keycode = event.key.keysym.sym;
    if (keycode == 9)
        return 9;
    if (keycode >= 28 && keycode <= 127)
        return uint32_t(FoldToLower(keycode));
    if (keycode & SDLK_SCANCODE_MASK)
    {
        const uint32_t scancode = uint32_t(keycode) & ~uint32_t(SDLK_SCANCODE_MASK);
        if (scancode < uint32_t(kScancodeTableSize) && kKeypadCharacters[scancode] != 0)
            return kKeypadCharacters[scancode];
    }
    return uint32_t(TranslateSDLKeyCode(keycode));
}

int32_t TranslateSDLModifiers(uint16_t modifiers)
{
    int32_t bits = 0;
    if (modifiers & KMOD_CTRL)
        bits |= InputEvent::kControl;
    if (modifiers & KMOD_SHIFT)
        bits |= InputEvent::kShift;
    if (modifiers & KMOD_CAPS)
        bits |= InputEvent::kCapsLock;
    if (modifiers & KMOD_ALT)
        bits |= InputEvent::kAlt;
    if (modifiers & KMOD_GUI)
        bits |= InputEvent::kCommand;
    return bits;
}

void ResetInputState()
{
    s_Mouse.accumulatedDelta = {0.0f, 0.0f};
    if (InputManager* input = GetInputManager())
        input->ResetInputAxes();
}

void ResetMouseState()
{
    s_Mouse.position = {0.0f, 0.0f};
    ClearEventPumpCounters();
}

void ClearEventPumpCounters()
{
    s_Mouse.accumulatedDelta = {0.0f, 0.0f};
    s_Mouse.accumulatedScroll = {0.0f, 0.0f};
}

const PlatformMouseState& GetPlatformMouseState()
{
    return s_Mouse;
}

void SetEventPumpBufferLabel(MemoryLabel label)
{
    s_BufferLabel = label;
}
