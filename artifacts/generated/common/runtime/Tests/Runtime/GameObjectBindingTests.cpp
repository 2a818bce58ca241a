// VeltoEngine.GameObject's bindings: tags and the searches by tag, layers, activity, the static flag,
// the search by path, the transform and the scene.

#include "Runtime/Loading/Scene.h"
#include "Runtime/Loading/SceneManager.h"
#include "Runtime/Mono/MonoAccess.h"
#include "Runtime/Objects/GameObjects/TagManager.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/Support/CoreLogCapture.h"
#include "artifacts/generated/common/runtime/Tests/Support/BindingWorldTest.h"

using namespace bindingtest;

namespace
{
using GameObjectBindings = BindingWorldTest;

constexpr uint16_t kEnemy = TagManager::kFirstUserTag;
constexpr const char* kUndefinedFoo = "Tag: Foo is not defined.";

MonoString* Text(const char* text)
{
    return text != nullptr ? CreateManagedString(text) : nullptr;
}

Transform* TransformOf(GameObject* gameObject)
{
    return static_cast<Transform*>(gameObject->GetTransform());
}
} // namespace

TEST_F(GameObjectBindings, SearchesByTagRefuseEmptyAndUndefinedNames)
{
    struct Case
    {
        const char* tag;
        const char* expected;
    };
    const std::string argument = "System.ArgumentException: Tag: tag name is null or empty.";
    const std::string undefined = "VeltoEngine.VeltoException: Tag: Foo is not defined.";
    for (const Case& c : {Case{nullptr, nullptr}, Case{"", nullptr}, Case{"Foo", nullptr}})
    {
        const std::string expected = c.tag != nullptr && c.tag[0] != '\0' ? undefined : argument;
        EXPECT_EQ(RunScript("GameObjectCases", "Tags", {Text(c.tag)}), expected + " | " + expected)
            << (c.tag != nullptr ? c.tag : "null");
    }
}

TEST_F(GameObjectBindings, SearchesByTagAnswerActiveObjectsInActivationOrder)
{
    MakeGameObject("Plain");
    GameObject* later = MakeGameObject("Later");
    GameObject* earlier = MakeGameObject("Earlier");
    GameObject* hidden = MakeGameObject("Hidden");
    for (GameObject* gameObject : {later, earlier, hidden})
    {
        gameObject->SetActive(false);
        gameObject->SetTag(kEnemy);
    }
    earlier->SetActive(true);
    later->SetActive(true);
    EXPECT_EQ(RunScript("GameObjectCases", "Tags", {Text(kEnemyTag)}), "Earlier | [Earlier,Later]");
    // Untagged objects are never in the tagged list.
    EXPECT_EQ(RunScript("GameObjectCases", "Tags", {Text("Untagged")}), "null | []");
    EXPECT_EQ(RunScript("GameObjectCases", "Tags", {Text("Player")}), "null | []");
}

TEST_F(GameObjectBindings, TagsAreComparedAndSetByNameAndBadNamesAreLoggedNotRaised)
{
    GameObject* gameObject = MakeGameObject("Tagged");
    MonoObject* wrapper = WrapperOf(gameObject);
    CoreLogCapture log;
    EXPECT_EQ(RunScript("GameObjectCases", "SetTag", {wrapper, Text(kEnemyTag)}), kEnemyTag);
    EXPECT_EQ(gameObject->GetTag(), kEnemy);
    EXPECT_EQ(RunScript("GameObjectCases", "SetTag", {wrapper, Text("Foo")}), kEnemyTag);
    EXPECT_EQ(log.Count(kUndefinedFoo), 1u);
    EXPECT_EQ(RunScript("GameObjectCases", "CompareTag", {wrapper, Text(kEnemyTag)}), "true");
    EXPECT_EQ(RunScript("GameObjectCases", "CompareTag", {wrapper, Text("Untagged")}), "false");

    // A destroyed object: an undefined tag is still only logged; a defined one reaches the object.
    MonoObject* destroyed = DestroyedWrapper(MakeGameObject("Gone"));
    EXPECT_EQ(RunScript("GameObjectCases", "CompareTag", {destroyed, Text("Foo")}), "false");
    EXPECT_EQ(log.Count(kUndefinedFoo), 2u);
    EXPECT_EQ(RunScript("GameObjectCases", "CompareTag", {destroyed, Text("Player")}),
              "System.NullReferenceException: ");

    // A tag number without a name cannot be read back.
    gameObject->SetTag(kEnemy + 7);
    EXPECT_EQ(RunScript("GameObjectCases", "SetTag", {wrapper, Text("Foo")}),
              "VeltoEngine.VeltoException: GameObject has undefined tag!");
}

TEST_F(GameObjectBindings, ALayerOutsideTheRangeIsLoggedAndTheLayerKept)
{
    GameObject* gameObject = MakeGameObject("Layered");
    MonoObject* wrapper = WrapperOf(gameObject);
    CoreLogCapture log;
    int32_t layer = 31;
    EXPECT_EQ(RunScript("GameObjectCases", "SetLayer", {wrapper, &layer}), "31");
    for (int32_t bad : {32, -1})
    {
        layer = bad;
        EXPECT_EQ(RunScript("GameObjectCases", "SetLayer", {wrapper, &layer}), "31") << bad;
    }
    EXPECT_EQ(log.Count("A game object can only be in one layer. The layer needs to be in the range [0...31]"), 2u);
    EXPECT_EQ(gameObject->GetLayer(), 31u);
}

TEST_F(GameObjectBindings, ActivityOfSelfAndHierarchyAndTheStaticFlagThatIsNeverSet)
{
    GameObject* parent = MakeGameObject("Parent");
    GameObject* child = MakeGameObject("Child");
    TransformOf(child)->SetParent(TransformOf(parent));
    MonoObject* parentWrapper = WrapperOf(parent);
    MonoObject* childWrapper = WrapperOf(child);
    ManagedBool off = 0;
    ManagedBool on = 1;
    RunScriptObject("GameObjectCases", "SetActive", {parentWrapper, &off});
    EXPECT_EQ(RunScript("GameObjectCases", "Activity", {childWrapper}), "true false false");
    EXPECT_EQ(RunScript("GameObjectCases", "Activity", {parentWrapper}), "false false false");

    RunScriptObject("GameObjectCases", "SetActive", {childWrapper, &off});
    RunScriptObject("GameObjectCases", "SetActiveRecursively", {parentWrapper, &on});
    EXPECT_EQ(RunScript("GameObjectCases", "Activity", {childWrapper}), "true true true");

    EXPECT_EQ(RunScript("GameObjectCases", "SetStatic", {childWrapper}), "false");
}

TEST_F(GameObjectBindings, FindFollowsAPathAndTransformAndSceneAreTheObjectsOwn)
{
    GameObject* parent = MakeGameObject("Parent");
    GameObject* child = MakeGameObject("Child");
    TransformOf(child)->SetParent(TransformOf(parent));
    auto* behaviour = AddComponent<CountingBehaviour>(*child);
    EXPECT_EQ(RunScript("GameObjectCases", "Find", {Text("Parent/Child")}), "Child");
    EXPECT_EQ(RunScript("GameObjectCases", "Find", {Text("Parent")}), "Parent");
    EXPECT_EQ(RunScript("GameObjectCases", "Find", {Text("Missing")}), "null");
    EXPECT_EQ(RunScript("GameObjectCases", "Find", {nullptr}), "null");

    EXPECT_EQ(RunScript("GameObjectCases", "Transforms", {WrapperOf(child), WrapperOf(behaviour)}), "true true true");
    EXPECT_EQ(RunScriptObject("GameObjectCases", "TransformOf", {WrapperOf(child)}), WrapperOf(TransformOf(child)));
    MonoObject* handle = RunScriptObject("GameObjectCases", "SceneHandle", {WrapperOf(child)});
    ASSERT_NE(handle, nullptr);
    ASSERT_NE(GetSceneManager()->GetActiveScene(), nullptr);
    EXPECT_EQ(UnboxManagedInt32(handle), GetSceneManager()->GetActiveScene()->GetHandle());
    EXPECT_NE(UnboxManagedInt32(handle), 0);
}
