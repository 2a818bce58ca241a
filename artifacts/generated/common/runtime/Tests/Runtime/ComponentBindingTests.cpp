// The destruction and object-search bindings of Object, creation, component search and script messages of
// GameObject and Component, as scripts call them.

#include "Runtime/Mono/ManagedClassAccess.h"
#include "Runtime/Mono/ManagedWrappers.h"
#include "Runtime/Mono/MonoAccess.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoFunctionTable.h"
#include "Runtime/Objects/GameObjects/DelayedCallManager.h"
#include "Runtime/Objects/InstanceIdMap.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/Support/CoreLogCapture.h"
#include "artifacts/generated/common/runtime/Tests/Support/BindingWorldTest.h"

using namespace bindingtest;

namespace
{
using DestroyBindings = BindingWorldTest;
using FindBindings = BindingWorldTest;
using CreationBindings = BindingWorldTest;
using SearchBindings = BindingWorldTest;
using MessageBindings = BindingWorldTest;

constexpr const char* kNullReference = "System.NullReferenceException: ";

uint32_t CountGameObjects()
{
    dynamic_array<Object*> found(kLabelTempAlloc);
    Object::FindObjectsOfType(GameObject::s_Type, found, false);
    return found.size();
}

GameObject* MakeChild(const char* name, GameObject& parent, bool active = true)
{
    GameObject* child = MakeGameObject(name);
    static_cast<Transform*>(child->GetTransform())->SetParent(static_cast<Transform*>(parent.GetTransform()));
    if (!active)
        child->SetActive(false);
    return child;
}

MonoObject* TypeObject(const TypeRecord& type)
{
    return GetManagedTypeObject(GetManagedClassForEngineType(type));
}

bool QueuedFor(const DelayedCallManager& calls, InstanceID id)
{
    for (const auto& entry : calls.GetQueue())
    {
        if (entry.second.object == id)
            return true;
    }
    return false;
}
} // namespace

TEST_F(DestroyBindings, NullAndDestroyedObjectsAreDestroyedSilently)
{
    MonoObject* destroyed = DestroyedWrapper(MakeGameObject("Gone"));
    CoreLogCapture log;
    EXPECT_EQ(RunScript("DestroyCases", "NothingToDestroy", {destroyed}), "ok | ok | ok | ok | ok");
    EXPECT_TRUE(log.Lines().empty());
    EXPECT_TRUE(world.calls->GetQueue().empty());
}

TEST_F(DestroyBindings, DestroyQueuesAndDisablesAtOnceAndDestroyImmediateRemovesAtOnce)
{
    for (bool asDestroyObject : {false, true})
    {
        GameObject* target = MakeGameObject("Doomed");
        auto* behaviour = AddComponent<CountingBehaviour>(*target);
        const InstanceID id = target->GetInstanceID();
        float delay = 0.0f;
        RunScriptObject("DestroyCases", "Destroy", {WrapperOf(target), &delay, &asDestroyObject});
        // Still there for the rest of the frame, its behaviours already off.
        EXPECT_EQ(IdToObject(id, false), target);
        EXPECT_FALSE(behaviour->GetEnabled());
        EXPECT_TRUE(QueuedFor(*world.calls, id)) << asDestroyObject;
    }
    for (bool allowDestroyingAssets : {false, true})
    {
        GameObject* target = MakeGameObject("Doomed");
        const InstanceID id = target->GetInstanceID();
        EXPECT_EQ(RunScript("DestroyCases", "DestroyImmediate", {WrapperOf(target), &allowDestroyingAssets}),
                  kNullReference);
        EXPECT_EQ(IdToObject(id, false), nullptr) << allowDestroyingAssets;
    }
}

TEST_F(DestroyBindings, AnObjectWhoseHideFlagsForbidDestructionIsKeptWithAnError)
{
    GameObject* kept = MakeGameObject("Keep");
    kept->SetHideFlags(64);
    CoreLogCapture log;
    float delay = 0.0f;
    for (bool asDestroyObject : {false, true})
        RunScriptObject("DestroyCases", "Destroy", {WrapperOf(kept), &delay, &asDestroyObject});
    bool allow = true;
    EXPECT_EQ(RunScript("DestroyCases", "DestroyImmediate", {WrapperOf(kept), &allow}), "Keep");
    EXPECT_EQ(log.Count("Destroying object \"Keep\" is not allowed at this time."), 3u);
    EXPECT_TRUE(world.calls->GetQueue().empty());
    EXPECT_EQ(IdToObject(kept->GetInstanceID(), false), kept);
}

TEST_F(FindBindings, SceneSearchesTakeActiveSceneObjectsAndTheAssetSearchAllNewestFirst)
{
    MakeGameObject("Old");
    MakeGameObject("Inactive")->SetActive(false);
    MakeGameObject("Hidden")->SetHideFlags(4);
    // An asset's components belong to its file too.
    GameObject* asset = MakeGameObject("Asset");
    asset->SetIsPersistent(true);
    asset->GetTransform()->SetIsPersistent(true);
    MakeGameObject("New");
    const std::string scene = "GameObject[New,Old]";
    EXPECT_EQ(RunScript("FindCases", "Modes", {TypeObject(GameObject::s_Type)}),
              scene + " | " + scene + " | GameObject[New,Asset,Inactive,Old]");
    // Components follow their game object's state.
    EXPECT_EQ(RunScript("FindCases", "Modes", {TypeObject(Transform::s_Type)}),
              "Transform[New,Old] | Transform[New,Old] | Transform[New,Asset,Inactive,Old]");
    EXPECT_EQ(RunScript("FindCases", "Typed"), scene + " true");
}

TEST_F(FindBindings, ATypeThatIsNoEngineObjectGivesNullAndAnError)
{
    MonoObject* stringType = RunScriptObject("FindCases", "StringType");
    ASSERT_NE(stringType, nullptr);
    CoreLogCapture log;
    EXPECT_EQ(RunScript("FindCases", "Modes", {stringType}), "null | null | null");
    EXPECT_EQ(log.Count("FindAllObjectsOfType: The type has to be derived from VeltoEngine.Object. Type is String."),
              3u);
}

TEST_F(CreationBindings, AnUnknownPrimitiveCreatesNothing)
{
    const uint32_t before = CountGameObjects();
    for (int32_t type : {6, -1})
        EXPECT_EQ(RunScript("CreationCases", "Primitive", {&type}), "null") << type;
    EXPECT_EQ(CountGameObjects(), before);
}

TEST_F(CreationBindings, ConstructorsMakeAnActiveGameObjectWithATransformBoundToTheNewWrapper)
{
    EXPECT_EQ(RunScript("CreationCases", "Constructors"),
              "'New Game Object' true true true false | 'New Game Object' true true true false | "
              "'' true true true false | 'Made' true true true true");
    EXPECT_EQ(CountGameObjects(), 4u);
}

TEST_F(CreationBindings, ComponentsAreAddedByTypeAndByNameAndRefusalsAreLoggedAsNull)
{
    GameObject* target = MakeGameObject("Target");
    CoreLogCapture log;
    EXPECT_EQ(RunScript("CreationCases", "Add", {WrapperOf(target)}), "Marker | null | null | Marker");
    EXPECT_EQ(
        log.Count("AddComponent with MonoBehaviour is not allowed. Create a class that derives from MonoBehaviour "
                  "and add it instead."),
        1u);
    EXPECT_EQ(log.Count("Can't add component because class 'Nope' doesn't exist!"), 1u);
    // The transform and the two markers.
    EXPECT_EQ(target->GetComponentCount(), 3u);
}

class ComponentSearch : public SearchBindings
{
protected:
    void SetUp() override
    {
        SearchBindings::SetUp();
        // Root [Marker] > Hub [OtherMarker] > (Off, own flag off [Marker] > Deep [Marker]),
        //                                     (On [OtherMarker] > Leaf [Marker])
        root = MakeGameObject("Root");
        AddScript(*root, "Marker");
        hub = MakeChild("Hub", *root);
        AddScript(*hub, "OtherMarker");
        off = MakeChild("Off", *hub);
        offMarker = AddScript(*off, "Marker");
        deep = MakeChild("Deep", *off);
        AddScript(*deep, "Marker");
        off->SetActive(false);
        on = MakeChild("On", *hub);
        AddScript(*on, "OtherMarker");
        leaf = MakeChild("Leaf", *on);
        leafMarker = AddScript(*leaf, "Marker");
    }

    GameObject* root = nullptr;
    GameObject* hub = nullptr;
    GameObject* off = nullptr;
    GameObject* deep = nullptr;
    GameObject* on = nullptr;
    GameObject* leaf = nullptr;
    MonoBehaviour* offMarker = nullptr;
    MonoBehaviour* leafMarker = nullptr;
};

TEST_F(ComponentSearch, OnTheObjectItselfByTypeFastPathAndName)
{
    EXPECT_EQ(RunScript("SearchCases", "OnSelf", {WrapperOf(leaf)}),
              "Leaf.Transform | Leaf.Marker | null | Leaf.Marker | Leaf.Marker | Leaf.Transform | "
              "System.ArgumentException: Type cannot be null. | Leaf.Marker");
}

TEST_F(ComponentSearch, DownwardsNeverBelowAChildWhoseOwnFlagIsOffButTheStartIsAlwaysSearched)
{
    EXPECT_EQ(RunScript("SearchCases", "Children", {WrapperOf(hub)}),
              "Leaf.Marker | Off.Marker | Marker[Leaf.Marker] | Marker[Off.Marker,Deep.Marker,Leaf.Marker]");
    EXPECT_EQ(RunScript("SearchCases", "Children", {WrapperOf(off)}),
              "Off.Marker | Off.Marker | Marker[Off.Marker,Deep.Marker] | Marker[Off.Marker,Deep.Marker]");
}

TEST_F(ComponentSearch, UpwardsPassesInactiveLevelsAndGoesOnToActiveAncestors)
{
    EXPECT_EQ(RunScript("SearchCases", "Parents", {WrapperOf(deep)}),
              "Root.Marker | Marker[Root.Marker] | Marker[Deep.Marker,Off.Marker,Root.Marker]");
}

TEST_F(ComponentSearch, AListKeepsALongerArrayGetsExactlyTheCountOtherwiseWhateverItsSizeField)
{
    const std::string matches = " [Off.Marker,Deep.Marker,Leaf.Marker]";
    struct Case
    {
        int32_t capacity;
        int32_t size;
        std::string expected;
    };
    // "<count> <items kept or new> <items length> <version step> <elements>".
    for (const Case& c : {Case{5, 2, "3 kept 5 1"}, Case{1, 100, "3 new 3 1"}, Case{0, -4, "3 new 3 1"}})
    {
        int32_t capacity = c.capacity;
        int32_t size = c.size;
        EXPECT_EQ(RunScript("SearchCases", "IntoList", {WrapperOf(hub), &capacity, &size}), c.expected + matches)
            << c.capacity << " " << c.size;
    }
}

TEST_F(ComponentSearch, ListsOfAnotherElementClassValuesOrNoListAtAllAreNotWritten)
{
    CoreLogCapture log;
    EXPECT_EQ(RunScript("SearchCases", "WrongLists", {WrapperOf(hub)}), "null | 0 | null | 1 7 | null | not a list");
    EXPECT_EQ(log.Count("GetComponents: the result list cannot hold the components found; it is left unchanged."), 3u);
}

TEST_F(ComponentSearch, AComponentSearchesItsOwnGameObjectOnlyActiveOrNot)
{
    EXPECT_EQ(RunScript("SearchCases", "OfComponent", {WrapperOf(leafMarker)}),
              "[Leaf.Transform,Leaf.Marker] | Leaf.Marker | Leaf.Marker");
    EXPECT_EQ(RunScript("SearchCases", "OfComponent", {WrapperOf(offMarker)}),
              "[Off.Transform,Off.Marker] | Off.Marker | Off.Marker");
}

TEST_F(ComponentSearch, TheFastPathClearsItsResultBeforeRaisingForAMissingObject)
{
    MonoObject* destroyed = DestroyedWrapper(MakeGameObject("Gone"));
    MonoObject* detached = WrapperOf(Produce<CountingBehaviour>());
    const std::string cleared = std::string(kNullReference) + " cleared";
    EXPECT_EQ(RunScript("SearchCases", "FastPathRaises", {destroyed, detached}), cleared + " | " + cleared);
}

TEST_F(ComponentSearch, ANullWrapperFromNativeCodeIsAMissingObjectToTheFastPath)
{
    static MonoException* pending = nullptr;
    using FastPath = void (*)(MonoObject*, MonoObject*, void*);
    for (const char* name :
         {"VeltoEngine.GameObject::GetComponentFastPath", "VeltoEngine.Component::GetComponentFastPath"})
    {
        auto fastPath = reinterpret_cast<FastPath>(RegisteredFunction(name));
        ASSERT_NE(fastPath, nullptr) << name;
        MonoObject* slots[2] = {WrapperOf(leaf), nullptr};
        pending = nullptr;
        const auto setPending = g_MonoFunctions.mono_runtime_set_pending_exception;
        g_MonoFunctions.mono_runtime_set_pending_exception = [](MonoException* exception, mono_bool) -> mono_bool
        {
            pending = exception;
            return 1;
        };
        fastPath(nullptr, GetManagedTypeObject(ScriptClass("Marker")), &slots[1]);
        g_MonoFunctions.mono_runtime_set_pending_exception = setPending;
        EXPECT_EQ(slots[0], nullptr) << name;
        ASSERT_NE(pending, nullptr) << name;
        EXPECT_STREQ(g_MonoFunctions.mono_class_get_name(
                         g_MonoFunctions.mono_object_get_class(reinterpret_cast<MonoObject*>(pending))),
                     "NullReferenceException");
    }
}

TEST_F(ComponentSearch, TheFastPathAllocatesNothingManaged)
{
    int32_t count = 1000;
    MonoObject* grown = RunScriptObject("SearchCases", "FastPathAllocation", {WrapperOf(leaf), &count});
    ASSERT_NE(grown, nullptr);
    EXPECT_EQ(*static_cast<int64_t*>(g_MonoFunctions.mono_object_unbox(grown)), 0);
}

TEST_F(MessageBindings, MessagesReachActiveReceiversOnTheObjectUpwardsAndDownwards)
{
    // Root > Mid > (Low, Sleeper with its own flag off), a receiver on each.
    GameObject* root = MakeGameObject("Root");
    AddScript(*root, "Receiver");
    GameObject* mid = MakeChild("Mid", *root);
    AddScript(*mid, "Receiver");
    GameObject* low = MakeChild("Low", *mid);
    MonoBehaviour* lowReceiver = AddScript(*low, "Receiver");
    GameObject* sleeper = MakeChild("Sleeper", *mid);
    MonoBehaviour* sleeperReceiver = AddScript(*sleeper, "Receiver");
    sleeper->SetActive(false);
    CoreLogCapture log;
    EXPECT_EQ(RunScript("MessageCases", "Send", {WrapperOf(mid), WrapperOf(lowReceiver)}),
              "Mid:Ping(1) | Mid:Ping(up) Root:Ping(up) | Mid:Ping(down) Low:Ping(down) | Low:Ping(2.5) | "
              "Low:Ping(b) | Low:Ping(u) Mid:Ping(u) Root:Ping(u) ");
    // The inactive object hears nothing; its active ancestors still get the upward messages.
    EXPECT_EQ(RunScript("MessageCases", "Send", {WrapperOf(sleeper), WrapperOf(sleeperReceiver)}),
              "| Mid:Ping(up) Root:Ping(up) | | | | Mid:Ping(u) Root:Ping(u) ");
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(MessageBindings, ADetachedComponentRaisesForMessagesAndSearches)
{
    MonoObject* detached = WrapperOf(Produce<CountingBehaviour>());
    EXPECT_EQ(RunScript("MessageCases", "Detached", {detached}), std::string(kNullReference) + " | " + kNullReference);
}
