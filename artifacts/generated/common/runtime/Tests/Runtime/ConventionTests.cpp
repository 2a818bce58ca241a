// The binding convention as scripts meet it: destroyed objects, empty references, booleans, strings,
// object results, raises that unwind, the "GetRef" form and lists filled in place.

#include "Runtime/Core/Memory/AllocationManager.h"
#include "Runtime/Mono/ManagedWrappers.h"
#include "Runtime/Mono/MonoAccess.h"
#include "Runtime/Mono/MonoFunctionTable.h"
#include "artifacts/generated/common/runtime/BindingConvention.h"
#include "artifacts/generated/common/runtime/Tests/Support/BindingWorldTest.h"

using namespace bindingtest;

namespace
{
using BindingConvention = BindingWorldTest;

constexpr const char* kNullReference = "System.NullReferenceException: ";

MonoClass* ClassOf(MonoObject* object)
{
    return g_MonoFunctions.mono_object_get_class(object);
}
} // namespace

TEST_F(BindingConvention, InstanceBindingsOnADestroyedObjectRaiseNullReferenceWithAnEmptyMessage)
{
    GameObject* owner = MakeGameObject("Owner");
    MonoObject* behaviour = WrapperOf(AddComponent<CountingBehaviour>(*owner));
    MonoObject* gameObject = DestroyedWrapper(owner);
    ASSERT_NE(gameObject, nullptr);
    std::string expected;
    for (int i = 0; i < 8; ++i)
        expected += std::string(kNullReference) + " | ";
    // The id is read from the engine object, which is gone: 0, no exception.
    EXPECT_EQ(RunScript("ConventionCases", "OnDestroyed", {gameObject, behaviour, behaviour}), expected + "0");
}

TEST_F(BindingConvention, NullAndDestroyedArgumentsAreIdZeroAndResultsTakeTheNearestManagedClass)
{
    GameObject* live = MakeGameObject("Live");
    EXPECT_EQ(ManagedObjectToInstanceID(WrapperOf(live)), live->GetInstanceID());
    EXPECT_EQ(ManagedObjectToInstanceID(nullptr), 0);
    GameObject* doomed = MakeGameObject("Doomed");
    const InstanceID doomedID = doomed->GetInstanceID();
    EXPECT_EQ(ManagedObjectToInstanceID(DestroyedWrapper(doomed)), 0);

    EXPECT_EQ(InstanceIDToManagedObject(0), nullptr);
    EXPECT_EQ(InstanceIDToManagedObject(doomedID), nullptr);
    EXPECT_EQ(InstanceIDToManagedObject(live->GetInstanceID()), WrapperOf(live));

    // A result is wrapped in the class of its type or of its nearest base with one: the behaviour's is
    // Behaviour; the asset's chain reaches only Object, which the engine assembly has, so nothing that
    // derives from Object is classless.
    EXPECT_EQ(ToManagedObject(nullptr), nullptr);
    auto* asset = Produce<PlainAsset>();
    MonoObject* assetWrapper = InstanceIDToManagedObject(asset->GetInstanceID());
    ASSERT_NE(assetWrapper, nullptr);
    EXPECT_STREQ(g_MonoFunctions.mono_class_get_name(ClassOf(assetWrapper)), "Object");
    MonoObject* behaviour = ToManagedObject(AddComponent<CountingBehaviour>(*live));
    ASSERT_NE(behaviour, nullptr);
    EXPECT_STREQ(g_MonoFunctions.mono_class_get_name(ClassOf(behaviour)), "Behaviour");
}

TEST_F(BindingConvention, AnyNonZeroBoolByteArrivesAsTrueAndTrueGoesBackAsOne)
{
    GameObject* gameObject = MakeGameObject("Flags");
    auto* behaviour = AddComponent<CountingBehaviour>(*gameObject);
    EXPECT_EQ(RunScript("ConventionCases", "BoolBytes", {WrapperOf(gameObject), WrapperOf(behaviour)}), "1 1");
    EXPECT_TRUE(gameObject->IsSelfActive());
    EXPECT_TRUE(behaviour->GetEnabled());
}

TEST_F(BindingConvention, ANullStringArrivesEmptyAndAnEmptyResultIsTheRuntimesEmptyString)
{
    GameObject* gameObject = MakeGameObject("Named");
    EXPECT_EQ(RunScript("ConventionCases", "NullAndEmptyNames", {WrapperOf(gameObject)}), "'' empty");
    EXPECT_STREQ(gameObject->GetName(), "");
}

TEST_F(BindingConvention, RaisesUnwindThroughTheBodyAndLeaveNothingAllocated)
{
    int32_t times = 10;
    const std::string undefined = "VeltoEngine.VeltoException: Tag: Undefined is not defined.";
    ASSERT_EQ(RunScript("ConventionCases", "UndefinedTagRaises", {&times}), undefined);
    RunScript("ConventionCases", "Settle", {});
    const int64_t before = GetAllocationManager().GetTotalAllocatedMemory();
    times = 1000;
    EXPECT_EQ(RunScript("ConventionCases", "UndefinedTagRaises", {&times}), undefined);
    RunScript("ConventionCases", "Settle", {});
    // Anything a raise kept would grow with the raises: fewer bytes than raises is not one of theirs. The
    // runtime's own threads may make a one-off allocation meanwhile (a cache filled, a thread attached).
    EXPECT_LT(int64_t(GetAllocationManager().GetTotalAllocatedMemory()) - before, int64_t(times));
}

TEST_F(BindingConvention, ALongMessageIsCutAtACodePointWithinTheMessageBuffer)
{
    std::string tag;
    for (int i = 0; i < 3000; ++i)
        tag += "\xC3\xA9";
    const std::string result = RunScript("ConventionCases", "FindTag", {CreateManagedString(tag.c_str())});
    const std::string prefix = "VeltoEngine.VeltoException: ";
    ASSERT_EQ(result.compare(0, prefix.size(), prefix), 0) << result.substr(0, 80);
    const std::string message = result.substr(prefix.size());
    EXPECT_LT(message.size(), size_t(kManagedExceptionMessageBufferSize));
    // "Tag: " and whole two-byte characters only: nothing was cut inside one.
    EXPECT_EQ(message, "Tag: " + tag.substr(0, (kManagedExceptionMessageBufferSize - 1 - 5) / 2 * 2));
}

TEST_F(BindingConvention, ARecordBindingRaisesGetRefForANullWrapperOrRecord)
{
    MonoObject* holder = CreateManagedObject(ScriptClass("RecordHolder"));
    ASSERT_NE(holder, nullptr);
    const std::string getRef = std::string(kNullReference) + "GetRef";
    EXPECT_EQ(RunScript("ConventionCases", "RequireRecord", {holder}), getRef);
    EXPECT_EQ(RunScript("ConventionCases", "RequireRecord", {nullptr}), getRef);
    int32_t record = 42;
    SetManagedObjectNativePointer(holder, &record);
    EXPECT_EQ(RunScript("ConventionCases", "RequireRecord", {holder}), "42");
}

TEST_F(BindingConvention, AListIsFilledInPlaceKeepingALongerArrayAndItsCountIsBoundedByTheArray)
{
    GameObject* first = MakeGameObject("A");
    GameObject* second = MakeGameObject("B");
    MonoObject* wrappers[] = {WrapperOf(first), WrapperOf(second)};
    MonoArray* objects = CreateManagedArrayOfObjects(wrappers, 2, GetManagedClassForEngineType(GameObject::s_Type));
    struct Case
    {
        int32_t capacity;
        const char* expected;
    };
    // "<filled> <count> <items array kept or new> <items length> <version step> <elements>".
    for (const Case& c :
         {Case{4, "filled 2 kept 4 1 A,B,"}, Case{1, "filled 2 new 2 1 A,B,"}, Case{0, "filled 2 new 2 1 A,B,"}})
    {
        int32_t capacity = c.capacity;
        EXPECT_EQ(RunScript("ConventionCases", "Fill", {&capacity, objects}), c.expected) << capacity;
    }

    struct CountCase
    {
        int32_t length;
        int32_t size;
        int32_t count;
    };
    for (const CountCase& c : {CountCase{4, 2, 2}, CountCase{4, 100, 4}, CountCase{4, -3, 0}, CountCase{0, 0, 0}})
    {
        int32_t length = c.length;
        int32_t size = c.size;
        MonoObject* count = RunScriptObject("ConventionCases", "CountWithSize", {&length, &size});
        ASSERT_NE(count, nullptr);
        EXPECT_EQ(UnboxManagedInt32(count), c.count) << c.length << " " << c.size;
    }
}
