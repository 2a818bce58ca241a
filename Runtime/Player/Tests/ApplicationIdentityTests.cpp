// The application identity answers and the advertising-identifier service's native listeners; the
// script delegates run over the real runtime in Tests/Runtime.
#include "Runtime/Platform/Linux/Tests/TimeManagerTestSupport.h"
#include "Runtime/Player/ApplicationIdentity.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Player/Tests/PlayerTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
class ApplicationIdentityTest : public playertest::PlayerClassesTest
{
protected:
    void SetUp() override
    {
        PlayerClassesTest::SetUp();
        timetest::FakeClock::now = 1000.0;
        timetest::FakeClock::stepPerReading = 0.0;
        m_PreviousClock = SetTimeSinceStartupHook(&timetest::FakeClock::Read);
        InitializeApplicationIdentity();
    }
    void TearDown() override
    {
        CleanupApplicationIdentity();
        SetTimeSinceStartupHook(m_PreviousClock);
        PlayerClassesTest::TearDown();
    }
    // A result that arrived the given seconds ago.
    static void InjectResult(AdvertisingIdentifierService& service, float age)
    {
        service.advertisingId = "id-1";
        service.trackingEnabled = true;
        service.errorText = "";
        service.hasResult = true;
        service.resultTime = float(timetest::FakeClock::now) - age;
    }

private:
    TimeSinceStartupHook m_PreviousClock = nullptr;
};

struct RecordingListener : IAdvertisingIdentifierListener
{
    RecordingListener(std::vector<std::string>& log, const char* tag) : log(log), tag(tag) {}
    void OnAdvertisingIdentifier(AdvertisingIdentifierService& service, bool trackingEnabled,
                                 const EngineString& errorText) override
    {
        log.push_back(tag + ":" + service.advertisingId.c_str() + (trackingEnabled ? ",on," : ",off,") +
                      errorText.c_str());
    }
    std::vector<std::string>& log;
    std::string tag;
};
} // namespace

TEST_F(ApplicationIdentityTest, TheIdentityIsFixedButTheVersionFollowsThePlayerSettings)
{
    ApplicationInfo* info = GetApplicationInfo();
    ASSERT_NE(info, nullptr);
    EXPECT_STREQ(GetApplicationIdentifier(*info).c_str(), "");
    EXPECT_STREQ(GetApplicationInstallerName(*info).c_str(), "");
    EXPECT_EQ(GetApplicationInstallMode(*info), 0);
    EXPECT_EQ(GetApplicationSandboxType(*info), 0);
    EXPECT_STREQ(GetApplicationVersion(*info).c_str(), "") << "no settings yet";

    PlayerSettings* settings = Make<PlayerSettings>();
    SetManagerInTable(kPlayerSettingsSlot, settings);
    EXPECT_STREQ(GetApplicationVersion(*info).c_str(), "1.0");
    settings->bundleVersion = "2.5.1";
    const EngineString version = GetApplicationVersion(*info);
    EXPECT_STREQ(version.c_str(), "2.5.1");
    EXPECT_EQ(version.GetLabel(), settings->bundleVersion.GetLabel());
    SetManagerInTable(kPlayerSettingsSlot, nullptr);
}

TEST_F(ApplicationIdentityTest, TheObjectsExistBetweenInitialisationAndCleanup)
{
    AdvertisingIdentifierService* service = GetAdvertisingIdentifierService();
    ASSERT_NE(service, nullptr);
    InitializeApplicationIdentity();
    EXPECT_EQ(GetAdvertisingIdentifierService(), service) << "creation keeps an existing object";
    CleanupApplicationIdentity();
    EXPECT_EQ(GetAdvertisingIdentifierService(), nullptr);
    EXPECT_EQ(GetApplicationInfo(), nullptr);
    InitializeApplicationIdentity();
}

TEST_F(ApplicationIdentityTest, ListenersWaitUntilAFreshResultThenRunInOrderOnce)
{
    AdvertisingIdentifierService& service = *GetAdvertisingIdentifierService();
    std::vector<std::string> log;
    RecordingListener a(log, "a");
    RecordingListener b(log, "b");
    RecordingListener c(log, "c");
    EXPECT_FALSE(service.AddListener(&a));
    EXPECT_FALSE(service.AddListener(&b));
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(service.listeners.size(), 2u);
    EXPECT_EQ(service.requestState, 1);

    // Too old: dropped, and the listener waits with the others.
    InjectResult(service, 121.0f);
    EXPECT_FALSE(service.AddListener(&c));
    EXPECT_FALSE(service.hasResult);
    EXPECT_TRUE(log.empty());

    InjectResult(service, 119.0f);
    RecordingListener d(log, "d");
    EXPECT_FALSE(service.AddListener(&d)) << "a request had waited";
    EXPECT_EQ(log, (std::vector<std::string>{"a:id-1,on,", "b:id-1,on,", "c:id-1,on,", "d:id-1,on,"}));
    EXPECT_TRUE(service.listeners.empty());

    // No request waited before: the answer is true.
    service.requestState = 0;
    RecordingListener e(log, "e");
    EXPECT_TRUE(service.AddListener(&e));
    EXPECT_EQ(log.back(), "e:id-1,on,");
}
