#include "Runtime/Platform/Linux/System/SystemCopyBuffer.h"

#include "Runtime/Platform/Linux/Window/SDLWindow.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

TEST(SystemCopyBuffer, EmptyWithoutTheVideoPart)
{
    SetSystemCopyBuffer(EngineString("ignored"));
    EXPECT_TRUE(GetSystemCopyBuffer().empty());
}

TEST(SystemCopyBuffer, TextGoesThroughTheDesktopClipboard)
{
    const char* display = std::getenv("VELTO_TEST_DISPLAY");
    if (display == nullptr || display[0] == '\0')
        GTEST_SKIP() << "VELTO_TEST_DISPLAY names no X server (scripts/test.sh starts Xvfb and sets it)";
    setenv("DISPLAY", display, 1);
    ASSERT_TRUE(InitializeSDL(false));
    SetSystemCopyBuffer(EngineString("copied text \xC3\xA9"));
    EXPECT_EQ(std::string(GetSystemCopyBuffer().c_str()), "copied text \xC3\xA9");
    SetSystemCopyBuffer(EngineString(""));
    EXPECT_EQ(std::string(GetSystemCopyBuffer().c_str()), "");
    ShutdownSDL();
}
