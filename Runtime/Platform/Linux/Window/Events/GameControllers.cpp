#include "Runtime/Platform/Linux/Window/Events/GameControllers.h"

#include "Runtime/Core/Containers/LabelledStlAllocator.h"
#include "Runtime/Platform/Linux/Input/InputManager.h"
#include "Runtime/Platform/Linux/Input/KeyCodes.h"

#include <cstdio>
#include <cstring>
#include <functional>
#include <map>

namespace
{
using ControllerMap = std::map<int32_t, SDL_GameController*, std::less<int32_t>,
                               LabelledStlAllocator<std::pair<const int32_t, SDL_GameController*>, kLabelInput>>;
ControllerMap s_Controllers;

// The "joystick button %d" flags of one pass, one per engine button: -1 not seen, else down.
constexpr int32_t kAnyButtonCount = 11;
int8_t s_AnyButtonFlags[kAnyButtonCount] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
bool s_AnyButtonSeen = false;
// The buttons in the byte-wise order of their names ("... 0", "... 1", "... 10", "... 2", ...).
constexpr int32_t kAnyButtonNameOrder[kAnyButtonCount] = {0, 1, 10, 2, 3, 4, 5, 6, 7, 8, 9};

void SetKeyOfName(InputManager& input, const char* name, bool down)
{
    // Joystick numbers the key table does not name give 0, which is no key.
    if (const KeyCode key = StringToKey(name); key != 0)
        input.SetKeyState(key, down);
}
} // namespace

void HandleControllerDeviceAdded(const SDL_Event& event)
{
    const int32_t deviceIndex = event.cdevice.which;
    if (!SDL_IsGameController(deviceIndex))
        return;
    SDL_GameController* controller = SDL_GameControllerOpen(deviceIndex);
    if (!controller)
        return;
    const int32_t id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
    s_Controllers[id] = controller;
}

void HandleControllerDeviceRemoved(const SDL_Event& event)
{
    auto found = s_Controllers.find(event.cdevice.which);
    if (found == s_Controllers.end())
        return;
    SDL_GameControllerClose(found->second);
    s_Controllers.erase(found);
}

void HandleControllerButton(const SDL_Event& event, bool pressed)
{
    InputManager* input = GetInputManager();
    if (!input)
        return;
    const int32_t row = event.cbutton.which + 1;
    const int32_t button = event.cbutton.button;
    if (IsDPadButton(button))
    {
        const bool negative = button == SDL_CONTROLLER_BUTTON_DPAD_UP || button == SDL_CONTROLLER_BUTTON_DPAD_LEFT;
        input->SetJoystickAxis(row, MapDPadButtonAxis(button), pressed ? (negative ? -1.0f : 1.0f) : 0.0f);
        return;
    }
    const int32_t mapped = MapControllerButton(button);
    if (mapped < 0)
        return;
    char name[100];
    std::snprintf(name, sizeof(name), "joystick %d button %d", row, mapped);
    SetKeyOfName(*input, name, pressed);
    int8_t& flag = s_AnyButtonFlags[mapped];
    flag = int8_t(flag == 1 || pressed);
    s_AnyButtonSeen = true;
}

void HandleControllerAxis(const SDL_Event& event)
{
    InputManager* input = GetInputManager();
    const int32_t axis = MapControllerAxis(event.caxis.axis);
    if (!input || axis < 0)
        return;
    input->SetJoystickAxis(event.caxis.which + 1, axis, float(event.caxis.value) / 32767.0f);
}

void ApplyAnyJoystickButtonFlags()
{
    if (!s_AnyButtonSeen)
        return;
    InputManager* input = GetInputManager();
    for (int32_t button : kAnyButtonNameOrder)
    {
        int8_t& flag = s_AnyButtonFlags[button];
        if (flag < 0)
            continue;
        if (input)
            input->SetKeyState(JoystickButtonToKey(0, button), flag == 1);
        flag = -1;
    }
    s_AnyButtonSeen = false;
}

void GetJoystickNamesOfControllers(std::vector<EngineString>& names)
{
    names.clear();
    if (s_Controllers.empty())
        return;
    const int32_t highest = s_Controllers.rbegin()->first;
    auto next = s_Controllers.begin();
    for (int32_t id = 0; id <= highest; ++id)
    {
        while (next != s_Controllers.end() && next->first < id)
            ++next;
        const char* name =
            next != s_Controllers.end() && next->first == id ? SDL_GameControllerName(next->second) : nullptr;
        names.push_back(EngineString(name ? name : ""));
    }
}

bool IsJoystickPreconfigured(const char* name)
{
    if (!name)
        return false;
    for (const auto& entry : s_Controllers)
        if (const char* own = SDL_GameControllerName(entry.second); own && std::strcmp(own, name) == 0)
            return true;
    return false;
}

int32_t GetOpenControllerCount()
{
    return int32_t(s_Controllers.size());
}

void ForgetGameControllers()
{
    s_Controllers.clear();
    for (int8_t& flag : s_AnyButtonFlags)
        flag = -1;
    s_AnyButtonSeen = false;
}

EngineString FormatJoystickAxisName(int32_t joystick, int32_t axis)
{
    char name[64];
    std::snprintf(name, sizeof(name), "joystick %d axis %d", joystick, axis);
    return EngineString(name);
}

int32_t MapControllerButton(int32_t button)
{
    switch (button)
    {
    case SDL_CONTROLLER_BUTTON_A:
        return 0;
    case SDL_CONTROLLER_BUTTON_B:
        return 1;
    case SDL_CONTROLLER_BUTTON_X:
        return 2;
    case SDL_CONTROLLER_BUTTON_Y:
        return 3;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
        return 4;
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
        return 5;
    case SDL_CONTROLLER_BUTTON_BACK:
        return 6;
    case SDL_CONTROLLER_BUTTON_START:
        return 7;
    case SDL_CONTROLLER_BUTTON_GUIDE:
        return 8;
    case SDL_CONTROLLER_BUTTON_LEFTSTICK:
        return 9;
    case SDL_CONTROLLER_BUTTON_RIGHTSTICK:
        return 10;
    default:
        return -1;
    }
}

int32_t MapControllerAxis(int32_t axis)
{
    switch (axis)
    {
    case SDL_CONTROLLER_AXIS_LEFTX:
        return 0;
    case SDL_CONTROLLER_AXIS_LEFTY:
        return 1;
    case SDL_CONTROLLER_AXIS_TRIGGERLEFT:
        return 2;
    case SDL_CONTROLLER_AXIS_RIGHTX:
        return 3;
    case SDL_CONTROLLER_AXIS_RIGHTY:
        return 4;
    case SDL_CONTROLLER_AXIS_TRIGGERRIGHT:
        return 5;
    default:
        return -1;
    }
}

int32_t MapDPadButtonAxis(int32_t button)
{
    if (button == SDL_CONTROLLER_BUTTON_DPAD_UP || button == SDL_CONTROLLER_BUTTON_DPAD_DOWN)
        return 7;
    if (button == SDL_CONTROLLER_BUTTON_DPAD_LEFT || button == SDL_CONTROLLER_BUTTON_DPAD_RIGHT)
        return 6;
    return -1;
}

bool IsDPadButton(int32_t button)
{
    return MapDPadButtonAxis(button) >= 0;
}
