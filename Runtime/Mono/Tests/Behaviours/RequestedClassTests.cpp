// The per-thread memo of a requested type's class and of the last object class tested against it: in
// any order of requests it answers as the runtime's own class test does.

#include "Runtime/Mono/ManagedClassAccess.h"
#include "Runtime/Mono/RequestedManagedClass.h"
#include "Runtime/Mono/Tests/Behaviours/ScriptServicesWorld.h"

#include <gtest/gtest.h>
#include <vector>

using scriptworld::ScriptServices;

namespace
{
class RequestedClasses : public ScriptServices
{
};
} // namespace

TEST_F(RequestedClasses, AnswersAsTheRuntimeInEveryOrderOfTypesObjectsAndFits)
{
    GameObject* holder = MakeGameObject();
    std::vector<MonoObject*> objects;
    for (const char* name : {"Marked", "Unmarked", "DerivedUnmarked", "Pinger"})
        objects.push_back(AddService(*holder, name)->GetInstance());
    objects.push_back(GetOrCreateManagedWrapper(holder));
    // An interface tells the two fits apart; the engine classes are bases of some objects only.
    const std::vector<MonoReflectionType*> types = {TypeOf("IMarked"), TypeOf("Unmarked"),
                                                    TypeOf(EngineClass("MonoBehaviour")),
                                                    TypeOf(EngineClass("GameObject")), TypeOf("Marked")};
    const ManagedClassFit fits[] = {ManagedClassFit::kIncludingInterfaces, ManagedClassFit::kIgnoringInterfaces};

    // Each object against each type twice in a row (the second from the memo), then the whole table
    // again in another order, so memo hits follow changes of type, object and fit.
    for (int32_t round = 0; round < 2; ++round)
    {
        for (size_t t = 0; t < types.size(); ++t)
        {
            MonoReflectionType* type = types[round == 0 ? t : types.size() - 1 - t];
            for (MonoObject* object : objects)
            {
                for (ManagedClassFit fit : fits)
                {
                    MonoClass* klass = ManagedClassFromReflectionType(type);
                    const bool expected =
                        fit == ManagedClassFit::kIncludingInterfaces
                            ? ManagedClassIsSubclassOf(mono_object_get_class(object), klass)
                            : ManagedClassIsSubclassOfIgnoringInterfaces(mono_object_get_class(object), klass);
                    for (int32_t ask = 0; ask < 2; ++ask)
                    {
                        MonoClass* requested = GetRequestedManagedClass(type);
                        EXPECT_EQ(requested, klass);
                        EXPECT_EQ(IsObjectOfRequestedClass(object, requested, fit), expected)
                            << mono_class_get_name(klass) << " " << mono_class_get_name(mono_object_get_class(object))
                            << " fit " << int32_t(fit) << " ask " << ask;
                    }
                }
            }
        }
    }
    // The interface fits the object that implements it only when interfaces count.
    MonoClass* marked = GetRequestedManagedClass(TypeOf("IMarked"));
    EXPECT_TRUE(IsObjectOfRequestedClass(objects[0], marked, ManagedClassFit::kIncludingInterfaces));
    EXPECT_FALSE(IsObjectOfRequestedClass(objects[0], marked, ManagedClassFit::kIgnoringInterfaces));
    EXPECT_EQ(GetRequestedManagedClass(nullptr), nullptr);
}
