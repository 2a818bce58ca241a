// Start-ups and crashes that end or mark the process: each runs in a death test's child, which
// starts a runtime of its own (the runtime cannot start twice in one process). The child's standard
// output goes to its standard error, where the death test reads it.

#include "Runtime/Mono/MonoFunctionTable.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Mono/Tests/Support/MonoTestSupport.h"

#include <csignal>
#include <cstdio>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

using testing::AllOf;
using testing::ContainsRegex;
using testing::HasSubstr;
using testing::Not;

namespace
{
void ExitWith(int code)
{
    std::fflush(stdout);
    std::fflush(stderr);
    _exit(code);
}

void StartOrExit(int32_t version)
{
    RedirectStandardOutputToStandardError();
    if (!StartTestRuntime(version))
        ExitWith(2);
}

// Under emulation qemu adds "qemu: uncaught target signal 6 (Aborted) - core dumped".
auto CrashReport()
{
    return AllOf(HasSubstr("Receiving unhandled NULL exception\n"), ContainsRegex("\n#0  0x[0-9a-f]{14} in "),
                 Not(HasSubstr("Native Crash Reporting")));
}
} // namespace

TEST(MonoStartupDeathTest, TheLegacyGenerationStartsOnTheDefaultRuntime)
{
    EXPECT_EXIT(
        {
            StartOrExit(kScriptingRuntimeLegacy);
            ExitWith(IsMonoRuntimeInitialized() ? 0 : 3);
        },
        testing::ExitedWithCode(0),
        ContainsRegex("WARNING: The requested runtime version \"v2\\.0\\.50727\" is unavailable\\.\n"
                      "Using default runtime: v4\\.0\\.30319"));
}

TEST(MonoStartupDeathTest, ASegmentationFaultInNativeCodePrintsTheBacktraceAndAborts)
{
    EXPECT_EXIT(
        {
            StartOrExit(kScriptingRuntimeLatest);
            TriggerSegmentationFault();
            ExitWith(4);
        },
        testing::KilledBySignal(SIGABRT), CrashReport());
}

TEST(MonoStartupDeathTest, ASegmentationFaultInsideAnInternalCallPrintsTheBacktraceAndAborts)
{
    EXPECT_EXIT(
        {
            StartOrExit(kScriptingRuntimeLatest);
            MonoObject* exception = nullptr;
            InvokeTestScriptMethod("NativeCalls", "CrashInNative", nullptr, 0, &exception);
            ExitWith(4);
        },
        testing::KilledBySignal(SIGABRT), CrashReport());
}

TEST(MonoStartupDeathTest, AfterShutdownASegmentationFaultTakesTheDefaultAction)
{
    EXPECT_EXIT(
        {
            StartOrExit(kScriptingRuntimeLatest);
            ShutdownMono();
            if (IsMonoRuntimeInitialized() || GetMonoAssemblyDirectories() != nullptr)
                ExitWith(3);
            TriggerSegmentationFault();
            ExitWith(4);
        },
        testing::KilledBySignal(SIGSEGV), Not(HasSubstr("Receiving unhandled NULL exception")));
}
