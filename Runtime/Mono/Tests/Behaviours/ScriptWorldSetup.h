#pragma once

// A fresh world of real game objects for script behaviours, without a test framework (benchmarks use
// it too): the core classes with MonoBehaviour, MonoScript and Transform, the message table built
// (script handler included), the delayed-call manager in its slot over a clock the caller steps, and
// the scripts of LifecycleScripts.cs with the engine calls they use.

#include "Runtime/Mono/CachedManagedClasses.h"
#include "Runtime/Mono/ManagedDomainCallbacks.h"
#include "Runtime/Mono/ManagedMethodLookups.h"
#include "Runtime/Mono/MonoAccess.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoFunctionTable.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/Tests/Support/MonoManagerFixture.h"
#include "Runtime/Mono/Tests/Support/MonoRuntimeEnvironment.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/EventManager.h"
#include "Runtime/Objects/GameObjects/DelayedCallManager.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/GameObjects/GameObjectsSetup.h"
#include "Runtime/Objects/GameObjects/GameTimeSource.h"
#include "Runtime/Objects/GameObjects/ObjectDestruction.h"
#include "Runtime/Objects/Messages/MessageDispatchTable.h"
#include "Runtime/Objects/ObjectsSetup.h"
#include "Runtime/Objects/Registration/CoreClassRegistration.h"
#include "Runtime/Objects/Registration/CoreClassTable.h"
#include "Runtime/Objects/Tests/ClassStartupTestSupport.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/Transform/TransformHierarchyChangeDispatch.h"
#include "Runtime/Transform/TransformSetup.h"

#include <string>

namespace scriptworld
{
constexpr const char* kScriptsAssembly = "VeltoMonoTestScripts.dll";

class SteppedClock : public IGameTimeSource
{
public:
    double GetFixedTime() const override { return fixedTime; }
    double GetFrameTime() const override { return frameTime; }
    double GetCurrentTime() const override { return inFixedStep ? fixedTime : frameTime; }
    int32_t GetFrameCount() const override { return frameCount; }

    double fixedTime = 0.0;
    double frameTime = 0.0;
    int32_t frameCount = 1;
    bool inFixedStep = false;
};

inline MonoBehaviour* BehaviourOf(MonoObject* instance)
{
    return static_cast<MonoBehaviour*>(GetManagedObjectNativePointer(instance));
}

inline void NativeSetEnabled(MonoObject* behaviour, int32_t enabled)
{
    BehaviourOf(behaviour)->SetEnabled(enabled != 0);
}
inline void NativeDestroyGameObject(MonoObject* behaviour)
{
    DestroyObjectImmediate(BehaviourOf(behaviour)->GetGameObjectPtr(), false);
}
inline MonoObject* NativeStartCoroutine(MonoObject* behaviour, MonoObject* routine)
{
    return BehaviourOf(behaviour)->StartCoroutineFromEnumerator(routine);
}
inline void NativeStopCoroutine(MonoObject* behaviour, MonoString* name)
{
    BehaviourOf(behaviour)->StopCoroutineByName(ConvertManagedStringToUtf8(name).c_str());
}

// The runtime must be running with the scripts' manager. Returns the delayed-call manager.
inline DelayedCallManager* StartScriptWorld(SteppedClock& clock)
{
    ManagerWithScripts();
    auto add = [](const char* name, const void* function) { g_MonoFunctions.mono_add_internal_call(name, function); };
    add("LifecycleCases.Native::SetEnabled", reinterpret_cast<const void*>(&NativeSetEnabled));
    add("LifecycleCases.Native::DestroyGameObject", reinterpret_cast<const void*>(&NativeDestroyGameObject));
    add("LifecycleCases.Native::StartCoroutine", reinterpret_cast<const void*>(&NativeStartCoroutine));
    add("LifecycleCases.Native::StopCoroutine", reinterpret_cast<const void*>(&NativeStopCoroutine));

    CreateClassRegistry();
    InitializeObjectMap();
    CreateEventManager();
    SetupObjectsLibrary();
    SetupGameObjectsLibrary();
    SetupMonoBehaviourClass();
    SetupMonoScriptClass();
    SetupTransformLibrary();
    InitializeRegisteredClasses();
    TransformChangeDispatch::InitializeClass();
    TransformHierarchyChangeDispatch::InitializeClass();
    Transform::TransformClassPostInitialize();
    InitializeManagerTable();
    // The table was emptied: the manager with the scripts goes back into its slot, and its class tables
    // (and so the message checks) follow this world's types.
    SetManagerInTable(kMonoManagerSlot, &ManagerWithScripts());
    ManagerWithScripts().RebuildEngineTypeClassTables();
    auto* calls = static_cast<DelayedCallManager*>(
        Object::Produce(&DelayedCallManager::s_Type, 0, kLabelBaseObject, kCreateDefault));
    SetManagerInTable(kDelayedCallManagerSlot, calls);
    InterfaceSlot<IGameTimeSource>::Set(&clock);
    return calls;
}

inline void StopScriptWorld(DelayedCallManager* calls)
{
    dynamic_array<Object*> live(kLabelTempAlloc);
    Object::FindObjectsOfType(Object::s_Type, live, false);
    for (Object* object : live)
    {
        if (object != calls)
            DeleteObjectIgnoringStore(object);
    }
    DeleteObjectIgnoringStore(calls);
    InterfaceSlot<IGameTimeSource>::Set(nullptr);
    Transform::TransformClassCleanup();
    TransformHierarchyChangeDispatch::CleanupClass();
    TransformChangeDispatch::CleanupClass();
    ClassRegistry::CleanupAllClasses();
    GetMessageDispatchTable().Cleanup();
    for (const char* name : {"GameObject", "Component", "Behaviour", "EditorExtension", "NamedObject", "MonoBehaviour",
                             "MonoScript", "Transform", "RectTransform"})
        InstallCoreClassRegistration(name, nullptr, nullptr);
    DestroyEventManager();
    CleanupObjectMap();
    DestroyClassRegistry();
}

inline MonoClass* ScriptClass(const char* name)
{
    return FindManagedClass(kScriptsAssembly, "LifecycleCases", name);
}

inline GameObject* MakeGameObject(const char* name = "Hero", bool active = true)
{
    auto* gameObject =
        static_cast<GameObject*>(Object::Produce(&GameObject::s_Type, 0, kLabelBaseObject, kCreateDefault));
    gameObject->Reset();
    gameObject->SetName(name);
    if (active)
        gameObject->Activate();
    return gameObject;
}

// A behaviour of the class, bound before it joins the game object (which awakes it).
inline MonoBehaviour* AddScriptOfClass(GameObject& gameObject, MonoClass* klass)
{
    auto* behaviour =
        static_cast<MonoBehaviour*>(Object::Produce(&MonoBehaviour::s_Type, 0, kLabelBaseObject, kCreateDefault));
    behaviour->SetScriptFromClass(klass);
    gameObject.AddComponentInternal(behaviour);
    return behaviour;
}
} // namespace scriptworld
