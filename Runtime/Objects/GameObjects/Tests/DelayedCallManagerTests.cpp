#include "Runtime/Objects/GameObjects/DelayedCallManager.h"
#include "Runtime/Objects/GameObjects/GameTimeSource.h"
#include "Runtime/Objects/GameObjects/Tests/ComponentRulesTestSupport.h"
#include "Runtime/Objects/GameObjects/Tests/SteppedGameClock.h"

#include <cmath>
#include <deque>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

using namespace rulestest;
using Names = std::vector<std::string>;

namespace
{
using FakeClock = SteppedGameClock;

// What the probes' callbacks and cleanups did, in order.
Names& Events()
{
    static Names events;
    return events;
}

// The user data of a recorded call: its name, what its callback answers and does.
struct Probe
{
    explicit Probe(std::string probeName, int32_t answer = 0, std::function<void()> work = {})
        : name(std::move(probeName)), result(answer), action(std::move(work))
    {
    }
    std::string name;
    int32_t result = 0;
    std::function<void()> action;
};

int32_t RunProbe(Object*, void* userData)
{
    auto* probe = static_cast<Probe*>(userData);
    Events().push_back(probe->name);
    if (probe->action)
        probe->action();
    return probe->result;
}

int32_t OtherProbe(Object* object, void* userData)
{
    return RunProbe(object, userData);
}

void CleanupProbe(void* userData)
{
    Events().push_back("cleanup " + static_cast<Probe*>(userData)->name);
}

bool SameProbe(void* userData, void* matchData)
{
    return userData == matchData;
}

class DelayedCallTest : public ComponentRulesTest
{
public:
    void SetUp() override
    {
        ComponentRulesTest::SetUp();
        InitializeManagerTable();
        manager = Make<DelayedCallManager>();
        SetManagerInTable(kDelayedCallManagerSlot, manager);
        InterfaceSlot<IGameTimeSource>::Set(&clock);
        Events().clear();
        target = Make<gotest::TestAsset>();
    }
    void TearDown() override
    {
        if (GetDelayedCallManager() != nullptr)
            DeleteObjectIgnoringStore(manager);
        InterfaceSlot<IGameTimeSource>::Set(nullptr);
        ComponentRulesTest::TearDown();
    }

    void Queue(Probe& probe, float delay, uint32_t mode, float repeatRate = 0.0f, Object* object = nullptr)
    {
        InstanceID id = (object != nullptr ? object : target)->GetInstanceID();
        DelayedCallManager::QueueDelayedCall(RunProbe, id, delay, &probe, repeatRate, CleanupProbe, mode);
    }
    // The events of one pass.
    Names Pass(uint32_t mask)
    {
        Events().clear();
        manager->Update(mask);
        return Events();
    }

    // Calls still queued at the end release their probes when the manager goes, after the test's body.
    template <typename... Arguments>
    Probe& MakeProbe(Arguments&&... arguments)
    {
        return probes.emplace_back(std::forward<Arguments>(arguments)...);
    }

    std::deque<Probe> probes;
    FakeClock clock;
    DelayedCallManager* manager = nullptr;
    Object* target = nullptr;
};

TEST_F(DelayedCallTest, DueCallsRunInTimeOrderAndEqualTimesInQueueOrder)
{
    Probe& a = MakeProbe("a");
    Probe& b = MakeProbe("b");
    Probe& c = MakeProbe("c");
    Probe& late = MakeProbe("late");
    Queue(a, 1.0f, kRunDynamicFrameRate);
    Queue(late, 2.0f, kRunDynamicFrameRate);
    Queue(b, 0.5f, kRunDynamicFrameRate);
    Queue(c, 1.0f, kRunDynamicFrameRate);
    clock.frameTime = 0.25;
    EXPECT_EQ(Pass(kRunDynamicFrameRate), Names{});
    clock.frameTime = 1.0;
    EXPECT_EQ(Pass(kRunDynamicFrameRate), (Names{"b", "a", "c"}));
    EXPECT_EQ(manager->GetQueue().size(), 1u);
    EXPECT_EQ(manager->GetQueue().begin()->second.userData, &late);
}

TEST_F(DelayedCallTest, DelayCountsFromTheTimeLineOfTheMode)
{
    clock.fixedTime = 4.0;
    clock.frameTime = 6.0;
    clock.inFixedStep = true;
    struct Case
    {
        uint32_t mode;
        double due;
    };
    const Case cases[] = {
        {kRunFixedFrameRate, 5.0},
        {kRunDynamicFrameRate, 7.0},
        {kRunFixedFrameRate | kRunDynamicFrameRate, 5.0},
        // Neither: the current time, here the fixed-step time.
        {kEndOfFrame, 5.0},
    };
    for (const Case& c : cases)
    {
        Probe& probe = MakeProbe("p");
        Queue(probe, 1.0f, c.mode);
        EXPECT_EQ(manager->GetQueue().begin()->first, c.due) << c.mode;
        manager->CancelDelayedCalls(target->GetInstanceID(), RunProbe, nullptr, nullptr);
    }
}

TEST_F(DelayedCallTest, CallsRunOnlyInPassesOfTheirModeAndNotInThePassThatQueuedThem)
{
    // The start call of a script: due at once in the first pass with mask 4, 1 or 2.
    struct Case
    {
        std::vector<uint32_t> masks;
        size_t runsInPass;
    };
    const Case cases[] = {
        {{4}, 0},
        {{1}, 0},
        {{2}, 0},
        {{32, 16, 8, 64, 1}, 4},
    };
    for (const Case& c : cases)
    {
        Probe& start = MakeProbe("start");
        Queue(start, -10.0f, 7);
        for (size_t pass = 0; pass < c.masks.size(); ++pass)
            EXPECT_EQ(Pass(c.masks[pass]), pass == c.runsInPass ? Names{"start"} : Names{}) << pass;
        EXPECT_TRUE(manager->GetQueue().empty());
    }

    // Queued by a callback during a pass: due, but stamped with that pass.
    Probe& inner = MakeProbe("inner");
    Probe& outer = MakeProbe("outer", 0, [&] { Queue(inner, -10.0f, 7); });
    Queue(outer, 0.0f, 7);
    EXPECT_EQ(Pass(kRunStartupFrame), Names{"outer"});
    EXPECT_EQ(Pass(kEndOfFrame), Names{});
    EXPECT_EQ(Pass(kRunFixedFrameRate), Names{"inner"});
}

TEST_F(DelayedCallTest, NextFrameCallsWaitForTheNextFrameEvenWhenDue)
{
    clock.frameCount = 7;
    Probe& probe = MakeProbe("next");
    Queue(probe, -5.0f, kRunDynamicFrameRate | kWaitForNextFrame);
    EXPECT_EQ(Pass(kRunDynamicFrameRate), Names{});
    EXPECT_EQ(Pass(kRunDynamicFrameRate), Names{});
    clock.frameCount = 8;
    EXPECT_EQ(Pass(kRunDynamicFrameRate), Names{"next"});

    // Polling: rate -1 with bit 8 runs once per frame until cancelled.
    Probe& poll = MakeProbe("poll");
    Queue(poll, 0.0f, kRunDynamicFrameRate | kWaitForNextFrame, -1.0f);
    clock.frameCount = 9;
    EXPECT_EQ(Pass(kRunDynamicFrameRate), Names{"poll"});
    EXPECT_EQ(Pass(kRunDynamicFrameRate), Names{});
    clock.frameCount = 10;
    EXPECT_EQ(Pass(kRunDynamicFrameRate), Names{"poll"});
    EXPECT_EQ(manager->GetQueue().size(), 1u);
}

TEST_F(DelayedCallTest, CallOfAGoneObjectIsDroppedWithItsCleanupAtTheNextMatchingPass)
{
    Object* doomed = Make<gotest::TestAsset>();
    Probe& gone = MakeProbe("gone");
    Probe& none = MakeProbe("none");
    Probe& alive = MakeProbe("alive", 1);
    Queue(gone, 0.0f, kRunDynamicFrameRate, 0.0f, doomed);
    DelayedCallManager::QueueDelayedCall(RunProbe, 0, 0.0f, &none, 0.0f, CleanupProbe, kRunDynamicFrameRate);
    Queue(alive, 0.0f, kRunDynamicFrameRate);
    DestroyObjectImmediate(doomed);

    EXPECT_EQ(Pass(kRunFixedFrameRate), Names{});
    EXPECT_EQ(manager->GetQueue().size(), 3u);
    EXPECT_EQ(Pass(kRunDynamicFrameRate), (Names{"cleanup gone", "cleanup none", "alive", "cleanup alive"}));
    EXPECT_TRUE(manager->GetQueue().empty());
}

TEST_F(DelayedCallTest, SingleCallCleanupRunsOnlyWhenTheCallbackAnswersOne)
{
    Probe& keeps = MakeProbe("keeps", 0);
    Probe& done = MakeProbe("done", 1);
    Probe& other = MakeProbe("other", 2);
    Queue(keeps, 0.0f, kRunDynamicFrameRate);
    Queue(done, 0.0f, kRunDynamicFrameRate);
    Queue(other, 0.0f, kRunDynamicFrameRate);
    EXPECT_EQ(Pass(kRunDynamicFrameRate), (Names{"keeps", "done", "cleanup done", "other"}));
}

TEST_F(DelayedCallTest, RepeatingCallIsRenewedAndMayRunAgainInTheSamePass)
{
    Probe& tick = MakeProbe("tick", 1);
    Probe& other = MakeProbe("other");
    Queue(tick, 0.0f, kRunDynamicFrameRate, 1.0f);
    Queue(other, 0.5f, kRunDynamicFrameRate);
    clock.frameTime = 2.0;
    // Renewed at 1.0, behind the next position (other): it keeps its stamp and runs again. Renewed at
    // 2.0 when the next position is the end, it waits for the next pass.
    EXPECT_EQ(Pass(kRunDynamicFrameRate), (Names{"tick", "other", "tick"}));
    ASSERT_EQ(manager->GetQueue().size(), 1u);
    EXPECT_EQ(manager->GetQueue().begin()->first, 2.0);
    EXPECT_EQ(Pass(kRunDynamicFrameRate), Names{"tick"});

    // A negative rate renews before the next position: once per pass.
    Probe& back = MakeProbe("back");
    manager->CancelDelayedCalls(target->GetInstanceID(), RunProbe, nullptr, nullptr);
    Queue(back, -1.0f, kRunDynamicFrameRate, -1.0f);
    Queue(other, -0.5f, kRunDynamicFrameRate);
    EXPECT_EQ(Pass(kRunDynamicFrameRate), (Names{"back", "other"}));
    EXPECT_EQ(Pass(kRunDynamicFrameRate), Names{"back"});
}

TEST_F(DelayedCallTest, RepeatingCallThatCancelsItselfRemovesItsRenewalAndThePassGoesOn)
{
    Probe& after = MakeProbe("after");
    Probe& repeating = MakeProbe("repeating");
    Probe* self = &repeating;
    repeating.action = [this, self]
    { manager->CancelDelayedCalls(target->GetInstanceID(), RunProbe, SameProbe, self); };
    Queue(repeating, 0.0f, kRunDynamicFrameRate, 0.5f);
    Queue(after, 0.0f, kRunDynamicFrameRate);
    EXPECT_EQ(Pass(kRunDynamicFrameRate), (Names{"repeating", "cleanup repeating", "after"}));
    EXPECT_TRUE(manager->GetQueue().empty());
}

TEST_F(DelayedCallTest, CancellingTheNextCallDuringAPassSkipsItOnly)
{
    Probe& next = MakeProbe("next");
    Probe& last = MakeProbe("last");
    Probe& first = MakeProbe("first", 0,
                             [&] { manager->CancelDelayedCalls(target->GetInstanceID(), RunProbe, SameProbe, &next); });
    Queue(first, 0.0f, kRunDynamicFrameRate);
    Queue(next, 0.0f, kRunDynamicFrameRate);
    Queue(last, 0.0f, kRunDynamicFrameRate);
    EXPECT_EQ(Pass(kRunDynamicFrameRate), (Names{"first", "cleanup next", "last"}));
}

TEST_F(DelayedCallTest, CancelAndHasSelectByObjectCallbackAndPredicate)
{
    Object* other = Make<gotest::TestAsset>();
    Probe& a = MakeProbe("a");
    Probe& b = MakeProbe("b");
    Probe& c = MakeProbe("c");
    Probe& d = MakeProbe("d");
    InstanceID id = target->GetInstanceID();
    Queue(a, 1.0f, kRunDynamicFrameRate);
    Queue(b, 2.0f, kRunDynamicFrameRate);
    DelayedCallManager::QueueDelayedCall(OtherProbe, id, 3.0f, &c, 0.0f, CleanupProbe, kRunDynamicFrameRate);
    Queue(d, 1.0f, kRunDynamicFrameRate, 0.0f, other);

    EXPECT_TRUE(manager->HasDelayedCall(id, RunProbe, nullptr, nullptr));
    EXPECT_TRUE(manager->HasDelayedCall(id, RunProbe, SameProbe, &b));
    EXPECT_FALSE(manager->HasDelayedCall(id, RunProbe, SameProbe, &c));
    EXPECT_TRUE(manager->HasDelayedCall(id, OtherProbe, nullptr, nullptr));

    manager->CancelDelayedCalls(id, RunProbe, SameProbe, &b);
    EXPECT_EQ(Events(), Names{"cleanup b"});
    Events().clear();
    manager->CancelDelayedCallPair(id, RunProbe, OtherProbe);
    EXPECT_EQ(Events(), (Names{"cleanup a", "cleanup c"}));
    EXPECT_FALSE(manager->HasDelayedCall(id, RunProbe, nullptr, nullptr));
    EXPECT_TRUE(manager->HasDelayedCall(other->GetInstanceID(), RunProbe, nullptr, nullptr));
}

TEST_F(DelayedCallTest, CancellingMoreCallsThanFitOnTheStackRunsEachCleanupOnceInQueueOrder)
{
    Names expected;
    for (int32_t i = 0; i < 40; ++i)
    {
        Probe& probe = MakeProbe("p" + std::to_string(i));
        Queue(probe, float(i), kRunDynamicFrameRate);
        expected.push_back("cleanup " + probe.name);
    }
    manager->CancelDelayedCalls(target->GetInstanceID(), RunProbe, nullptr, nullptr);
    EXPECT_EQ(Events(), expected);
    EXPECT_TRUE(manager->GetQueue().empty());
}

// Keyed queries go through the index: for every probe, object and key they must answer what the walk
// with the same predicate answers for the calls queued with that key, while calls are queued, run,
// renewed, cancelled and cleared. Five keys over 80 calls make long runs of equal keys and grow the
// index several times; cancelling from the middle of a run moves the slots after it.
TEST_F(DelayedCallTest, KeyedQueriesAnswerAsTheWalkDoesWhileCallsComeAndGo)
{
    Object* other = Make<gotest::TestAsset>();
    const InstanceID objects[] = {target->GetInstanceID(), other->GetInstanceID()};
    struct Keyed
    {
        Probe* probe;
        InstanceID object;
        uint32_t key;
    };
    std::vector<Keyed> calls;
    for (int32_t i = 0; i < 80; ++i)
    {
        Probe& probe = MakeProbe("k" + std::to_string(i), 1);
        const Keyed call{&probe, objects[i % 3 == 0 ? 1 : 0], uint32_t(i % 5) + 1};
        DelayedCallManager::QueueDelayedCall(RunProbe, call.object, float(i % 7), &probe, i % 4 == 0 ? 1.0f : 0.0f,
                                             CleanupProbe, kRunDynamicFrameRate, call.key);
        calls.push_back(call);
    }
    auto expectAgreement = [&](const char* stage)
    {
        for (const Keyed& call : calls)
        {
            const bool queued = manager->HasDelayedCall(call.object, RunProbe, SameProbe, call.probe);
            for (uint32_t key = 1; key <= 6; ++key)
            {
                EXPECT_EQ(manager->HasDelayedCall(call.object, RunProbe, SameProbe, call.probe, key),
                          queued && key == call.key)
                    << stage << " " << call.probe->name << " key " << key;
            }
            EXPECT_FALSE(manager->HasDelayedCall(call.object, OtherProbe, SameProbe, call.probe, call.key));
        }
    };
    expectAgreement("queued");

    // Cancelling with the wrong key or object removes nothing; with its own, exactly that call.
    manager->CancelDelayedCalls(calls[1].object, RunProbe, SameProbe, calls[1].probe, calls[1].key + 1);
    manager->CancelDelayedCalls(objects[1], RunProbe, SameProbe, calls[1].probe, calls[1].key);
    EXPECT_TRUE(Events().empty());
    Names cancelled;
    for (size_t i = 1; i < calls.size(); i += 3)
    {
        manager->CancelDelayedCalls(calls[i].object, RunProbe, SameProbe, calls[i].probe, calls[i].key);
        cancelled.push_back("cleanup " + calls[i].probe->name);
    }
    EXPECT_EQ(Events(), cancelled);
    expectAgreement("cancelled");

    // Single calls that ran leave the index; repeating ones are found again after their renewal.
    clock.frameTime = 3.0;
    Pass(kRunDynamicFrameRate);
    expectAgreement("after a pass");
    clock.frameTime = 10.0;
    Pass(kRunDynamicFrameRate);
    expectAgreement("after a later pass");
    EXPECT_FALSE(manager->GetQueue().empty());

    manager->ClearAll();
    expectAgreement("cleared");
}

// Several calls of one key that the predicate selects go in queue order, each cleanup once, and a key
// never selects an unkeyed call.
TEST_F(DelayedCallTest, KeyedCancelOfSeveralCallsRunsTheirCleanupsInQueueOrder)
{
    Probe& first = MakeProbe("first");
    Probe& second = MakeProbe("second");
    Probe& plain = MakeProbe("plain");
    const InstanceID id = target->GetInstanceID();
    DelayedCallManager::QueueDelayedCall(RunProbe, id, 2.0f, &second, 0.0f, CleanupProbe, kRunDynamicFrameRate, 7);
    DelayedCallManager::QueueDelayedCall(RunProbe, id, 1.0f, &first, 0.0f, CleanupProbe, kRunDynamicFrameRate, 7);
    Queue(plain, 0.5f, kRunDynamicFrameRate);
    EXPECT_FALSE(manager->HasDelayedCall(id, RunProbe, nullptr, nullptr, 8));
    manager->CancelDelayedCalls(id, RunProbe, nullptr, nullptr, 7);
    EXPECT_EQ(Events(), (Names{"cleanup first", "cleanup second"}));
    EXPECT_FALSE(manager->HasDelayedCall(id, RunProbe, nullptr, nullptr, 7));
    EXPECT_TRUE(manager->HasDelayedCall(id, RunProbe, SameProbe, &plain));
}

TEST_F(DelayedCallTest, ClearAllRunsOnlyLiveCallsWithTheClearBitAndEveryCleanup)
{
    Object* doomed = Make<gotest::TestAsset>();
    Probe& plain = MakeProbe("plain");
    Probe& once = MakeProbe("once");
    Probe& dead = MakeProbe("dead");
    Queue(plain, 0.0f, kRunDynamicFrameRate);
    Queue(once, 5.0f, kRunDynamicFrameRate | kRunOnClearAll);
    Queue(dead, 1.0f, kRunOnClearAll, 0.0f, doomed);
    DestroyObjectImmediate(doomed);
    manager->ClearAll();
    EXPECT_EQ(Events(), (Names{"cleanup plain", "cleanup dead", "once", "cleanup once"}));
    EXPECT_TRUE(manager->GetQueue().empty());
}

TEST_F(DelayedCallTest, ClearAllHandlesCallsQueuedWhileItClears)
{
    Probe& fromCleanup = MakeProbe("from cleanup");
    Probe& fromCallback = MakeProbe("from callback");
    Probe& first = MakeProbe("first", 0, [&] { Queue(fromCallback, -1.0f, kRunOnClearAll); });
    Queue(first, 0.0f, kRunOnClearAll);
    // Its cleanup queues another call, later in time than any queued so far.
    struct Chained
    {
        DelayedCallTest* test;
        Probe* probe;
    } chained{this, &fromCleanup};
    DelayedCallManager::QueueDelayedCall(
        RunProbe, 0, 1.0f, &chained, 0.0f,
        [](void* data)
        {
            auto* link = static_cast<Chained*>(data);
            Events().push_back("cleanup chained");
            link->test->Queue(*link->probe, 9.0f, kRunOnClearAll);
        },
        kRunDynamicFrameRate);
    manager->ClearAll();
    EXPECT_EQ(Events(), (Names{"first", "cleanup first", "cleanup chained", "from callback", "cleanup from callback",
                               "from cleanup", "cleanup from cleanup"}));
    EXPECT_TRUE(manager->GetQueue().empty());
}

TEST_F(DelayedCallTest, ClearAllGivesUpOnCallsThatKeepQueueingAndStillReleasesThem)
{
    static int32_t s_Cleanups = 0;
    s_Cleanups = 0;
    struct Endless
    {
        static void Cleanup(void* data)
        {
            ++s_Cleanups;
            DelayedCallManager::QueueDelayedCall(RunProbe, 0, 0.0f, data, 0.0f, Cleanup, kRunDynamicFrameRate);
        }
    };
    Probe& probe = MakeProbe("endless");
    DelayedCallManager::QueueDelayedCall(RunProbe, 0, 0.0f, &probe, 0.0f, Endless::Cleanup, kRunDynamicFrameRate);
    CoreLogCapture log;
    manager->ClearAll();
    EXPECT_TRUE(manager->GetQueue().empty());
    EXPECT_EQ(s_Cleanups, 32);
    EXPECT_EQ(log.Count("kept queueing new calls"), 1u);
}

TEST_F(DelayedCallTest, RefusedCallsAreLoggedAndReleased)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    struct Case
    {
        float delay;
        float rate;
    };
    const Case cases[] = {{nan, 0.0f}, {infinity, 0.0f}, {-infinity, 1.0f}, {1.0f, nan}, {1.0f, infinity}};
    for (const Case& c : cases)
    {
        Probe& probe = MakeProbe("refused");
        Events().clear();
        CoreLogCapture log;
        Queue(probe, c.delay, kRunDynamicFrameRate, c.rate);
        EXPECT_EQ(Events(), Names{"cleanup refused"}) << c.delay << " " << c.rate;
        EXPECT_EQ(log.Count("not a finite number"), 1u);
        EXPECT_TRUE(manager->GetQueue().empty());
    }

    // Without the manager.
    DeleteObjectIgnoringStore(manager);
    ASSERT_EQ(GetDelayedCallManager(), nullptr);
    Probe& orphan = MakeProbe("orphan");
    Events().clear();
    CoreLogCapture log;
    Queue(orphan, 0.0f, kRunDynamicFrameRate);
    EXPECT_EQ(Events(), Names{"cleanup orphan"});
    EXPECT_EQ(log.Count("before the DelayedCallManager exists"), 1u);
}

TEST_F(DelayedCallTest, ManagerIsTheRegisteredClassAndClearsItsCallsWhenDeleted)
{
    EXPECT_EQ(manager->GetType()->persistentTypeID, 98);
    EXPECT_STREQ(manager->GetName(), "DelayedCallManager");
    EXPECT_TRUE(manager->IsDerivedFrom(GlobalGameManager::s_Type));
    Probe& pending = MakeProbe("pending");
    Queue(pending, 100.0f, kRunDynamicFrameRate);
    DeleteObjectIgnoringStore(manager);
    EXPECT_EQ(Events(), Names{"cleanup pending"});
    EXPECT_EQ(GetDelayedCallManager(), nullptr);
}

TEST_F(DelayedCallTest, DelayedDestructionHappensAtTheNextFixedStepOrFramePass)
{
    for (uint32_t mask : {kRunFixedFrameRate, kRunDynamicFrameRate})
    {
        GameObject* gameObject = MakeObject("Doomed");
        InstanceID id = gameObject->GetInstanceID();
        DestroyObjectDelayed(gameObject, 0.0f);
        manager->Update(kRunStartupFrame);
        manager->Update(kEndOfFrame);
        manager->Update(kAfterLoadingCompleted);
        EXPECT_NE(IdToObject(id, false), nullptr);
        manager->Update(mask);
        EXPECT_EQ(IdToObject(id, false), nullptr) << mask;
    }

    // A component's own -100 is due at once, whatever the time lines say.
    clock.fixedTime = 3.0;
    clock.frameTime = 50.0;
    GameObject* gameObject = MakeObject("Self");
    InstanceID id = gameObject->GetInstanceID();
    DestroyObjectDelayed(gameObject, -100.0f);
    clock.fixedTime = clock.frameTime = 0.0;
    manager->Update(kRunDynamicFrameRate);
    EXPECT_EQ(IdToObject(id, false), nullptr);

    // Null queues a call that is dropped at its first pass.
    DestroyObjectDelayed(nullptr, 0.0f);
    EXPECT_EQ(manager->GetQueue().size(), 1u);
    manager->Update(kRunDynamicFrameRate);
    EXPECT_TRUE(manager->GetQueue().empty());
}

TEST_F(DelayedCallTest, DelayedDestructionPendingAtClearingDestroysThen)
{
    GameObject* gameObject = MakeObject("Pending");
    InstanceID id = gameObject->GetInstanceID();
    DestroyObjectDelayed(gameObject, 30.0f);
    // Destroyed by other means first: nothing is called for this one.
    GameObject* gone = MakeObject("Gone");
    DestroyObjectDelayed(gone, 30.0f);
    DestroyObjectImmediate(gone);
    DeleteObjectIgnoringStore(manager);
    EXPECT_EQ(IdToObject(id, false), nullptr);
}

TEST_F(DelayedCallTest, DelayedDestructionOfARequiredComponentIsRefused)
{
    GameObject* gameObject = MakeObject("X");
    Add(*gameObject, "HingeJoint");
    Component* rigidbody = gameObject->GetComponentAtIndex(1);
    ASSERT_EQ(rigidbody->GetType(), &g_RigidbodyTypeRecord);
    DestroyObjectDelayed(rigidbody, 0.0f);
    CoreLogCapture log;
    manager->Update(kRunDynamicFrameRate);
    EXPECT_EQ(TextsOf(log), (Names{"Can't remove Rigidbody because HingeJoint depends on it"}));
    EXPECT_EQ(ClassesOf(*gameObject), (Names{"Transform", "Rigidbody", "HingeJoint"}));
    EXPECT_TRUE(manager->GetQueue().empty());
}
} // namespace
