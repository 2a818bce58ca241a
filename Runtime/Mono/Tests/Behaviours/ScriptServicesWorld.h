#pragma once

// The world of ScriptWorld.h with what the script-facing services need: game objects with Transforms
// in hierarchies, the scripts of ServiceScripts.cs with the engine calls they make, and the text of
// what a raise threw.

#include "Runtime/Mono/ManagedExceptions.h"
#include "Runtime/Mono/ManagedWrappers.h"
#include "Runtime/Mono/MonoManagerBase.h"
#include "Runtime/Mono/ScriptLists.h"
#include "Runtime/Mono/ScriptObjectDestruction.h"
#include "Runtime/Mono/ScriptableObjectCreation.h"
#include "Runtime/Mono/Tests/Behaviours/ScriptWorld.h"
#include "Runtime/Objects/GameObjects/ComponentAdding.h"

#include <string>

namespace scriptworld
{
inline Object* NativeObjectOf(MonoObject* wrapper)
{
    return wrapper != nullptr ? static_cast<Object*>(GetManagedObjectNativePointer(wrapper)) : nullptr;
}
inline void NativeCreateScriptableObject(MonoObject* self)
{
    CreateScriptableObjectForManagedInstance(self);
}
inline void NativeDestroyImmediate(MonoObject* target)
{
    DestroyObjectImmediateFromScript(NativeObjectOf(target));
}
inline void NativeDestroy(MonoObject* target, float delay)
{
    DestroyObjectAfterDelay(ManagedObjectToInstanceID(target), delay);
}

class ScriptServices : public ScriptWorld
{
protected:
    void SetUp() override
    {
        ScriptWorld::SetUp();
        ManagerWithScripts().GetScripts().clear();
        static bool registered = false;
        if (registered)
            return;
        registered = true;
        RegisterInternalCall<&NativeCreateScriptableObject>("ServiceCases.Native::CreateScriptableObject");
        RegisterInternalCall<&NativeDestroyImmediate>("ServiceCases.Native::DestroyImmediate");
        RegisterInternalCall<&NativeDestroy>("ServiceCases.Native::Destroy");
    }

    void TearDown() override
    {
        ManagerWithScripts().GetScripts().clear();
        ScriptWorld::TearDown();
    }

    // A script asset of the class, known to the script manager.
    static MonoScript* MakeScript(const char* className, const char* nameSpace = "ServiceCases")
    {
        auto* script =
            static_cast<MonoScript*>(Object::Produce(&MonoScript::s_Type, 0, kLabelBaseObject, kCreateDefault));
        script->SetNames(EngineString(className), EngineString(nameSpace), EngineString(kScriptsAssembly));
        script->AwakeAfterLoad(0);
        InsertScriptSorted(ManagerWithScripts().GetScripts(), script);
        return script;
    }

    static MonoClass* ServiceClass(const char* name)
    {
        MonoClass* klass = FindManagedClass(kScriptsAssembly, "ServiceCases", name);
        EXPECT_NE(klass, nullptr) << name;
        return klass;
    }
    static MonoReflectionType* TypeOf(MonoClass* klass) { return GetManagedTypeObject(klass); }
    static MonoReflectionType* TypeOf(const char* serviceClass) { return TypeOf(ServiceClass(serviceClass)); }
    static MonoClass* EngineClass(const char* name) { return FindEngineManagedClass(name); }

    // A game object with its Transform, under the parent when one is given; the own flag as asked.
    static GameObject* MakeNode(const char* name, GameObject* parent = nullptr, bool active = true)
    {
        GameObject* node = CreateGameObjectWithComponents(name, true, 0, {"Transform"});
        if (parent != nullptr)
            TransformOf(*node).SetParent(&TransformOf(*parent));
        if (!active)
            node->SetActive(false);
        return node;
    }
    static Transform& TransformOf(GameObject& gameObject)
    {
        return *static_cast<Transform*>(gameObject.GetTransform());
    }
    static MonoBehaviour* AddService(GameObject& gameObject, const char* className)
    {
        MonoBehaviour* behaviour = AddScriptOfClass(gameObject, ServiceClass(className));
        EXPECT_NE(behaviour->GetInstance(), nullptr) << className;
        return behaviour;
    }
    static MonoObject* Wrapper(Object* object) { return GetOrCreateManagedWrapper(object); }
    // Calls a method of the script instance with one managed argument.
    static void CallWith(MonoBehaviour& behaviour, const char* method, void* argument)
    {
        MonoObject* exception = nullptr;
        void* arguments[] = {argument};
        InvokeManagedMethod(FindMethodInClass(behaviour.GetManagedClass(), method), behaviour.GetInstance(), arguments,
                            &exception);
        EXPECT_EQ(exception, nullptr) << method;
    }
    static void SetLabel(MonoBehaviour& listener, const char* label)
    {
        CallWith(listener, "SetLabel", CreateManagedString(label));
    }

    // "Full.ClassName: message" (an ArgumentNullException's parameter name in place of the message) of
    // what the call raised; empty when it raised nothing.
    template <class Call>
    static std::string Raised(Call&& call)
    {
        try
        {
            call();
        }
        catch (const ManagedExceptionThrow& thrown)
        {
            MonoObject* exception = nullptr;
            void* arguments[] = {thrown.exception};
            MonoObject* text = InvokeManagedMethod(FindMethodInClass(ServiceClass("Describe"), "Text"), nullptr,
                                                   arguments, &exception);
            return ConvertManagedStringToUtf8(reinterpret_cast<MonoString*>(text)).c_str();
        }
        return "";
    }

    // How many live objects derive from the type.
    static uint32_t CountObjectsOfType(const TypeRecord& type)
    {
        dynamic_array<Object*> found(kLabelTempAlloc);
        Object::FindObjectsOfType(type, found, false);
        return found.size();
    }
};
} // namespace scriptworld
