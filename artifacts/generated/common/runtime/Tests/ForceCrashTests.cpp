// Application.ForceCrash's crash mode in a child process: the notice, then the engine's crash report.

#include "Runtime/Mono/MonoCrashHandler.h"
#include "Runtime/Mono/MonoFunctionTable.h"
#include "artifacts/generated/common/runtime/CoreBindingRegistrars.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <unistd.h>

namespace
{
const void* g_ForceCrash = nullptr;

void FindForceCrash(const char* name, const void* function)
{
    if (std::strcmp(name, "VeltoEngine.Application::ForceCrash") == 0)
        g_ForceCrash = function;
}

using ForceCrashFunction = void (*)(int32_t);

ForceCrashFunction ForceCrash()
{
    const MonoFunctionTable saved = g_MonoFunctions;
    g_MonoFunctions = MonoFunctionTable{};
    g_MonoFunctions.mono_add_internal_call = &FindForceCrash;
    RegisterApplicationBindings();
    g_MonoFunctions = saved;
    return reinterpret_cast<ForceCrashFunction>(g_ForceCrash);
}

void CrashThroughTheBinding(ForceCrashFunction forceCrash)
{
    // The console and the crash report both write to standard output; the death test reads the error
    // stream.
    dup2(STDERR_FILENO, STDOUT_FILENO);
    InstallCrashSignalHandlers();
    forceCrash(0);
}
} // namespace

TEST(ForceCrashDeathTest, ModeZeroPrintsTheNoticeAndEndsInTheCrashReport)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ForceCrashFunction forceCrash = ForceCrash();
    ASSERT_NE(forceCrash, nullptr);
    EXPECT_EXIT(
        CrashThroughTheBinding(forceCrash), testing::KilledBySignal(SIGABRT),
        "Forcing a crash -- Intentionally Dereferencing NULL pointer\n(.|\n)*Receiving unhandled NULL exception");
}
