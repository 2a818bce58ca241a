#include "Runtime/Transform/Tests/TransformTestSupport.h"

#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObjects/GameObjectsSetup.h"
#include "Runtime/Objects/Messages/MessageDispatchTable.h"
#include "Runtime/Objects/Messages/TransformMessages.h"
#include "Runtime/Objects/ObjectsSetup.h"
#include "Runtime/Objects/Registration/CoreClassRegistration.h"
#include "Runtime/Objects/Registration/NonObjectTypes.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Transform/TransformSetup.h"

namespace transformtest
{
namespace
{
void RegisterTransformClass()
{
    RegisterCoreClassOf<Transform>("Transform", CoreClassFactory::Default);
}

void RegisterRecorder()
{
    ClassRegistry::RegisterType(MakeTypeRegistration(ChangeRecorder::s_Type, &Component::s_Type, "ChangeRecorder", 1101,
                                                     DefaultObjectFactory<ChangeRecorder>, sizeof(ChangeRecorder)));
}

void OnTransformChanged(Object* receiver, int32_t, MessageData& data)
{
    EXPECT_EQ(data.type, &NonObjectTypes::Int);
    ReceivedChanges().emplace_back(static_cast<ChangeRecorder*>(receiver)->tag, uint32_t(data.data));
}

void OnParentChanged(Object* receiver, int32_t, MessageData&)
{
    ReceivedChanges().emplace_back("parent changed " + static_cast<ChangeRecorder*>(receiver)->tag, 0);
}

void OnChildrenChanged(Object* receiver, int32_t, MessageData&)
{
    ReceivedChanges().emplace_back("children changed " + static_cast<ChangeRecorder*>(receiver)->tag, 0);
}

template <typename T>
T* Make()
{
    return static_cast<T*>(Object::Produce(&T::s_Type, 0, kLabelBaseObject, kCreateDefault));
}
} // namespace

std::vector<std::pair<std::string, uint32_t>>& ReceivedChanges()
{
    static std::vector<std::pair<std::string, uint32_t>> changes;
    return changes;
}

void TransformTest::SetUp()
{
    objecttest::StartObjectSystem();
    SetupObjectsLibrary();
    SetupGameObjectsLibrary();
    SetupTransformLibrary();
    InstallCoreClassRegistration("Transform", &Transform::s_Type, RegisterTransformClass);
    SetModuleClassRegistration(RegisterRecorder);
    RegisterAllCoreClasses();
    ClassRegistry::BuildRuntimeTypeIndices();
    MessageDispatchTable& table = GetMessageDispatchTable();
    table.Initialize(Object::s_Type);
    ClassRegistry::InitializeAllClasses();
    table.SetMessageCallback(ChangeRecorder::s_Type, g_TransformChangedMessage, OnTransformChanged,
                             &NonObjectTypes::Int);
    table.SetMessageCallback(ChangeRecorder::s_Type, g_TransformParentChangedMessage, OnParentChanged, nullptr);
    table.SetMessageCallback(ChangeRecorder::s_Type, g_TransformChildrenChangedMessage, OnChildrenChanged, nullptr);
    table.BuildMessageBits();
    TransformChangeDispatch::InitializeClass();
    TransformHierarchyChangeDispatch::InitializeClass();
    Transform::TransformClassPostInitialize();
    ReceivedChanges().clear();
}

void TransformTest::TearDown()
{
    dynamic_array<Object*> live(kLabelTempAlloc);
    Object::FindObjectsOfType(Object::s_Type, live, false);
    for (Object* object : live)
        DeleteObjectIgnoringStore(object);
    Transform::TransformClassCleanup();
    TransformHierarchyChangeDispatch::CleanupClass();
    TransformChangeDispatch::CleanupClass();
    ClassRegistry::CleanupAllClasses();
    GetMessageDispatchTable().Cleanup();
    for (const char* name : {"GameObject", "Component", "Transform", "EditorExtension", "NamedObject"})
        InstallCoreClassRegistration(name, nullptr, nullptr);
    SetModuleClassRegistration(nullptr);
    objecttest::StopObjectSystem();
}

Transform* TransformTest::MakeTransform(const char* name, bool listen)
{
    GameObject* gameObject = Make<GameObject>();
    gameObject->Reset();
    gameObject->SetName(name);
    Transform* transform = Make<Transform>();
    transform->Reset();
    gameObject->AddComponentAtFront(transform);
    if (listen)
    {
        ChangeRecorder* recorder = Make<ChangeRecorder>();
        recorder->tag = name;
        gameObject->AddComponentInternal(recorder);
    }
    return transform;
}

void TransformTest::Link(Transform& child, Transform& parent)
{
    child.SetParentInternal(&parent);
    parent.GetChildrenInternal().push_back(&child);
}

TransformHierarchy* MakeBareHierarchy(const std::vector<int32_t>& parents)
{
    const uint32_t count = uint32_t(parents.size());
    TransformHierarchy* h = TransformHierarchy::Create(count, kLabelTransform);
    h->TakeRunFromFreeList(int32_t(count) - 1);
    for (uint32_t i = 0; i < count; ++i)
    {
        h->SetNodeTRS(int32_t(i), Vector3f::zero, Quaternionf::identity, Vector3f::one);
        h->parentIndices[i] = parents[i];
        h->deepChildCount[i] = 1;
        h->transforms[i] = nullptr;
        h->nodeIds[i] = -1;
        h->changeBytes[i] = 0;
        h->changedSystemMasks[i] = 0;
        h->interestedSystemMasks[i] = 0;
        h->hierarchySystemMasks[i] = 0;
        h->SetMessageBit(int32_t(i), false);
    }
    for (int32_t i = int32_t(count) - 1; i > 0; --i)
        h->deepChildCount[parents[i]] += h->deepChildCount[i];
    return h;
}
} // namespace transformtest
