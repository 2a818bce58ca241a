// Invoke and InvokeRepeating as delayed calls, run by the frames of the test world.

#include "Runtime/Mono/Tests/Behaviours/ScriptServicesWorld.h"
#include "Runtime/Mono/Tests/Support/LogEntryRecorder.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using scriptworld::ScriptServices;

namespace
{
class Invokes : public ScriptServices
{
protected:
    void SetUp() override
    {
        ScriptServices::SetUp();
        hero = MakeGameObject();
        pinger = AddService(*hero, "Pinger");
        Take();
    }

    static void Invoke(MonoBehaviour& behaviour, const char* name, float delay, float rate = 0.0f)
    {
        MonoString* text = CreateManagedString(name);
        behaviour.InvokeDelayed(&text, delay, rate);
    }
    static bool IsInvoking(MonoBehaviour& behaviour, const char* name)
    {
        MonoString* text = CreateManagedString(name);
        return behaviour.IsInvoking(&text);
    }
    static void Cancel(MonoBehaviour& behaviour, const char* name)
    {
        MonoString* text = CreateManagedString(name);
        behaviour.CancelInvoke(&text);
    }
    uint32_t Queued() const { return uint32_t(m_Calls->GetQueue().size()); }
    // The words of the frames, joined.
    std::string RunFrames(int32_t count)
    {
        std::string words;
        for (int32_t i = 0; i < count; ++i)
        {
            std::string frame = RunFrame();
            if (!frame.empty())
                words += (words.empty() ? "" : " / ") + frame;
        }
        return words;
    }

    GameObject* hero = nullptr;
    MonoBehaviour* pinger = nullptr;
};
} // namespace

TEST_F(Invokes, ASingleCallRunsOnceWhenDueAndIsPendingUntilThen)
{
    Invoke(*pinger, "Ping", 1.5f);
    EXPECT_TRUE(IsInvoking(*pinger, "Ping"));
    EXPECT_TRUE(pinger->IsInvokingAny());
    EXPECT_FALSE(IsInvoking(*pinger, "Pong"));
    EXPECT_EQ(RunFrame(), "");
    EXPECT_TRUE(IsInvoking(*pinger, "Ping"));
    // Due at 1.5: the fixed step's run at 2 comes first.
    EXPECT_EQ(RunFrame(), "fixed:Pping");
    EXPECT_FALSE(IsInvoking(*pinger, "Ping"));
    EXPECT_FALSE(pinger->IsInvokingAny());
    EXPECT_EQ(RunFrames(3), "");
    EXPECT_EQ(Queued(), 0u);
}

TEST_F(Invokes, ARepeatingCallRunsEveryIntervalUntilCancelled)
{
    Invoke(*pinger, "Ping", 0.0f, 1.0f);
    // Due at 0 and again at 1: the first frame (time 1) runs both, each later frame one.
    EXPECT_EQ(RunFrames(3), "fixed:Pping | afterupdate:Pping / fixed:Pping / fixed:Pping");
    EXPECT_TRUE(IsInvoking(*pinger, "Ping"));
    Cancel(*pinger, "Ping");
    EXPECT_FALSE(IsInvoking(*pinger, "Ping"));
    EXPECT_EQ(RunFrames(2), "");
    EXPECT_EQ(Queued(), 0u);
}

TEST_F(Invokes, RepeatRatesAtOrBelowTheLimitRaiseAndQueueNothing)
{
    const float refused[] = {0.00001f, 0.000005f, -1.0f, std::numeric_limits<float>::quiet_NaN(),
                             -std::numeric_limits<float>::infinity()};
    for (float rate : refused)
    {
        EXPECT_EQ(Raised([&] { Invoke(*pinger, "Ping", 0.0f, rate); }),
                  "VeltoEngine.VeltoException: Invoke repeat rate has to be larger than 0.00001F)")
            << rate;
        EXPECT_EQ(Queued(), 0u) << rate;
    }
    EXPECT_EQ(Raised([&] { Invoke(*pinger, "Ping", 0.0f, 0.0001f); }), "");
    EXPECT_TRUE(IsInvoking(*pinger, "Ping"));
}

TEST_F(Invokes, ANullNameRaisesArgumentNullInEveryNameEntryAndChangesNothing)
{
    Invoke(*pinger, "Ping", 5.0f);
    MonoString* none = nullptr;
    const std::string expected = "System.ArgumentNullException: methodName";
    EXPECT_EQ(Raised([&] { pinger->InvokeDelayed(&none, 0.0f, 0.0f); }), expected);
    EXPECT_EQ(Raised([&] { pinger->InvokeDelayed(&none, 0.0f, 2.0f); }), expected);
    EXPECT_EQ(Raised([&] { pinger->CancelInvoke(&none); }), expected);
    EXPECT_EQ(Raised([&] { pinger->IsInvoking(&none); }), expected);
    EXPECT_EQ(Raised([&] { pinger->InvokeDelayed(nullptr, 0.0f, 0.0f); }), expected);
    EXPECT_EQ(Queued(), 1u);
    EXPECT_TRUE(IsInvoking(*pinger, "Ping"));
}

TEST_F(Invokes, ADelayThatIsNotFiniteQueuesNothing)
{
    LogEntryRecorder log;
    for (float delay : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()})
    {
        Invoke(*pinger, "Ping", delay);
        Invoke(*pinger, "Ping", delay, 1.0f);
    }
    EXPECT_EQ(Queued(), 0u);
    EXPECT_FALSE(pinger->IsInvokingAny());
    EXPECT_EQ(log.Entries().size(), 4u);
    // A negative delay is due at the next run.
    Invoke(*pinger, "Ping", -3.0f);
    EXPECT_EQ(RunFrame(), "fixed:Pping");
}

TEST_F(Invokes, CancellingByNameRemovesExactlyThatNameOfThatBehaviour)
{
    GameObject* other = MakeGameObject("Other");
    MonoBehaviour* second = AddService(*other, "OtherPinger");
    ASSERT_NE(pinger->StartCoroutineByName("Routine", nullptr), nullptr);
    Take();
    for (const char* name : {"Ping", "Ping", "Pong", "ping"})
        Invoke(*pinger, name, 0.5f);
    Invoke(*second, "Ping", 0.5f);
    Cancel(*pinger, "Ping");
    EXPECT_FALSE(IsInvoking(*pinger, "Ping"));
    EXPECT_TRUE(IsInvoking(*pinger, "ping"));
    EXPECT_TRUE(IsInvoking(*second, "Ping"));
    // The method names "ping" nothing: the call runs and does nothing.
    EXPECT_EQ(RunFrame(), "fixed:Ppong Qping | afterupdate:Pstep");
}

// Short ASCII names are copied by the engine into a pool, the others by the runtime: both kinds run,
// are found and cancelled alike, and every copy is given back by its call's cleanup. A name with a NUL
// inside counts up to the NUL, as the runtime's copy is read.
TEST_F(Invokes, NamesCopiedByTheEngineOrTheRuntimeRunMatchAndAreReleasedAlike)
{
    const uint32_t pooled = MonoBehaviour::GetPooledInvokeNameCount();
    struct Case
    {
        const char* name;
        const char* ran;
    };
    const Case cases[] = {{"Ping", "fixed:Pping"},
                          {"P\xC3\xAFng", "fixed:Paccent"},
                          {"PingWithANameOfMoreThanThirtyTwoUnits", "fixed:Plong"}};
    for (const Case& c : cases)
    {
        Invoke(*pinger, c.name, 0.5f);
        EXPECT_TRUE(IsInvoking(*pinger, c.name)) << c.name;
        EXPECT_EQ(RunFrame(), c.ran) << c.name;
        EXPECT_FALSE(IsInvoking(*pinger, c.name)) << c.name;

        Invoke(*pinger, c.name, 0.5f);
        Invoke(*pinger, c.name, 0.5f, 1.0f);
        Invoke(*pinger, "Pong", 0.5f);
        Cancel(*pinger, c.name);
        EXPECT_FALSE(IsInvoking(*pinger, c.name)) << c.name;
        EXPECT_TRUE(IsInvoking(*pinger, "Pong")) << c.name;
        EXPECT_EQ(RunFrame(), "fixed:Ppong") << c.name;
    }
    EXPECT_EQ(MonoBehaviour::GetPooledInvokeNameCount(), pooled);

    MonoString* withNul = CreateManagedStringWithLength("Ping\0Pong", 9);
    pinger->InvokeDelayed(&withNul, 0.5f, 0.0f);
    EXPECT_TRUE(IsInvoking(*pinger, "Ping"));
    EXPECT_EQ(RunFrame(), "fixed:Pping");
    pinger->InvokeDelayed(&withNul, 0.5f, 1.0f);
    Cancel(*pinger, "Ping");
    EXPECT_FALSE(pinger->IsInvokingAny());

    // Released when the behaviour is gone, and when all are cancelled.
    Invoke(*pinger, "Ping", 0.5f, 1.0f);
    pinger->CancelAllInvokes();
    Invoke(*pinger, "Ping", 0.5f, 1.0f);
    EXPECT_EQ(MonoBehaviour::GetPooledInvokeNameCount(), pooled + 1);
    DestroyObjectImmediate(hero);
    RunFrame();
    EXPECT_EQ(Queued(), 0u);
    EXPECT_EQ(MonoBehaviour::GetPooledInvokeNameCount(), pooled);
}

TEST_F(Invokes, CancellingAllLeavesCoroutinesAndOtherBehaviours)
{
    GameObject* other = MakeGameObject("Other");
    MonoBehaviour* second = AddService(*other, "OtherPinger");
    ASSERT_NE(pinger->StartCoroutineByName("Routine", nullptr), nullptr);
    Take();
    Invoke(*pinger, "Ping", 0.5f, 1.0f);
    Invoke(*pinger, "Pong", 0.5f);
    Invoke(*second, "Pong", 0.5f);
    pinger->CancelAllInvokes();
    EXPECT_FALSE(pinger->IsInvokingAny());
    EXPECT_TRUE(second->IsInvokingAny());
    EXPECT_EQ(RunFrame(), "fixed:Qpong | afterupdate:Pstep");
    EXPECT_EQ(CountCoroutines(*pinger), 1);
}

TEST_F(Invokes, InvokesRunOnDisabledBehavioursAndInactiveObjectsAndFindStaticMethods)
{
    GameObject* other = MakeGameObject("Other");
    MonoBehaviour* second = AddService(*other, "OtherPinger");
    Invoke(*pinger, "Ping", 0.5f);
    Invoke(*pinger, "Quiet", 0.5f);
    Invoke(*second, "Pong", 0.5f);
    pinger->SetEnabled(false);
    other->SetActive(false);
    Take();
    EXPECT_EQ(RunFrame(), "fixed:Pping quiet Qpong");
}

TEST_F(Invokes, ANameWithoutAParameterlessMethodQueuesAndSilentlyDoesNothing)
{
    LogEntryRecorder log;
    Invoke(*pinger, "Missing", 0.5f);
    Invoke(*pinger, "Needs", 0.5f);
    EXPECT_TRUE(IsInvoking(*pinger, "Missing"));
    EXPECT_TRUE(IsInvoking(*pinger, "Needs"));
    EXPECT_EQ(RunFrame(), "");
    EXPECT_FALSE(pinger->IsInvokingAny());
    EXPECT_TRUE(log.Entries().empty());
}

TEST_F(Invokes, AnInvokeOfADestroyedBehaviourIsDroppedWithItsName)
{
    Invoke(*pinger, "Ping", 0.5f, 1.0f);
    DestroyObjectImmediate(hero);
    EXPECT_EQ(Queued(), 1u);
    EXPECT_EQ(RunFrame(), "");
    EXPECT_EQ(Queued(), 0u);
}
