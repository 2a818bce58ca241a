#pragma once

// Small helpers of the GL device tests: a command line for the test's scope, the console text printed
// while a recorder lives, a framebuffer layer with fixed answers, and a wrapper initialised on the fake
// driver at a level.

#include "Runtime/Core/Logging/ConsoleStream.h"
#include "Runtime/Core/Registries/CommandLine.h"
#include "Runtime/Core/Registries/InterfaceSlot.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Plugins/PluginInterfaceRegistry.h"
#include "Runtime/GfxDevice/RendererSelection.h"
#include "Runtime/GfxDevice/opengles/GLDefaultState.h"
#include "Runtime/GfxDevice/opengles/GLWrapper.h"

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

namespace gltest
{
// Stands in for the player's plug-in list while it lives: a device event runs the engine's own callbacks,
// as the list does, and is recorded as (renderer, event).
class PluginEventRecorder : public INativePluginEvents
{
public:
    struct Event
    {
        int32_t renderer, event;
    };
    PluginEventRecorder() { InterfaceSlot<INativePluginEvents>::Set(this); }
    ~PluginEventRecorder() override { InterfaceSlot<INativePluginEvents>::Set(nullptr); }
    void SendGraphicsDeviceEventToPlugins(void*, int32_t deviceType, int32_t eventType) override
    {
        RunDeviceEventCallbacks(deviceType, eventType);
        events.push_back({deviceType, eventType});
    }
    void SendRenderEventToPlugins(int32_t) override {}

    std::vector<Event> events;
};

// The given options (without the program path) as the command line; the graphics options are parsed
// from it and reset afterwards.
class CommandLineScope
{
public:
    explicit CommandLineScope(std::vector<const char*> options)
    {
        m_Arguments.push_back("player");
        m_Arguments.insert(m_Arguments.end(), options.begin(), options.end());
        SetupCommandLineArguments(int32_t(m_Arguments.size()), m_Arguments.data());
        ResetGfxDeviceCommandLineSettings();
        ParseGfxDeviceCommandLine();
    }
    ~CommandLineScope()
    {
        SetupCommandLineArguments(0, nullptr);
        ResetGfxDeviceCommandLineSettings();
    }
    CommandLineScope(const CommandLineScope&) = delete;
    CommandLineScope& operator=(const CommandLineScope&) = delete;

private:
    std::vector<const char*> m_Arguments;
};

// Collects console text (not shown) while it lives.
class ConsoleRecorder
{
public:
    ConsoleRecorder() : m_Previous(GetConsoleHook())
    {
        s_Text.clear();
        SetConsoleHook(&Hook);
    }
    ~ConsoleRecorder() { SetConsoleHook(m_Previous); }
    const std::string& Text() const { return s_Text; }
    // The recorded text split at line feeds (no empty last piece).
    std::vector<std::string> Lines() const
    {
        std::vector<std::string> lines;
        size_t start = 0;
        while (start < s_Text.size())
        {
            size_t end = s_Text.find('\n', start);
            if (end == std::string::npos)
                end = s_Text.size();
            lines.push_back(s_Text.substr(start, end - start));
            start = end + 1;
        }
        return lines;
    }

private:
    static bool Hook(LogKind, const char* format, va_list args)
    {
        char buffer[8192];
        va_list copy;
        va_copy(copy, args);
        std::vsnprintf(buffer, sizeof(buffer), format, copy);
        va_end(copy);
        s_Text += buffer;
        return false;
    }
    ConsoleHook m_Previous;
    static inline std::string s_Text;
};

class FixedFramebufferLayer : public IGLFramebufferLayer
{
public:
    ContextObjectHandle GetDefaultFramebuffer() override { return framebuffer; }
    ContextObjectHandle GetContextVertexArray() override { return vertexArray; }
    ContextObjectHandle framebuffer = kDefaultContextObject;
    ContextObjectHandle vertexArray = kDefaultContextObject;
};

// Fresh capabilities for each test: the record is global.
inline void ResetGraphicsCaps()
{
    GetGraphicsCaps() = GraphicsCaps();
}
} // namespace gltest
