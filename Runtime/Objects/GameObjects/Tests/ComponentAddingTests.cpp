#include "Runtime/Objects/GameObjects/Tests/ComponentRulesTestSupport.h"

#include "Runtime/Objects/PPtr.h"
#include "Tests/Support/CoreLogCapture.h"

using namespace rulestest;
using Names = std::vector<std::string>;

namespace
{
// The mode of each class's first awake, in the order the first awakes came.
Names FirstAwakes()
{
    Names seen;
    Names result;
    for (const std::string& entry : Trace())
    {
        if (entry.rfind("awake ", 0) != 0)
            continue;
        std::string subject = entry.substr(0, entry.rfind(' '));
        if (std::find(seen.begin(), seen.end(), subject) != seen.end())
            continue;
        seen.push_back(subject);
        result.push_back(entry);
    }
    return result;
}

class ComponentAddingTest : public ComponentRulesTest
{
};

TEST_F(ComponentAddingTest, CreatedObjectGetsRequirementsFirstAndActiveAwakes)
{
    Trace().clear();
    GameObject* gameObject = CreateGameObject("X", {"MeshFilter", "BoxCollider", "MeshRenderer"});
    ASSERT_NE(gameObject, nullptr);
    EXPECT_STREQ(gameObject->GetName(), "X");
    EXPECT_TRUE(gameObject->IsActive());
    EXPECT_EQ(ClassesOf(*gameObject), (Names{"Transform", "MeshFilter", "BoxCollider", "MeshRenderer"}));
    // The produced transform has no tag: its entries read "awake  <mode>".
    EXPECT_EQ(FirstAwakes(), (Names{"awake  8", "awake MeshFilter 8", "awake BoxCollider 8", "awake MeshRenderer 8"}));
}

TEST_F(ComponentAddingTest, RequiredComponentIsCompleteBeforeTheRequestedOneExists)
{
    GameObject* gameObject = MakeObject("X");
    EngineString error;
    Component* joint = Add(*gameObject, "HingeJoint", &error);
    ASSERT_NE(joint, nullptr);
    EXPECT_EQ(joint->GetType(), &g_HingeJointTypeRecord);
    EXPECT_TRUE(error.empty());
    EXPECT_EQ(ClassesOf(*gameObject), (Names{"Transform", "Rigidbody", "HingeJoint"}));
    // The Rigidbody was told while the object held two components; then both were told of the joint.
    EXPECT_EQ(added,
              (Names{"Rigidbody to Rigidbody of 2", "HingeJoint to Rigidbody of 3", "HingeJoint to HingeJoint of 3"}));
    EXPECT_EQ(Trace(), (Names{"awake Rigidbody 8", "awake Rigidbody 4", "awake HingeJoint 8", "awake HingeJoint 4"}));
}

TEST_F(ComponentAddingTest, NullFirstNameCreatesABareObject)
{
    GameObject* gameObject = CreateGameObjectWithComponents("Bare", false, 2, {nullptr, "BoxCollider"});
    ASSERT_NE(gameObject, nullptr);
    EXPECT_EQ(gameObject->GetComponentCount(), 0u);
    EXPECT_STREQ(gameObject->GetName(), "Bare");
    EXPECT_FALSE(gameObject->IsSelfActive());
    EXPECT_EQ(gameObject->GetHideFlags(), 2u);

    GameObject* withFlags = CreateGameObjectWithComponents("Flags", true, 2, {"Rigidbody"});
    EXPECT_TRUE(withFlags->IsActive());
    ASSERT_EQ(withFlags->GetComponentCount(), 2u);
    EXPECT_EQ(withFlags->GetComponentAtIndex(1)->GetHideFlags(), 2u);
}

TEST_F(ComponentAddingTest, RefusalsChangeNothing)
{
    struct Case
    {
        Names present;
        const char* added;
        const char* message;
    };
    const Case cases[] = {
        {{"Rigidbody"},
         "Rigidbody",
         "Can't add component 'Rigidbody' to X because such a component is already added to the game object!"},
        {{"BoxCollider"},
         "Rigidbody2D",
         "Can't add component 'Rigidbody2D' to X because it conflicts with the existing 'BoxCollider' derived "
         "component!"},
        {{},
         "Collider",
         "Cannot add component of type 'Collider' because it is abstract. Add component of type that is derived from "
         "'Collider' instead."},
        {{},
         "AudioEchoFilter",
         "Adding component failed. Add required component of type 'AudioListener' or 'AudioSource' to the game "
         "object 'X' first."},
        {{}, "TestAsset", "Can't add component because 'TestAsset' is not derived from Component."},
        {{},
         "Transform",
         "Can't add component 'Transform' to X because such a component is already added to the game object!"},
    };
    for (const Case& c : cases)
    {
        GameObject* gameObject = MakeObject("X");
        for (const std::string& name : c.present)
            ASSERT_NE(Add(*gameObject, name.c_str()), nullptr) << name;
        Names before = ClassesOf(*gameObject);
        Trace().clear();
        EngineString error("old text");
        EXPECT_EQ(Add(*gameObject, c.added, &error), nullptr) << c.added;
        EXPECT_STREQ(error.c_str(), c.message);
        EXPECT_EQ(ClassesOf(*gameObject), before) << c.added;
        EXPECT_TRUE(Trace().empty()) << c.added;
        // Without a text the refusal is silent and the same.
        EXPECT_EQ(Add(*gameObject, c.added), nullptr);
    }
}

TEST_F(ComponentAddingTest, ClassesAllowedMoreThanOnceAreAddedAgain)
{
    GameObject* gameObject = MakeObject("X");
    for (const char* name : {"BoxCollider", "BoxCollider", "AudioSource", "AudioSource"})
        EXPECT_NE(Add(*gameObject, name), nullptr) << name;
    EXPECT_EQ(ClassesOf(*gameObject), (Names{"Transform", "BoxCollider", "BoxCollider", "AudioSource", "AudioSource"}));
}

TEST_F(ComponentAddingTest, ObjectBeingDestroyedRefusesBeforeAnyOtherCheck)
{
    GameObject* gameObject = MakeObject("X");
    gameObject->WillDestroyGameObject();
    for (const char* name : {"Collider", "TestAsset", "Transform", "Rigidbody"})
    {
        EngineString error;
        EXPECT_EQ(Add(*gameObject, name, &error), nullptr);
        EXPECT_STREQ(error.c_str(), "Can't add component to object that is being destroyed.") << name;
    }
    EXPECT_EQ(gameObject->GetComponentCount(), 1u);
}

TEST_F(ComponentAddingTest, AddingByName)
{
    GameObject* gameObject = MakeObject("X");
    Component* collider = AddComponentByName(*gameObject, "VeltoEngine.BoxCollider", nullptr);
    ASSERT_NE(collider, nullptr);
    EXPECT_EQ(collider->GetType(), &g_BoxColliderTypeRecord);

    struct Case
    {
        const char* name;
        const char* message;
    };
    const Case cases[] = {
        {"Nope", "Can't add component because class 'Nope' doesn't exist!"},
        {"VeltoEngine.Nope", "Can't add component because class 'Nope' doesn't exist!"},
        {"VeltoEngine.TestAsset", "Can't add component because 'TestAsset' is not derived from Component."},
    };
    for (const Case& c : cases)
    {
        EngineString error;
        EXPECT_EQ(AddComponentByName(*gameObject, c.name, &error), nullptr);
        EXPECT_STREQ(error.c_str(), c.message) << c.name;
    }

    // A script class by name becomes a script behaviour of that class.
    FakeClass* mover = MakeClass("Mover");
    MakeScript(mover);
    Component* behaviour = AddComponentByName(*gameObject, "Mover", nullptr);
    ASSERT_NE(behaviour, nullptr);
    EXPECT_EQ(static_cast<FakeMonoBehaviour*>(behaviour)->managedClass, mover);
}

TEST_F(ComponentAddingTest, AddingByNameLogsEachFailureAndGoesOn)
{
    CoreLogCapture log;
    GameObject* gameObject = CreateGameObject("X", {"Nope", "Rigidbody", "Rigidbody", nullptr, "BoxCollider"});
    EXPECT_EQ(ClassesOf(*gameObject), (Names{"Transform", "Rigidbody"}));
    EXPECT_EQ(TextsOf(log), (Names{"Can't add component because class 'Nope' doesn't exist!",
                                   "Can't add component 'Rigidbody' to X because such a component is already added "
                                   "to the game object!"}));
}

TEST_F(ComponentAddingTest, ScriptStatusesGiveTheirMessages)
{
    struct Case
    {
        int32_t status;
        bool editor;
        const char* message;
    };
    const Case cases[] = {
        {-1, false,
         "Script Mover has not finished compilation yet. Please wait until compilation of the script has finished and "
         "try again."},
        {-3, false,
         "Can't add script behaviour Mover. The scripts file name does not match the name of the class defined in the "
         "script!"},
        {-4, false, "Can't add script behaviour Mover. The script class can't be abstract!"},
        {-5, false, "Can't add script behaviour Mover. The script can't be an interface!"},
        {-6, false, "Can't add script behaviour Mover. Generic MonoBehaviours are not supported!"},
        {7, false, "Can't add script behaviour Mover. The script needs to derive from MonoBehaviour!"},
        {-1, true,
         "Can't add script behaviour Mover because it is an editor script. To attach a script it needs to be outside "
         "the 'Editor' folder."},
        // The file-name mismatch is reported before the editor flag.
        {-3, true,
         "Can't add script behaviour Mover. The scripts file name does not match the name of the class defined in the "
         "script!"},
    };
    GameObject* gameObject = MakeObject("X");
    for (const Case& c : cases)
    {
        bridge.scripts.clear();
        FakeClass* mover = MakeClass("Mover");
        Object* script = MakeScript(mover, c.status);
        bridge.scripts[script].editor = c.editor;
        EngineString error;
        EXPECT_FALSE(ValidateScriptForAdding(script, &error));
        EXPECT_STREQ(error.c_str(), c.message) << c.status;
        error = "";
        EXPECT_EQ(AddComponent(*gameObject, &FakeMonoBehaviour::s_Type, mover, &error), nullptr);
        EXPECT_STREQ(error.c_str(), c.message) << c.status;
    }
    EngineString error;
    EXPECT_FALSE(ValidateScriptForAdding(nullptr, &error));
    EXPECT_STREQ(error.c_str(), "Can't add script behaviour because the script couldn't be found.");
    EXPECT_EQ(gameObject->GetComponentCount(), 1u);
}

TEST_F(ComponentAddingTest, DisallowMultipleNamesTheLimitingClass)
{
    FakeClass* base = MakeClass("Controller");
    base->disallowMultiple = true;
    FakeClass* player = MakeClass("PlayerController", base);
    FakeClass* enemy = MakeClass("EnemyController", base);
    MakeScript(player);
    MakeScript(enemy);

    GameObject* same = MakeObject("X");
    ASSERT_NE(AddComponent(*same, &FakeMonoBehaviour::s_Type, base, nullptr), nullptr);
    EngineString error;
    EXPECT_EQ(AddComponent(*same, &FakeMonoBehaviour::s_Type, player, &error), nullptr);
    EXPECT_STREQ(error.c_str(),
                 "Can't add 'PlayerController' to X because a 'Controller' is already added to the game object!");

    GameObject* other = MakeObject("Y");
    ASSERT_NE(AddComponent(*other, &FakeMonoBehaviour::s_Type, player, nullptr), nullptr);
    EXPECT_EQ(AddComponent(*other, &FakeMonoBehaviour::s_Type, enemy, &error), nullptr);
    EXPECT_STREQ(error.c_str(), "Can't add 'EnemyController' to Y because a 'PlayerController' is already added to the "
                                "game object!\nA GameObject can only contain one 'Controller' component.");
    EXPECT_EQ(other->GetComponentCount(), 2u);
}

TEST_F(ComponentAddingTest, ScriptRequirementsAreAddedBeforeTheScript)
{
    FakeClass* rigidbody = MakeClass("Rigidbody", nullptr, &g_RigidbodyTypeRecord);
    FakeClass* helper = MakeClass("Helper");
    MakeScript(helper);
    FakeClass* mover = MakeClass("Mover");
    mover->required = {rigidbody, helper};
    MakeScript(mover);

    GameObject* gameObject = MakeObject("X");
    Component* behaviour = AddComponent(*gameObject, &FakeMonoBehaviour::s_Type, mover, nullptr);
    ASSERT_NE(behaviour, nullptr);
    EXPECT_EQ(ClassesOf(*gameObject), (Names{"Transform", "Rigidbody", "MonoBehaviour", "MonoBehaviour"}));
    EXPECT_EQ(static_cast<FakeMonoBehaviour*>(gameObject->GetComponentAtIndex(2))->managedClass, helper);
    EXPECT_EQ(static_cast<FakeMonoBehaviour*>(behaviour)->managedClass, mover);
}

TEST_F(ComponentAddingTest, RectTransformReplacesTheTransform)
{
    GameObject* parent = MakeNode("parent", nullptr);
    GameObject* gameObject = MakeNode("X", parent);
    GameObject* child = MakeNode("child", gameObject);
    gotest::RecordingComponent* other = AddRecording(*gameObject, "other");
    auto* old = static_cast<gotest::FakeTransform*>(gameObject->GetTransform());
    InstanceID oldID = old->GetInstanceID();
    old->position = Vector3f(3, 4, 5);
    Trace().clear();

    Component* rect = Add(*gameObject, "RectTransform");
    ASSERT_NE(rect, nullptr);
    auto* replacement = static_cast<gotest::FakeRectTransform*>(rect);
    EXPECT_EQ(InstanceIDToObject(oldID), nullptr);
    EXPECT_EQ(gameObject->GetComponentAtIndex(0), rect);
    EXPECT_EQ(gameObject->GetComponentAtIndex(1), other);
    EXPECT_EQ(gameObject->GetComponentCount(), 2u);
    EXPECT_EQ(replacement->GetParent(), parent->GetTransform());
    EXPECT_EQ(parent->GetTransform()->GetChild(0), replacement);
    ASSERT_EQ(replacement->GetChildCount(), 1u);
    EXPECT_EQ(replacement->GetChild(0), child->GetTransform());
    EXPECT_EQ(child->GetTransform()->GetParent(), replacement);
    EXPECT_NE(std::find(Trace().begin(), Trace().end(), "reset after replace "), Trace().end());
}

TEST_F(ComponentAddingTest, FailedRequirementStopsTheAdd)
{
    GameObject* gameObject = MakeObject("X");
    FailingClasses() = {&g_RigidbodyTypeRecord};
    EngineString error;
    EXPECT_EQ(Add(*gameObject, "HingeJoint", &error), nullptr);
    EXPECT_STREQ(error.c_str(), "Failure to create component of type 'Rigidbody' (0x00000036)");
    EXPECT_EQ(ClassesOf(*gameObject), (Names{"Transform"}));
}

TEST_F(ComponentAddingTest, ObjectDestroyedByARequirementsAwakeStopsTheAdd)
{
    GameObject* gameObject = MakeObject("X");
    InstanceID id = gameObject->GetInstanceID();
    OnAwake() = [](Component& component, int32_t) { DestroyObjectImmediate(component.GetGameObjectPtr()); };
    EngineString error;
    EXPECT_EQ(Add(*gameObject, "HingeJoint", &error), nullptr);
    EXPECT_EQ(InstanceIDToObject(id), nullptr);
    EXPECT_STREQ(error.c_str(), "Can't add component to object that is being destroyed.");
    dynamic_array<Object*> joints(kLabelTempAlloc);
    Object::FindObjectsOfType(g_HingeJointTypeRecord, joints, false);
    EXPECT_TRUE(joints.empty());
}

TEST_F(ComponentAddingTest, BehaviourDestroyedDuringScriptAssignmentGivesNull)
{
    FakeClass* mover = MakeClass("Mover");
    MakeScript(mover);
    GameObject* gameObject = MakeObject("X");
    bridge.onScriptAssigned = [](FakeMonoBehaviour& behaviour) { DestroyObjectImmediate(&behaviour); };
    EngineString error;
    EXPECT_EQ(AddComponent(*gameObject, &FakeMonoBehaviour::s_Type, mover, &error), nullptr);
    EXPECT_EQ(ClassesOf(*gameObject), (Names{"Transform"}));
}

TEST_F(ComponentAddingTest, UncheckedAndDetachedCreation)
{
    GameObject* gameObject = MakeGameObject("X");
    Component* rigidbody = gameObject->AddComponentUnchecked(g_RigidbodyTypeRecord);
    ASSERT_NE(rigidbody, nullptr);
    // No rule: the requirement on Transform is not added, and nobody is told.
    EXPECT_EQ(ClassesOf(*gameObject), (Names{"Rigidbody"}));
    EXPECT_TRUE(added.empty());
    EXPECT_EQ(Trace(), (Names{"awake Rigidbody 0", "awake Rigidbody 4"}));

    Component* detached = CreateDetachedComponent(g_BoxColliderTypeRecord, nullptr, nullptr);
    ASSERT_NE(detached, nullptr);
    EXPECT_EQ(detached->GetGameObjectPtr(), nullptr);
    EngineString error;
    EXPECT_EQ(CreateDetachedComponent(g_ColliderTypeRecord, nullptr, &error), nullptr);
    EXPECT_STREQ(error.c_str(), "Failure to create component of type 'Collider' (0x00000038)");
}

TEST_F(ComponentAddingTest, WouldAddTransformLooksAtRequirements)
{
    GameObject* bare = MakeGameObject("bare");
    EXPECT_TRUE(WouldAddTransform(*bare, &g_HingeJointTypeRecord, nullptr));
    EXPECT_EQ(bare->GetComponentCount(), 0u);
    GameObject* complete = MakeObject("X");
    EXPECT_FALSE(WouldAddTransform(*complete, &g_HingeJointTypeRecord, nullptr));
    EXPECT_FALSE(WouldAddTransform(*complete, &g_ColliderTypeRecord, nullptr));
}
} // namespace
