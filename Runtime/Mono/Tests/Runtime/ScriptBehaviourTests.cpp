#include "Runtime/Core/Memory/LabelledAllocation.h"
#include "Runtime/Mono/ManagedClassAccess.h"
#include "Runtime/Mono/ManagedDomainCallbacks.h"
#include "Runtime/Mono/ManagedMethodLookups.h"
#include "Runtime/Mono/MonoAccess.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoBehaviourAnimationBinding.h"
#include "Runtime/Mono/MonoBehaviourGUIState.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoScriptBridge.h"
#include "Runtime/Mono/ScriptLists.h"
#include "Runtime/Mono/Tests/Support/EngineTypesFixture.h"
#include "Runtime/Mono/Tests/Support/LogEntryRecorder.h"
#include "Runtime/Mono/Tests/Support/MonoRuntimeEnvironment.h"
#include "Runtime/Mono/Tests/Support/ScriptObjectTypes.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/ModuleInterfaces/AnimationModuleInterface.h"
#include "Runtime/Objects/Registration/NonObjectTypes.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Serialization/Transfer/ObjectMemoryStreams.h"
#include "Runtime/Serialization/TypeTrees/FieldRenameRegistry.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
constexpr const char* kScriptsAssembly = "VeltoMonoTestScripts.dll";

int32_t ConstructedCount(const char* className)
{
    MonoClass* klass = FindManagedClass(kScriptsAssembly, "ScriptCacheCases", className);
    MonoObject* exception = nullptr;
    return UnboxManagedInt32(
        InvokeManagedMethod(FindMethodInClass(klass, "Constructed"), nullptr, nullptr, &exception));
}

// Script components over the engine types of the fixture; the behaviour's own type sits under the
// fixture's Behaviour with a name of its own.
class ScriptBehaviours : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(RuntimeStarted());
        m_Manager = &ManagerWithScripts();
        CreateManagedAttributeManager();
        enginetypes::StartEngineTypes();
        enginetypes::RegisterScriptObjectTypes();
        m_Manager->GetScripts().clear();
    }
    void TearDown() override
    {
        for (MonoBehaviour* behaviour : m_Behaviours)
        {
            behaviour->CleanupBeforeDelete();
            behaviour->AttachManagedObject(nullptr);
            behaviour->SetGameObjectInternal(nullptr);
            DeleteObjectIgnoringStore(behaviour);
        }
        for (MonoScript* script : m_Scripts)
        {
            script->CleanupBeforeDelete();
            DeleteObjectIgnoringStore(script);
        }
        if (m_GameObject != nullptr)
            DestroyAndFreeObject(m_GameObject);
        m_Manager->GetScripts().clear();
        enginetypes::StopEngineTypes();
    }

    MonoScript* Script(const char* className, const char* nameSpace = "ScriptCacheCases")
    {
        MonoScript* script = enginetypes::Make<MonoScript>();
        script->SetNames(EngineString(className), EngineString(nameSpace), EngineString(kScriptsAssembly));
        script->AwakeAfterLoad(0);
        InsertScriptSorted(m_Manager->GetScripts(), script);
        m_Scripts.push_back(script);
        return script;
    }
    MonoBehaviour* Behaviour(bool onGameObject)
    {
        MonoBehaviour* behaviour = enginetypes::Make<MonoBehaviour>();
        if (onGameObject)
        {
            if (m_GameObject == nullptr)
            {
                m_GameObject =
                    static_cast<GameObject*>(DefaultObjectFactory<GameObject>(kLabelBaseObject, kCreateDefault));
                m_GameObject->SetName("Hero");
            }
            behaviour->SetGameObjectInternal(m_GameObject);
        }
        m_Behaviours.push_back(behaviour);
        return behaviour;
    }

    MonoManager* m_Manager = nullptr;
    GameObject* m_GameObject = nullptr;
    std::vector<MonoScript*> m_Scripts;
    std::vector<MonoBehaviour*> m_Behaviours;
};
} // namespace

TEST_F(ScriptBehaviours, BindingMakesOneInstanceAndTheSameScriptRebuildsNothing)
{
    MonoScript* script = Script("CountedScript");
    MonoBehaviour* behaviour = Behaviour(true);
    const int32_t before = ConstructedCount("CountedScript");
    behaviour->SetScript(script->GetInstanceID());
    MonoObject* instance = behaviour->GetInstance();
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(ConstructedCount("CountedScript"), before + 1);
    EXPECT_EQ(behaviour->GetScriptCache(), script->GetScriptCache());
    EXPECT_EQ(behaviour->GetMethods(), script->GetScriptCache()->methods.data());
    // The record keeps the constructor, so binding looks nothing up.
    MonoMethod* constructor = script->GetScriptCache()->defaultConstructor;
    ASSERT_NE(constructor, nullptr);
    EXPECT_EQ(constructor, FindDefaultConstructor(script->GetManagedClass()));
    EXPECT_EQ(behaviour->GetScriptType(), kScriptTypeMonoBehaviour);
    EXPECT_EQ(behaviour->GetScriptFullClassName(), "ScriptCacheCases.CountedScript");
    EXPECT_EQ(behaviour->GetScriptClassName(), "CountedScript");
    EXPECT_STREQ(behaviour->GetName(), "Hero");

    LogEntryRecorder log;
    behaviour->SetScript(script->GetInstanceID());
    EXPECT_EQ(behaviour->GetInstance(), instance);
    EXPECT_EQ(ConstructedCount("CountedScript"), before + 1);
    EXPECT_TRUE(log.Entries().empty());

    // Without the asset the class still names the script; a bound class is reported as not missing.
    behaviour->SetScriptIDInternal(0);
    EXPECT_EQ(behaviour->GetScriptFullClassName(), "ScriptCacheCases.CountedScript");

    // Before the assemblies go: no instance, no record, the reference kept.
    behaviour->SetScriptIDInternal(script->GetInstanceID());
    behaviour->ReleaseManagedInstance();
    EXPECT_EQ(behaviour->GetInstance(), nullptr);
    EXPECT_EQ(behaviour->GetScriptCache(), nullptr);
    EXPECT_EQ(behaviour->GetScriptID(), script->GetInstanceID());
}

TEST_F(ScriptBehaviours, AScriptableObjectScriptIsRefusedOnAComponentAndKeepsItsClass)
{
    MonoScript* asset = Script("DataAsset");
    MonoBehaviour* behaviour = Behaviour(true);
    LogEntryRecorder log;
    behaviour->SetScript(asset->GetInstanceID());
    EXPECT_EQ(behaviour->GetScriptID(), 0);
    EXPECT_EQ(behaviour->GetInstance(), nullptr);
    EXPECT_EQ(behaviour->GetMethods(), nullptr);
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "The referenced script on this Behaviour is missing!");
    EXPECT_EQ(log.Entries()[0].mode, kLogModeWarning);
    EXPECT_EQ(log.Entries()[0].instanceID, behaviour->GetInstanceID());
    // The shared asset keeps its record, so it still serves everyone else.
    EXPECT_NE(asset->GetManagedClass(), nullptr);
    EXPECT_EQ(asset->GetScriptType(), kScriptTypeScriptableObject);

    // Without a game object the asset script is taken; changing it to a component script is refused.
    MonoBehaviour* object = Behaviour(false);
    object->SetScript(asset->GetInstanceID());
    EXPECT_EQ(object->GetScriptID(), asset->GetInstanceID());
    EXPECT_TRUE(object->HasScriptableObjectScript());
    EXPECT_NE(object->GetInstance(), nullptr);
    object->SetName("Settings");
    EXPECT_STREQ(object->GetName(), "Settings");
    object->SetScript(Script("CountedScript")->GetInstanceID());
    EXPECT_EQ(object->GetScriptID(), 0);
    EXPECT_EQ(object->GetInstance(), nullptr);
}

TEST_F(ScriptBehaviours, UnusableAndThrowingClasses)
{
    MonoBehaviour* abstractBehaviour = Behaviour(true);
    const int32_t constructed = ConstructedCount("AbstractScript");
    {
        LogEntryRecorder log;
        abstractBehaviour->SetScript(Script("AbstractScript")->GetInstanceID());
        EXPECT_EQ(abstractBehaviour->GetInstance(), nullptr);
        EXPECT_EQ(abstractBehaviour->GetMethods(), nullptr);
        ASSERT_EQ(log.Entries().size(), 1u);
        EXPECT_EQ(log.Entries()[0].message, "The class named 'ScriptCacheCases.AbstractScript' is abstract. The script "
                                            "class can't be abstract!");
        EXPECT_EQ(ConstructedCount("AbstractScript"), constructed);
        EXPECT_EQ(abstractBehaviour->GetScriptCache()->defaultConstructor, nullptr) << "an unusable class keeps none";
    }
    {
        LogEntryRecorder log;
        MonoBehaviour* throwing = Behaviour(true);
        throwing->SetScript(Script("ThrowingConstructor")->GetInstanceID());
        EXPECT_NE(throwing->GetInstance(), nullptr);
        EXPECT_NE(throwing->GetMethods(), nullptr);
        ASSERT_EQ(log.Entries().size(), 1u);
        EXPECT_EQ(log.Entries()[0].kind, LogKind::Exception);
        EXPECT_NE(log.Entries()[0].message.find("constructor failed"), std::string::npos);
    }
    {
        // A script of a class that is not loaded: the missing warning on each repeated assignment.
        MonoScript* missing = Script("Gone", "Nowhere");
        MonoBehaviour* behaviour = Behaviour(true);
        behaviour->SetScript(missing->GetInstanceID());
        LogEntryRecorder log;
        behaviour->SetScript(missing->GetInstanceID());
        behaviour->SetScript(missing->GetInstanceID());
        ASSERT_EQ(log.Entries().size(), 2u);
        EXPECT_EQ(log.Entries()[0].message, "The referenced script on this Behaviour (Game Object 'Hero') is missing!");
    }
    {
        LogEntryRecorder log;
        EXPECT_EQ(GetScriptForClass(nullptr), nullptr);
        ASSERT_EQ(log.Entries().size(), 1u);
        EXPECT_EQ(log.Entries()[0].message, "Instance couldn't be created because type was null.");
    }
}

TEST_F(ScriptBehaviours, BindingFromTheClassFindsTheScriptOrKeepsTheClassAlone)
{
    MonoScript* script = Script("CountedScript");
    MonoBehaviour* behaviour = Behaviour(true);
    behaviour->SetScriptFromClass(script->GetManagedClass());
    EXPECT_EQ(behaviour->GetScriptID(), script->GetInstanceID());
    EXPECT_NE(behaviour->GetInstance(), nullptr);

    // No script of the class: bound from the class, m_Script unchanged.
    MonoClass* plain = FindManagedClass(kScriptsAssembly, "ScriptCacheCases", "PlainStart");
    MonoBehaviour* classOnly = Behaviour(true);
    classOnly->SetScriptFromClass(plain);
    EXPECT_EQ(classOnly->GetScriptID(), 0);
    EXPECT_EQ(classOnly->GetManagedClass(), plain);
    EXPECT_NE(classOnly->GetInstance(), nullptr);

    // A copy made by instantiation with the class only finds the script once one exists.
    Script("PlainStart");
    classOnly->ResolveScriptAfterInstantiate();
    EXPECT_NE(classOnly->GetScriptID(), 0);
    EXPECT_EQ(classOnly->GetManagedClass(), plain);
}

TEST_F(ScriptBehaviours, TheObjectModelsBridgeAnswersForScriptsAndBehaviours)
{
    MonoScriptBridge bridge;
    MonoScript* script = Script("CountedScript");
    MonoBehaviour* behaviour = Behaviour(true);
    bridge.SetScriptFromClass(behaviour, nullptr, script);
    EXPECT_EQ(behaviour->GetScriptID(), script->GetInstanceID());
    EXPECT_EQ(bridge.GetBehaviourManagedClass(behaviour), script->GetManagedClass());
    EXPECT_EQ(bridge.GetBehaviourScriptClassName(behaviour), "CountedScript");
    EXPECT_EQ(bridge.FindMonoScriptForClass(script->GetManagedClass()), script);
    EXPECT_EQ(bridge.FindMonoScriptByFullName("ScriptCacheCases.CountedScript"), script);
    EXPECT_EQ(bridge.GetScriptManagedClass(script), script->GetManagedClass());
    EXPECT_EQ(bridge.MonoScriptType(script), kScriptTypeMonoBehaviour);
    EXPECT_EQ(bridge.GetScriptClassName(script), "CountedScript");
    EXPECT_FALSE(bridge.IsEditorScript(script));
    // Objects of other classes get the answers of no script.
    EXPECT_EQ(bridge.MonoScriptType(behaviour), kScriptTypeNotInitialized);
    EXPECT_EQ(bridge.GetBehaviourManagedClass(script), nullptr);

    MonoClass* plain = FindManagedClass(kScriptsAssembly, "ScriptCacheCases", "PlainStart");
    MonoBehaviour* byClass = Behaviour(true);
    bridge.SetScriptFromClass(byClass, plain, nullptr);
    EXPECT_EQ(byClass->GetManagedClass(), plain);

    // The object store's binding: the script stored, the instance made before the data is read.
    MonoScriptCacheBinding binding;
    EXPECT_EQ(binding.GetManagedClass(*script), script->GetManagedClass());
    MonoBehaviour* produced = Behaviour(false);
    binding.SetScriptCache(*produced, script->GetInstanceID(), script->GetManagedClass(), script);
    EXPECT_EQ(produced->GetScriptID(), script->GetInstanceID());
    EXPECT_EQ(produced->GetScriptCache(), script->GetScriptCache());
    EXPECT_NE(produced->GetInstance(), nullptr);
}

TEST_F(ScriptBehaviours, SerializedFormAndTheEnabledCurve)
{
    MonoBehaviour* behaviour = Behaviour(false);
    dynamic_array<uint8_t> bytes(kLabelTempAlloc);
    ASSERT_TRUE(WriteObjectToMemory(*behaviour, bytes));
    // Enabled and its padding, the script reference (file id, path id), an empty name.
    ASSERT_EQ(bytes.size(), 4u + 12u + 4u);
    for (uint32_t i = 4; i < bytes.size(); ++i)
        EXPECT_EQ(bytes[i], 0) << i;

    behaviour->SetName("Abcde");
    ASSERT_TRUE(WriteObjectToMemory(*behaviour, bytes));
    EXPECT_EQ(bytes.size(), 4u + 12u + 4u + 8u);

    // A stored script equal to the current one rebuilds nothing.
    MonoScript* script = Script("CountedScript");
    behaviour->SetScript(script->GetInstanceID());
    MonoObject* instance = behaviour->GetInstance();
    ASSERT_TRUE(WriteObjectToMemory(*behaviour, bytes));
    const int32_t constructed = ConstructedCount("CountedScript");
    ASSERT_TRUE(ReadObjectFromMemory(*behaviour, bytes, kSerializeWithoutOwnerReference));
    EXPECT_EQ(behaviour->GetInstance(), instance);
    EXPECT_EQ(ConstructedCount("CountedScript"), constructed);

    // A stored different script rebinds.
    MonoBehaviour* other = Behaviour(false);
    ASSERT_TRUE(ReadObjectFromMemory(*other, bytes, kSerializeWithoutOwnerReference));
    EXPECT_EQ(other->GetScriptID(), script->GetInstanceID());
    EXPECT_STREQ(other->GetName(), "Abcde");
    EXPECT_NE(other->GetInstance(), nullptr);

    struct Case
    {
        float value;
        bool enabled;
    } cases[] = {{0.001f, false}, {0.0011f, true}, {-0.002f, true}, {0.0f, false}, {-0.001f, false}};
    for (const Case& item : cases)
        EXPECT_EQ(EnabledFromCurveValue(item.value), item.enabled) << item.value;
}

TEST(ScriptBehaviourClass, TheRegistrationFollowsTheClassAndItsSetUpRegistersTheFieldRenames)
{
    TypeRegistration registration = MonoBehaviour::MakeRegistration();
    EXPECT_EQ(registration.fields.size, int32_t(sizeof(MonoBehaviour)));
    ASSERT_NE(registration.fields.factory, nullptr);
    ASSERT_NE(registration.initializeClass, nullptr);
    Object* made = registration.fields.factory(kLabelBaseObject, kCreateDefault);
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->IsScriptBacked());
    DestroyAndFreeObject(made);

    CreateFieldRenameRegistry();
    registration.initializeClass();
    EXPECT_NE(FieldRenameRegistry::Find(GetFieldRenameRegistry(), "GUISkin", "m_CustomStyles"), nullptr);
    EXPECT_NE(FieldRenameRegistry::Find(GetFieldRenameRegistry(), "MonoBehaviour", "m_ScriptingClassIdentifier"),
              nullptr);
    DestroyFieldRenameRegistry();
}

TEST_F(ScriptBehaviours, ACopyTakesOverItsSourcesScriptWithAnInstanceOfItsOwn)
{
    MonoClass* counted = FindManagedClass(kScriptsAssembly, "ScriptCacheCases", "CountedScript");
    ASSERT_NE(counted, nullptr);
    MonoBehaviour* byClass = Behaviour(true);
    byClass->SetScriptFromClass(counted);
    MonoBehaviour* unbound = Behaviour(true);
    MonoScript* script = Script("CountedScript");
    MonoBehaviour* byScript = Behaviour(true);
    byScript->SetScript(script->GetInstanceID());

    struct Case
    {
        const char* name;
        MonoBehaviour* source;
        InstanceID expectedScript;
        MonoClass* expectedClass;
    };
    // The class-only source resolves to the script registered since it was bound.
    const Case cases[] = {
        {"the source's script", byScript, script->GetInstanceID(), counted},
        {"the source's class, its script registered since", byClass, script->GetInstanceID(), counted}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A fresh copy has no game object yet when it takes over the script.
        MonoBehaviour* clone = Behaviour(false);
        const int32_t constructed = ConstructedCount("CountedScript");
        LogEntryRecorder log;
        MonoScriptBridge().CopyScriptFrom(clone, c.source);
        EXPECT_EQ(clone->GetScriptID(), c.expectedScript);
        EXPECT_EQ(clone->GetManagedClass(), c.expectedClass);
        ASSERT_NE(clone->GetInstance(), nullptr);
        EXPECT_NE(clone->GetInstance(), c.source->GetInstance());
        EXPECT_EQ(ConstructedCount("CountedScript"), constructed + 1) << "one instance, made once";
        EXPECT_TRUE(log.Entries().empty());
    }

    // A class without a registered script: the copy is bound from the class alone, constructed once.
    m_Manager->GetScripts().clear();
    MonoBehaviour* classClone = Behaviour(false);
    const int32_t constructed = ConstructedCount("CountedScript");
    classClone->CopyScriptFrom(*byClass);
    EXPECT_EQ(classClone->GetScriptID(), 0);
    EXPECT_EQ(classClone->GetManagedClass(), counted);
    EXPECT_NE(classClone->GetInstance(), nullptr);
    EXPECT_EQ(ConstructedCount("CountedScript"), constructed + 1);

    // A source without script or class leaves the copy unbound, with the missing-script warning.
    LogEntryRecorder log;
    MonoBehaviour* emptyClone = Behaviour(false);
    emptyClone->CopyScriptFrom(*unbound);
    EXPECT_EQ(emptyClone->GetInstance(), nullptr);
    EXPECT_EQ(emptyClone->GetMethods(), nullptr);
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "The referenced script on this Behaviour (Game Object '<null>') is missing!");
    // The bridge hands over between behaviours only.
    MonoScriptBridge().CopyScriptFrom(emptyClone, script);
    EXPECT_EQ(emptyClone->GetInstance(), nullptr);
}

TEST_F(ScriptBehaviours, TheStoreBindsABehaviourOfAnUnnamedClassThroughItsHolderOperations)
{
    // This fixture registers the behaviour under another name, so the store sees only its attribute.
    TypeRegistration registration = MonoBehaviour::MakeRegistration();
    ASSERT_EQ(registration.fields.attributeCount, 1) << "the row has no attribute of its own";
    EXPECT_EQ(registration.fields.attributes[0].type, &ScriptHolderAttribute::s_Type);
    const auto* operations = static_cast<const ScriptHolderOperations*>(registration.fields.attributes[0].data);
    ASSERT_EQ(operations, &GetMonoBehaviourScriptHolderOperations());

    MonoScript* script = Script("CountedScript");
    MonoBehaviour* produced = Behaviour(false);
    const int32_t constructed = ConstructedCount("CountedScript");
    operations->setScript(*produced, script->GetInstanceID());
    EXPECT_EQ(produced->GetScriptID(), script->GetInstanceID());
    EXPECT_EQ(produced->GetScriptCache(), script->GetScriptCache());
    EXPECT_NE(produced->GetInstance(), nullptr);
    EXPECT_EQ(ConstructedCount("CountedScript"), constructed + 1);
    // Reading the stored, equal reference afterwards keeps that instance.
    MonoObject* instance = produced->GetInstance();
    produced->SetScript(script->GetInstanceID());
    EXPECT_EQ(produced->GetInstance(), instance);

    // A script neither in memory nor loading: left for the reader, silently.
    LogEntryRecorder log;
    MonoBehaviour* unknown = Behaviour(false);
    operations->setScript(*unknown, 0);
    EXPECT_EQ(unknown->GetScriptID(), 0);
    EXPECT_EQ(unknown->GetScriptCache(), nullptr);
    // Other objects are not behaviours to bind.
    operations->setScript(*script, script->GetInstanceID());
    EXPECT_TRUE(log.Entries().empty());
}

TEST_F(ScriptBehaviours, TheGUIRecordAndTheGUIAndRenderNodes)
{
    MonoBehaviour* behaviour = Behaviour(true);
    EXPECT_EQ(behaviour->GetGUIState(), nullptr);
    EXPECT_EQ(behaviour->GetGUITargetValue(), 1);
    MonoBehaviourGUIState& state = behaviour->GetOrCreateGUIState();
    EXPECT_EQ(&behaviour->GetOrCreateGUIState(), &state);
    EXPECT_TRUE(state.entries.empty());
    EXPECT_EQ(state.entries.GetLabel(), kLabelDynamicArray);
    EXPECT_EQ(state.word, 0u);

    // Nodes in lists of their own (the GUI module's and the render manager's heads) leave them at clean-up.
    BehaviourListNode guiHead, renderHead;
    for (auto [head, node] :
         {std::pair{&guiHead, &behaviour->GetGUINode()}, std::pair{&renderHead, &behaviour->GetRenderObjectNode()}})
    {
        EXPECT_EQ(node->behaviour, behaviour);
        EXPECT_FALSE(node->IsLinked());
        head->previous = head->next = node;
        node->previous = node->next = head;
    }
    behaviour->CleanupBeforeDelete();
    for (BehaviourListNode* head : {&guiHead, &renderHead})
    {
        EXPECT_EQ(head->next, head);
        EXPECT_EQ(head->previous, head);
    }
    EXPECT_FALSE(behaviour->GetGUINode().IsLinked());
    EXPECT_FALSE(behaviour->GetRenderObjectNode().IsLinked());
}

TEST_F(ScriptBehaviours, TheEnabledFlagBindingExistsOnlyWithTheAnimationModule)
{
    CreateFieldRenameRegistry();
    MonoBehaviour::InitializeClass();
    EXPECT_EQ(GetMonoBehaviourAnimationBinding(), nullptr);
    MonoBehaviour::CleanupClass();

    objecttest::RecordingAnimationModule animation;
    SetModuleInterface(static_cast<AnimationModuleInterface*>(&animation));
    MonoBehaviour::InitializeClass();
    SetModuleInterface(static_cast<AnimationModuleInterface*>(nullptr));
    DestroyFieldRenameRegistry();
    ASSERT_EQ(animation.registrations.size(), 1u);
    EXPECT_EQ(animation.registrations[0].type, &MonoBehaviour::s_Type);
    EXPECT_EQ(animation.registrations[0].customType, 24);
    AnimationPropertyBinding& binding = *animation.registrations[0].binding;
    EXPECT_EQ(&binding, GetMonoBehaviourAnimationBinding());

    struct Attribute
    {
        const char* name;
        bool objectReference;
        bool accepted;
    };
    const Attribute attributes[] = {{"m_Enabled", false, true},  {"m_Enabled", true, false},
                                    {"m_enabled", false, false}, {"m_Enabled.x", false, false},
                                    {"m_Enable", false, false},  {"", false, false}};
    for (const Attribute& a : attributes)
    {
        GenericBinding generic;
        EXPECT_EQ(binding.GenerateBinding(EngineString(a.name), a.objectReference, generic), a.accepted) << a.name;
    }

    MonoBehaviour* behaviour = Behaviour(false);
    BoundCurve bound;
    bound.targetObject = behaviour;
    EXPECT_EQ(binding.BindValue(*behaviour, GenericBinding(), bound), &NonObjectTypes::Bool);
    EXPECT_EQ(binding.GetFloatValue(bound), 1.0f);
    struct Value
    {
        float value;
        bool enabled;
    } values[] = {{0.001f, false}, {0.0011f, true}, {0.0f, false}, {-0.002f, true}, {-0.001f, false}};
    for (const Value& v : values)
    {
        binding.SetFloatValue(bound, v.value);
        EXPECT_EQ(behaviour->GetEnabled(), v.enabled) << v.value;
        EXPECT_EQ(binding.GetFloatValue(bound), v.enabled ? 1.0f : 0.0f) << v.value;
    }
    binding.SetPPtrValue(bound, 42);
    EXPECT_EQ(binding.GetPPtrValue(bound), 0);
    EXPECT_TRUE(binding.CurveAttributeFromPropertyPath(*behaviour, EngineString("m_Enabled")).empty());
    EXPECT_TRUE(binding.PropertyPathFromBoundCurve(bound).empty());
    // A target that is not a behaviour reads as off and is left alone.
    bound.targetObject = Script("CountedScript");
    EXPECT_EQ(binding.GetFloatValue(bound), 0.0f);
    binding.SetFloatValue(bound, 1.0f);

    MonoBehaviour::CleanupClass();
    EXPECT_EQ(GetMonoBehaviourAnimationBinding(), nullptr);
}
