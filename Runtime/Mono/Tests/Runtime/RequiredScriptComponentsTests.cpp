#include "Runtime/Mono/RequiredScriptComponents.h"

#include "Runtime/Mono/ManagedDomainCallbacks.h"
#include "Runtime/Mono/ManagedMethodLookups.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoFunctionTable.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptLists.h"
#include "Runtime/Mono/Tests/Support/MonoManagerFixture.h"
#include "Runtime/Mono/Tests/Support/MonoRuntimeEnvironment.h"
#include "Runtime/Mono/Tests/Support/MonoTestSupport.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/EventManager.h"
#include "Runtime/Objects/GameObjects/Behaviour.h"
#include "Runtime/Objects/GameObjects/ComponentRequirements.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/GameObjects/GameObjectsSetup.h"
#include "Runtime/Objects/IScriptBridge.h"
#include "Runtime/Objects/ObjectsSetup.h"
#include "Runtime/Objects/Registration/CoreClassTable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
constexpr const char* kScriptsAssembly = "VeltoMonoTestScripts.dll";

MonoClass* ScriptClass(const char* name, const char* nameSpace = "RequiredComponentCases")
{
    return FindManagedClass(kScriptsAssembly, nameSpace, name);
}

TypeRecord s_TransformType;
TypeRecord s_CameraType;
TypeRecord s_ColliderType;
TypeRecord s_BoxColliderType;
TypeRecord s_SphereColliderType;

template <TypeRecord& Record, class Base>
class StandIn : public Base
{
public:
    StandIn(MemoryLabel label, CreationMode mode) : Base(label, mode) {}
    const TypeRecord* GetType() const override { return &Record; }
};

template <TypeRecord& Record>
class BehaviourStandIn : public StandIn<Record, Behaviour>
{
public:
    using StandIn<Record, Behaviour>::StandIn;
    void AddToUpdateLists() override {}
    void RemoveFromUpdateLists() override {}
};

template <class T>
void RegisterRow(const char* name)
{
    TypeRegistration registration = MakeCoreClassRegistration(*FindCoreClassRow(name));
    registration.fields.factory = DefaultObjectFactory<T>;
    registration.fields.size = int32_t(sizeof(T));
    ClassRegistry::RegisterType(registration);
}

// An abstract engine component with two concrete ones below it.
void RegisterColliders()
{
    ClassRegistry::RegisterType(
        MakeTypeRegistration(s_ColliderType, &Component::s_Type, "Collider", 56, nullptr, sizeof(Component), true));
    ClassRegistry::RegisterType(MakeTypeRegistration(s_BoxColliderType, &s_ColliderType, "BoxCollider", 65,
                                                     DefaultObjectFactory<StandIn<s_BoxColliderType, Component>>,
                                                     sizeof(Component)));
    ClassRegistry::RegisterType(MakeTypeRegistration(s_SphereColliderType, &s_ColliderType, "SphereCollider", 135,
                                                     DefaultObjectFactory<StandIn<s_SphereColliderType, Component>>,
                                                     sizeof(Component)));
}

// Real game objects, components and script behaviours over the running runtime: Transform and Camera
// stand in for their rows, Collider is abstract.
class RequiredScriptComponents : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(RuntimeStarted());
        m_Manager = &ManagerWithScripts();
        CreateManagedAttributeManager();
        CreateClassRegistry();
        InitializeObjectMap();
        CreateEventManager();
        SetupObjectsLibrary();
        SetupGameObjectsLibrary();
        SetupMonoLibrary();
        InstallCoreClassRegistration("Transform", &s_TransformType,
                                     [] { RegisterRow<StandIn<s_TransformType, Component>>("Transform"); });
        InstallCoreClassRegistration("Camera", &s_CameraType,
                                     [] { RegisterRow<BehaviourStandIn<s_CameraType>>("Camera"); });
        SetModuleClassRegistration(RegisterColliders);
        RegisterAllCoreClasses();
        ClassRegistry::BuildRuntimeTypeIndices();
        CreateComponentRequirementStorage();
        m_Manager->RebuildEngineTypeClassTables();
        m_Manager->GetScripts().clear();
        m_GameObject =
            static_cast<GameObject*>(Object::Produce(&GameObject::s_Type, 0, kLabelBaseObject, kCreateDefault));
        m_GameObject->Reset();
        m_GameObject->SetName("Hero");
    }
    void TearDown() override
    {
        for (Object* object : m_Components)
        {
            if (auto* behaviour = dynamic_cast<MonoBehaviour*>(object))
            {
                behaviour->CleanupBeforeDelete();
                behaviour->AttachManagedObject(nullptr);
            }
            static_cast<Component*>(object)->SetGameObjectInternal(nullptr);
            DeleteObjectIgnoringStore(object);
        }
        m_GameObject->GetComponentListInternal().clear();
        DeleteObjectIgnoringStore(m_GameObject);
        for (MonoScript* script : m_Scripts)
        {
            script->CleanupBeforeDelete();
            DeleteObjectIgnoringStore(script);
        }
        m_Manager->GetScripts().clear();
        DestroyComponentRequirementStorage();
        for (const char* row : {"Transform", "Camera", "MonoBehaviour", "MonoScript", "MonoManager"})
            InstallCoreClassRegistration(row, nullptr, nullptr);
        SetModuleClassRegistration(nullptr);
        DestroyEventManager();
        CleanupObjectMap();
        DestroyClassRegistry();
        DestroyManagedAttributeManager();
    }

    MonoScript* Script(MonoClass* klass)
    {
        MonoScript* script =
            static_cast<MonoScript*>(Object::Produce(&MonoScript::s_Type, 0, kLabelBaseObject, kCreateDefault));
        script->SetNames(EngineString(g_MonoFunctions.mono_class_get_name(klass)),
                         EngineString(g_MonoFunctions.mono_class_get_namespace(klass)), EngineString(kScriptsAssembly));
        script->AwakeAfterLoad(0);
        InsertScriptSorted(m_Manager->GetScripts(), script);
        m_Scripts.push_back(script);
        return script;
    }
    Component* Attach(const TypeRecord& type)
    {
        auto* component = static_cast<Component*>(Object::Produce(&type, 0, kLabelBaseObject, kCreateDefault));
        m_GameObject->AttachComponentRaw(component);
        m_Components.push_back(component);
        return component;
    }
    void AttachScript(MonoClass* klass)
    {
        static_cast<MonoBehaviour*>(Attach(MonoBehaviour::s_Type))->SetScriptFromClass(klass);
    }

    // What was collected, as "Type" or "MonoBehaviour Namespace.Class".
    static std::vector<std::string> Collected(const dynamic_array<ComponentToAdd>& list)
    {
        std::vector<std::string> names;
        for (const ComponentToAdd& entry : list)
        {
            std::string name = entry.type->name;
            if (auto* klass = static_cast<MonoClass*>(entry.scriptClass))
                name += std::string(" ") + g_MonoFunctions.mono_class_get_namespace(klass) + "." +
                        g_MonoFunctions.mono_class_get_name(klass);
            names.push_back(name);
        }
        return names;
    }

    MonoManager* m_Manager = nullptr;
    GameObject* m_GameObject = nullptr;
    std::vector<Object*> m_Components;
    std::vector<MonoScript*> m_Scripts;
};

using NameList = std::vector<std::string>;
} // namespace

TEST_F(RequiredScriptComponents, RequirementsAlreadyMetOrUnknownAddNothing)
{
    Attach(s_TransformType);
    Attach(s_CameraType);
    AttachScript(ScriptClass("DerivedScript"));
    Script(ScriptClass("BaseScript"));

    struct Case
    {
        const char* name;
        const char* scriptClass;
    };
    // Met by the script component of a subclass, by an engine component whose class derives from the
    // requirement, or not a component at all (an engine class that is no component and has no script).
    for (Case c : {Case{"no requirement attributes", "NoRequirements"},
                   {"a subclass component on the object", "NeedsBaseScript"},
                   {"an engine component deriving from it", "NeedsAnyBehaviour"},
                   {"an engine class that is no component", "NeedsGameObject"},
                   {"a lookalike namespace without a script", "NeedsLookalikeCamera"}})
    {
        dynamic_array<ComponentToAdd> addList(kLabelTempAlloc);
        dynamic_array<ComponentToAdd> pending(kLabelTempAlloc);
        EngineString error;
        EXPECT_TRUE(
            CollectRequiredScriptComponents(*m_GameObject, ScriptClass(c.scriptClass), addList, pending, &error))
            << c.name;
        EXPECT_EQ(Collected(addList), NameList{}) << c.name;
        EXPECT_TRUE(pending.empty()) << c.name;
        EXPECT_EQ(error, "") << c.name;
    }
}

TEST_F(RequiredScriptComponents, APendingPairMeetsARequirementOfItsClassOrABase)
{
    Attach(s_TransformType);
    Script(ScriptClass("BaseScript"));
    struct Case
    {
        const char* name;
        const char* scriptClass;
        ComponentToAdd pendingPair;
    };
    for (Case c :
         {Case{"a pending subclass script", "NeedsBaseScript", {&MonoBehaviour::s_Type, ScriptClass("DerivedScript")}},
          {"a pending engine component", "NeedsAnyBehaviour", {&s_CameraType, nullptr}}})
    {
        dynamic_array<ComponentToAdd> addList(kLabelTempAlloc);
        dynamic_array<ComponentToAdd> pending(kLabelTempAlloc);
        pending.push_back(c.pendingPair);
        EXPECT_TRUE(
            CollectRequiredScriptComponents(*m_GameObject, ScriptClass(c.scriptClass), addList, pending, nullptr))
            << c.name;
        EXPECT_EQ(Collected(addList), NameList{}) << c.name;
        EXPECT_EQ(pending.size(), 1u) << c.name;
    }
}

TEST_F(RequiredScriptComponents, TheNamespaceDecidesBetweenEngineTypeAndScript)
{
    Attach(s_TransformType);
    Script(ScriptClass("Camera", "VeltoEngineX"));
    Script(ScriptClass("Camera", "veltoengine"));
    struct Case
    {
        const char* scriptClass;
        NameList added;
    };
    for (Case c : {Case{"NeedsOtherCaseCamera", {"Camera"}},
                   {"NeedsLookalikeCamera", {"MonoBehaviour VeltoEngineX.Camera"}},
                   {"NeedsBaseScript", {}}})
    {
        dynamic_array<ComponentToAdd> addList(kLabelTempAlloc);
        dynamic_array<ComponentToAdd> pending(kLabelTempAlloc);
        EXPECT_TRUE(
            CollectRequiredScriptComponents(*m_GameObject, ScriptClass(c.scriptClass), addList, pending, nullptr))
            << c.scriptClass;
        EXPECT_EQ(Collected(addList), c.added) << c.scriptClass << " (BaseScript has no script here)";
    }
}

TEST_F(RequiredScriptComponents, AnAbstractEngineRequirementFailsTheAddition)
{
    dynamic_array<ComponentToAdd> addList(kLabelTempAlloc);
    dynamic_array<ComponentToAdd> pending(kLabelTempAlloc);
    EngineString error;
    EXPECT_FALSE(
        CollectRequiredScriptComponents(*m_GameObject, ScriptClass("NeedsCollider"), addList, pending, &error));
    EXPECT_TRUE(addList.empty());
    EXPECT_EQ(error, "Adding component failed. Add required component of type 'BoxCollider' or 'SphereCollider' to "
                     "the game object 'Hero' first.");
    // Without an error text the answer is the same.
    EXPECT_FALSE(
        CollectRequiredScriptComponents(*m_GameObject, ScriptClass("NeedsCollider"), addList, pending, nullptr));
    EXPECT_TRUE(addList.empty());
}

TEST_F(RequiredScriptComponents, AddingAScriptCollectsItsRequirementsInDependencyOrder)
{
    for (const char* name : {"Top", "Middle", "BaseScript"})
        Script(ScriptClass(name));
    dynamic_array<ComponentToAdd> addList(kLabelTempAlloc);
    dynamic_array<ComponentToAdd> pending(kLabelTempAlloc);
    EngineString error;
    ASSERT_TRUE(
        CollectComponentsToAdd(*m_GameObject, &MonoBehaviour::s_Type, ScriptClass("Top"), addList, pending, &error))
        << error.c_str();
    // Camera needs a Transform; Middle needs the Camera; Top needs Middle, then BaseScript.
    EXPECT_EQ(Collected(addList), (NameList{"Transform", "Camera", "MonoBehaviour RequiredComponentCases.Middle",
                                            "MonoBehaviour RequiredComponentCases.BaseScript",
                                            "MonoBehaviour RequiredComponentCases.Top"}));

    // A requirement that cannot be added fails the whole collection through the bridge.
    Script(ScriptClass("NeedsCollider"));
    addList.clear();
    pending.clear();
    EXPECT_FALSE(CollectComponentsToAdd(*m_GameObject, &MonoBehaviour::s_Type, ScriptClass("NeedsCollider"), addList,
                                        pending, &error));
    EXPECT_NE(std::string(error.c_str()).find("'BoxCollider' or 'SphereCollider'"), std::string::npos);
}
