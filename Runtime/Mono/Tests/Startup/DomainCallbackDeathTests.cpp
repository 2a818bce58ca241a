// The domain-callback lists are process-wide and never shrink: the full-list test fills them in a
// death test's child, so that nothing else in the program sees full lists.

#include "Runtime/Core/Registries/CallbackList.h"
#include "Runtime/Mono/CorlibClasses.h"
#include "Runtime/Mono/ManagedDomainCallbacks.h"
#include "Tests/Support/CoreLogCapture.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <unistd.h>

namespace
{
int g_UnloadRuns = 0;
void Nothing() {}
void CountUnload()
{
    ++g_UnloadRuns;
}
} // namespace

TEST(ManagedDomainCallbacksDeathTest, AFullListRefusesThePairWithOneFatalErrorEach)
{
    EXPECT_EXIT(
        {
            CoreLogCapture log;
            constexpr uint32_t kRefused = 3;
            for (uint32_t i = 0; i < kMaxCallback + kRefused; ++i)
                RegisterManagedDomainCallbacks(&Nothing, &CountUnload);
            // The before-unload pass needs no runtime: it runs the stored functions and clears the record.
            CorlibClasses classes{};
            RunManagedDomainUnloadCallbacks(classes);
            const size_t errors = log.Count("Callback registration failed. Increase kMaxCallback.");
            std::fprintf(stderr, "unload runs %d, errors %zu\n", g_UnloadRuns, errors);
            std::fflush(stderr);
            _exit(g_UnloadRuns == int(kMaxCallback) && errors == kRefused ? 0 : 1);
        },
        testing::ExitedWithCode(0), "unload runs 65, errors 3");
}
