// Bindings called on a second thread in the runtime: skipped under user-mode emulation, where the
// runtime cannot collect with one.

#include "Runtime/Mono/MonoAccess.h"
#include "Runtime/Mono/ScriptingThreads.h"
#include "Runtime/Mono/Tests/Support/MonoTestSupport.h"
#include "artifacts/generated/common/runtime/Tests/Support/BindingWorldTest.h"

#include <thread>

using namespace bindingtest;

namespace
{
using BindingThreads = BindingWorldTest;
} // namespace

TEST_F(BindingThreads, TheMainThreadCheckRaisesOnAnAttachedWorker)
{
    if (RunningUnderEmulation())
        GTEST_SKIP() << "collections with a second thread in the runtime fail under user-mode emulation";
    EXPECT_EQ(RunScript("ObjectCases", "MainThreadCheck"), "main");
    std::string onWorker;
    MonoDomain* domain = mono_domain_get();
    std::thread worker(
        [&]
        {
            ScriptingThreadAttachScope attach(domain);
            onWorker = RunScript("ObjectCases", "MainThreadCheck");
        });
    worker.join();
    EXPECT_EQ(onWorker,
              "VeltoEngine.VeltoException: EnsureRunningOnMainThread can only be called from the main thread");
}
