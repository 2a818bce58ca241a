#include "Runtime/Mono/MonoAccess.h"
#include "Runtime/Mono/MonoFunctionTable.h"
#include "Runtime/Mono/ScriptingThreads.h"
#include "Runtime/Mono/Tests/Support/MonoRuntimeEnvironment.h"
#include "Runtime/Mono/Tests/Support/MonoTestSupport.h"
#include "Runtime/Objects/IScriptBridge.h"
#include "Tests/Support/CoreLogCapture.h"

#include <gtest/gtest.h>
#include <thread>

TEST(ScriptingThreads, NestedScopesOnAWorkerAttachOnceAndTheOuterOneDetaches)
{
    ASSERT_TRUE(RuntimeStarted());
    MonoDomain* domain = g_MonoFunctions.mono_domain_get();
    {
        // The main thread is the runtime's already: no record.
        ScriptingThreadAttachScope scope(domain);
        EXPECT_EQ(GetAttachedScopeCountOfCurrentThread(), 0);
    }
    int32_t countInner = -1, countAfterInner = -1, countAfterOuter = -1;
    bool attachedInside = false, attachedAfter = true;
    std::thread worker(
        [&]
        {
            {
                ScriptingThreadAttachScope outer(domain);
                {
                    ScriptingThreadAttachScope inner(domain);
                    countInner = GetAttachedScopeCountOfCurrentThread();
                    attachedInside = IsCurrentThreadAttachedToRuntime();
                }
                countAfterInner = GetAttachedScopeCountOfCurrentThread();
            }
            countAfterOuter = GetAttachedScopeCountOfCurrentThread();
            attachedAfter = IsCurrentThreadAttachedToRuntime();
        });
    worker.join();
    EXPECT_EQ(countInner, 2);
    EXPECT_TRUE(attachedInside);
    EXPECT_EQ(countAfterInner, 1);
    EXPECT_EQ(countAfterOuter, 0);
    EXPECT_FALSE(attachedAfter);
}

TEST(ScriptingThreads, AStaticCallOnAnUnattachedThreadLogsAndGivesNull)
{
    ASSERT_TRUE(RuntimeStarted());
    MonoClass* klass = TestScriptClass("NativeCalls");
    ASSERT_NE(klass, nullptr);
    CoreLogCapture log;
    MonoObject* result = reinterpret_cast<MonoObject*>(1);
    std::thread worker([&] { result = CallStaticMethod(klass, "Echo", nullptr); });
    worker.join();
    EXPECT_EQ(result, nullptr);
    EXPECT_EQ(log.Count("Thread is not attached to scripting runtime"), 1u);

    EXPECT_EQ(CallStaticMethod(klass, "Missing", nullptr), nullptr);
    EXPECT_EQ(log.Count("Couldn't call method Missing in class NativeCalls because it wasn't found."), 1u);
    void* arguments[] = {CreateManagedString("hi")};
    EXPECT_STREQ(ManagedObjectToUtf8(CallStaticMethod(klass, "Echo", arguments)).c_str(), "hi");
}

TEST(ScriptingThreads, TheBridgeAttachesAndDetachesAWorker)
{
    ASSERT_TRUE(RuntimeStarted());
    IScriptBridge* bridge = InterfaceSlot<IScriptBridge>::Get();
    ASSERT_NE(bridge, nullptr);
    bool attached = false, detached = false;
    std::thread worker(
        [&]
        {
            bridge->AttachCurrentThread();
            attached = IsCurrentThreadAttachedToRuntime();
            bridge->DetachCurrentThread();
            detached = !IsCurrentThreadAttachedToRuntime();
        });
    worker.join();
    EXPECT_TRUE(attached);
    EXPECT_TRUE(detached);
}
