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
void (*s_ExtraTestClasses)() = nullptr;

void RegisterRecorder()
{
    ClassRegistry::RegisterType(MakeTypeRegistration(ChangeRecorder::s_Type, &Component::s_Type, "ChangeRecorder", 1101,
                                                     DefaultObjectFactory<ChangeRecorder>, sizeof(ChangeRecorder)));
    if (s_ExtraTestClasses != nullptr)
        s_ExtraTestClasses();
}

void OnTransformChanged(Object* receiver, int32_t, MessageData& data)
{
    EXPECT_EQ(data.type, &NonObjectTypes::Int);
    ReceivedChanges().emplace_back(static_cast<ChangeRecorder*>(receiver)->tag, uint32_t(data.data));
}

void OnParentChanged(Object* receiver, int32_t, MessageData&)
{
    ChangeRecorder* recorder = static_cast<ChangeRecorder*>(receiver);
    ReceivedChanges().emplace_back("parent changed " + recorder->tag, 0);
    if (recorder->onParentChanged)
        recorder->onParentChanged();
}

void OnBeforeParentChanged(Object* receiver, int32_t, MessageData&)
{
    ReceivedChanges().emplace_back("before parent changed " + static_cast<ChangeRecorder*>(receiver)->tag, 0);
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

void SetExtraTestClasses(void (*registerClasses)())
{
    s_ExtraTestClasses = registerClasses;
}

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
    table.SetMessageCallback(ChangeRecorder::s_Type, g_BeforeTransformParentChangedMessage, OnBeforeParentChanged,
                             nullptr);
    table.BuildMessageBits();
    TransformChangeDispatch::InitializeClass();
    TransformHierarchyChangeDispatch::InitializeClass();
    Transform::TransformClassPostInitialize();
    Scenes() = FakeScenes();
    InterfaceSlot<ISceneManager>::Set(&Scenes());
    ReceivedChanges().clear();
}

FakeScenes& TransformTest::Scenes()
{
    static FakeScenes scenes;
    return scenes;
}

void FakeScenes::AddSceneRoot(Scene& scene, TransformBase& root)
{
    Transform& t = static_cast<Transform&>(root);
    if (t.m_SceneRootLink.IsInList())
        return;
    SceneRootLink& link = t.m_SceneRootLink;
    link.previous = scene.head.previous;
    link.next = &scene.head;
    scene.head.previous->next = &link;
    scene.head.previous = &link;
    t.m_Scene = &scene;
}

void FakeScenes::RemoveSceneRoot(TransformBase& root)
{
    Transform& t = static_cast<Transform&>(root);
    SceneRootLink& link = t.m_SceneRootLink;
    if (link.IsInList())
    {
        link.previous->next = link.next;
        link.next->previous = link.previous;
        link.next = nullptr;
        link.previous = nullptr;
    }
    t.m_Scene = nullptr;
}

uint32_t CountFreeSlots(const TransformHierarchy& h)
{
    uint32_t count = 0;
    for (int32_t slot = h.firstFreeSlot; slot != -1; slot = h.next[slot])
        ++count;
    return count;
}

std::string ChainNames(const TransformHierarchy& h)
{
    std::string names;
    int32_t node = 0;
    for (uint32_t left = h.GetNodeCount(); left > 0; --left, node = h.next[node])
    {
        if (!names.empty())
            names += ' ';
        names += h.transforms[node]->GetName();
    }
    return names;
}

void TransformTest::TearDown()
{
    InterfaceSlot<ISceneManager>::Set(nullptr);
    dynamic_array<Object*> live(kLabelTempAlloc);
    Object::FindObjectsOfType(Object::s_Type, live, false);
    for (Object* object : live)
        DeleteObjectIgnoringStore(object);
    Transform::TransformClassCleanup();
    TransformHierarchyChangeDispatch::CleanupClass();
    TransformChangeDispatch::CleanupClass();
    ClassRegistry::CleanupAllClasses();
    GetMessageDispatchTable().Cleanup();
    for (const char* name : {"GameObject", "Component", "Transform", "RectTransform", "EditorExtension", "NamedObject"})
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
    // As a reader leaves it: attached, not yet awake, without a hierarchy.
    gameObject->AttachComponentRaw(transform);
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
