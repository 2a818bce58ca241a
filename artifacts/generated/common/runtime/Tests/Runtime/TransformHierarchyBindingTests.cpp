// VeltoEngine.Transform's hierarchy bindings through scripts: sibling order and its messages, the two
// re-parenting options, ancestry, paths, the hierarchy's room and detaching children, also when the
// hierarchy refuses to let a child go.

#include "Runtime/Mono/MonoAccess.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/Tests/Support/LogEntryRecorder.h"
#include "artifacts/generated/common/runtime/Tests/Support/BindingTransforms.h"
#include "artifacts/generated/common/runtime/Tests/Support/BindingWorldTest.h"

using namespace bindingtest;

namespace
{
using TransformHierarchyBindings = BindingWorldTest;

} // namespace

TEST_F(TransformHierarchyBindings, SiblingCallsMoveReportAndLeaveAlonePlacesThatAreAlreadyRight)
{
    Transform* parent = MakeTransform("Parent");
    for (const char* name : {"A", "B", "C"})
        MakeTransform(name, parent);
    MonoBehaviour* watcher = AddScript(parent->GetGameObject(), "ChildrenWatcher");
    ASSERT_NE(watcher, nullptr);
    // Per step: the order, the parent's messages so far, and the first and last child's sibling index.
    // Moving the last child last again keeps the order but still reports.
    EXPECT_EQ(RunScript("TransformHierarchyCases", "Siblings", {WrapperOf(parent), WrapperOf(watcher)}),
              "last: B,C,A 1 02 | first on first: B,C,A 1 02 | last index on last: B,C,A 1 02 | "
              "last on last: B,C,A 2 02 | first: A,B,C 3 02 | root: A,B,C 3 02 | 0");
}

TEST_F(TransformHierarchyBindings, ReparentingKeepsLocalOrWorldValuesAndADestroyedParentDetaches)
{
    Transform* moved = MakeTransform("Moved");
    moved->SetPosition(Vector3f(0, 0, 5));
    moved->SetRotation(Quaternionf(0, 0.70710677f, 0, 0.70710677f));
    Transform* parent = MakeTransform("Parent");
    parent->SetPosition(Vector3f(10, 0, 0));
    parent->SetLocalScale(Vector3f(2, 2, 2));
    GameObject* gone = MakeGameObject("Gone");
    MonoObject* destroyed = WrapperOf(TransformOf(gone));
    DestroyObjectImmediate(gone);
    EXPECT_EQ(RunScript("TransformHierarchyCases", "Parenting", {WrapperOf(moved), WrapperOf(parent), destroyed}),
              "(0,0,5) (10,0,10) (1,1,1) | null (10,0,10) (0,0.7071,0,0.7071) (2,2,2) | "
              "true (10,0,10) (0,0,5) (0,0.7071,0,0.7071) (2,2,2) | null (10,0,10) | null (10,0,10)");
}

TEST_F(TransformHierarchyBindings, AncestryAndRootsAndANullCandidateRaises)
{
    Transform* root = MakeTransform("Root");
    Transform* child = MakeTransform("Child", root);
    Transform* grandchild = MakeTransform("Grandchild", child);
    EXPECT_EQ(
        RunScript("TransformHierarchyCases", "Ancestry", {WrapperOf(root), WrapperOf(child), WrapperOf(grandchild)}),
        "true | true | false | System.NullReferenceException:  | true | true | null | true");
}

TEST_F(TransformHierarchyBindings, FindFollowsPathsExactlyAndTriesTheNextChildOfAName)
{
    Transform* top = MakeTransform("top");
    Transform* from = MakeTransform("from", top);
    MakeTransform("c", MakeTransform("a", from));
    MakeTransform("b", MakeTransform("a", from));
    MakeTransform("B", MakeTransform("A", from));
    MakeTransform("hidden", from)->GetGameObject().SetActive(false);
    struct Case
    {
        Transform* from;
        const char* path;
        const char* expected;
    };
    const Case cases[] = {
        {from, "", "self"},         {from, nullptr, "self"}, {from, "..", "top"},      {top, "..", "null"},
        {from, "a/b", "b"},         {from, "a/c", "c"},      {from, "a/B", "null"},    {from, "A/B", "B"},
        {from, "hidden", "hidden"}, {top, "from/a/b", "b"},  {from, "../from/A", "A"},
    };
    for (const Case& c : cases)
    {
        MonoString* path = c.path != nullptr ? CreateManagedString(c.path) : nullptr;
        EXPECT_EQ(RunScript("TransformHierarchyCases", "Find", {WrapperOf(c.from), path}), c.expected)
            << (c.path != nullptr ? c.path : "(null)");
    }
}

TEST_F(TransformHierarchyBindings, ACapacityBelowTheCountIsRaisedToItWithAWarningAndTheSameCapacityLogsNothing)
{
    Transform* root = MakeTransform("Root");
    for (int i = 0; i < 9; ++i)
        MakeTransform("Leaf", root);
    int32_t request = 4;
    LogEntryRecorder log;
    const std::string answer = RunScript("TransformHierarchyCases", "Capacity", {WrapperOf(root), &request});
    EXPECT_EQ(answer.substr(0, 3), "10 ");
    EXPECT_EQ(answer.substr(answer.size() - 6), " 10 10") << answer;
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message,
              "Changing desired transform hierarchy capacity (4) to the current transform count (10)");
    EXPECT_EQ(log.Entries()[0].mode, 512);
    EXPECT_EQ(log.Entries()[0].instanceID, 0);
}

TEST_F(TransformHierarchyBindings, DetachChildrenMakesEveryChildARootKeepingItsWorldPosition)
{
    Transform* parent = MakeTransform("Parent");
    parent->SetPosition(Vector3f(1, 0, 0));
    parent->SetLocalScale(Vector3f(2, 2, 2));
    for (int i = 0; i < 3; ++i)
        MakeTransform(("c" + std::to_string(i)).c_str(), parent)->SetLocalPosition(Vector3f(float(i), 0, 0));
    EXPECT_EQ(RunScript("TransformHierarchyCases", "Detach", {WrapperOf(parent)}),
              "0 | c0 null (1,0,0) | c1 null (3,0,0) | c2 null (5,0,0)");
}

TEST_F(TransformHierarchyBindings, DetachChildrenEndsWhenAChildIsRefusedAndDetachesTheOthers)
{
    Transform* parent = MakeTransform("Parent");
    Transform* a = MakeTransform("A", parent);
    Transform* b = MakeTransform("B", parent);
    Transform* c = MakeTransform("C", parent);
    ASSERT_NE(AddScript(b->GetGameObject(), "DetachesParentOnDestroy"), nullptr);
    // B's game object is being destroyed while its script detaches the parent's children: B stays, and
    // the call returns.
    DestroyObjectImmediate(&b->GetGameObject());
    EXPECT_EQ(RunScript("DetachesParentOnDestroy", "Seen"), "1 true");
    EXPECT_EQ(a->GetParent(), nullptr);
    EXPECT_EQ(c->GetParent(), nullptr);
    EXPECT_EQ(parent->GetChildCount(), 0u);
}
