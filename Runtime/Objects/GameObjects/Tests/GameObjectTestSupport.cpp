#include "Runtime/Objects/GameObjects/Tests/GameObjectTestSupport.h"

namespace gotest
{
namespace
{
template <typename T>
void RegisterModuleClass(TypeRecord& type, const TypeRecord& base, const char* name, int32_t id)
{
    ClassRegistry::RegisterType(MakeTypeRegistration(type, &base, name, id, DefaultObjectFactory<T>, sizeof(T)));
}

void RegisterFakeTransform()
{
    TypeRegistration registration = MakeCoreClassRegistration(*FindCoreClassRow("Transform"));
    registration.fields.factory = DefaultObjectFactory<FakeTransform>;
    registration.fields.size = int32_t(sizeof(FakeTransform));
    ClassRegistry::RegisterType(registration);
}

void RegisterFakeRectTransform()
{
    TypeRegistration registration = MakeCoreClassRegistration(*FindCoreClassRow("RectTransform"));
    registration.fields.factory = DefaultObjectFactory<FakeRectTransform>;
    registration.fields.size = int32_t(sizeof(FakeRectTransform));
    ClassRegistry::RegisterType(registration);
}

std::string TagOf(Object* receiver)
{
    if (receiver->GetType()->IsDerivedFrom(RecordingComponent::s_Type))
        return static_cast<RecordingComponent*>(receiver)->tag;
    return receiver->GetType()->name;
}

void OnLayersChanged(Object* receiver, int32_t, MessageData&)
{
    Messages().push_back("layers " + TagOf(receiver));
}
void OnCullSceneChanged(Object* receiver, int32_t, MessageData&)
{
    Messages().push_back("cull " + TagOf(receiver));
}
void OnDidRemoveComponent(Object* receiver, int32_t, MessageData& data)
{
    EXPECT_EQ(data.type, &Component::s_Type);
    EXPECT_EQ(data.scriptObject, nullptr);
    auto* removed = reinterpret_cast<Component*>(data.data);
    std::string owner = removed->GetGameObjectPtr() == nullptr ? "detached" : "attached";
    Messages().push_back("removed " + TagOf(removed) + " to " + TagOf(receiver) + " " + owner);
}
} // namespace

void RegisterTestClasses()
{
    RegisterModuleClass<RecordingComponent>(RecordingComponent::s_Type, Component::s_Type, "RecordingComponent", 1001);
    RegisterModuleClass<RecordingBehaviour>(RecordingBehaviour::s_Type, *GetCoreClassType("Behaviour"),
                                            "RecordingBehaviour", 1002);
    RegisterModuleClass<TestAsset>(TestAsset::s_Type, NamedObject::s_Type, "TestAsset", 1003);
    if (g_ExtraTestClassRegistration != nullptr)
        g_ExtraTestClassRegistration();
}

void GameObjectTest::SetUp()
{
    objecttest::StartObjectSystem();
    SetupObjectsLibrary();
    SetupGameObjectsLibrary();
    InstallCoreClassRegistration("Transform", &FakeTransform::s_Type, RegisterFakeTransform);
    InstallCoreClassRegistration("RectTransform", &FakeRectTransform::s_Type, RegisterFakeRectTransform);
    SetModuleClassRegistration(RegisterTestClasses);
    RegisterAllCoreClasses();
    ClassRegistry::BuildRuntimeTypeIndices();
    MessageDispatchTable& table = GetMessageDispatchTable();
    table.Initialize(Object::s_Type);
    ClassRegistry::InitializeAllClasses();
    table.SetMessageCallback(RecordingComponent::s_Type, g_LayersChangedMessage, OnLayersChanged, nullptr);
    table.SetMessageCallback(RecordingComponent::s_Type, g_CullSceneChangedMessage, OnCullSceneChanged, nullptr);
    table.SetMessageCallback(RecordingComponent::s_Type, g_DidRemoveComponentMessage, OnDidRemoveComponent,
                             &Component::s_Type);
    table.BuildMessageBits();
    InterfaceSlot<ISceneManager>::Set(&scenes);
    Trace().clear();
    Messages().clear();
}

void GameObjectTest::TearDown()
{
    // Objects go while the active-list heads still exist.
    dynamic_array<Object*> live(kLabelTempAlloc);
    Object::FindObjectsOfType(Object::s_Type, live, false);
    for (Object* object : live)
        DeleteObjectIgnoringStore(object);
    ClassRegistry::CleanupAllClasses();
    GetMessageDispatchTable().Cleanup();
    InterfaceSlot<ISceneManager>::Set(nullptr);
    for (const char* name :
         {"GameObject", "Component", "Behaviour", "Transform", "RectTransform", "EditorExtension", "NamedObject"})
        InstallCoreClassRegistration(name, nullptr, nullptr);
    SetModuleClassRegistration(nullptr);
    objecttest::StopObjectSystem();
}

GameObject* GameObjectTest::MakeGameObject(const char* name, bool active)
{
    GameObject* gameObject = Make<GameObject>();
    gameObject->Reset();
    gameObject->SetName(name);
    if (active)
        gameObject->Activate();
    return gameObject;
}

FakeTransform* GameObjectTest::AddTransform(GameObject& gameObject, const char* tag)
{
    FakeTransform* transform = Make<FakeTransform>();
    transform->tag = tag != nullptr ? tag : std::string(gameObject.GetName());
    gameObject.AddComponentAtFront(transform);
    return transform;
}

FakeRectTransform* GameObjectTest::MakeRectTransform(const char* tag)
{
    FakeRectTransform* transform = Make<FakeRectTransform>();
    transform->tag = tag;
    return transform;
}

RecordingComponent* GameObjectTest::AddRecording(GameObject& gameObject, const char* tag)
{
    RecordingComponent* component = Make<RecordingComponent>();
    component->tag = tag;
    gameObject.AddComponentInternal(component);
    return component;
}

RecordingBehaviour* GameObjectTest::AddBehaviour(GameObject& gameObject, const char* tag)
{
    RecordingBehaviour* component = Make<RecordingBehaviour>();
    component->tag = tag;
    gameObject.AddComponentInternal(component);
    return component;
}

void GameObjectTest::Parent(GameObject& child, GameObject& parent)
{
    TransformBase* childTransform = child.GetTransform();
    TransformBase* parentTransform = parent.GetTransform();
    childTransform->SetParentInternal(parentTransform);
    parentTransform->GetChildrenInternal().push_back(childTransform);
}

GameObject* GameObjectTest::MakeNode(const char* name, GameObject* parent)
{
    GameObject* gameObject = MakeGameObject(name);
    AddTransform(*gameObject);
    if (parent != nullptr)
        Parent(*gameObject, *parent);
    gameObject->SetActiveFlagRecursively(true);
    // As after loading: nothing asked yet.
    gameObject->ForgetActiveCache();
    return gameObject;
}
} // namespace gotest
