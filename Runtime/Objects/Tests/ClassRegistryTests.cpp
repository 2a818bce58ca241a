#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Tests/Support/CoreLogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

using namespace objecttest;

namespace
{
// Records without classes behind them: the registry only reads their fields.
struct RecordSet
{
    TypeRecord editorExtension, component, gameObject, gameManager, behaviour, meshFilter, lower, upper, other;
};

class ClassRegistryTest : public testing::Test
{
protected:
    void SetUp() override
    {
        records = RecordSet();
        StartObjectSystem();
    }
    void TearDown() override { StopObjectSystem(); }

    void Register(TypeRecord& type, const TypeRecord* base, const char* name, int32_t id, bool isAbstract = false)
    {
        ClassRegistry::RegisterType(MakeTypeRegistration(type, base, name, id, nullptr, 32, isAbstract));
    }
    // Object <- EditorExtension <- {Component, GameObject}, Object <- GameManager, registered out of order.
    void RegisterExample()
    {
        Register(records.gameManager, &Object::s_Type, "GameManager", 9, true);
        Register(records.gameObject, &records.editorExtension, "GameObject", 1);
        Register(records.component, &records.editorExtension, "Component", 2);
        Register(records.editorExtension, &Object::s_Type, "EditorExtension", 18, true);
    }

    RecordSet records;
};

std::vector<std::string> Names(const dynamic_array<const TypeRecord*>& types)
{
    std::vector<std::string> names;
    for (const TypeRecord* type : types)
        names.push_back(type->name);
    return names;
}
} // namespace

TEST_F(ClassRegistryTest, ClassesAreNumberedDepthFirstWithSubtreeCounts)
{
    RegisterExample();
    ClassRegistry::BuildRuntimeTypeIndices();

    struct Case
    {
        const TypeRecord* type;
        uint32_t index, count;
    };
    const Case cases[] = {
        {&Object::s_Type, 0, 5},     {&records.editorExtension, 1, 3}, {&records.component, 2, 1},
        {&records.gameObject, 3, 1}, {&records.gameManager, 4, 1},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.type->runtimeTypeIndex, c.index) << c.type->name;
        EXPECT_EQ(c.type->descendantCount, c.count) << c.type->name;
        EXPECT_EQ(GetTypeByRuntimeTypeIndex(c.index), c.type);
    }
    EXPECT_EQ(GetRuntimeTypeCount(), 5u);
    EXPECT_EQ(GetTypeByRuntimeTypeIndex(5), nullptr);

    EXPECT_TRUE(records.component.IsDerivedFrom(records.component));
    EXPECT_TRUE(records.component.IsDerivedFrom(records.editorExtension));
    EXPECT_TRUE(records.gameManager.IsDerivedFrom(Object::s_Type));
    EXPECT_FALSE(records.component.IsDerivedFrom(records.gameObject));
    EXPECT_FALSE(records.editorExtension.IsDerivedFrom(records.component));
    const TypeRecord* unregistered = FindOrCreateUnregisteredType(777);
    EXPECT_FALSE(records.component.IsDerivedFrom(*unregistered));
    EXPECT_FALSE(unregistered->IsDerivedFrom(Object::s_Type));
}

TEST_F(ClassRegistryTest, SiblingsSortByteWiseWhateverTheRegistrationOrder)
{
    Register(records.component, &Object::s_Type, "Component", 2);
    Register(records.meshFilter, &records.component, "MeshFilter", 33);
    Register(records.lower, &records.component, "aardvark", 500);
    Register(records.behaviour, &records.component, "Behaviour", 8, true);
    Register(records.upper, &records.component, "Zebra", 501);
    ClassRegistry::BuildRuntimeTypeIndices();

    dynamic_array<const TypeRecord*> derived(kLabelTempAlloc);
    FindAllDerivedTypes(records.component, derived, 0);
    EXPECT_EQ(Names(derived), (std::vector<std::string>{"Component", "Behaviour", "MeshFilter", "Zebra", "aardvark"}));
}

TEST_F(ClassRegistryTest, DerivedTypesWithTheSkipFlagLeaveOutAbstractClasses)
{
    RegisterExample();
    ClassRegistry::BuildRuntimeTypeIndices();

    dynamic_array<const TypeRecord*> all(kLabelTempAlloc);
    FindAllDerivedTypes(Object::s_Type, all, 0);
    EXPECT_EQ(Names(all),
              (std::vector<std::string>{"Object", "EditorExtension", "Component", "GameObject", "GameManager"}));
    EXPECT_GE(all.capacity(), 5u);

    dynamic_array<const TypeRecord*> concrete(kLabelTempAlloc);
    FindAllDerivedTypes(Object::s_Type, concrete, 1);
    EXPECT_EQ(Names(concrete), (std::vector<std::string>{"Component", "GameObject"}));

    // Only the value 1 counts as the flag.
    dynamic_array<const TypeRecord*> flagTwo(kLabelTempAlloc);
    FindAllDerivedTypes(records.editorExtension, flagTwo, 2);
    EXPECT_EQ(Names(flagTwo), (std::vector<std::string>{"EditorExtension", "Component", "GameObject"}));
}

TEST_F(ClassRegistryTest, NonObjectTypesAreRootsAfterObjectsTree)
{
    RegisterExample();
    ClassRegistry::RegisterNonObjectType(100000, &records.other, "int", "");
    ClassRegistry::BuildRuntimeTypeIndices();
    EXPECT_EQ(records.other.runtimeTypeIndex, 5u);
    EXPECT_EQ(records.other.descendantCount, 1u);
    EXPECT_EQ(records.other.size, 0);
    EXPECT_FALSE(records.other.IsDerivedFrom(Object::s_Type));
    EXPECT_EQ(FindTypeByPersistentId(100000), &records.other);
    EXPECT_EQ(FindTypeByName("int"), &records.other);
}

TEST_F(ClassRegistryTest, ATakenIdIsReportedAndTheLaterClassWins)
{
    Register(records.component, &Object::s_Type, "Component", 2);
    CoreLogCapture capture;
    Register(records.other, &Object::s_Type, "Impostor", 2);
    EXPECT_EQ(capture.Count("ClassID 2 (Impostor) conflicts with that of another class (Component). Please resolve "
                            "the conflict."),
              1u);
    EXPECT_EQ(FindTypeByPersistentId(2), &records.other);
    // Both records keep what was copied into them.
    EXPECT_STREQ(records.component.name, "Component");
    EXPECT_EQ(FindTypeByName("Component"), &records.component);
}

TEST_F(ClassRegistryTest, NamesAreFoundExactlyOrWithTheCaseInsensitiveFlag)
{
    RegisterExample();
    struct Case
    {
        const char* name;
        int32_t flag;
        const TypeRecord* expected;
    };
    const Case cases[] = {
        {"GameObject", 0, &records.gameObject}, {"gameobject", 0, nullptr},
        {"gameobject", 1, &records.gameObject}, {"GAMEOBJECT", 2, nullptr},
        {"Object", 0, &Object::s_Type},         {"GameObjects", 1, nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindTypeByName(c.name, c.flag), c.expected) << c.name << " flag " << c.flag;
    EXPECT_EQ(FindTypeByPersistentId(1), &records.gameObject);
    EXPECT_EQ(FindTypeByPersistentId(12345), nullptr);
    EXPECT_EQ(FindTypeByPersistentId(-1), nullptr);
}

TEST_F(ClassRegistryTest, UnregisteredIdsGetOneRecordEvenFromTwoThreadsAtOnce)
{
    RegisterExample();
    for (int round = 0; round < 20; ++round)
    {
        int32_t id = 4000 + round;
        const TypeRecord* seen[2] = {};
        std::thread first([&] { seen[0] = FindOrCreateUnregisteredType(id); });
        std::thread second([&] { seen[1] = FindOrCreateUnregisteredType(id); });
        first.join();
        second.join();
        ASSERT_NE(seen[0], nullptr);
        EXPECT_EQ(seen[0], seen[1]);
        EXPECT_EQ(FindOrCreateUnregisteredType(id), seen[0]);
        EXPECT_STREQ(seen[0]->name, "[UNREGISTERED]");
        EXPECT_EQ(seen[0]->persistentTypeID, id);
        EXPECT_EQ(seen[0]->size, -1);
        EXPECT_EQ(seen[0]->factory, nullptr);
    }
    // The fallback never looks at the id table, and the combined lookup prefers it.
    EXPECT_NE(FindOrCreateUnregisteredType(1), &records.gameObject);
    EXPECT_EQ(FindTypeByPersistentIdOrUnregistered(1), &records.gameObject);
    EXPECT_EQ(FindTypeByPersistentIdOrUnregistered(4000), FindOrCreateUnregisteredType(4000));
    EXPECT_EQ(FindOrCreateUnregisteredType(-1)->persistentTypeID, -1);
    EXPECT_EQ(Object::Produce(FindOrCreateUnregisteredType(4000), 0, kLabelBaseObject, kCreateDefault), nullptr);
}

TEST_F(ClassRegistryTest, HooksRunInIdOrderAndCleanupInReverse)
{
    static std::vector<std::string> calls;
    calls.clear();
    TypeRegistration late = MakeTypeRegistration(records.component, &Object::s_Type, "Camera", 20, nullptr, 32);
    late.initializeClass = [] { calls.push_back("init 20"); };
    late.cleanupClass = [] { calls.push_back("cleanup 20"); };
    TypeRegistration early = MakeTypeRegistration(records.gameObject, &Object::s_Type, "Transform", 4, nullptr, 32);
    early.initializeClass = [] { calls.push_back("init 4"); };
    early.postInitializeClass = [] { calls.push_back("post 4"); };
    early.cleanupClass = [] { calls.push_back("cleanup 4"); };
    ClassRegistry::RegisterType(late);
    ClassRegistry::RegisterType(early);

    ClassRegistry::InitializeAllClasses();
    ClassRegistry::PostInitializeAllClasses();
    ClassRegistry::CleanupAllClasses();
    EXPECT_EQ(calls, (std::vector<std::string>{"init 4", "init 20", "post 4", "cleanup 20", "cleanup 4"}));
}

TEST_F(ClassRegistryTest, ClassesThatCannotBeNumberedEndTheProcess)
{
    EXPECT_DEATH(
        {
            SetCoreLogSink(ReportToStderr);
            Register(records.component, &records.editorExtension, "Orphan", 2);
            ClassRegistry::BuildRuntimeTypeIndices();
        },
        "base class of Orphan \\(\\[UNREGISTERED\\]\\) is not registered");
    EXPECT_DEATH(
        {
            SetCoreLogSink(ReportToStderr);
            static TypeRecord many[kMaxRuntimeTypes];
            static char names[kMaxRuntimeTypes][16];
            for (uint32_t i = 0; i < kMaxRuntimeTypes; ++i)
            {
                std::snprintf(names[i], sizeof(names[i]), "Class%u", i);
                Register(many[i], &Object::s_Type, names[i], int32_t(1000 + i));
            }
            ClassRegistry::BuildRuntimeTypeIndices();
        },
        "Class[0-9]+ does not fit the runtime type table of 1024 classes");
}
