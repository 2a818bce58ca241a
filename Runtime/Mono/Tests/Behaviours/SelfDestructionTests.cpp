// Scripts that destroy their own game object, or only themselves, from inside a call the engine makes
// to them (SelfDestructionScripts.cs): the engine code of the behaviour still on the stack stops without
// touching the destroyed objects, and the script methods that run are those of an ordinary destruction.
// The sanitizer build is where a touch of the freed behaviour shows.

#include "Runtime/Mono/ScriptSendMessage.h"
#include "Runtime/Mono/Tests/Behaviours/ScriptServicesWorld.h"
#include "Runtime/Mono/Tests/Support/LogEntryRecorder.h"
#include "Runtime/Objects/Messages/MessageDescriptor.h"

#include <gtest/gtest.h>

using scriptworld::ScriptServices;

namespace
{
MessageDescriptor g_SelfDestructMessage("OnSelfDestructMessage", MessageOptionToScripts);

// What makes the engine call the script.
enum class Trigger
{
    // Adding the script to the game object (constructor, Awake, OnEnable).
    kAdd,
    // Adding it disabled: Awake alone, from the behaviour's awake.
    kAddDisabled,
    // The first Update (Start first).
    kUpdate,
    kDisable,
    // Another script for the behaviour: OnDisable before the rebuild.
    kChangeScript,
    // The awake after the animation system wrote values.
    kAnimated,
    // An engine message through the dispatch table, and SendMessage.
    kMessage,
    kSendMessage,
    // Coroutines that destroy in their first MoveNext, and in their first Current.
    kCoroutineStep,
    kCoroutineCurrent,
};

struct Case
{
    const char* call;
    bool wholeGameObject;
    Trigger trigger;
    // What the scripts write from the trigger on.
    const char* trace;
};

class SelfDestruction : public ScriptServices
{
protected:
    void SetUp() override
    {
        ScriptServices::SetUp();
        // A registered script: adding binds through the script asset, as for any script of the build.
        for (const char* className : {"SelfDestructor", "RoutineStartDestructor", "ThrowingAwakeDestructor"})
            MakeScript(className);
        Arm("", nullptr);
    }

    // The call of the script that destroys the target (the script's own object when null).
    void Arm(const char* call, Object* target)
    {
        MonoObject* exception = nullptr;
        void* arguments[] = {CreateManagedString(call), target != nullptr ? Wrapper(target) : nullptr};
        InvokeManagedMethod(FindMethodInClass(ServiceClass("Detonator"), "Arm"), nullptr, arguments, &exception);
        ASSERT_EQ(exception, nullptr);
    }

    MonoBehaviour* Add(GameObject& gameObject, const char* className = "SelfDestructor")
    {
        EngineString error;
        return static_cast<MonoBehaviour*>(
            AddComponent(gameObject, &MonoBehaviour::s_Type, ServiceClass(className), &error));
    }

    // Made and bound like a loaded behaviour that is disabled, then joined to the game object.
    void AddDisabled(GameObject& gameObject)
    {
        auto* behaviour =
            static_cast<MonoBehaviour*>(Object::Produce(&MonoBehaviour::s_Type, 0, kLabelBaseObject, kCreateDefault));
        behaviour->SetEnabled(false);
        behaviour->SetScriptFromClass(ServiceClass("SelfDestructor"));
        gameObject.AddComponentInternal(behaviour);
    }

    static void Pull(MonoBehaviour& behaviour, Trigger trigger)
    {
        switch (trigger)
        {
        case Trigger::kUpdate:
            GetUpdateBehaviourList()->Tick();
            break;
        case Trigger::kDisable:
            behaviour.SetEnabled(false);
            break;
        case Trigger::kChangeScript:
            behaviour.SetScript(MakeScript("Unmarked")->GetInstanceID());
            break;
        case Trigger::kAnimated:
            behaviour.AwakeAfterLoad(16);
            break;
        case Trigger::kMessage:
        {
            MessageData data;
            SendMessageToObject(behaviour, g_SelfDestructMessage, data);
            break;
        }
        case Trigger::kSendMessage:
            EXPECT_TRUE(SendScriptMessage(*behaviour.GetGameObjectPtr(), "Hello", nullptr));
            break;
        case Trigger::kCoroutineStep:
            EXPECT_EQ(behaviour.StartCoroutineByName("Stepping", nullptr), nullptr);
            break;
        case Trigger::kCoroutineCurrent:
            EXPECT_EQ(behaviour.StartCoroutineByName("Yielding", nullptr), nullptr);
            break;
        default:
            break;
        }
    }

    static bool Alive(InstanceID id) { return GetInstanceIdMap().Find(id) != nullptr; }
};

// A destruction of the whole game object and one of the behaviour alone write the same: the behaviour is
// deactivated (OnDisable once it has awoken) and then told it is destroyed.
const Case kCases[] = {
    {"ctor", true, Trigger::kAdd, "ctor"},
    {"ctor", false, Trigger::kAdd, "ctor"},
    {"Awake", true, Trigger::kAdd, "ctor Awake OnDisable OnDisableINTERNAL OnDestroy"},
    {"Awake", false, Trigger::kAdd, "ctor Awake OnDisable OnDisableINTERNAL OnDestroy"},
    {"OnEnable", true, Trigger::kAdd, "ctor Awake OnEnable OnDisable OnDisableINTERNAL OnDestroy"},
    {"OnEnable", false, Trigger::kAdd, "ctor Awake OnEnable OnDisable OnDisableINTERNAL OnDestroy"},
    // Never in the lists, so no OnDisable.
    {"Awake", true, Trigger::kAddDisabled, "ctor Awake OnDestroy"},
    {"Awake", false, Trigger::kAddDisabled, "ctor Awake OnDestroy"},
    {"Start", true, Trigger::kUpdate, "Start OnDisable OnDisableINTERNAL OnDestroy"},
    {"Start", false, Trigger::kUpdate, "Start OnDisable OnDisableINTERNAL OnDestroy"},
    // Already out of the lists: the destruction adds only OnDestroy, and the interrupted disabling
    // calls no OnDisableINTERNAL.
    {"OnDisable", true, Trigger::kDisable, "OnDisable OnDestroy"},
    {"OnDisable", false, Trigger::kDisable, "OnDisable OnDestroy"},
    // A change of script leaves the lists with the behaviour still counted in them, so the
    // destruction disables it once more before the interrupted rebuild stops.
    {"OnDisable", true, Trigger::kChangeScript, "OnDisable OnDisable OnDisableINTERNAL OnDestroy"},
    {"OnDisable", false, Trigger::kChangeScript, "OnDisable OnDisable OnDisableINTERNAL OnDestroy"},
    {"Animated", true, Trigger::kAnimated, "Animated OnDisable OnDisableINTERNAL OnDestroy"},
    {"Animated", false, Trigger::kAnimated, "Animated OnDisable OnDisableINTERNAL OnDestroy"},
    // The routines the two methods return are never started.
    {"Message", true, Trigger::kMessage, "Message OnDisable OnDisableINTERNAL OnDestroy"},
    {"Message", false, Trigger::kMessage, "Message OnDisable OnDisableINTERNAL OnDestroy"},
    {"Hello", true, Trigger::kSendMessage, "Hello OnDisable OnDisableINTERNAL OnDestroy"},
    {"Hello", false, Trigger::kSendMessage, "Hello OnDisable OnDisableINTERNAL OnDestroy"},
    {"Step", true, Trigger::kCoroutineStep, "Step OnDisable OnDisableINTERNAL OnDestroy"},
    {"Step", false, Trigger::kCoroutineStep, "Step OnDisable OnDisableINTERNAL OnDestroy"},
    // The nested routine Current hands back is not started.
    {"Current", true, Trigger::kCoroutineCurrent, "Current OnDisable OnDisableINTERNAL OnDestroy"},
    {"Current", false, Trigger::kCoroutineCurrent, "Current OnDisable OnDisableINTERNAL OnDestroy"},
};
} // namespace

TEST_F(SelfDestruction, AScriptThatDestroysItselfInsideAnEngineCallIsLeftAlone)
{
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(testing::Message() << c.call
                                        << (c.wholeGameObject ? " destroys its game object" : " destroys itself")
                                        << ", trigger " << int(c.trigger));
        GameObject* hero = MakeNode("hero");
        const InstanceID heroID = hero->GetInstanceID();
        const uint32_t before = CountObjectsOfType(MonoBehaviour::s_Type);
        Take();
        if (c.trigger == Trigger::kAdd || c.trigger == Trigger::kAddDisabled)
        {
            Arm(c.call, c.wholeGameObject ? hero : nullptr);
            if (c.trigger == Trigger::kAdd)
                EXPECT_EQ(Add(*hero), nullptr);
            else
                AddDisabled(*hero);
        }
        else
        {
            MonoBehaviour* behaviour = Add(*hero);
            ASSERT_NE(behaviour, nullptr);
            EXPECT_EQ(Take(), "ctor Awake OnEnable");
            Arm(c.call, c.wholeGameObject ? hero : nullptr);
            Pull(*behaviour, c.trigger);
        }
        EXPECT_EQ(Take(), c.trace);
        EXPECT_EQ(CountObjectsOfType(MonoBehaviour::s_Type), before);
        ASSERT_EQ(Alive(heroID), !c.wholeGameObject);
        // Nothing of the behaviour is left to run: no Start, Update, coroutine or routine.
        EXPECT_EQ(RunFrame(), "");
        if (!c.wholeGameObject)
        {
            EXPECT_EQ(hero->GetComponentCount(), 1u);
            DestroyObjectImmediate(hero);
        }
        Arm("", nullptr);
    }
}

TEST_F(SelfDestruction, ARoutineStartAndTheDisablingAfterAFailedAwakeStopWhenTheyDestroy)
{
    struct ScriptCase
    {
        const char* className;
        const char* call;
        // Whether the destruction comes while the script is added, or in the next frame.
        bool whileAdding;
        const char* trace;
    };
    const ScriptCase cases[] = {
        // The routine's first step runs in the delayed start; it never resumes.
        {"RoutineStartDestructor", "Start", false, "early:Start OnDisable OnDisableINTERNAL OnDestroy"},
        // The failed Awake turns the behaviour off before OnEnable: out of the lists already, the
        // destruction adds only OnDestroy.
        {"ThrowingAwakeDestructor", "OnDisable", true, "Awake OnDisable OnDestroy"},
    };
    for (const ScriptCase& c : cases)
    {
        for (const bool wholeGameObject : {true, false})
        {
            SCOPED_TRACE(testing::Message() << c.className << (wholeGameObject ? " destroys its game object" : ""));
            GameObject* hero = MakeNode("hero");
            const InstanceID heroID = hero->GetInstanceID();
            const uint32_t before = CountObjectsOfType(MonoBehaviour::s_Type);
            Take();
            Arm(c.call, wholeGameObject ? hero : nullptr);
            LogEntryRecorder log;
            MonoBehaviour* behaviour = Add(*hero, c.className);
            EXPECT_EQ(behaviour == nullptr, c.whileAdding);
            EXPECT_EQ(c.whileAdding ? Take() : Take() + RunFrame(), c.trace);
            EXPECT_EQ(CountObjectsOfType(MonoBehaviour::s_Type), before);
            ASSERT_EQ(Alive(heroID), !wholeGameObject);
            EXPECT_EQ(RunFrame(), "");
            if (!wholeGameObject)
                DestroyObjectImmediate(hero);
            Arm("", nullptr);
        }
    }
}

TEST_F(SelfDestruction, AScriptObjectThatDestroysItselfWhileItIsMadeComesBackNull)
{
    // A script object's destruction disables it once it has awoken.
    const Case cases[] = {
        {"ctor", false, Trigger::kAdd, "ctor"},
        {"Awake", false, Trigger::kAdd, "ctor Awake OnDisable OnDisableINTERNAL"},
        {"OnEnable", false, Trigger::kAdd, "ctor Awake OnEnable OnDisable OnDisableINTERNAL"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.call);
        const uint32_t before = CountObjectsOfType(MonoBehaviour::s_Type);
        Arm(c.call, nullptr);
        EXPECT_EQ(CreateScriptableObjectFromType(TypeOf("SelfDestructingAsset"), true), nullptr);
        EXPECT_EQ(Take(), c.trace);
        EXPECT_EQ(CountObjectsOfType(MonoBehaviour::s_Type), before);
    }
}

TEST_F(SelfDestruction, AScriptObjectThatDestroysItselfBeforeItIsUnloadedIsReportedGone)
{
    MonoObject* instance = CreateScriptableObjectFromType(TypeOf("SelfDestructingAsset"), true);
    ASSERT_NE(instance, nullptr);
    auto* asset = static_cast<MonoBehaviour*>(scriptworld::NativeObjectOf(instance));
    const InstanceID id = asset->GetInstanceID();
    Take();
    Arm("OnDisable", nullptr);
    EXPECT_FALSE(asset->WillUnloadScriptableObject());
    // The destruction inside OnDisable disables the object itself; the unload's OnDisableINTERNAL is
    // not called on the gone object.
    EXPECT_EQ(Take(), "OnDisable OnDisable OnDisableINTERNAL");
    EXPECT_FALSE(Alive(id));
}

TEST_F(SelfDestruction, ABehaviourDeletedWhileInItsListsFinishesItsDisablingWhateverOnDisableDestroys)
{
    // Deleted outright, the behaviour is out of the object map before its OnDisable runs: that OnDisable
    // destroying something else must not make the behaviour look destroyed, and destroying the
    // behaviour itself again does nothing.
    for (const bool destroysItself : {false, true})
    {
        SCOPED_TRACE(destroysItself ? "destroys itself" : "destroys another object");
        GameObject* hero = MakeNode("hero");
        GameObject* victim = MakeNode("victim");
        const InstanceID victimID = victim->GetInstanceID();
        MonoBehaviour* behaviour = Add(*hero);
        ASSERT_NE(behaviour, nullptr);
        const InstanceID behaviourID = behaviour->GetInstanceID();
        hero->RemoveComponentAtIndex(uint32_t(hero->GetComponentIndex(behaviour)));
        Take();
        Arm("OnDisable", destroysItself ? nullptr : victim);
        DeleteObjectIgnoringStore(behaviour);
        EXPECT_EQ(Take(), "OnDisable OnDisableINTERNAL");
        EXPECT_FALSE(Alive(behaviourID));
        EXPECT_EQ(Alive(victimID), destroysItself);
        EXPECT_EQ(RunFrame(), "");
        Arm("", nullptr);
    }
}
