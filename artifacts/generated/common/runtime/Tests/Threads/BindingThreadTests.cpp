// Bindings called on a second thread in the runtime: skipped under user-mode emulation, where the
// runtime cannot collect with one.

#include "Runtime/Core/Jobs/BackgroundWorkerPool.h"
#include "Runtime/Mono/CachedManagedClasses.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/MonoAccess.h"
#include "Runtime/Mono/ScriptingThreads.h"
#include "Runtime/Mono/Tests/Support/LogEntryRecorder.h"
#include "Runtime/Mono/Tests/Support/MonoTestSupport.h"
#include "artifacts/generated/common/runtime/Tests/Support/BindingWorldTest.h"

#include <memory>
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

namespace
{
class LogThreads : public BindingWorldTest
{
protected:
    template <class Work>
    static void OnAttachedWorker(Work work)
    {
        MonoDomain* domain = mono_domain_get();
        std::thread worker(
            [&]
            {
                ScriptingThreadAttachScope attach(domain);
                work();
            });
        worker.join();
    }
};
} // namespace

TEST_F(LogThreads, AWorkerThreadsLogCarriesNoContextObject)
{
    if (RunningUnderEmulation())
        GTEST_SKIP() << "collections with a second thread in the runtime fail under user-mode emulation";
    GameObject* cube = MakeGameObject("Cube");
    MonoObject* wrapper = WrapperOf(cube);
    LogEntryRecorder log;
    OnAttachedWorker([&] { RunScript("DebugCases", "Log", {CreateManagedString("worker"), wrapper}); });
    RunScript("DebugCases", "Log", {CreateManagedString("main"), wrapper});
    ASSERT_EQ(log.Entries().size(), 2u);
    EXPECT_EQ(log.Entries()[0].message, "worker");
    EXPECT_EQ(log.Entries()[0].instanceID, 0);
    EXPECT_EQ(log.Entries()[1].instanceID, cube->GetInstanceID());
}

TEST_F(LogThreads, AWorkerThreadsLogReachesOnlyTheThreadedHandlerAndAnUnattachedOneNoScript)
{
    if (RunningUnderEmulation())
        GTEST_SKIP() << "collections with a second thread in the runtime fail under user-mode emulation";
    RunScript("ApplicationCases", "Listen");
    OnAttachedWorker([] { LogMessage("from worker", 0, "", 0, kLogModeLog); });
    std::thread unattached([] { LogMessage("from unattached", 0, "", 0, kLogModeLog); });
    unattached.join();
    RunScript("ApplicationCases", "StopListening");
    EXPECT_EQ(RunScript("ApplicationCases", "TakeLog"), "any:from worker|True|Log;");
}

TEST_F(LogThreads, AReleaseFromAnotherThreadWaitsForTheMainThreadsCallbacks)
{
    if (RunningUnderEmulation())
        GTEST_SKIP() << "collections with a second thread in the runtime fail under user-mode emulation";
    using ReleaseFunction = void (*)(MonoObject*);
    auto release = reinterpret_cast<ReleaseFunction>(RegisteredFunction("VeltoEngine.Coroutine::ReleaseCoroutine"));
    ASSERT_NE(release, nullptr);
    auto running = std::make_unique<Coroutine>();
    running->m_RefCount = 1;
    running->m_HasManagedWrapper = 1;
    MonoObject* object = CreateManagedObject(GetCachedManagedClasses()->coroutine);
    SetManagedObjectNativePointer(object, running.get());

    // Without the main thread's callback queue the record is left alone.
    OnAttachedWorker([&] { release(object); });
    EXPECT_EQ(running->m_HasManagedWrapper, 1u);

    CreateBackgroundWorkerPool();
    OnAttachedWorker([&] { release(object); });
    EXPECT_EQ(running->m_HasManagedWrapper, 1u);
    GetBackgroundWorkerPool()->RunMainThreadCallbacks();
    EXPECT_EQ(running->m_HasManagedWrapper, 0u);
    EXPECT_EQ(running->m_RefCount, 1);
    DestroyBackgroundWorkerPool();
}
