// Managed code on two threads at once: the one-wrapper binding and the one-time build of the cached
// record.

#include "Runtime/Mono/CachedManagedClasses.h"
#include "Runtime/Mono/ManagedWrappers.h"
#include "Runtime/Mono/MonoAccess.h"
#include "Runtime/Mono/MonoFunctionTable.h"
#include "Runtime/Mono/ScriptingThreads.h"
#include "Runtime/Mono/Tests/Support/EngineTypesFixture.h"
#include "Runtime/Mono/Tests/Support/MonoRuntimeEnvironment.h"
#include "Tests/Support/CoreLogCapture.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>

using namespace enginetypes;

namespace
{
// Both threads start their step together, many times over, so the windows overlap.
template <typename Before, typename Step>
void RaceTwoThreads(int rounds, Before before, Step step)
{
    MonoDomain* domain = g_MonoFunctions.mono_domain_get();
    for (int round = 0; round < rounds; ++round)
    {
        before();
        std::atomic<int> ready{0};
        MonoObject* results[2] = {nullptr, nullptr};
        auto run = [&](int index)
        {
            ScriptingThreadAttachScope scope(domain);
            ready.fetch_add(1);
            while (ready.load() < 2)
            {
            }
            results[index] = step(round);
        };
        std::thread first(run, 0);
        std::thread second(run, 1);
        first.join();
        second.join();
        EXPECT_EQ(results[0], results[1]) << "round " << round;
    }
}
} // namespace

TEST(WrapperThreads, TwoThreadsBindingOneObjectEndWithOneWrapper)
{
    ASSERT_TRUE(RuntimeStarted());
    MonoManager& manager = ManagerWithScripts();
    StartEngineTypes();
    manager.RebuildEngineTypeClassTables();
    std::vector<Camera*> cameras;
    for (int i = 0; i < 20; ++i)
        cameras.push_back(Make<Camera>());
    RaceTwoThreads(
        20, [] {},
        [&](int round)
        {
            MonoObject* wrapper = GetOrCreateManagedWrapper(cameras[round]);
            return wrapper;
        });
    for (Camera* camera : cameras)
    {
        MonoObject* wrapper = GetOrCreateManagedWrapper(camera);
        ASSERT_NE(wrapper, nullptr);
        EXPECT_EQ(GetManagedObjectNativePointer(wrapper), camera);
    }
    StopEngineTypes();
}

TEST(WrapperThreads, TheCachedRecordIsBuiltOnceWhenTwoThreadsAskFirst)
{
    ASSERT_TRUE(RuntimeStarted());
    ManagerWithScripts();
    CoreLogCapture log;
    RaceTwoThreads(
        5, [] { ReleaseCachedManagedClasses(); },
        [](int)
        {
            const CachedManagedClasses* record = GetCachedManagedClasses();
            return reinterpret_cast<MonoObject*>(const_cast<CachedManagedClasses*>(record));
        });
    EXPECT_NE(GetCurrentCachedManagedClasses(), nullptr);
    EXPECT_TRUE(log.Lines().empty());
}
