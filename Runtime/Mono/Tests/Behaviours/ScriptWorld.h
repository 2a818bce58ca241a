#pragma once

// The tests' world (ScriptWorldSetup.h) as a fixture. RunFrame plays one frame in the player loop's
// order and reports which pass made the scripts write what.

#include "Runtime/Mono/Tests/Behaviours/ScriptWorldSetup.h"

#include <gtest/gtest.h>

#include <string>

namespace scriptworld
{
class ScriptWorld : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(RuntimeStarted());
        m_Calls = StartScriptWorld(clock);
        Take();
    }
    void TearDown() override
    {
        StopScriptWorld(m_Calls);
        Take();
    }

    static MonoClass* ScriptClass(const char* name) { return scriptworld::ScriptClass(name); }
    static GameObject* MakeGameObject(const char* name = "Hero", bool active = true)
    {
        return scriptworld::MakeGameObject(name, active);
    }
    static MonoBehaviour* AddScript(GameObject& gameObject, const char* className)
    {
        MonoClass* klass = ScriptClass(className);
        EXPECT_NE(klass, nullptr) << className;
        MonoBehaviour* behaviour = AddScriptOfClass(gameObject, klass);
        EXPECT_NE(behaviour->GetInstance(), nullptr) << className;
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
