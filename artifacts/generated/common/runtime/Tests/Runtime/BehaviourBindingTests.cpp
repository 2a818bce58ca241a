// VeltoEngine.Component's and VeltoEngine.Behaviour's bindings.

#include "artifacts/generated/common/runtime/Tests/Support/BindingWorldTest.h"

using namespace bindingtest;

namespace
{
using BehaviourBindings = BindingWorldTest;
} // namespace

TEST_F(BehaviourBindings, ADetachedComponentHasNoTransformAndNoGameObject)
{
    auto* detached = Produce<CountingBehaviour>();
    EXPECT_EQ(RunScript("BehaviourCases", "Detached", {WrapperOf(detached)}),
              "VeltoEngine.VeltoException: The component is not attached to any game object! | null");
}

TEST_F(BehaviourBindings, ActiveAndEnabledFollowsTheGameObjectWithoutTheEnabledSetter)
{
    GameObject* gameObject = MakeGameObject("Holder");
    gameObject->SetActive(false);
    auto* behaviour = AddComponent<CountingBehaviour>(*gameObject);
    MonoObject* wrapper = WrapperOf(behaviour);
    EXPECT_EQ(RunScript("BehaviourCases", "State", {wrapper}), "true false");
    gameObject->SetActive(true);
    EXPECT_EQ(RunScript("BehaviourCases", "State", {wrapper}), "true true");
    EXPECT_EQ(behaviour->joins, 1);
}

TEST_F(BehaviourBindings, SettingTheCurrentValueChangesNoListAndADisabledOneStaysOffOnActivation)
{
    GameObject* active = MakeGameObject("Active");
    auto* behaviour = AddComponent<CountingBehaviour>(*active);
    MonoObject* wrapper = WrapperOf(behaviour);
    ASSERT_EQ(behaviour->joins, 1);
    ManagedBool on = 1;
    ManagedBool off = 0;
    RunScriptObject("BehaviourCases", "SetEnabled", {wrapper, &on});
    EXPECT_EQ(behaviour->joins, 1);
    EXPECT_EQ(behaviour->leaves, 0);
    RunScriptObject("BehaviourCases", "SetEnabled", {wrapper, &off});
    RunScriptObject("BehaviourCases", "SetEnabled", {wrapper, &off});
    EXPECT_EQ(behaviour->leaves, 1);
    EXPECT_EQ(RunScript("BehaviourCases", "State", {wrapper}), "false false");

    GameObject* inactive = MakeGameObject("Inactive");
    inactive->SetActive(false);
    auto* disabled = AddComponent<CountingBehaviour>(*inactive);
    MonoObject* disabledWrapper = WrapperOf(disabled);
    RunScriptObject("BehaviourCases", "SetEnabled", {disabledWrapper, &off});
    inactive->SetActive(true);
    EXPECT_EQ(RunScript("BehaviourCases", "State", {disabledWrapper}), "false false");
    EXPECT_EQ(disabled->joins, 0);
}
