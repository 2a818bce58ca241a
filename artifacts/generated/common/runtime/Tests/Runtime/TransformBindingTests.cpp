// VeltoEngine.Transform's bindings of the hierarchy walk.

#include "Runtime/Transform/Transform.h"
#include "artifacts/generated/common/runtime/Tests/Support/BindingWorldTest.h"

using namespace bindingtest;

namespace
{
using TransformBindings = BindingWorldTest;

Transform* TransformOf(GameObject* gameObject)
{
    return static_cast<Transform*>(gameObject->GetTransform());
}
} // namespace

TEST_F(TransformBindings, AScriptEnumeratesTheChildrenInOrderAndAnIndexOutsideThemRaises)
{
    GameObject* parent = MakeGameObject("Parent");
    for (const char* name : {"First", "Second", "Third"})
        TransformOf(MakeGameObject(name))->SetParent(TransformOf(parent));
    const std::string outOfBounds = "VeltoEngine.VeltoException: Transform child out of bounds";
    EXPECT_EQ(RunScript("TransformCases", "Children", {WrapperOf(TransformOf(parent))}),
              "3 [First,Second,Third] | " + outOfBounds + " | " + outOfBounds);
    // No children: index 0 is already outside.
    EXPECT_EQ(RunScript("TransformCases", "Children", {WrapperOf(TransformOf(MakeGameObject("Leaf")))}),
              "0 [] | " + outOfBounds + " | " + outOfBounds);
    // The transform of a destroyed game object.
    GameObject* gone = MakeGameObject("Gone");
    MonoObject* goneTransform = WrapperOf(TransformOf(gone));
    DestroyObjectImmediate(gone);
    const std::string null = "System.NullReferenceException: ";
    EXPECT_EQ(RunScript("TransformCases", "Children", {goneTransform}), null + " | " + null + " | " + null);
}
