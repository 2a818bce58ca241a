#include "Runtime/Platform/Linux/System/SystemInfo.h"
#include "Runtime/Platform/Linux/System/SystemServicesSetup.h"

#include "Runtime/Core/Registries/PlatformServices.h"
#include "Runtime/Core/Threads/ProcessorCount.h"

#include <gtest/gtest.h>

TEST(SystemServicesSetup, InstallsTheCoreSeamsAndRemovesThemAgain)
{
    EXPECT_TRUE(GetNativeStackTrace(0).empty());
    SetupPlatformLinuxSystemLibrary();
    EngineString trace = GetNativeStackTrace(0);
    EXPECT_FALSE(trace.empty());
    EXPECT_EQ(GetProcessorCount(), GetOnlineProcessorCount());
    CleanupPlatformLinuxSystemLibrary();
    EXPECT_TRUE(GetNativeStackTrace(0).empty());
}
