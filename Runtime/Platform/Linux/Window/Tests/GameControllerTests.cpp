// Game controllers as SDL virtual joysticks made controllers by a mapping; button and axis events are
// built by hand so the instance ids are known.

#include "Runtime/Platform/Linux/Input/JoystickNameRegistry.h"
#include "Runtime/Platform/Linux/Input/KeyCodes.h"
#include "Runtime/Platform/Linux/Window/Events/GameControllers.h"
#include "Runtime/Platform/Linux/Window/Tests/WindowTestSupport.h"

#include <string>

namespace
{
SDL_Event ControllerButton(int32_t instance, uint8_t button, bool pressed)
{
    SDL_Event event;
    SDL_zero(event);
    event.type = pressed ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
    event.cbutton.which = instance;
    event.cbutton.button = button;
    event.cbutton.state = pressed ? SDL_PRESSED : SDL_RELEASED;
    return event;
}

SDL_Event ControllerAxis(int32_t instance, uint8_t axis, int16_t value)
{
    SDL_Event event;
    SDL_zero(event);
    event.type = SDL_CONTROLLERAXISMOTION;
    event.caxis.which = instance;
    event.caxis.axis = axis;
    event.caxis.value = value;
    return event;
}

SDL_Event DeviceEvent(uint32_t type, int32_t which)
{
    SDL_Event event;
    SDL_zero(event);
    event.type = type;
    event.cdevice.which = which;
    return event;
}

class GameControllerTest : public windowtest::WindowTest
{
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        ASSERT_TRUE(StartSDL("dummy"));
    }

    bool Key(const char* name) const { return input->GetKeyHeld().Test(uint32_t(StringToKey(name))); }

    // A virtual joystick of that name. SDL looks mappings of virtual devices up only for the controller
    // type, so a mapped one is of that type and an unmapped one of no type.
    static int32_t AttachJoystick(const char* name, bool mapped)
    {
        SDL_VirtualJoystickDesc desc;
        SDL_zero(desc);
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = mapped ? SDL_JOYSTICK_TYPE_GAMECONTROLLER : SDL_JOYSTICK_TYPE_UNKNOWN;
        desc.naxes = 6;
        desc.nbuttons = 15;
        desc.name = name;
        const int32_t index = SDL_JoystickAttachVirtualEx(&desc);
        if (index >= 0 && mapped)
        {
            char guid[64];
            SDL_JoystickGetGUIDString(SDL_JoystickGetDeviceGUID(index), guid, sizeof(guid));
            const std::string mapping = std::string(guid) + "," + name +
                                        ",a:b0,b:b1,x:b2,y:b3,back:b4,guide:b5,start:b6,leftstick:b7,"
                                        "rightstick:b8,leftshoulder:b9,rightshoulder:b10,dpup:b11,dpdown:b12,"
                                        "dpleft:b13,dpright:b14,leftx:a0,lefty:a1,rightx:a2,righty:a3,"
                                        "lefttrigger:a4,righttrigger:a5,";
            EXPECT_GE(SDL_GameControllerAddMapping(mapping.c_str()), 0) << SDL_GetError();
        }
        return index;
    }
};

TEST_F(GameControllerTest, ButtonsSetTheNumberedKeyAndAfterThePassTheAnyJoystickKey)
{
    HandlePlatformEvent(ControllerButton(0, SDL_CONTROLLER_BUTTON_GUIDE, true));
    EXPECT_TRUE(Key("joystick 1 button 8"));
    EXPECT_FALSE(Key("joystick button 8"));
    PumpPlatformEvents();
    EXPECT_TRUE(Key("joystick button 8"));

    // One controller keeps A held, another releases it: at the end of the pass A is up.
    HandlePlatformEvent(ControllerButton(0, SDL_CONTROLLER_BUTTON_A, true));
    PumpPlatformEvents();
    EXPECT_TRUE(Key("joystick button 0"));
    HandlePlatformEvent(ControllerButton(1, SDL_CONTROLLER_BUTTON_A, false));
    PumpPlatformEvents();
    EXPECT_FALSE(Key("joystick button 0"));
    EXPECT_TRUE(Key("joystick 1 button 0"));
    EXPECT_FALSE(Key("joystick 2 button 0"));

    // A press and a release in one pass leave the any-joystick key down; a pass without events keeps it.
    HandlePlatformEvent(ControllerButton(0, SDL_CONTROLLER_BUTTON_B, true));
    HandlePlatformEvent(ControllerButton(1, SDL_CONTROLLER_BUTTON_B, false));
    PumpPlatformEvents();
    PumpPlatformEvents();
    EXPECT_TRUE(Key("joystick button 1"));
}

TEST_F(GameControllerTest, JoystickNumbersBeyondTheKeyTableSetNoKey)
{
    // Instance 11 is joystick 12, which the key table does not name: key 0 must stay clear.
    HandlePlatformEvent(ControllerButton(11, SDL_CONTROLLER_BUTTON_X, true));
    EXPECT_FALSE(input->GetKeyHeld().Test(0));
    PumpPlatformEvents();
    EXPECT_TRUE(Key("joystick button 2"));
}

TEST_F(GameControllerTest, PadSticksAndTriggersBecomeAxisValues)
{
    HandlePlatformEvent(ControllerButton(0, SDL_CONTROLLER_BUTTON_DPAD_LEFT, true));
    EXPECT_FLOAT_EQ(input->GetJoystickAxis(1, 6), -1.0f);
    HandlePlatformEvent(ControllerButton(0, SDL_CONTROLLER_BUTTON_DPAD_LEFT, false));
    EXPECT_FLOAT_EQ(input->GetJoystickAxis(1, 6), 0.0f);
    HandlePlatformEvent(ControllerButton(0, SDL_CONTROLLER_BUTTON_DPAD_DOWN, true));
    EXPECT_FLOAT_EQ(input->GetJoystickAxis(1, 7), 1.0f);
    // The pad is no button.
    PumpPlatformEvents();
    EXPECT_FALSE(input->GetAnyKey());

    HandlePlatformEvent(ControllerAxis(0, SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767));
    EXPECT_FLOAT_EQ(input->GetJoystickAxis(1, 2), 1.0f);
    HandlePlatformEvent(ControllerAxis(2, SDL_CONTROLLER_AXIS_LEFTX, -32768));
    EXPECT_FLOAT_EQ(input->GetJoystickAxis(3, 0), -32768.0f / 32767.0f);
    HandlePlatformEvent(ControllerAxis(0, SDL_CONTROLLER_AXIS_RIGHTY, 16384));
    EXPECT_FLOAT_EQ(input->GetJoystickAxis(1, 4), 16384.0f / 32767.0f);
}

TEST_F(GameControllerTest, OnlyMappedDevicesOpenAndNamesFollowTheOpenIds)
{
    const int32_t unmapped = AttachJoystick("Unmapped Stick", false);
    ASSERT_GE(unmapped, 0) << SDL_GetError();
    HandlePlatformEvent(DeviceEvent(SDL_CONTROLLERDEVICEADDED, unmapped));
    EXPECT_EQ(GetOpenControllerCount(), 0);

    const int32_t mapped = AttachJoystick("Velto Test Pad", true);
    ASSERT_GE(mapped, 0) << SDL_GetError();
    HandlePlatformEvent(DeviceEvent(SDL_CONTROLLERDEVICEADDED, mapped));
    ASSERT_EQ(GetOpenControllerCount(), 1);
    const int32_t instance = SDL_JoystickGetDeviceInstanceID(mapped);
    ASSERT_GE(instance, 1) << "the unmapped stick took an instance id first";

    // One name per id up to the open one, "" for ids no open controller has; nothing is added.
    JoystickNameList names;
    GetPlatformJoystickNames(names);
    ASSERT_EQ(names.size(), size_t(instance + 1));
    for (int32_t id = 0; id < instance; ++id)
        EXPECT_STREQ(names[id].c_str(), "");
    EXPECT_STREQ(names[instance].c_str(), "Velto Test Pad");
    EXPECT_EQ(GetOpenControllerCount(), 1);
    EXPECT_TRUE(IsJoystickPreconfigured("Velto Test Pad"));
    EXPECT_FALSE(IsJoystickPreconfigured("Unmapped Stick"));

    HandlePlatformEvent(DeviceEvent(SDL_CONTROLLERDEVICEREMOVED, instance));
    EXPECT_EQ(GetOpenControllerCount(), 0);
    GetPlatformJoystickNames(names);
    EXPECT_TRUE(names.empty());
    // Removing an id that is not open does nothing.
    HandlePlatformEvent(DeviceEvent(SDL_CONTROLLERDEVICEREMOVED, instance));
}

} // namespace
