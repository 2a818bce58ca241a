// Finding every live object of a managed type, in the three modes.

#include "Runtime/Mono/FindAllObjectsOfType.h"
#include "Runtime/Mono/Tests/Behaviours/ScriptServicesWorld.h"
#include "Runtime/Mono/Tests/Support/LogEntryRecorder.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <vector>

using scriptworld::NativeObjectOf;
using scriptworld::ScriptServices;

namespace
{
constexpr uint32_t kHideFlagHiddenFromSearches = 4;

class FindObjects : public ScriptServices
{
protected:
    static std::vector<MonoObject*> Elements(MonoArray* array)
    {
        std::vector<MonoObject*> elements;
        for (uint32_t i = 0; i < ManagedArrayLength(array); ++i)
            elements.push_back(reinterpret_cast<MonoObject*>(ManagedArrayGetElement(array, int32_t(i))));
        return elements;
    }
    static std::vector<MonoObject*> Found(MonoClass* klass, int32_t mode)
    {
        MonoArray* array = FindAllObjectsOfType(TypeOf(klass), mode);
        EXPECT_NE(array, nullptr);
        return Elements(array);
    }
    // The instances in ascending instance-id order.
    static std::vector<MonoObject*> InIdOrder(std::vector<Object*> objects)
    {
        std::sort(objects.begin(), objects.end(),
                  [](const Object* x, const Object* y) { return x->GetInstanceID() < y->GetInstanceID(); });
        std::vector<MonoObject*> wrappers;
        for (Object* object : objects)
            wrappers.push_back(Wrapper(object));
        return wrappers;
    }
};
} // namespace

TEST_F(FindObjects, ANullTypeOrAClassOutsideTheEnginesObjectsIsRefused)
{
    LogEntryRecorder log;
    EXPECT_EQ(FindAllObjectsOfType(nullptr, kFindObjectsAll), nullptr);
    MonoClass* plain = FindManagedClass(scriptworld::kScriptsAssembly, "PlainTypes", "Plain");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(FindAllObjectsOfType(TypeOf(plain), kFindObjectsInScene), nullptr);
    ASSERT_EQ(log.Entries().size(), 2u);
    EXPECT_EQ(log.Entries()[0].message, "FindAllObjectsOfType: Invalid Type");
    EXPECT_EQ(log.Entries()[1].message,
              "FindAllObjectsOfType: The type has to be derived from VeltoEngine.Object. Type is Plain.");
    for (const RecordedLogEntry& entry : log.Entries())
    {
        EXPECT_EQ(entry.mode, kLogModeError);
        EXPECT_EQ(entry.instanceID, 0);
    }
}

TEST_F(FindObjects, ResultsComeByAscendingIdAsAnArrayOfTheRequestedClass)
{
    GameObject* first = MakeNode("first");
    GameObject* second = MakeNode("second");
    GameObject* third = MakeNode("third");
    MonoClass* gameObjectClass = EngineClass("GameObject");
    MonoArray* array = FindAllObjectsOfType(TypeOf(gameObjectClass), kFindObjectsAll);
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(mono_object_get_class(reinterpret_cast<MonoObject*>(array)), mono_array_class_get(gameObjectClass, 1));
    EXPECT_EQ(Elements(array), InIdOrder({first, second, third}));

    // None at all: an empty array, still of the class.
    MonoClass* camera = EngineClass("Camera");
    MonoArray* none = FindAllObjectsOfType(TypeOf(camera), kFindObjectsAll);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(ManagedArrayLength(none), 0u);
    EXPECT_EQ(mono_object_get_class(reinterpret_cast<MonoObject*>(none)), mono_array_class_get(camera, 1));
}

TEST_F(FindObjects, ModesChooseSceneObjectsAllObjectsOrHiddenOnesToo)
{
    GameObject* active = MakeNode("active");
    MonoBehaviour* enabled = AddService(*active, "Marked");
    MonoBehaviour* disabled = AddService(*active, "Marked");
    disabled->SetEnabled(false);
    GameObject* inactive = MakeNode("inactive", nullptr, false);
    MonoBehaviour* onInactive = AddService(*inactive, "Marked");
    GameObject* hidden = MakeNode("hidden");
    MonoBehaviour* onHidden = AddService(*hidden, "Marked");
    hidden->SetHideFlags(kHideFlagHiddenFromSearches);
    ASSERT_EQ(onHidden->GetHideFlags(), kHideFlagHiddenFromSearches);
    MonoObject* sceneAsset = CreateScriptableObjectFromType(TypeOf("Settings"), true);
    MonoObject* storedAsset = CreateScriptableObjectFromType(TypeOf("Settings"), true);
    Object* stored = NativeObjectOf(storedAsset);
    stored->SetIsPersistent(true);

    MonoClass* marked = ServiceClass("Marked");
    EXPECT_EQ(Found(marked, kFindObjectsInScene), InIdOrder({enabled, disabled}));
    EXPECT_EQ(Found(marked, kFindObjectsAll), InIdOrder({enabled, disabled, onInactive}));
    EXPECT_EQ(Found(marked, kFindObjectsAllIncludingHidden), InIdOrder({enabled, disabled, onInactive, onHidden}));

    MonoClass* settings = ServiceClass("Settings");
    EXPECT_EQ(Found(settings, kFindObjectsInScene), std::vector<MonoObject*>{sceneAsset});
    EXPECT_EQ(Found(settings, kFindObjectsAll), InIdOrder({NativeObjectOf(sceneAsset), stored}));

    MonoClass* gameObjectClass = EngineClass("GameObject");
    EXPECT_EQ(Found(gameObjectClass, kFindObjectsInScene), std::vector<MonoObject*>{Wrapper(active)});
    EXPECT_EQ(Found(gameObjectClass, kFindObjectsAll), InIdOrder({active, inactive}));
    EXPECT_EQ(Found(gameObjectClass, kFindObjectsAllIncludingHidden), InIdOrder({active, inactive, hidden}));
    stored->SetIsPersistent(false);
}

TEST_F(FindObjects, AScriptClassNarrowsTheSearchToItsOwnAndDerivedScripts)
{
    GameObject* holder = MakeNode("holder");
    // Runs of one class and changes between classes in id order.
    MonoBehaviour* unmarked = AddService(*holder, "Unmarked");
    AddService(*holder, "Marked");
    AddService(*holder, "Marked");
    MonoBehaviour* derived = AddService(*holder, "DerivedUnmarked");
    MonoBehaviour* lastUnmarked = AddService(*holder, "Unmarked");
    EXPECT_EQ(Found(ServiceClass("Unmarked"), kFindObjectsInScene), InIdOrder({unmarked, derived, lastUnmarked}));
    EXPECT_EQ(Found(EngineClass("MonoBehaviour"), kFindObjectsInScene).size(), 5u);
    EXPECT_EQ(Found(EngineClass("Transform"), kFindObjectsInScene),
              std::vector<MonoObject*>{Wrapper(holder->GetTransform())});
}
