#include "Runtime/Objects/GameObjects/Tests/ComponentRulesTestSupport.h"

#include "Runtime/Objects/Messages/GameObjectMessages.h"

#include <algorithm>

namespace rulestest
{
namespace
{
TypeRecord s_MeshFilterType;
TypeRecord s_MeshRendererType;

template <class T>
Object* FailingFactory(MemoryLabel label, CreationMode mode)
{
    if (std::find(FailingClasses().begin(), FailingClasses().end(), &T::RecordOf()) != FailingClasses().end())
        return nullptr;
    return DefaultObjectFactory<T>(label, mode);
}

template <TypeRecord& Record>
struct ComponentOf : RuleComponent<Record>
{
    using RuleComponent<Record>::RuleComponent;
    static const TypeRecord& RecordOf() { return Record; }
};
template <TypeRecord& Record>
struct BehaviourOf : RuleBehaviour<Record>
{
    using RuleBehaviour<Record>::RuleBehaviour;
    static const TypeRecord& RecordOf() { return Record; }
};

template <class T>
void RegisterStandIn(TypeRecord& record, const char* base, const char* name, int32_t id, bool isAbstract)
{
    ClassRegistry::RegisterType(MakeTypeRegistration(record, FindTypeByName(base), name, id,
                                                     isAbstract ? nullptr : FailingFactory<T>, sizeof(T), isAbstract));
}

void RegisterModuleStandIns()
{
    RegisterStandIn<ComponentOf<g_RigidbodyTypeRecord>>(g_RigidbodyTypeRecord, "Component", "Rigidbody", 54, false);
    RegisterStandIn<ComponentOf<g_ColliderTypeRecord>>(g_ColliderTypeRecord, "Component", "Collider", 56, true);
    RegisterStandIn<ComponentOf<g_BoxColliderTypeRecord>>(g_BoxColliderTypeRecord, "Collider", "BoxCollider", 65,
                                                          false);
    RegisterStandIn<ComponentOf<g_JointTypeRecord>>(g_JointTypeRecord, "Component", "Joint", 57, true);
    RegisterStandIn<ComponentOf<g_HingeJointTypeRecord>>(g_HingeJointTypeRecord, "Joint", "HingeJoint", 59, false);
    RegisterStandIn<ComponentOf<g_Rigidbody2DTypeRecord>>(g_Rigidbody2DTypeRecord, "Component", "Rigidbody2D", 50,
                                                          false);
    RegisterStandIn<BehaviourOf<g_ConstantForceTypeRecord>>(g_ConstantForceTypeRecord, "Behaviour", "ConstantForce", 75,
                                                            false);
    RegisterStandIn<BehaviourOf<g_AudioBehaviourTypeRecord>>(g_AudioBehaviourTypeRecord, "Behaviour", "AudioBehaviour",
                                                             180, true);
    RegisterStandIn<BehaviourOf<g_AudioListenerTypeRecord>>(g_AudioListenerTypeRecord, "AudioBehaviour",
                                                            "AudioListener", 81, false);
    RegisterStandIn<BehaviourOf<g_AudioSourceTypeRecord>>(g_AudioSourceTypeRecord, "AudioBehaviour", "AudioSource", 82,
                                                          false);
    RegisterStandIn<BehaviourOf<g_AudioEchoFilterTypeRecord>>(g_AudioEchoFilterTypeRecord, "Behaviour",
                                                              "AudioEchoFilter", 168, false);
}

TypeRecord* const kModuleRecords[] = {
    &g_RigidbodyTypeRecord,     &g_ColliderTypeRecord,    &g_BoxColliderTypeRecord,     &g_JointTypeRecord,
    &g_HingeJointTypeRecord,    &g_Rigidbody2DTypeRecord, &g_ConstantForceTypeRecord,   &g_AudioBehaviourTypeRecord,
    &g_AudioListenerTypeRecord, &g_AudioSourceTypeRecord, &g_AudioEchoFilterTypeRecord,
};

template <class T>
void RegisterRowStandIn(const char* name)
{
    TypeRegistration registration = MakeCoreClassRegistration(*FindCoreClassRow(name));
    registration.fields.factory = FailingFactory<T>;
    registration.fields.size = int32_t(sizeof(T));
    ClassRegistry::RegisterType(registration);
}

void RegisterMeshFilter()
{
    RegisterRowStandIn<ComponentOf<s_MeshFilterType>>("MeshFilter");
}
void RegisterMeshRenderer()
{
    RegisterRowStandIn<ComponentOf<s_MeshRendererType>>("MeshRenderer");
}

void RegisterMonoBehaviour()
{
    TypeRegistration registration = MakeCoreClassRegistration(*FindCoreClassRow("MonoBehaviour"));
    registration.fields.factory = DefaultObjectFactory<FakeMonoBehaviour>;
    registration.fields.size = int32_t(sizeof(FakeMonoBehaviour));
    ClassRegistry::RegisterType(registration);
}

std::vector<std::string>* s_Added = nullptr;

void OnDidAddComponent(Object* receiver, int32_t, MessageData& data)
{
    auto* component = reinterpret_cast<Component*>(data.data);
    GameObject* owner = static_cast<Component*>(receiver)->GetGameObjectPtr();
    s_Added->push_back(std::string(component->GetType()->name) + " to " + receiver->GetType()->name + " of " +
                       std::to_string(owner->GetComponentCount()));
}
} // namespace

void ComponentRulesTest::SetUp()
{
    InstallCoreClassRegistration("MeshFilter", &s_MeshFilterType, RegisterMeshFilter);
    InstallCoreClassRegistration("MeshRenderer", &s_MeshRendererType, RegisterMeshRenderer);
    InstallCoreClassRegistration("MonoBehaviour", &FakeMonoBehaviour::s_Type, RegisterMonoBehaviour);
    gotest::g_ExtraTestClassRegistration = RegisterModuleStandIns;
    GameObjectTest::SetUp();
    CreateComponentRequirementStorage();
    MessageDispatchTable& table = GetMessageDispatchTable();
    for (TypeRecord* record : kModuleRecords)
        table.SetMessageCallback(*record, g_DidAddComponentMessage, OnDidAddComponent, &Component::s_Type);
    table.SetMessageCallback(s_MeshFilterType, g_DidAddComponentMessage, OnDidAddComponent, &Component::s_Type);
    table.BuildMessageBits();
    InterfaceSlot<IScriptBridge>::Set(&bridge);
    added.clear();
    s_Added = &added;
    FailingClasses().clear();
    OnAwake() = nullptr;
}

void ComponentRulesTest::TearDown()
{
    OnAwake() = nullptr;
    bridge.onScriptAssigned = nullptr;
    GameObjectTest::TearDown();
    InterfaceSlot<IScriptBridge>::Set(nullptr);
    DestroyComponentRequirementStorage();
    gotest::g_ExtraTestClassRegistration = nullptr;
    for (const char* name : {"MeshFilter", "MeshRenderer", "MonoBehaviour"})
        InstallCoreClassRegistration(name, nullptr, nullptr);
    // A later registry must find the records unregistered.
    for (TypeRecord* record : kModuleRecords)
        *record = TypeRecord{};
    s_MeshFilterType = TypeRecord{};
    s_MeshRendererType = TypeRecord{};
    FakeMonoBehaviour::s_Type = TypeRecord{};
    // The built-in pairs took the installed rows' records: give them the rows' own again.
    InitBuiltinComponentRequirements();
    s_Added = nullptr;
}

const TypeRecord& ComponentRulesTest::Type(const char* name)
{
    const TypeRecord* type = FindTypeByName(name);
    EXPECT_NE(type, nullptr) << name;
    return type != nullptr ? *type : Object::s_Type;
}

GameObject* ComponentRulesTest::MakeObject(const char* name)
{
    GameObject* gameObject = CreateGameObject(name, {"Transform"});
    Trace().clear();
    return gameObject;
}

Component* ComponentRulesTest::Add(GameObject& gameObject, const char* className, EngineString* error)
{
    return AddComponent(gameObject, &Type(className), nullptr, error);
}

std::vector<std::string> ComponentRulesTest::ClassesOf(const GameObject& gameObject)
{
    std::vector<std::string> names;
    for (const ComponentPair& pair : gameObject.GetComponentList())
        names.push_back(pair.component != nullptr ? pair.component->GetType()->name : "null");
    return names;
}

FakeClass* ComponentRulesTest::MakeClass(const char* name, FakeClass* parent, const TypeRecord* engineType)
{
    ownedClasses.push_back(std::make_unique<FakeClass>());
    FakeClass* managed = ownedClasses.back().get();
    managed->name = name;
    managed->parent = parent;
    managed->engineType = engineType;
    bridge.classes.push_back(managed);
    return managed;
}

Object* ComponentRulesTest::MakeScript(FakeClass* managedClass, int32_t status, const char* name)
{
    auto* script = Make<gotest::TestAsset>();
    script->SetName(name != nullptr ? name : managedClass->name.c_str());
    bridge.scripts[script] = FakeScript{managedClass, status, false};
    return script;
}
} // namespace rulestest
