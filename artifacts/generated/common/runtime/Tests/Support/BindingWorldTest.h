#pragma once

// The binding tests' fixture: a fresh world (BindingTestWorld.h) per test over the program's one
// runtime, which BindingRuntimeEnvironment.cpp starts before the first test.

#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/GameObjects/ObjectDestruction.h"
#include "artifacts/generated/common/runtime/BindingTypes.h"
#include "artifacts/generated/common/runtime/Tests/Support/BindingTestWorld.h"

#include <gtest/gtest.h>

namespace bindingtest
{
bool BindingRuntimeStarted();

class BindingWorldTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(BindingRuntimeStarted());
        ASSERT_NE(BindingScriptManager(), nullptr);
        world = StartBindingWorld();
    }
    void TearDown() override { StopBindingWorld(world); }

    // A game object destroyed after its wrapper was made: the wrapper outlives it, empty.
    static MonoObject* DestroyedWrapper(Object* object)
    {
        MonoObject* wrapper = WrapperOf(object);
        DestroyObjectImmediate(object);
        return wrapper;
    }
    template <class T>
    static T* Produce()
    {
        return static_cast<T*>(Object::Produce(&T::s_Type, 0, kLabelBaseObject, kCreateDefault));
    }
    // A component of the class added to the game object.
    template <class T>
    static T* AddComponent(GameObject& gameObject)
    {
        T* component = Produce<T>();
        gameObject.AddComponentInternal(component);
        return component;
    }

    BindingWorld world;
};
} // namespace bindingtest
