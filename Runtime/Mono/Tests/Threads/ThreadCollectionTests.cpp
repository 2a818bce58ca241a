// Collections while another thread runs managed code. Under user-mode emulation these abort or hang
// in every suspend mode of the runtime ("condition `previous_token' not met", "Cannot exit GC safe
// region on a different thread"), and a collection that an attached thread starts leaves the main
// thread unknown to the runtime ("Cannot enter GC unsafe region if the thread is not attached"), so
// they run only where i386 programs run natively.

#include "Runtime/Mono/MonoAccess.h"
#include "Runtime/Mono/MonoFunctionTable.h"
#include "Runtime/Mono/Tests/Support/MonoTestSupport.h"

#include <gtest/gtest.h>
#include <thread>

namespace
{
constexpr const char* kEmulationGap = "collections with a second thread in the runtime fail under user-mode emulation";
} // namespace

TEST(MonoThreads, AManagedThreadAllocatesWhileTheMainThreadCollects)
{
    if (RunningUnderEmulation())
        GTEST_SKIP() << kEmulationGap;
    MonoObject* exception = nullptr;
    MonoObject* joined = InvokeTestScriptMethod("Threads", "AllocateWhileCollecting", nullptr, 0, &exception);
    ASSERT_EQ(exception, nullptr);
    EXPECT_TRUE(UnboxManagedBoolean(joined));
}

TEST(MonoThreads, TwoAttachedThreadsAllocateAtOnce)
{
    if (RunningUnderEmulation())
        GTEST_SKIP() << kEmulationGap;
    MonoDomain* domain = mono_domain_get();
    auto allocate = [domain](bool& ok)
    {
        MonoThread* thread = mono_thread_attach(domain);
        for (int i = 0; i < 20000 && ok; ++i)
            ok = CreateManagedString("from an attached thread") != nullptr;
        mono_thread_detach(thread);
    };
    bool firstOk = true, secondOk = true;
    std::thread first(allocate, std::ref(firstOk));
    std::thread second(allocate, std::ref(secondOk));
    first.join();
    second.join();
    EXPECT_TRUE(firstOk);
    EXPECT_TRUE(secondOk);
    // The main thread is still the runtime's.
    mono_gc_collect(mono_gc_max_generation());
    EXPECT_NE(TestScriptClass("Threads"), nullptr);
}
