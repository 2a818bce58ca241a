// The advertising-identifier service with script delegates over the real runtime.
#include "Runtime/Core/Registries/InterfaceSlot.h"
#include "Runtime/Mono/MonoAccess.h"
#include "Runtime/Platform/Linux/PlatformClock.h"
#include "Runtime/Platform/Linux/Tests/TimeManagerTestSupport.h"
#include "Runtime/Player/ApplicationIdentity.h"
#include "Runtime/Player/PlayerBindingAnswers.h"
#include "Tests/Support/CoreLogCapture.h"
#include "artifacts/generated/common/runtime/PlayerBindingServices.h"
#include "artifacts/generated/common/runtime/Tests/Support/BindingWorldTest.h"

#include <string>

using namespace bindingtest;

namespace
{
class AdvertisingIdentifierTest : public BindingWorldTest
{
protected:
    void SetUp() override
    {
        BindingWorldTest::SetUp();
        timetest::FakeClock::now = 1000.0;
        timetest::FakeClock::stepPerReading = 0.0;
        m_Previous = SetTimeSinceStartupHook(&timetest::FakeClock::Read);
        TakeLog();
    }
    void TearDown() override
    {
        SetTimeSinceStartupHook(m_Previous);
        BindingWorldTest::TearDown();
    }

    static MonoObject* Delegate(const char* kind, const char* tag)
    {
        MonoString* text = CreateManagedString(tag);
        return RunScriptObject("AdvertisingIdentifierCases", kind, {text});
    }
    static std::string TakeLog() { return RunScript("AdvertisingIdentifierCases", "TakeLog"); }
    void InjectResult(float age)
    {
        service.advertisingId = "id-1";
        service.trackingEnabled = true;
        service.errorText = "none";
        service.hasResult = true;
        service.resultTime = float(timetest::FakeClock::now) - age;
    }

    AdvertisingIdentifierService service;

private:
    TimeSinceStartupHook m_Previous = nullptr;
};
} // namespace

TEST_F(AdvertisingIdentifierTest, RequestsWaitWithoutAResultInRequestOrder)
{
    MonoObject* a = Delegate("Recorder", "a");
    MonoObject* b = Delegate("Recorder", "b");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_FALSE(service.RequestAsync(a));
    EXPECT_FALSE(service.RequestAsync(b));
    EXPECT_EQ(TakeLog(), "") << "never invoked";
    ASSERT_EQ(service.pendingCallbacks.size(), 2u);
    EXPECT_EQ(service.pendingCallbacks[0].GetTarget(), a);
    EXPECT_EQ(service.pendingCallbacks[1].GetTarget(), b);
    EXPECT_EQ(service.requestState, 1);
}

TEST_F(AdvertisingIdentifierTest, AFreshResultInvokesEveryPendingDelegateAndAnOldOneIsDropped)
{
    EXPECT_FALSE(service.RequestAsync(Delegate("Recorder", "a")));
    EXPECT_FALSE(service.RequestAsync(Delegate("Recorder", "b")));

    InjectResult(121.0f);
    EXPECT_FALSE(service.RequestAsync(Delegate("Recorder", "c")));
    EXPECT_FALSE(service.hasResult);
    EXPECT_EQ(TakeLog(), "");
    EXPECT_EQ(service.pendingCallbacks.size(), 3u);

    InjectResult(119.0f);
    EXPECT_FALSE(service.RequestAsync(Delegate("Recorder", "d"))) << "a request had waited";
    EXPECT_EQ(TakeLog(), "a:id-1,on,none;b:id-1,on,none;c:id-1,on,none;d:id-1,on,none;");
    EXPECT_TRUE(service.pendingCallbacks.empty());

    service.requestState = 0;
    EXPECT_TRUE(service.RequestAsync(Delegate("Recorder", "e")));
    EXPECT_EQ(TakeLog(), "e:id-1,on,none;");
}

TEST_F(AdvertisingIdentifierTest, AThrowingDelegateIsLoggedAndTheNextStillRuns)
{
    service.RequestAsync(Delegate("Thrower", "t"));
    service.RequestAsync(Delegate("Recorder", "r"));
    CoreLogCapture log;
    InjectResult(0.0f);
    service.DispatchPendingCallbacks();
    EXPECT_EQ(TakeLog(), "t:throw;r:id-1,on,none;");
    EXPECT_TRUE(log.Contains("delegate t failed"));
    EXPECT_TRUE(service.pendingCallbacks.empty());
}

namespace
{
// The service of the run-time initialisation behind Application.RequestAdvertisingIdentifierAsync.
class AdvertisingIdentifierRequests : public BindingWorldTest
{
protected:
    void SetUp() override
    {
        BindingWorldTest::SetUp();
        InitializeApplicationIdentity();
        InstallPlayerBindingAnswers();
    }
    void TearDown() override
    {
        InterfaceSlot<PlayerBindingServices>::Set(nullptr);
        CleanupApplicationIdentity();
        BindingWorldTest::TearDown();
    }
    static std::string Request(const char* tag)
    {
        MonoObject* delegate = RunScriptObject("AdvertisingIdentifierCases", "Recorder", {CreateManagedString(tag)});
        return RunScript("AdvertisingIdentifierCases", "Request", {delegate});
    }
    static std::string TakeLog() { return RunScript("AdvertisingIdentifierCases", "TakeLog"); }
};
} // namespace

TEST_F(AdvertisingIdentifierRequests, AWaitingRequestReplacesTheOneBeforeIt)
{
    AdvertisingIdentifierService* service = GetAdvertisingIdentifierService();
    ASSERT_NE(service, nullptr);
    TakeLog();
    EXPECT_EQ(Request("a"), "False");
    EXPECT_EQ(Request("b"), "False");
    EXPECT_EQ(Request("c"), "False");
    ASSERT_EQ(service->pendingCallbacks.size(), 1u);
    // The one kept is the latest.
    service->advertisingId = "id-2";
    service->hasResult = true;
    service->resultTime = float(GetTimeSinceStartup());
    service->DispatchPendingCallbacks();
    EXPECT_EQ(TakeLog(), "c:id-2,off,;");
}
