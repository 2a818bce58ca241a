#pragma once

// The core bindings over the real runtime, without a test framework (benchmarks use it too).
//
// StartBindingRuntime starts the one runtime of the program over the scripting layer's test data folder
// with the core bindings' registrar in the runtime's internal-call slot, and records every pair it
// registers. The script manager then loads the engine assembly and the binding test scripts
// (Tests/Managed). StartBindingWorld makes a fresh world of real game objects for one test: the core
// classes with Transform, the tag, time and scene managers, an object store, and two classes of the
// tests' own: CountingBehaviour (a behaviour without a managed class of its own, which counts how often
// it joins and leaves its update lists) and PlainAsset (an asset none of whose classes has a managed
// class).

#include "Runtime/Mono/MonoTypes.h"
#include "Runtime/Objects/GameObjects/Behaviour.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Serialization/Transfer/SerializeEntryPoints.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

class GameObject;
class MonoManager;
class ObjectStore;
class TagManager;
class TimeManager;

namespace bindingtest
{
constexpr const char* kScriptsAssembly = "VeltoBindingTestScripts.dll";
constexpr const char* kScriptsNamespace = "VeltoBindingTests";
constexpr int32_t kCountingBehaviourTypeID = 9300;
constexpr int32_t kPlainAssetTypeID = 9301;
// The user tags the world defines (numbers from the first user tag on).
constexpr const char* kEnemyTag = "Enemy";

class CountingBehaviour : public Behaviour
{
public:
    CountingBehaviour(MemoryLabel label, CreationMode mode) : Behaviour(label, mode) {}
    static inline TypeRecord s_Type{};
    const TypeRecord* GetType() const override { return &s_Type; }
    void AddToUpdateLists() override { ++joins; }
    void RemoveFromUpdateLists() override { ++leaves; }
    int32_t joins = 0;
    int32_t leaves = 0;
    template <class TransferFunction>
    void Serialize(TransferFunction& transfer)
    {
        Behaviour::Serialize(transfer);
    }
    VELTO_DECLARE_SERIALIZE_ENTRY_POINTS
};

class PlainAsset : public NamedObject
{
public:
    PlainAsset(MemoryLabel label, CreationMode mode) : NamedObject(label, mode) {}
    static inline TypeRecord s_Type{};
    const TypeRecord* GetType() const override { return &s_Type; }
    int32_t value = 0;
    template <class TransferFunction>
    void Serialize(TransferFunction& transfer)
    {
        NamedObject::Serialize(transfer);
        transfer.Transfer(value, "m_Value");
    }
    VELTO_DECLARE_SERIALIZE_ENTRY_POINTS
};

struct RecordedRegistration
{
    std::string name;
    const void* function;
    // The assemblies the runtime had loaded when the pair was registered.
    uint32_t loadedAssemblies;
};

// False, with what the start-up printed, when the runtime could not be started.
bool StartBindingRuntime(std::string& output);
void StopBindingRuntime();
const std::vector<RecordedRegistration>& RecordedRegistrations();
// The function registered last under the name; null when none.
const void* RegisteredFunction(const std::string& name);

// The script manager with the engine assembly and the test scripts loaded (the first time); null when
// they could not be loaded.
MonoManager* BindingScriptManager();
MonoClass* ScriptClass(const char* name);
// Runs a static method of a test script class and gives its string result as UTF-8; a failure to find
// or run it gives "<...>" text naming what went wrong.
std::string RunScript(const char* className, const char* method, std::initializer_list<void*> arguments = {});
// The same for a result of another kind: the returned object, null when it threw.
MonoObject* RunScriptObject(const char* className, const char* method, std::initializer_list<void*> arguments = {});

struct BindingWorld
{
    ObjectStore* store = nullptr;
    TagManager* tags = nullptr;
    TimeManager* time = nullptr;
};
BindingWorld StartBindingWorld();
void StopBindingWorld(BindingWorld& world);

// An active root game object with a Transform, in the active scene.
GameObject* MakeGameObject(const char* name);
// The engine object's wrapper (made on the first request).
MonoObject* WrapperOf(Object* object);
} // namespace bindingtest
