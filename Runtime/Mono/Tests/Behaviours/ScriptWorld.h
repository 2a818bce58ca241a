#pragma once

// A fresh world of real game objects for script behaviours: the core classes with MonoBehaviour, the
// message table built (script handler included), the delayed-call manager in its slot over a clock the
// test steps, and the scripts of LifecycleScripts.cs with the engine calls they use. RunFrame plays
// one frame in the player loop's order and reports which pass made the scripts write what.

#include "Runtime/Mono/CachedManagedClasses.h"
#include "Runtime/Mono/ManagedDomainCallbacks.h"
#include "Runtime/Mono/ManagedMethodLookups.h"
#include "Runtime/Mono/MonoAccess.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoFunctionTable.h"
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

#include <gtest/gtest.h>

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

class ScriptWorld : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(RuntimeStarted());
        ManagerWithScripts();
        auto add = [](const char* name, const void* function)
        { g_MonoFunctions.mono_add_internal_call(name, function); };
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
        RegisterAllCoreClasses();
        ClassRegistry::BuildRuntimeTypeIndices();
        MessageDispatchTable& table = GetMessageDispatchTable();
        table.Initialize(Object::s_Type);
        ClassRegistry::InitializeAllClasses();
        table.BuildMessageBits();
        InitializeManagerTable();
        // The table was emptied: the manager with the scripts goes back into its slot, and its class tables
        // (and so the message checks) follow this world's types.
        SetManagerInTable(kMonoManagerSlot, &ManagerWithScripts());
        ManagerWithScripts().RebuildEngineTypeClassTables();
        m_Calls = static_cast<DelayedCallManager*>(
            Object::Produce(&DelayedCallManager::s_Type, 0, kLabelBaseObject, kCreateDefault));
        SetManagerInTable(kDelayedCallManagerSlot, m_Calls);
        InterfaceSlot<IGameTimeSource>::Set(&clock);
        Take();
    }
    void TearDown() override
    {
        dynamic_array<Object*> live(kLabelTempAlloc);
        Object::FindObjectsOfType(Object::s_Type, live, false);
        for (Object* object : live)
        {
            if (object != m_Calls)
                DeleteObjectIgnoringStore(object);
        }
        DeleteObjectIgnoringStore(m_Calls);
        InterfaceSlot<IGameTimeSource>::Set(nullptr);
        ClassRegistry::CleanupAllClasses();
        GetMessageDispatchTable().Cleanup();
        for (const char* name :
             {"GameObject", "Component", "Behaviour", "EditorExtension", "NamedObject", "MonoBehaviour"})
            InstallCoreClassRegistration(name, nullptr, nullptr);
        DestroyEventManager();
        CleanupObjectMap();
        DestroyClassRegistry();
        Take();
    }

    static MonoClass* ScriptClass(const char* name)
    {
        return FindManagedClass(kScriptsAssembly, "LifecycleCases", name);
    }
    static GameObject* MakeGameObject(const char* name = "Hero", bool active = true)
    {
        auto* gameObject =
            static_cast<GameObject*>(Object::Produce(&GameObject::s_Type, 0, kLabelBaseObject, kCreateDefault));
        gameObject->Reset();
        gameObject->SetName(name);
        if (active)
            gameObject->Activate();
        return gameObject;
    }
    // A behaviour of the script class, bound before it joins the game object (which awakes it).
    static MonoBehaviour* AddScript(GameObject& gameObject, const char* className)
    {
        auto* behaviour =
            static_cast<MonoBehaviour*>(Object::Produce(&MonoBehaviour::s_Type, 0, kLabelBaseObject, kCreateDefault));
        MonoClass* klass = ScriptClass(className);
        EXPECT_NE(klass, nullptr) << className;
        behaviour->SetScriptFromClass(klass);
        EXPECT_NE(behaviour->GetInstance(), nullptr) << className;
        gameObject.AddComponentInternal(behaviour);
        return behaviour;
    }
    // The words the scripts wrote since the last Take.
    static std::string Take()
    {
        MonoObject* exception = nullptr;
        MonoObject* text =
            InvokeManagedMethod(FindMethodInClass(ScriptClass("Trace"), "Take"), nullptr, nullptr, &exception);
        return ConvertManagedStringToUtf8(reinterpret_cast<MonoString*>(text)).c_str();
    }
    // A static routine of Host, called with the arguments.
    static MonoObject* Routine(const char* name, void** arguments = nullptr)
    {
        MonoObject* exception = nullptr;
        MonoObject* result =
            InvokeManagedMethod(FindMethodInClass(ScriptClass("Host"), name), nullptr, arguments, &exception);
        EXPECT_EQ(exception, nullptr) << name;
        return result;
    }

    // One frame: the early pass, the fixed steps, Update, the passes after Update and LateUpdate, and the
    // end of frame; each part that made the scripts write appears as "part:words", parts joined by " | ".
    std::string RunFrame(int32_t fixedSteps = 1)
    {
        std::string trace;
        auto note = [&trace](const char* part)
        {
            std::string words = Take();
            if (words.empty())
                return;
            if (!trace.empty())
                trace += " | ";
            trace += std::string(part) + ":" + words;
        };
        ++clock.frameCount;
        clock.frameTime += 1.0;
        m_Calls->Update(kRunStartupFrame);
        note("early");
        for (int32_t step = 0; step < fixedSteps; ++step)
        {
            clock.inFixedStep = true;
            clock.fixedTime += 1.0;
            GetFixedUpdateBehaviourList()->Tick();
            note("fixedupdate");
            m_Calls->Update(kRunFixedFrameRate);
            note("fixed");
            clock.inFixedStep = false;
        }
        GetUpdateBehaviourList()->Tick();
        note("update");
        m_Calls->Update(kRunDynamicFrameRate);
        note("afterupdate");
        GetLateUpdateBehaviourList()->Tick();
        note("lateupdate");
        m_Calls->Update(kRunDynamicFrameRate);
        note("afterlate");
        m_Calls->Update(kEndOfFrame);
        note("endofframe");
        return trace;
    }

    static int32_t CountCoroutines(MonoBehaviour& behaviour)
    {
        int32_t count = 0;
        CoroutineListNode& head = behaviour.GetActiveCoroutines();
        for (CoroutineListNode* node = head.next; node != &head; node = node->next)
            ++count;
        return count;
    }

    SteppedClock clock;
    DelayedCallManager* m_Calls = nullptr;
};
} // namespace scriptworld
