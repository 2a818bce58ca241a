// The SDL layer: the OpenGL core step-down over a stand-in for context creation (on the dummy driver), the
// window icon's decoding and limits, and windows and real contexts against Xvfb with software GL.

#include "Runtime/Platform/Linux/Window/GLContextStore.h"
#include "Runtime/Platform/Linux/Window/SDLWindow.h"
#include "Runtime/Platform/Linux/Window/Tests/WindowTestSupport.h"

#include <fstream>
#include <string>
#include <utility>

namespace
{
using windowtest::ConsoleCapture;

// Records the version attributes of every attempt and fails them all.
std::vector<std::pair<int, int>> g_Attempts;
ConsoleCapture* g_AttemptConsole = nullptr;
std::vector<size_t> g_ConsoleLinesAtAttempt;
SDL_GLContext FailingCreate(SDL_Window*)
{
    int major = 0, minor = 0;
    SDL_GL_GetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, &major);
    SDL_GL_GetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, &minor);
    g_Attempts.emplace_back(major, minor);
    g_ConsoleLinesAtAttempt.push_back(g_AttemptConsole ? g_AttemptConsole->Lines().size() : 0);
    return nullptr;
}

class SDLWindowTest : public windowtest::WindowTest
{
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        g_Attempts.clear();
        g_ConsoleLinesAtAttempt.clear();
    }
    void TearDown() override
    {
        SetSDLVideoFunctions({});
        SetContextCreationDisabled(false);
        DestroyMasterGraphicsContext();
        SetCurrentGraphicsContext(nullptr);
        for (SDL_Window* window : m_Windows)
            SDL_DestroyWindow(window);
        InterfaceSlot<IPngImageDecoder>::Set(nullptr);
        WindowTest::TearDown();
    }
    SDL_Window* Keep(SDL_Window* window)
    {
        if (window)
            m_Windows.push_back(window);
        return window;
    }

private:
    std::vector<SDL_Window*> m_Windows;
};

TEST_F(SDLWindowTest, CoreProfileStepsDownToThreeTwoThenGivesUp)
{
    ASSERT_TRUE(StartSDL("dummy"));
    SetSDLVideoFunctions({&FailingCreate, nullptr, nullptr, nullptr});
    struct Case
    {
        int major, minor;
        std::vector<std::pair<int, int>> attempts;
    };
    const Case cases[] = {
        {2, 1, {{2, 1}, {4, 5}, {4, 4}, {4, 3}, {4, 2}, {4, 1}, {4, 0}, {3, 3}, {3, 2}}},
        {3, 3, {{3, 3}, {3, 2}}},
        {4, 5, {{4, 5}, {4, 4}, {4, 3}, {4, 2}, {4, 1}, {4, 0}, {3, 3}, {3, 2}}},
    };
    for (const Case& c : cases)
    {
        g_Attempts.clear();
        g_ConsoleLinesAtAttempt.clear();
        ConsoleCapture console;
        g_AttemptConsole = &console;
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, c.major);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, c.minor);
        EXPECT_EQ(CreateGLContext(nullptr), nullptr);
        g_AttemptConsole = nullptr;
        EXPECT_EQ(g_Attempts, c.attempts) << c.major << "." << c.minor;
        // The message follows the last attempt and is the only line.
        ASSERT_EQ(console.Lines().size(), 1u);
        EXPECT_EQ(console.Lines()[0], "Unable to find a supported OpenGL core profile\n");
        EXPECT_EQ(g_ConsoleLinesAtAttempt.back(), 0u);
    }
}

TEST_F(SDLWindowTest, DisabledContextCreationNeverTries)
{
    ASSERT_TRUE(StartSDL("dummy"));
    SetSDLVideoFunctions({&FailingCreate, nullptr, nullptr, nullptr});
    RecordBatchMode(true);
    EXPECT_EQ(CreateContextForWindow(nullptr), nullptr);
    EXPECT_FALSE(CreateMasterContext(nullptr));
    EXPECT_TRUE(g_Attempts.empty());
    // With creation allowed a failure is tried, and the probe says why it fails.
    RecordBatchMode(false);
    ConsoleCapture console;
    EXPECT_FALSE(ProbeOpenGLCoreSupport(0, nullptr));
    EXPECT_EQ(g_Attempts.front(), std::make_pair(4, 5));
    EXPECT_TRUE(console.Contains("Failed to create valid graphics context"));
}

TEST_F(SDLWindowTest, LevelsAndVersions)
{
    struct Case
    {
        int major, minor;
        bool es;
        int32_t level;
    };
    for (const Case& c : {Case{3, 2, false, 5}, Case{4, 5, false, 12}, Case{2, 1, false, 0}, Case{3, 1, true, 3},
                          Case{3, 1, false, 0}, Case{2, 0, true, 1}, Case{4, 5, true, 0}})
        EXPECT_EQ(LevelFromVersion(c.major, c.minor, c.es), c.level) << c.major << "." << c.minor << " es " << c.es;
}

// Answers a fixed header for files that start with "PNG", and fills pixels with their index.
class FakePngDecoder : public IPngImageDecoder
{
public:
    bool ReadHeader(const uint8_t* data, size_t size, int32_t& width, int32_t& height) override
    {
        if (size < 3 || std::string(reinterpret_cast<const char*>(data), 3) != "PNG")
            return false;
        width = headerWidth;
        height = headerHeight;
        return true;
    }
    bool DecodeRGBA(const uint8_t*, size_t, uint8_t* pixels, int32_t pitch) override
    {
        ++decodes;
        for (int32_t i = 0; i < pitch * headerHeight; ++i)
            pixels[i] = uint8_t(i);
        return true;
    }
    int32_t headerWidth = 2;
    int32_t headerHeight = 3;
    int decodes = 0;
};

std::string WriteFile(const std::string& name, const std::string& bytes)
{
    const std::string path = testing::TempDir() + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

TEST_F(SDLWindowTest, IconsAreDecodedWithinTheirSizeLimit)
{
    FakePngDecoder decoder;
    const std::string png = WriteFile("velto-icon.png", "PNG....");
    const std::string text = WriteFile("velto-icon.txt", "not an image");
    uint8_t* pixels = nullptr;
    int32_t width = 0, height = 0, pitch = 0;

    // Without a decoder every icon fails quietly.
    EXPECT_FALSE(LoadWindowIconImage(png.c_str(), pixels, width, height, pitch));
    InterfaceSlot<IPngImageDecoder>::Set(&decoder);
    ASSERT_TRUE(LoadWindowIconImage(png.c_str(), pixels, width, height, pitch));
    EXPECT_EQ(width, 2);
    EXPECT_EQ(height, 3);
    EXPECT_EQ(pitch, 8);
    EXPECT_EQ(pixels[23], 23);
    FreeWindowIconImage(pixels);

    EXPECT_FALSE(LoadWindowIconImage(text.c_str(), pixels, width, height, pitch));
    EXPECT_FALSE(LoadWindowIconImage((testing::TempDir() + "velto-missing.png").c_str(), pixels, width, height, pitch));
    EXPECT_EQ(pixels, nullptr);

    // Sizes from the header are refused before anything is allocated for them.
    struct Size
    {
        int32_t width, height;
        bool accepted;
    };
    for (const Size& s : {Size{1024, 1024, true}, Size{1025, 1, false}, Size{1, 1025, false}, Size{0, 5, false},
                          Size{-4, -4, false}, Size{65536, 65536, false}})
    {
        decoder.headerWidth = s.width;
        decoder.headerHeight = s.height;
        const int before = decoder.decodes;
        const bool loaded = LoadWindowIconImage(png.c_str(), pixels, width, height, pitch);
        EXPECT_EQ(loaded, s.accepted) << s.width << " x " << s.height;
        EXPECT_EQ(decoder.decodes - before, s.accepted ? 1 : 0);
        if (loaded)
            FreeWindowIconImage(pixels);
    }
}

TEST_F(SDLWindowTest, WindowsOnTheDummyDriverHaveNoSystemWindow)
{
    ASSERT_TRUE(StartSDL("dummy"));
    // The dummy driver has no OpenGL, so the game window's flags would fail there.
    SDL_Window* window = Keep(SDL_CreateWindow("dummy", 0, 0, 32, 32, 0));
    ASSERT_NE(window, nullptr) << SDL_GetError();
    ConsoleCapture console;
    EXPECT_EQ(GetSystemWindowInfo(window).kind, kSystemWindowNone);
    EXPECT_TRUE(console.Contains("Error getting system window info: "));
}

TEST_F(SDLWindowTest, GameWindowsArePlacedOrCentredAndSurviveBadIcons)
{
    VELTO_REQUIRE_X_DISPLAY("VELTO_TEST_DISPLAY");
    ASSERT_TRUE(StartSDL("x11"));
    ASSERT_TRUE(IsSDLVideoInitialized());
    FakePngDecoder decoder;
    InterfaceSlot<IPngImageDecoder>::Set(&decoder);
    const std::string text = WriteFile("velto-window-icon.txt", "not an image");
    const std::string png = WriteFile("velto-window-icon.png", "PNG");
    struct Case
    {
        int32_t x, y, expectedX, expectedY;
        std::string icon;
    };
    for (const Case& c : {Case{0, 0, (1920 - 64) / 2, (1080 - 48) / 2, text}, Case{0, 10, 0, 10, "/no/such/icon.png"},
                          Case{20, 30, 20, 30, png}})
    {
        SDL_Window* window = Keep(CreateGameWindow("Velto", c.icon.c_str(), c.x, c.y, 64, 48, false, false));
        ASSERT_NE(window, nullptr) << SDL_GetError();
        int x = -1, y = -1;
        SDL_GetWindowPosition(window, &x, &y);
        EXPECT_EQ(x, c.expectedX) << c.x << ", " << c.y;
        EXPECT_EQ(y, c.expectedY) << c.x << ", " << c.y;
    }
    EXPECT_EQ(decoder.decodes, 1);

    SDL_Window* offscreen = Keep(CreateOffscreenWindow(16, 16));
    ASSERT_NE(offscreen, nullptr);
    EXPECT_NE(SDL_GetWindowFlags(offscreen) & SDL_WINDOW_HIDDEN, 0u);

    const SystemWindowInfo info = GetSystemWindowInfo(offscreen);
    EXPECT_EQ(info.kind, kSystemWindowX11);
    EXPECT_NE(info.display, nullptr);
    EXPECT_NE(info.window, 0u);
}

TEST_F(SDLWindowTest, ARealContextBecomesTheMasterAndCanBeActivated)
{
    VELTO_REQUIRE_X_DISPLAY("VELTO_TEST_DISPLAY");
    ASSERT_TRUE(StartSDL("x11"));
    SDL_Window* window = Keep(CreateGameWindow("Velto GL", nullptr, 0, 0, 32, 32, false, false));
    ASSERT_NE(window, nullptr) << SDL_GetError();
    SetGLFramebufferAttributes(false);

    ConsoleCapture console;
    ASSERT_TRUE(ProbeOpenGLCoreSupport(0, window));
    ASSERT_EQ(console.Count("New context "), 1u);
    EXPECT_NE(console.Lines()[size_t(console.IndexOf("New context "))].find(" created with attributes:\n"),
              std::string::npos);
    ASSERT_TRUE(HasMasterGraphicsContext());
    GLContext* master = GetMasterGraphicsContext();
    EXPECT_EQ(master->window, window);
    EXPECT_GE(GetObtainedContextLevel(), kFirstDesktopGLLevel);
    // The new master is the current record and current on the thread.
    EXPECT_EQ(GetCurrentGraphicsContext(), master);
    EXPECT_EQ(SDL_GL_GetCurrentContext(), master->context);

    PresentGraphicsContext(master);
    // The master record is refused; a second record is destroyed and the master is the current record
    // again.
    GLContext* refused = master;
    DestroyGraphicsContext(refused);
    EXPECT_EQ(refused, master);
    EXPECT_TRUE(HasMasterGraphicsContext());
    GLContext* second = CreateContextForWindow(window);
    ASSERT_NE(second, nullptr);
    ASSERT_TRUE(ActivateGraphicsContext(*second, false));
    EXPECT_EQ(SDL_GL_GetCurrentContext(), second->context);
    SetCurrentGraphicsContext(second);
    DestroyGraphicsContext(second);
    EXPECT_EQ(second, nullptr);
    EXPECT_EQ(GetCurrentGraphicsContext(), master);
    EXPECT_TRUE(ActivateGraphicsContext(*master, false));
}

TEST_F(SDLWindowTest, AnESLevelMakesAnESContext)
{
    VELTO_REQUIRE_X_DISPLAY("VELTO_TEST_DISPLAY");
    ASSERT_TRUE(StartSDL("x11"));
    SDL_Window* window = Keep(CreateGameWindow("Velto GL ES", nullptr, 0, 0, 32, 32, false, false));
    ASSERT_NE(window, nullptr) << SDL_GetError();
    SetGLFramebufferAttributes(false);
    SetOpenGLContextAttributes(2);
    EXPECT_EQ(GetCurrentGLLevel(), 2);

    ConsoleCapture console;
    ASSERT_TRUE(CreateMasterContext(window)) << "software GL offers ES 3 contexts through GLX";
    EXPECT_TRUE(console.Contains("    ES profile 3.0\n"));
    EXPECT_EQ(GetObtainedContextLevel(), 2);
    auto getString = reinterpret_cast<const char* (*)(unsigned)>(SDL_GL_GetProcAddress("glGetString"));
    ASSERT_NE(getString, nullptr);
    const std::string version = getString(0x1F02); // GL_VERSION
    EXPECT_EQ(version.compare(0, 10, "OpenGL ES "), 0) << version;
    SetGLCoreProfile(12);
}

TEST_F(SDLWindowTest, ESProfileStepsDownToTwoZeroThenGivesUp)
{
    ASSERT_TRUE(StartSDL("dummy"));
    SetSDLVideoFunctions({&FailingCreate, nullptr, nullptr, nullptr});
    ConsoleCapture console;
    g_AttemptConsole = &console;
    SetOpenGLContextAttributes(4);
    EXPECT_EQ(CreateGLContext(nullptr), nullptr);
    g_AttemptConsole = nullptr;
    EXPECT_EQ(g_Attempts, (std::vector<std::pair<int, int>>{{3, 1}, {3, 0}, {2, 0}}));
    EXPECT_TRUE(console.Contains("Unable to find a supported OpenGL ES profile\n"));
    EXPECT_FALSE(console.Contains("core profile"));
    SetGLCoreProfile(12);
}
} // namespace
