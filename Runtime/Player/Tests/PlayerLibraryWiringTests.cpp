#include "Runtime/Player/PlayerLibraryWiring.h"

#include "Runtime/Core/Logging/ConsoleStream.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/RendererSelection.h"
#include "Runtime/Math/Color/ColorUtility.h"
#include "Runtime/Player/PlayerGraphicsEntryPoints.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
bool SilenceConsole(LogKind, const char*, va_list)
{
    return false;
}

bool LinearProject(int32_t& colorSpace)
{
    colorSpace = kLinearColorSpace;
    return true;
}
} // namespace

TEST(PlayerLibraryWiring, TheDeviceEntriesCheckWaitAndFinishThroughTheGraphicsDevice)
{
    InstallPlayerLibraryWiring();
    const PlayerGraphicsEntryPoints& graphics = GetPlayerGraphicsEntryPoints();
    ASSERT_NE(graphics.checkGraphicsCapsMinimum, nullptr);
    ASSERT_NE(graphics.waitAllGeometryJobFences, nullptr);
    ASSERT_NE(graphics.finishRendering, nullptr);

    // A linear project on a device without linear rendering is refused, except on the null renderer.
    SetActiveColorSpaceReader(&LinearProject);
    GetGraphicsCaps().deviceName = "Wired GPU";
    GetGraphicsCaps().supportsLinearRendering = false;
    EXPECT_EQ(std::string(graphics.checkGraphicsCapsMinimum().c_str()),
              "Your GPU (Wired GPU) or driver doesn't support linear rendering");
    // Without a device there is nothing to wait for or finish.
    graphics.waitAllGeometryJobFences();
    graphics.finishRendering();

    SetForcedRenderer(kGfxRendererNull);
    ConsoleHook previous = GetConsoleHook();
    SetConsoleHook(&SilenceConsole);
    ASSERT_TRUE(graphics.selectAndCreateGfxDevice());
    SetConsoleHook(previous);
    EXPECT_EQ(std::string(graphics.checkGraphicsCapsMinimum().c_str()), "");
    graphics.waitAllGeometryJobFences();
    graphics.finishRendering();
    EXPECT_TRUE(HasGfxDevice());
    graphics.destroyMainGfxDevice();
    SetForcedRenderer(-1);
    SetActiveColorSpaceReader(nullptr);
    SetPlayerGraphicsEntryPoints(PlayerGraphicsEntryPoints{});
}
