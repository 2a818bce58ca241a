// Starts the one runtime of this test program (the latest generation over the test data folder)
// before the first test, and records what the start-up printed.

#include "Runtime/Mono/Tests/Support/MonoRuntimeEnvironment.h"
#include "Runtime/Core/Logging/ConsoleStream.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Mono/Tests/Support/MonoTestSupport.h"

#include <cstdio>
#include <gtest/gtest.h>

namespace
{
std::string g_StartupOutput;
bool g_Started = false;

bool RecordConsole(LogKind, const char* format, va_list args)
{
    char buffer[4096];
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    g_StartupOutput += buffer;
    return true;
}

class RuntimeEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        SetConsoleHook(&RecordConsole);
        g_Started = StartTestRuntime(1);
        SetConsoleHook(nullptr);
        ASSERT_TRUE(g_Started) << g_StartupOutput;
    }
    void TearDown() override
    {
        if (g_Started)
            ShutdownMono();
    }
};

testing::Environment* const g_Environment = testing::AddGlobalTestEnvironment(new RuntimeEnvironment);
} // namespace

const std::string& RuntimeStartupOutput()
{
    return g_StartupOutput;
}

bool RuntimeStarted()
{
    return g_Started;
}
