#pragma once

// The game-object fixture with stand-ins of the module and core component classes that the requirement
// and conflict tables name (with factories, so they can be created), a script behaviour class in the
// MonoBehaviour row and a fake script bridge with managed classes and scripts of its own.
//
//   Component <- RuleComponent<R>         (Rigidbody, BoxCollider, HingeJoint, MeshFilter ...)
//   Behaviour <- RuleBehaviour<R>         (ConstantForce, AudioSource, AudioListener, AudioEchoFilter)
//   Behaviour <- FakeMonoBehaviour        (row MonoBehaviour)

#include "Runtime/Objects/GameObjects/Behaviour.h"
#include "Runtime/Objects/GameObjects/ComponentAdding.h"
#include "Runtime/Objects/GameObjects/ComponentRequirements.h"
#include "Runtime/Objects/GameObjects/ModuleClassRecords.h"
#include "Runtime/Objects/GameObjects/ObjectDestruction.h"
#include "Runtime/Objects/GameObjects/Tests/GameObjectTestSupport.h"
#include "Runtime/Objects/IScriptBridge.h"
#include "Tests/Support/CoreLogCapture.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace rulestest
{
using gotest::Trace;

// Runs in a stand-in's awake, once, then clears itself.
inline std::function<void(Component&, int32_t)>& OnAwake()
{
    static std::function<void(Component&, int32_t)> hook;
    return hook;
}
// The stand-ins of these classes fail to be produced while set.
inline std::vector<const TypeRecord*>& FailingClasses()
{
    static std::vector<const TypeRecord*> classes;
    return classes;
}

// The captured texts, each error marked by its mode.
inline std::vector<std::string> TextsOf(const CoreLogCapture& capture)
{
    std::vector<std::string> texts;
    for (const CapturedLogLine& line : capture.Lines())
        texts.push_back((line.mode & kLogModeError) != 0 ? line.text : "not an error: " + line.text);
    return texts;
}

inline void TraceAwake(Component& component, int32_t mode)
{
    Trace().push_back("awake " + std::string(component.GetType()->name) + " " + std::to_string(mode));
    if (OnAwake())
    {
        auto hook = std::move(OnAwake());
        OnAwake() = nullptr;
        hook(component, mode);
    }
}

template <TypeRecord& Record>
class RuleComponent : public Component
{
public:
    RuleComponent(MemoryLabel label, CreationMode mode) : Component(label, mode) {}
    const TypeRecord* GetType() const override { return &Record; }
    void AwakeAfterLoad(int32_t mode) override { TraceAwake(*this, mode); }
    void OnBeforeDestroy() override { Trace().push_back("before destroy " + std::string(Record.name)); }
};

template <TypeRecord& Record>
class RuleBehaviour : public Behaviour
{
public:
    RuleBehaviour(MemoryLabel label, CreationMode mode) : Behaviour(label, mode) {}
    const TypeRecord* GetType() const override { return &Record; }
    void AwakeAfterLoad(int32_t mode) override
    {
        Behaviour::AwakeAfterLoad(mode);
        TraceAwake(*this, mode);
    }
    void AddToUpdateLists() override {}
    void RemoveFromUpdateLists() override {}
};

struct FakeClass;

class FakeMonoBehaviour : public Behaviour
{
public:
    FakeMonoBehaviour(MemoryLabel label, CreationMode mode) : Behaviour(label, mode) {}
    static inline TypeRecord s_Type{};
    const TypeRecord* GetType() const override { return &s_Type; }
    void AddToUpdateLists() override {}
    void RemoveFromUpdateLists() override {}
    void OnBeforeDestroy() override { destroying = true; }

    FakeClass* managedClass = nullptr;
    bool destroying = false;
};

// A managed class: its name, base, requirement attributes, whether it allows one instance per game
// object, and the engine class it stands for.
struct FakeClass
{
    std::string name;
    FakeClass* parent = nullptr;
    std::vector<FakeClass*> required;
    bool disallowMultiple = false;
    const TypeRecord* engineType = nullptr;
};

struct FakeScript
{
    FakeClass* managedClass = nullptr;
    int32_t status = 0;
    bool editor = false;
};

class FakeScriptBridge : public IScriptBridge
{
public:
    int32_t NewGCHandle(void*, bool) override { return -1; }
    void FreeGCHandle(int32_t) override {}
    void* GetGCHandleTarget(int32_t) override { return nullptr; }
    void SetManagedObjectNativePointer(void*, Object*) override {}

    void* GetBehaviourManagedClass(Object* behaviour) override
    {
        return static_cast<FakeMonoBehaviour*>(behaviour)->managedClass;
    }
    void* GetManagedClassForEngineType(const TypeRecord& type) override
    {
        for (FakeClass* managed : classes)
        {
            if (managed->engineType == &type)
                return managed;
        }
        return nullptr;
    }
    bool ManagedClassIsSubclassOf(void* managedClass, void* parent) override
    {
        for (auto* current = static_cast<FakeClass*>(managedClass); current != nullptr; current = current->parent)
        {
            if (current == parent)
                return true;
        }
        return false;
    }
    const char* GetManagedClassName(void* managedClass) override
    {
        return managedClass != nullptr ? static_cast<FakeClass*>(managedClass)->name.c_str() : "";
    }
    void* GetParentClassDisallowingMultipleInclusion(void* managedClass) override
    {
        for (auto* current = static_cast<FakeClass*>(managedClass); current != nullptr; current = current->parent)
        {
            if (current->disallowMultiple)
                return current;
        }
        return nullptr;
    }
    void GetRequiredComponentTypes(void* managedClass, dynamic_array<void*>& result) override
    {
        for (FakeClass* required : static_cast<FakeClass*>(managedClass)->required)
            result.push_back(required);
    }
    Object* FindMonoScriptForClass(void* managedClass) override
    {
        for (auto& [script, record] : scripts)
        {
            if (record.managedClass == managedClass)
                return script;
        }
        return nullptr;
    }
    Object* FindMonoScriptByFullName(const char* name) override
    {
        for (auto& [script, record] : scripts)
        {
            if (record.managedClass->name == name)
                return script;
        }
        return nullptr;
    }
    void* GetScriptManagedClass(Object* script) override { return scripts[script].managedClass; }
    int32_t MonoScriptType(Object* script) override { return scripts[script].status; }
    bool IsEditorScript(Object* script) override { return scripts[script].editor; }
    EngineString GetScriptClassName(Object* script) override
    {
        return EngineString(scripts[script].managedClass->name.c_str());
    }
    EngineString GetBehaviourScriptClassName(Object* behaviour) override
    {
        FakeClass* managed = static_cast<FakeMonoBehaviour*>(behaviour)->managedClass;
        return EngineString(managed != nullptr ? managed->name.c_str() : "");
    }
    void SetScriptFromClass(Object* behaviour, void* managedClass, Object* script) override
    {
        auto* fake = static_cast<FakeMonoBehaviour*>(behaviour);
        fake->managedClass = script != nullptr ? scripts[script].managedClass : static_cast<FakeClass*>(managedClass);
        Trace().push_back("script " + fake->managedClass->name);
        if (onScriptAssigned)
            onScriptAssigned(*fake);
    }
    bool IsBehaviourBeingDestroyed(Object* behaviour) override
    {
        return static_cast<FakeMonoBehaviour*>(behaviour)->destroying;
    }
    // What the scripting layer does: engine classes for classes that stand for one, else the class's script.
    bool CollectRequiredScriptComponents(GameObject& gameObject, void* managedClass,
                                         dynamic_array<ComponentToAdd>& addList, dynamic_array<ComponentToAdd>& pending,
                                         EngineString* error) override
    {
        for (FakeClass* required : static_cast<FakeClass*>(managedClass)->required)
        {
            bool met = false;
            for (const ComponentToAdd& entry : pending)
            {
                void* pendingClass =
                    entry.scriptClass != nullptr ? entry.scriptClass : GetManagedClassForEngineType(*entry.type);
                met = met || (pendingClass != nullptr && ManagedClassIsSubclassOf(pendingClass, required));
            }
            for (const ComponentPair& pair : gameObject.GetComponentList())
                met = met || ComponentIsOfManagedClass(*pair.component, required);
            if (met)
                continue;
            const TypeRecord* type = required->engineType;
            void* scriptClass = nullptr;
            if (type == nullptr)
            {
                if (FindMonoScriptForClass(required) == nullptr)
                    continue;
                type = &FakeMonoBehaviour::s_Type;
                scriptClass = required;
            }
            if (!CheckRequiredClassAddable(gameObject, *type, error) ||
                !CollectComponentsToAdd(gameObject, type, scriptClass, addList, pending, error))
                return false;
        }
        return true;
    }

    std::vector<FakeClass*> classes;
    std::map<Object*, FakeScript> scripts;
    std::function<void(FakeMonoBehaviour&)> onScriptAssigned;
};

class ComponentRulesTest : public gotest::GameObjectTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    static const TypeRecord& Type(const char* name);
    // An active object with its Transform, as code makes them.
    static GameObject* MakeObject(const char* name);
    static Component* Add(GameObject& gameObject, const char* className, EngineString* error = nullptr);
    static std::vector<std::string> ClassesOf(const GameObject& gameObject);
    // A managed class, optionally standing for an engine class.
    FakeClass* MakeClass(const char* name, FakeClass* parent = nullptr, const TypeRecord* engineType = nullptr);
    // A script asset (a named test object) for the class.
    Object* MakeScript(FakeClass* managedClass, int32_t status = 0, const char* name = nullptr);

    FakeScriptBridge bridge;
    std::vector<std::unique_ptr<FakeClass>> ownedClasses;
    // The first of each object's OnDidAddComponent: added component, receiver, count of the list then.
    static inline std::vector<std::string> added;
};
} // namespace rulestest
