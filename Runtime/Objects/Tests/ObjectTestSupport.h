#pragma once

// A fresh object system for each test (registry, instance-id map with Object, event pool), and a
// small class hierarchy of test objects:
//   Object <- TestExtension <- {TestComponent <- TestBehaviour (abstract), TestGameObject}
//   Object <- TestManager (abstract)

#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/EventManager.h"
#include "Runtime/Objects/IObjectStore.h"
#include "Runtime/Objects/IScriptBridge.h"
#include "Runtime/Objects/ModuleInterfaces/AnimationModuleInterface.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/Registration/CoreClassRegistration.h"
#include "Tests/Support/StderrLogSink.h"

#include <gtest/gtest.h>
#include <vector>

namespace objecttest
{
// Declares a test class with its record; the record is filled when the fixture registers it.
#define OBJECTTEST_CLASS(Name, Base)                                                                                   \
    class Name : public Base                                                                                           \
    {                                                                                                                  \
    public:                                                                                                            \
        Name(MemoryLabel label, CreationMode mode) : Base(label, mode) {}                                              \
        static inline TypeRecord s_Type{};                                                                             \
        const TypeRecord* GetType() const override { return &s_Type; }                                                 \
    };

class TestExtension : public Object
{
public:
    TestExtension(MemoryLabel label, CreationMode) : Object(label) {}
    static inline TypeRecord s_Type{};
    const TypeRecord* GetType() const override { return &s_Type; }
};
OBJECTTEST_CLASS(TestComponent, TestExtension)
OBJECTTEST_CLASS(TestBehaviour, TestComponent)
OBJECTTEST_CLASS(TestGameObject, TestExtension)
class TestManager : public Object
{
public:
    TestManager(MemoryLabel label, CreationMode) : Object(label) {}
    static inline TypeRecord s_Type{};
    const TypeRecord* GetType() const override { return &s_Type; }
};

inline Object* NoInstances(MemoryLabel, CreationMode)
{
    return nullptr;
}

inline void StartObjectSystem()
{
    CreateClassRegistry();
    InitializeObjectMap();
    CreateEventManager();
}

inline void RegisterTestClasses()
{
    ClassRegistry::RegisterType(MakeTypeRegistration(TestGameObject::s_Type, &TestExtension::s_Type, "TestGameObject",
                                                     1, DefaultObjectFactory<TestGameObject>, sizeof(TestGameObject)));
    ClassRegistry::RegisterType(MakeTypeRegistration(TestComponent::s_Type, &TestExtension::s_Type, "TestComponent", 2,
                                                     DefaultObjectFactory<TestComponent>, sizeof(TestComponent)));
    ClassRegistry::RegisterType(MakeTypeRegistration(TestBehaviour::s_Type, &TestComponent::s_Type, "TestBehaviour", 8,
                                                     NoInstances, sizeof(TestBehaviour), true));
    ClassRegistry::RegisterType(MakeTypeRegistration(TestManager::s_Type, &Object::s_Type, "TestManager", 9,
                                                     NoInstances, sizeof(TestManager), true));
    ClassRegistry::RegisterType(MakeTypeRegistration(TestExtension::s_Type, &Object::s_Type, "TestExtension", 18,
                                                     DefaultObjectFactory<TestExtension>, sizeof(TestExtension)));
}

// Deletes what a test left alive, then takes the system down.
inline void StopObjectSystem()
{
    dynamic_array<Object*> live(kLabelTempAlloc);
    Object::FindObjectsOfType(Object::s_Type, live, false);
    for (Object* object : live)
        DeleteObjectIgnoringStore(object);
    InterfaceSlot<IObjectStore>::Set(nullptr);
    InterfaceSlot<IScriptBridge>::Set(nullptr);
    DestroyEventManager();
    CleanupObjectMap();
    DestroyClassRegistry();
}

class ObjectSystemTest : public testing::Test
{
protected:
    void SetUp() override
    {
        StartObjectSystem();
        RegisterTestClasses();
        ClassRegistry::BuildRuntimeTypeIndices();
    }
    void TearDown() override { StopObjectSystem(); }

    static Object* ProduceComponent(CreationMode mode = kCreateDefault, InstanceID id = 0)
    {
        return Object::Produce(&TestComponent::s_Type, id, kLabelBaseObject, mode);
    }
};
// Installs a stand-in class T (with T::kName and T::s_Type) into its core-class row: the row's
// registration with T's size and default factory.
template <class T>
void InstallTestClassInItsRow()
{
    InstallCoreClassRegistration(T::kName, &T::s_Type,
                                 [] { RegisterCoreClassOf<T>(T::kName, CoreClassFactory::Default); });
}
// An animation module that records the property bindings classes register with it.
class RecordingAnimationModule : public AnimationModuleInterface
{
public:
    struct Registration
    {
        const TypeRecord* type;
        int32_t customType;
        AnimationPropertyBinding* binding;
    };
    void RegisterPropertyBinding(const TypeRecord& type, int32_t customType, AnimationPropertyBinding* binding) override
    {
        registrations.push_back({&type, customType, binding});
    }
    std::vector<Registration> registrations;
};
} // namespace objecttest
