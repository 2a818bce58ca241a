#pragma once

// What the window-side tests share: console capture, a recording stand-in for the player's services, a
// fixture with an input manager in its slot, and SDL brought up on a chosen video driver.

#include "Runtime/Core/Logging/ConsoleStream.h"
#include "Runtime/Core/Registries/InterfaceSlot.h"
#include "Runtime/Platform/Linux/Input/InputEventQueue.h"
#include "Runtime/Platform/Linux/Input/InputManager.h"
#include "Runtime/Platform/Linux/Tests/TimeManagerTestSupport.h"
#include "Runtime/Platform/Linux/Window/Events/PlatformEventPump.h"
#include "Runtime/Platform/Linux/Window/SDLWindow.h"
#include "Runtime/Platform/Linux/Window/WindowServices.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace windowtest
{
// Everything printed to the console while it lives (the window code reports through plain prints).
class ConsoleCapture
{
public:
    ConsoleCapture() : m_Previous(GetConsoleHook())
    {
        s_Active = this;
        SetConsoleHook(&Hook);
    }
    ~ConsoleCapture()
    {
        SetConsoleHook(m_Previous);
        s_Active = nullptr;
    }
    ConsoleCapture(const ConsoleCapture&) = delete;
    ConsoleCapture& operator=(const ConsoleCapture&) = delete;

    const std::vector<std::string>& Lines() const { return m_Lines; }
    size_t Count(const std::string& fragment) const
    {
        size_t count = 0;
        for (const std::string& line : m_Lines)
            count += line.find(fragment) != std::string::npos ? 1 : 0;
        return count;
    }
    bool Contains(const std::string& fragment) const { return Count(fragment) != 0; }
    // Index of the first line holding the fragment, or -1.
    int IndexOf(const std::string& fragment) const
    {
        for (size_t i = 0; i < m_Lines.size(); ++i)
            if (m_Lines[i].find(fragment) != std::string::npos)
                return int(i);
        return -1;
    }

private:
    static bool Hook(LogKind, const char* format, va_list args)
    {
        char text[2048];
        std::vsnprintf(text, sizeof(text), format, args);
        if (s_Active)
            s_Active->m_Lines.push_back(text);
        return false;
    }

    static inline ConsoleCapture* s_Active = nullptr;
    ConsoleHook m_Previous;
    std::vector<std::string> m_Lines;
};

class FakePlayerServices : public IPlayerWindowServices
{
public:
    int32_t GetPreferenceInt(const char* key, int32_t defaultValue) override
    {
        auto found = prefs.find(key);
        return found != prefs.end() ? found->second : defaultValue;
    }
    void SetPreferenceInt(const char* key, int32_t value) override { prefs[key] = value; }
    void SetPlayerFocus(bool focused) override { focusCalls.push_back(focused); }
    void SetPlayerPauseState(int32_t state, bool notify) override { pauseCalls.emplace_back(state, notify); }
    int32_t GetPlayerPauseState() override { return pauseState; }
    bool GetRunInBackground() override { return runInBackground; }
    bool HasPlayerSettings() override { return hasPlayerSettings; }
    EngineString GetProductName() override { return EngineString("Window Test"); }
    bool GetResizableWindow() override { return resizable; }
    bool IsAspectRatioAllowed(int32_t width, int32_t height) override
    {
        // Only 16:9 in these tests.
        return height != 0 && std::abs(float(width) / float(height) - 16.0f / 9.0f) < 0.05f;
    }

    std::map<std::string, int32_t> prefs;
    std::vector<bool> focusCalls;
    std::vector<std::pair<int32_t, bool>> pauseCalls;
    int32_t pauseState = 0;
    bool runInBackground = false;
    bool hasPlayerSettings = false;
    bool resizable = false;
};

// An input manager in its slot, the fake player services installed, the pump's state and the event
// queue empty; SDL is shut down at the end when a test started it.
class WindowTest : public timetest::TimeManagerTest
{
protected:
    void SetUp() override
    {
        TimeManagerTest::SetUp();
        ClassRegistry::InitializeAllClasses();
        input = static_cast<InputManager*>(Object::Produce(&InputManager::s_Type, 0, kLabelBaseObject, kCreateDefault));
        GetManagerContext().managers[kInputManagerSlot] = input;
        InterfaceSlot<IPlayerWindowServices>::Set(&player);
        GetInputEventQueue().Clear();
        ResetMouseState();
    }
    void TearDown() override
    {
        if (m_SDLStarted)
            ShutdownSDL();
        GetInputEventQueue().Clear();
        InterfaceSlot<IPlayerWindowServices>::Set(nullptr);
        GetManagerContext().managers[kInputManagerSlot] = nullptr;
        ClassRegistry::CleanupAllClasses();
        TimeManagerTest::TearDown();
    }

    // SDL on the named video driver ("dummy", "x11", or a name no driver has).
    bool StartSDL(const char* videoDriver, bool withoutVideo = false)
    {
        setenv("SDL_VIDEODRIVER", videoDriver, 1);
        // Software GL renders the tiny test windows on the calling thread: its rasterizer threads only
        // slow the emulator down, and the sanitizer cannot follow their stacks there.
        setenv("LP_NUM_THREADS", "0", 0);
        m_SDLStarted = true;
        return InitializeSDL(withoutVideo);
    }
    // The X display named by the environment variable (test.sh starts the servers), or false when the
    // suite runs without one.
    static bool UseXDisplay(const char* variable)
    {
        const char* display = std::getenv(variable);
        if (!display || !*display)
            return false;
        setenv("DISPLAY", display, 1);
        return true;
    }

    std::vector<InputEvent> DrainQueue()
    {
        std::vector<InputEvent> events;
        InputEvent event(0);
        while (GetInputEventQueue().Pop(event))
            events.push_back(event);
        return events;
    }

    InputManager* input = nullptr;
    FakePlayerServices player;

private:
    bool m_SDLStarted = false;
};

#define VELTO_REQUIRE_X_DISPLAY(variable)                                                                              \
    do                                                                                                                 \
    {                                                                                                                  \
        if (!UseXDisplay(variable))                                                                                    \
            GTEST_SKIP() << variable << " names no X server (scripts/test.sh starts Xvfb and sets it)";                \
    } while (0)
} // namespace windowtest
