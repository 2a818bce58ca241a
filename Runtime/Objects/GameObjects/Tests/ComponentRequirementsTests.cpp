#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObjects/Behaviour.h"
#include "Runtime/Objects/GameObjects/ComponentRequirements.h"
#include "Runtime/Objects/GameObjects/GameObjectsSetup.h"
#include "Runtime/Objects/GameObjects/ModuleClassRecords.h"
#include "Runtime/Objects/ObjectsSetup.h"
#include "Runtime/Objects/Registration/CoreClassTable.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace
{
using Names = std::vector<std::string>;

// Records of classes the tables do not name: a concrete effector and a 2D joint of a later module.
TypeRecord s_PointEffector2DType;
TypeRecord s_ProjectJoint2DType;
// A class installed into the Camera row in place of the row's own record.
TypeRecord s_InstalledCameraType;

void RegisterInstalledCamera()
{
    ClassRegistry::RegisterType(MakeCoreClassRegistration(*FindCoreClassRow("Camera")));
}

// Stand-ins of module classes with the bases their modules give them; registered without factories.
struct Stub
{
    TypeRecord* record;
    const char* base;
    const char* name;
    int32_t persistentTypeID;
    bool isAbstract;
};
const Stub kStubs[] = {
    {&g_RigidbodyTypeRecord, "Component", "Rigidbody", 54, false},
    {&g_ColliderTypeRecord, "Component", "Collider", 56, true},
    {&g_BoxColliderTypeRecord, "Collider", "BoxCollider", 65, false},
    {&g_WheelColliderTypeRecord, "Collider", "WheelCollider", 146, false},
    {&g_JointTypeRecord, "Component", "Joint", 57, true},
    {&g_HingeJointTypeRecord, "Joint", "HingeJoint", 59, false},
    {&g_ConstantForceTypeRecord, "Behaviour", "ConstantForce", 75, false},
    {&g_Rigidbody2DTypeRecord, "Component", "Rigidbody2D", 50, false},
    {&g_Collider2DTypeRecord, "Behaviour", "Collider2D", 53, true},
    {&g_BoxCollider2DTypeRecord, "Collider2D", "BoxCollider2D", 61, false},
    {&g_CompositeCollider2DTypeRecord, "Collider2D", "CompositeCollider2D", 66, false},
    {&g_Joint2DTypeRecord, "Behaviour", "Joint2D", 230, true},
    {&g_AnchoredJoint2DTypeRecord, "Joint2D", "AnchoredJoint2D", 229, true},
    {&g_SpringJoint2DTypeRecord, "AnchoredJoint2D", "SpringJoint2D", 231, false},
    {&s_ProjectJoint2DType, "Joint2D", "ProjectJoint2D", 9100, false},
    {&g_PhysicsUpdateBehaviour2DTypeRecord, "Behaviour", "PhysicsUpdateBehaviour2D", 246, true},
    {&g_ConstantForce2DTypeRecord, "PhysicsUpdateBehaviour2D", "ConstantForce2D", 247, false},
    {&g_Effector2DTypeRecord, "Behaviour", "Effector2D", 248, true},
    {&s_PointEffector2DType, "Effector2D", "PointEffector2D", 250, false},
    {&g_AudioBehaviourTypeRecord, "Behaviour", "AudioBehaviour", 180, true},
    {&g_AudioEchoFilterTypeRecord, "Behaviour", "AudioEchoFilter", 168, false},
    {&g_CanvasTypeRecord, "Behaviour", "Canvas", 223, false},
};

class ComponentRequirementsTest : public testing::Test
{
protected:
    // The core classes and the stubs, except those named; then the indices and the tables' storage.
    void Start(std::set<std::string> leftOut = {})
    {
        objecttest::StartObjectSystem();
        SetupObjectsLibrary();
        SetupGameObjectsLibrary();
        if (installCamera)
            InstallCoreClassRegistration("Camera", &s_InstalledCameraType, RegisterInstalledCamera);
        RegisterAllCoreClasses();
        for (const Stub& stub : kStubs)
        {
            if (leftOut.count(stub.name) != 0)
                continue;
            const TypeRecord* base = FindTypeByName(stub.base);
            ASSERT_NE(base, nullptr) << stub.name;
            ClassRegistry::RegisterType(MakeTypeRegistration(*stub.record, base, stub.name, stub.persistentTypeID,
                                                             nullptr, 0, stub.isAbstract));
        }
        ClassRegistry::BuildRuntimeTypeIndices();
        CreateComponentRequirementStorage();
    }
    void TearDown() override
    {
        DestroyComponentRequirementStorage();
        // The records keep what a registration copied in: a later registry must find them unregistered.
        for (const Stub& stub : kStubs)
            *stub.record = TypeRecord{};
        s_InstalledCameraType = TypeRecord{};
        InstallCoreClassRegistration("Camera", nullptr, nullptr);
        objecttest::StopObjectSystem();
    }

    static const TypeRecord& Type(const char* name)
    {
        const TypeRecord* type = FindTypeByName(name);
        EXPECT_NE(type, nullptr) << name;
        return type != nullptr ? *type : Object::s_Type;
    }
    // The list's names, after checking it is sorted by runtime type index without repeats.
    static Names NamesOf(const ComponentTypeList& list)
    {
        Names names;
        for (uint32_t i = 0; i < list.size(); ++i)
        {
            if (i > 0)
            {
                EXPECT_LT(list[i - 1]->runtimeTypeIndex, list[i]->runtimeTypeIndex);
            }
            names.push_back(list[i]->name);
        }
        return names;
    }
    static Names Required(const char* name) { return Sorted(NamesOf(GetRequiredComponentTypes(Type(name)))); }
    static Names Conflicting(const char* name) { return Sorted(NamesOf(GetConflictingComponentTypes(Type(name)))); }
    static Names Sorted(Names names)
    {
        std::sort(names.begin(), names.end());
        return names;
    }

    bool installCamera = false;
};

TEST_F(ComponentRequirementsTest, TheBuiltinTableHoldsAllEightyNinePairsFromStaticInitialisation)
{
    // Complete before any registry exists.
    uint32_t count = 0;
    const BuiltinComponentRequirement* pairs = GetBuiltinComponentRequirements(count);
    ASSERT_EQ(count, 89u);
    EXPECT_EQ(pairs[0].component, pairs[1].component);
    EXPECT_EQ(pairs[18].component, pairs[19].component);
    EXPECT_EQ(pairs[82].component, &g_CanvasTypeRecord);
    for (uint32_t i = 0; i < count; ++i)
        EXPECT_TRUE(pairs[i].component != nullptr && pairs[i].required != nullptr) << i;

    Start();
    // The six classes the player never has stay unregistered.
    for (uint32_t index : {23u, 24u, 25u, 26u, 27u, 79u})
    {
        EXPECT_EQ(pairs[index].component->runtimeTypeIndex, kRuntimeTypeIndexUnassigned) << index;
        EXPECT_EQ(pairs[index].required, index == 79u ? &Type("Transform") : &g_RigidbodyTypeRecord);
    }
}

TEST_F(ComponentRequirementsTest, RequirementsAreExtendedToDerivedClassesAndListedOnce)
{
    Start();
    struct Case
    {
        const char* name;
        Names expected;
    };
    const Case cases[] = {
        // Collider's pair and its own name the same class.
        {"BoxCollider", {"Transform"}},
        {"HingeJoint", {"Rigidbody"}},
        {"SpringJoint2D", {"Rigidbody2D", "Transform"}},
        // Joint2D's pairs reach a subclass the table never names.
        {"ProjectJoint2D", {"Rigidbody2D", "Transform"}},
        // An abstract class may be required.
        {"AudioEchoFilter", {"AudioBehaviour"}},
        {"Canvas", {"RectTransform"}},
        {"CompositeCollider2D", {"Rigidbody2D", "Transform"}},
        {"MonoBehaviour", {}},
    };
    for (const Case& test : cases)
        EXPECT_EQ(Required(test.name), test.expected) << test.name;
}

TEST_F(ComponentRequirementsTest, AClassWithoutRulesGetsTheSameEmptyListEveryTime)
{
    Start();
    const ComponentTypeList& first = GetRequiredComponentTypes(Type("MonoBehaviour"));
    const ComponentTypeList& again = GetRequiredComponentTypes(Type("MonoBehaviour"));
    EXPECT_TRUE(first.empty());
    EXPECT_EQ(&first, &again);
    EXPECT_TRUE(GetConflictingComponentTypes(Type("MonoBehaviour")).empty());
    // Never registered: no index, no rules, nothing stored for it.
    EXPECT_TRUE(GetRequiredComponentTypes(g_ClothTypeRecord).empty());
    EXPECT_FALSE(AllowsMultipleComponents(g_AudioSourceTypeRecord));
}

TEST_F(ComponentRequirementsTest, APairNamingAClassThatNeverRegisteredAddsNothing)
{
    Start({"Rigidbody", "Collider2D", "BoxCollider2D", "CompositeCollider2D"});
    // Joint -> Rigidbody is skipped; Rigidbody's conflict rows are too.
    EXPECT_EQ(Required("HingeJoint"), Names{});
    EXPECT_EQ(Conflicting("HingeJoint"), (Names{"Joint2D", "Rigidbody2D"}));
    EXPECT_EQ(Conflicting("SpringJoint2D"), (Names{"Collider", "ConstantForce", "Joint"}));
    EXPECT_TRUE(GetRequiredComponentTypes(g_RigidbodyTypeRecord).empty());
}

TEST_F(ComponentRequirementsTest, ConflictsAreDirectedAndExtendedToDerivedClasses)
{
    Start();
    struct Case
    {
        const char* name;
        Names expected;
    };
    const Case cases[] = {
        {"BoxCollider2D", {"Collider", "ConstantForce", "Joint", "Rigidbody"}},
        // No effector or fixed-step 2D behaviour: those rows have no reverse.
        {"Rigidbody", {"Collider2D", "Joint2D", "Rigidbody2D"}},
        {"HingeJoint", {"Collider2D", "Joint2D", "Rigidbody2D"}},
        {"PointEffector2D", {"Collider", "Effector2D", "Rigidbody"}},
        {"ConstantForce2D", {"Collider", "Joint", "Rigidbody"}},
        {"MeshFilter", {"SpriteRenderer"}},
        {"SpriteRenderer", {"MeshFilter", "MeshRenderer"}},
    };
    for (const Case& test : cases)
        EXPECT_EQ(Conflicting(test.name), test.expected) << test.name;
}

TEST_F(ComponentRequirementsTest, MultipleComponentsAreAllowedOnlyForTheListedClassesThemselves)
{
    Start();
    struct Case
    {
        const char* name;
        bool expected;
    };
    const Case cases[] = {
        {"BoxCollider", true},
        {"MonoBehaviour", true},
        {"SpringJoint2D", true},
        {"Collider", false},
        {"WheelCollider", false},
        {"CompositeCollider2D", false},
        {"Rigidbody", false},
        {"Behaviour", false},
        // Derived from a listed class, not listed itself.
        {"ProjectJoint2D", false},
    };
    for (const Case& test : cases)
        EXPECT_EQ(AllowsMultipleComponents(Type(test.name)), test.expected) << test.name;
}

TEST_F(ComponentRequirementsTest, TheFirstQueryOfAnyKindBuildsTheTablesAndLaterOnesDoNot)
{
    struct Case
    {
        const char* kind;
        void (*query)();
    };
    const Case cases[] = {
        {"required", [] { GetRequiredComponentTypes(g_RigidbodyTypeRecord); }},
        {"conflicting", [] { GetConflictingComponentTypes(g_RigidbodyTypeRecord); }},
        {"multiple", [] { AllowsMultipleComponents(g_RigidbodyTypeRecord); }},
    };
    for (const Case& test : cases)
    {
        Start();
        EXPECT_EQ(GetComponentRequirementBuildCount(), 0u) << test.kind;
        test.query();
        EXPECT_EQ(GetComponentRequirementBuildCount(), 1u) << test.kind;
        for (const Case& other : cases)
            other.query();
        EXPECT_EQ(GetComponentRequirementBuildCount(), 1u) << test.kind;
        TearDown();
    }
    // The fixture tears down once more.
    Start();
}

TEST_F(ComponentRequirementsTest, ACoreClassIsTakenFromWhateverRecordItsRowHolds)
{
    // Installed after the built-in table was filled at static initialisation.
    installCamera = true;
    Start();
    EXPECT_EQ(&Type("Camera"), &s_InstalledCameraType);
    EXPECT_EQ(Required("FlareLayer"), Names{"Camera"});
    EXPECT_EQ(GetRequiredComponentTypes(Type("FlareLayer"))[0], &s_InstalledCameraType);
}

TEST_F(ComponentRequirementsTest, QueriesWithoutStorageCreateItAndBuild)
{
    Start();
    DestroyComponentRequirementStorage();
    EXPECT_EQ(Required("Canvas"), Names{"RectTransform"});
    EXPECT_EQ(GetComponentRequirementBuildCount(), 1u);
}
} // namespace
