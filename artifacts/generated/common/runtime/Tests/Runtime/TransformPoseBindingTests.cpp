// VeltoEngine.Transform's pose bindings through scripts: LookAt's fallbacks, the three turns, the change
// flag, Euler orders, every space conversion wired to its own operation, and destroyed transforms.

#include "artifacts/generated/common/runtime/Tests/Support/BindingTransforms.h"
#include "artifacts/generated/common/runtime/Tests/Support/BindingWorldTest.h"

#include <sstream>

using namespace bindingtest;

namespace
{
using TransformPoseBindings = BindingWorldTest;

std::vector<std::string> Parts(const std::string& text)
{
    std::vector<std::string> parts;
    for (size_t start = 0;;)
    {
        const size_t bar = text.find(" | ", start);
        parts.push_back(text.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        if (bar == std::string::npos)
            return parts;
        start = bar + 3;
    }
}
} // namespace

TEST_F(TransformPoseBindings, LookAtTurnsForwardOntoTheTargetAndFallsBackOnlyWhereNoBasisExists)
{
    struct Case
    {
        const char* what;
        Vector3f target;
        Vector3f up;
        const char* expected;
    };
    const Case cases[] = {
        {"at its own position", {1, 2, 3}, {0, 1, 0}, "(0,0,0,1) false (0,0,1)"},
        {"1e-6 away", {1, 2, 3.000001f}, {0, 1, 0}, "(0,0,0,1) false (0,0,1)"},
        {"with up", {2, 2, 3}, {0, 1, 0}, "(0,0.7071,0,0.7071) true (1,0,0)"},
        // No basis: the shortest turn from (0, 0, 1) onto the direction.
        {"up parallel", {1, 7, 3}, {0, 1, 0}, "(-0.7071,0,0,0.7071) true (0,1,0)"},
        {"up of length 0", {2, 2, 3}, {0, 0, 0}, "(0,0.7071,0,0.7071) true (1,0,0)"},
    };
    Transform* transform = MakeTransform("Looker");
    transform->SetPosition(Vector3f(1, 2, 3));
    for (const Case& c : cases)
    {
        Vector3f target = c.target;
        Vector3f up = c.up;
        EXPECT_EQ(RunScript("TransformPoseCases", "LookAt", {WrapperOf(transform), &target, &up}), c.expected)
            << c.what;
    }
}

TEST_F(TransformPoseBindings, TurnsAboutAnAxisIgnoreShortAxesAndBothWorldFormsAgree)
{
    EXPECT_EQ(RunScript("TransformPoseCases", "RotateAroundLocal", {WrapperOf(MakeTransform("Spinner"))}),
              "(0,0,0,1) false | (0,0.7071,0,0.7071) (1,0,0)");

    Transform* parent = MakeTransform("Parent");
    parent->SetRotation(Quaternionf(0.2f, 0.4f, 0.1f, 0.8848f));
    Transform* first = MakeTransform("First", parent);
    Transform* second = MakeTransform("Second", parent);
    for (Transform* t : {first, second})
        t->SetLocalRotation(Quaternionf(0.5f, 0.5f, 0.5f, 0.5f));
    const std::vector<std::string> parts =
        Parts(RunScript("TransformPoseCases", "RotateAround", {WrapperOf(first), WrapperOf(second)}));
    ASSERT_EQ(parts.size(), 2u);
    const size_t space = parts[0].find(' ');
    EXPECT_EQ(parts[0].substr(0, space), parts[0].substr(space + 1));
    EXPECT_NE(parts[0].substr(0, space), "(0.5,0.5,0.5,0.5)");
    EXPECT_EQ(parts[1], "zero axis true");
}

TEST_F(TransformPoseBindings, TheChangeFlagIsPerTransformAndRaisedForTheWholeSubtreeByAMove)
{
    Transform* parent = MakeTransform("Parent");
    Transform* child = MakeTransform("Child", parent);
    Transform* grandchild = MakeTransform("Grandchild", child);
    // Fresh transforms read changed; clearing the parent leaves the others; moving it raises all; byte 2
    // is true; setters storing the same values raise nothing.
    EXPECT_EQ(
        RunScript("TransformPoseCases", "HasChanged", {WrapperOf(parent), WrapperOf(child), WrapperOf(grandchild)}),
        "true true true | false true true | true true true | false true false | false false false");
}

TEST_F(TransformPoseBindings, AnEulerOrderOutsideTheSixReadsZerosAndIsIgnoredWhenWriting)
{
    EXPECT_EQ(RunScript("TransformPoseCases", "EulerOrders", {WrapperOf(MakeTransform("Turned"))}),
              "(0,0,0) | (0,0.7071,0,0.7071) false | (30,0,0) (30,0,0)");
}

TEST_F(TransformPoseBindings, EachGetterSetterAndConversionReachesItsOwnSpace)
{
    Transform* parent = MakeTransform("Parent");
    parent->SetPosition(Vector3f(1, 0, 0));
    parent->SetRotation(Quaternionf(0, 0.70710677f, 0, 0.70710677f));
    parent->SetLocalScale(Vector3f(2, 2, 2));
    Transform* child = MakeTransform("Child", parent);
    child->SetLocalPosition(Vector3f(1, 0, 0));
    child->SetLocalRotation(Quaternionf::identity);
    child->SetLocalScale(Vector3f(1, 1, 1));
    const std::vector<std::string> expected = {
        "(1,0,-2) (1,0,0) (2,2,2)",
        "(0,0.7071,0,0.7071) (0,0,0,1) (1,1,1)",
        "(3,0,-2) (0,0,0)",
        "(0,0,-2) (1,0,0)",
        "(0,0,-1) (1,0,0)",
        "(1,0,-2) (-1,0,-0.5)",
        "(0,0,2) (0,-0.7071,0,0.7071)",
        "(1,2,0) (6,6,6)",
        "(0,0,0) (0,0.7071,0,0.7071)",
    };
    EXPECT_EQ(Parts(RunScript("TransformPoseCases", "Spaces", {WrapperOf(child)})), expected);
}

TEST_F(TransformPoseBindings, EveryEntryOfADestroyedTransformRaisesTheEmptyNullReference)
{
    GameObject* gone = MakeGameObject("Gone");
    MonoObject* wrapper = WrapperOf(TransformOf(gone));
    DestroyObjectImmediate(gone);
    const std::vector<std::string> parts = Parts(RunScript("TransformPoseCases", "EveryEntry", {wrapper}));
    ASSERT_GE(parts.size(), 45u);
    for (size_t i = 0; i < parts.size(); ++i)
        EXPECT_EQ(parts[i], "System.NullReferenceException: ") << "entry " << i;
}
