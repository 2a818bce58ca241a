// The event pump on SDL's dummy video driver: events pushed on SDL's queue (stamped with SDL's clock) or,
// where the timing matters, built with explicit timestamps and handed to the dispatcher.

#include "Runtime/Platform/Linux/Input/KeyCodes.h"
#include "Runtime/Platform/Linux/Window/ScreenManagerLinux.h"
#include "Runtime/Platform/Linux/Window/Tests/WindowTestSupport.h"

#include <cstring>

namespace
{
SDL_Event KeyEvent(SDL_Keycode sym, bool pressed, uint16_t modifiers = 0)
{
    SDL_Event event;
    SDL_zero(event);
    event.type = pressed ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.state = pressed ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.sym = sym;
    event.key.keysym.mod = modifiers;
    return event;
}

SDL_Event ButtonEvent(uint8_t button, bool pressed, uint32_t timestamp)
{
    SDL_Event event;
    SDL_zero(event);
    event.type = pressed ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.button = button;
    event.button.timestamp = timestamp;
    return event;
}

SDL_Event MotionEvent(int32_t x, int32_t y, int32_t xrel, int32_t yrel, uint32_t buttons)
{
    SDL_Event event;
    SDL_zero(event);
    event.type = SDL_MOUSEMOTION;
    event.motion.x = x;
    event.motion.y = y;
    event.motion.xrel = xrel;
    event.motion.yrel = yrel;
    event.motion.state = buttons;
    return event;
}

SDL_Event WindowEvent(uint8_t kind, int32_t data1 = 0, int32_t data2 = 0)
{
    SDL_Event event;
    SDL_zero(event);
    event.type = SDL_WINDOWEVENT;
    event.window.event = kind;
    event.window.data1 = data1;
    event.window.data2 = data2;
    return event;
}

void Push(SDL_Event event)
{
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}

class PlatformEventPumpTest : public windowtest::WindowTest
{
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        ASSERT_TRUE(StartSDL("dummy"));
        // A 640 x 480 screen whose window has no size: window and screen pixels are the same.
        screen = CreateScreenManager();
        screen->SetNoGraphicsResolution();
        input->m_InputString.clear();
    }
    void TearDown() override
    {
        DestroyScreenManager();
        WindowTest::TearDown();
    }

    ScreenManagerLinux* screen = nullptr;
};

TEST_F(PlatformEventPumpTest, KeysTranslateToEngineCodesCharactersAndModifiers)
{
    struct Case
    {
        SDL_Keycode sym;
        uint16_t sdlModifiers;
        int32_t key;
        uint16_t character;
        int32_t modifiers;
    };
    const int32_t fn = InputEvent::kFunctionKey;
    const Case cases[] = {
        {SDLK_UP, 0, 273, 0, fn},
        {SDLK_RETURN, 0, 13, 10, 0},
        {SDLK_a, KMOD_LSHIFT, 'a', 'a', InputEvent::kShift},
        {'A', 0, 'a', 'a', 0},
        {SDLK_BACKSPACE, KMOD_LCTRL, 8, 0, fn | InputEvent::kControl},
        {SDLK_F5, 0, 286, 0, fn},
        {SDLK_KP_8, 0, 264, '8', 0},
        {SDLK_KP_ENTER, 0, 271, 10, 0},
        // The key table's codes for scroll lock and the keypad period.
        {SDLK_SCROLLLOCK, 0, 302, 0, fn},
        {SDLK_KP_PERIOD, 0, 266, '.', 0},
        {SDLK_KP_DIVIDE, 0, 267, '/', 0},
        {SDLK_LGUI, KMOD_LGUI, 310, 0, fn | InputEvent::kCommand},
        {SDLK_RGUI, 0, 309, 0, fn | InputEvent::kCommand},
        {SDLK_RCTRL, 0, 305, 0, fn | InputEvent::kControl},
        {SDLK_CAPSLOCK, KMOD_CAPS, 301, 0, fn | InputEvent::kCapsLock},
        {SDLK_INSERT, 0, 277, 0, fn},
    };
    for (const Case& c : cases)
    {
        HandlePlatformEvent(KeyEvent(c.sym, true, c.sdlModifiers));
        std::vector<InputEvent> events = DrainQueue();
        ASSERT_EQ(events.size(), 1u) << c.sym;
        EXPECT_EQ(events[0].type, InputEvent::kKeyDown) << c.sym;
        EXPECT_EQ(events[0].keyCode, c.key) << c.sym;
        EXPECT_EQ(events[0].character, c.character) << c.sym;
        EXPECT_EQ(events[0].modifiers, c.modifiers) << c.sym;
        EXPECT_TRUE(input->GetKey(c.key)) << c.sym;

        HandlePlatformEvent(KeyEvent(c.sym, false));
        events = DrainQueue();
        ASSERT_EQ(events.size(), 1u) << c.sym;
        EXPECT_EQ(events[0].type, InputEvent::kKeyUp) << c.sym;
    }
    // A key the engine has no code for and that types nothing queues nothing.
    HandlePlatformEvent(KeyEvent(SDLK_AUDIONEXT, true));
    EXPECT_TRUE(DrainQueue().empty());
}

TEST_F(PlatformEventPumpTest, TypedTextJoinsItsKeyEventAndTheInputString)
{
    Push(KeyEvent(SDLK_e, true));
    SDL_Event text;
    SDL_zero(text);
    text.type = SDL_TEXTINPUT;
    std::strcpy(text.text.text, "\xc3\xa9");
    Push(text);
    PumpPlatformEvents();

    std::vector<InputEvent> events = DrainQueue();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].keyCode, 'e');
    EXPECT_EQ(events[0].character, 0xE9);
    EXPECT_STREQ(input->m_InputString.c_str(), "\xc3\xa9");

    // Without a text event only backspace, line feed and return type into the string.
    input->m_InputString.clear();
    Push(KeyEvent(SDLK_BACKSPACE, true));
    Push(KeyEvent(SDLK_KP_8, true));
    PumpPlatformEvents();
    EXPECT_EQ(std::string(input->m_InputString.c_str()), std::string("\b"));
}

TEST_F(PlatformEventPumpTest, TextFieldFocusEatsKeyStatesButNotEvents)
{
    input->m_TextFieldInput = true;
    input->m_EatKeyPressOnTextFieldFocus = true;
    HandlePlatformEvent(KeyEvent(SDLK_x, true));
    EXPECT_FALSE(input->GetKey('x'));
    EXPECT_EQ(DrainQueue().size(), 1u);
}

TEST_F(PlatformEventPumpTest, LeftClicksCloserThanTheDoubleClickTimeCountTwo)
{
    struct Press
    {
        uint8_t button;
        uint32_t time;
        int32_t clickCount;
        int32_t index;
    };
    const Press presses[] = {{SDL_BUTTON_LEFT, 100000, 1, 0},  {SDL_BUTTON_LEFT, 100249, 2, 0},
                             {SDL_BUTTON_LEFT, 200000, 1, 0},  {SDL_BUTTON_LEFT, 200250, 1, 0},
                             {SDL_BUTTON_RIGHT, 200260, 1, 1}, {SDL_BUTTON_RIGHT, 200270, 1, 1},
                             {SDL_BUTTON_MIDDLE, 200280, 1, 2}};
    for (const Press& p : presses)
    {
        HandlePlatformEvent(ButtonEvent(p.button, true, p.time));
        std::vector<InputEvent> events = DrainQueue();
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].type, InputEvent::kMouseDown);
        EXPECT_EQ(events[0].button, p.index) << p.time;
        EXPECT_EQ(events[0].clickCount, p.clickCount) << p.time;
        EXPECT_TRUE(input->GetKey(kFirstMouseButtonKey + p.index));
    }
    // Releases are counted against the last release.
    HandlePlatformEvent(ButtonEvent(SDL_BUTTON_LEFT, false, 300000));
    HandlePlatformEvent(ButtonEvent(SDL_BUTTON_LEFT, false, 300100));
    std::vector<InputEvent> releases = DrainQueue();
    ASSERT_EQ(releases.size(), 2u);
    EXPECT_EQ(releases[0].clickCount, 1);
    EXPECT_EQ(releases[1].clickCount, 2);
    EXPECT_TRUE(input->GetKeyUp(kFirstMouseButtonKey));
}

TEST_F(PlatformEventPumpTest, WheelStepsAccumulateInHalvesWithinAPass)
{
    SDL_Event wheel;
    SDL_zero(wheel);
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.y = 1;
    Push(wheel);
    Push(wheel);
    PumpPlatformEvents();
    std::vector<InputEvent> events = DrainQueue();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].type, InputEvent::kScrollWheel);
    EXPECT_FLOAT_EQ(events[0].delta.y, 0.5f);
    EXPECT_FLOAT_EQ(events[1].delta.y, 1.0f);
    EXPECT_FLOAT_EQ(input->m_MouseScrollDelta.y, 1.0f);

    // The next pass starts from zero; a step of nothing is no event.
    wheel.wheel.y = 0;
    Push(wheel);
    PumpPlatformEvents();
    EXPECT_TRUE(DrainQueue().empty());
    EXPECT_FLOAT_EQ(input->m_MouseScrollDelta.y, 0.0f);
}

TEST_F(PlatformEventPumpTest, MotionQueuesOnlyWholePixelsButAlwaysMovesThePosition)
{
    HandlePlatformEvent(MotionEvent(10, 20, 0, 0, SDL_BUTTON_LMASK));
    EXPECT_TRUE(DrainQueue().empty());
    EXPECT_FLOAT_EQ(GetPlatformMouseState().position.x, 10.0f);
    EXPECT_FLOAT_EQ(GetPlatformMouseState().position.y, 460.0f);

    HandlePlatformEvent(MotionEvent(12, 17, 2, -3, SDL_BUTTON_RMASK | SDL_BUTTON_MMASK));
    std::vector<InputEvent> events = DrainQueue();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, InputEvent::kMouseDrag);
    EXPECT_EQ(events[0].button, 3);
    // Drag positions keep the window's top-left origin.
    EXPECT_FLOAT_EQ(events[0].mousePosition.x, 12.0f);
    EXPECT_FLOAT_EQ(events[0].mousePosition.y, 17.0f);

    HandlePlatformEvent(MotionEvent(13, 17, 1, 0, 0));
    events = DrainQueue();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, InputEvent::kMouseMove);
    EXPECT_EQ(events[0].button, 0);
    EXPECT_FLOAT_EQ(events[0].delta.x, 1.0f);

    PumpPlatformEvents();
    EXPECT_FLOAT_EQ(input->m_MouseDelta.x, 3.0f);
    EXPECT_FLOAT_EQ(input->m_MouseDelta.y, 3.0f);
    EXPECT_FLOAT_EQ(input->m_MousePosition.x, 13.0f);
    EXPECT_FLOAT_EQ(input->m_MousePosition.y, 463.0f);
    PumpPlatformEvents();
    EXPECT_FLOAT_EQ(input->m_MouseDelta.x, 0.0f);
}

TEST_F(PlatformEventPumpTest, ResizesWithThePlaceholderSizeAreIgnored)
{
    HandlePlatformEvent(WindowEvent(SDL_WINDOWEVENT_RESIZED, 32767, 500));
    HandlePlatformEvent(WindowEvent(SDL_WINDOWEVENT_RESIZED, 500, 32767));
    EXPECT_EQ(screen->GetWindowWidth(), 0);
    EXPECT_TRUE(player.prefs.empty());

    HandlePlatformEvent(WindowEvent(SDL_WINDOWEVENT_RESIZED, 800, 600));
    EXPECT_EQ(screen->GetWindowWidth(), 800);
    EXPECT_EQ(screen->GetWidth(), 800);
    EXPECT_EQ(player.prefs["Screenmanager Resolution Height"], 600);
}

TEST_F(PlatformEventPumpTest, WhilePausedInputIsDroppedButFocusStillResumes)
{
    player.pauseState = 2;
    HandlePlatformEvent(KeyEvent(SDLK_SPACE, true));
    HandlePlatformEvent(ButtonEvent(SDL_BUTTON_LEFT, true, 500000));
    EXPECT_FALSE(input->GetKey(' '));
    EXPECT_FALSE(input->GetKey(kFirstMouseButtonKey));
    EXPECT_TRUE(DrainQueue().empty());

    HandlePlatformEvent(WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED));
    ASSERT_EQ(player.focusCalls, std::vector<bool>{true});
    ASSERT_EQ(player.pauseCalls.size(), 1u);
    EXPECT_EQ(player.pauseCalls[0], std::make_pair(0, true));
    EXPECT_TRUE(screen->IsFocused());
}

TEST_F(PlatformEventPumpTest, FocusLossPausesUnlessRunningInBackgroundAndCloseQuits)
{
    for (bool background : {false, true})
    {
        player.pauseCalls.clear();
        player.runInBackground = background;
        HandlePlatformEvent(WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST));
        EXPECT_FALSE(screen->IsFocused());
        EXPECT_EQ(player.focusCalls.back(), false);
        EXPECT_EQ(player.pauseCalls.size(), background ? 0u : 1u);
        if (!background)
            EXPECT_EQ(player.pauseCalls[0], std::make_pair(1, true));
    }
    EXPECT_FALSE(input->ShouldQuit());
    HandlePlatformEvent(WindowEvent(SDL_WINDOWEVENT_CLOSE));
    EXPECT_TRUE(input->IsQuitRequested());
    EXPECT_TRUE(input->ShouldQuit());
}

TEST_F(PlatformEventPumpTest, MouseEventsOfOtherKindsAreIgnoreEventsNeverQueued)
{
    InputEvent event(0);
    MakeMouseInputEvent(event, InputEvent::kKeyDown, {1.0f, 2.0f}, 0, 0, 0);
    EXPECT_EQ(event.type, InputEvent::kIgnore);
    MakeMouseInputEvent(event, 16, {1.0f, 2.0f}, 0, 0, 0);
    EXPECT_EQ(event.type, InputEvent::kIgnore);
    MakeMouseInputEvent(event, InputEvent::kContextClick, {1.0f, 2.0f}, 2, 0, 0);
    EXPECT_EQ(event.type, InputEvent::kContextClick);
    EXPECT_EQ(event.button, 2);
}
} // namespace
